#!/usr/bin/env bash
# How many cores a whole `helixor-cli distance` run keeps busy: (user + system cpu time) / wall
# time of the process from its start to its exit, reading, computing and writing included. For
# each alignment (make_alignment: a random tree, FASTA) the runs alternate ROUNDS times; the
# table gives the medians of wall time, cpu time, cores used and peak memory (resident set), all
# from /usr/bin/time, with the matrix written to /dev/null (-o: to a file, whose writing then
# counts too). With OLD_CLI (another build, such as one of main) its runs alternate with the
# others', its columns show the figures before, and the matrices of both builds (of one more
# run each) are compared byte for byte.
#
# The load of the machine is printed before and after: on a shared machine the cores used can
# be no more than those the others leave.
#
# Usage: bench/peers/distance_cores.sh [-r ROUNDS] [-s "SHAPES"] [-m MODEL] [-f FORMAT] [-o]
#            BUILD_DIR [OLD_CLI]
#   BUILD_DIR   a build with -DHELIXOR_BUILD_BENCH=ON (helixor-cli, make_alignment)
#   -r ROUNDS   alternated runs of each program per alignment (default 5)
#   -s "SHAPES" alignments as SEQUENCESxSITES (default "5000x10000")
#   -m MODEL    the distance model (default jukes)
#   -f FORMAT   the matrix layout (default helixor)
#   -o          the timed runs write their matrices to files
set -euo pipefail

rounds=5 shapes="5000x10000" model=jukes format=helixor to_file=0
while getopts "r:s:m:f:o" option; do
    case $option in
    r) rounds=$OPTARG ;;
    s) shapes=$OPTARG ;;
    m) model=$OPTARG ;;
    f) format=$OPTARG ;;
    o) to_file=1 ;;
    *) sed -n '14,21p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ]; then
    sed -n '14,21p' "$0" >&2
    exit 2
fi
build=$1 old=${2:-}
cli=$build/src/cli/helixor-cli
make_alignment=$build/bench/make_alignment
for program in "$cli" "$make_alignment" ${old:+"$old"}; do
    if [ ! -x "$program" ]; then
        echo "'$program' not found; build with -DHELIXOR_BUILD_BENCH=ON first" >&2
        exit 2
    fi
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/helixor-distance-cores-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# measure NAME COMMAND...: one run; its wall and cpu seconds, cores and peak KiB appended to
# $scratch/NAME.
measure() {
    local name=$1 out=/dev/null
    shift
    [ "$to_file" -eq 1 ] && out=$scratch/$name.out
    /usr/bin/time -f "%e %U %S %M" -o "$scratch/time" "$@" >"$out"
    awk '{ cpu = $2 + $3; printf "%s %.2f %.2f %s\n", $1, cpu, cpu / ($1 > 0 ? $1 : 0.01), $4 }' \
        "$scratch/time" >>"$scratch/$name"
}

# median FILE COLUMN: the median of one column of a file of numbers.
median() {
    cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# row NAME: the medians of one program's runs.
row() {
    printf ' %7.2f %7.2f %6.1f %8.0f' "$(median "$scratch/$1" 1)" "$(median "$scratch/$1" 2)" \
        "$(median "$scratch/$1" 3)" "$(awk -v m="$(median "$scratch/$1" 4)" 'BEGIN { print m / 1024 }')"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores; $rounds rounds; model $model, format $format"
printf '%-12s %7s %7s %6s %8s' alignment wall_s cpu_s cores peak_MB
[ -n "$old" ] && printf ' %7s %7s %6s %8s %7s' before_s cpu_s cores peak_MB matrix
printf '\n'
for shape in $shapes; do
    sequences=${shape%x*} sites=${shape#*x}
    alignment=$scratch/alignment.fasta
    "$make_alignment" "$sequences" "$sites" 0.06 9 >"$alignment"
    rm -f "$scratch"/run "$scratch"/before
    for _ in $(seq "$rounds"); do
        measure run "$cli" distance --model "$model" --format "$format" "$alignment"
        [ -n "$old" ] && measure before "$old" distance --model "$model" --format "$format" "$alignment"
    done
    printf '%-12s' "$shape"
    row run
    if [ -n "$old" ]; then
        row before
        same=same
        "$cli" distance --model "$model" --format "$format" "$alignment" >"$scratch/run.out"
        "$old" distance --model "$model" --format "$format" "$alignment" >"$scratch/before.out"
        cmp -s "$scratch/run.out" "$scratch/before.out" || same=DIFFER
        rm -f "$scratch/run.out" "$scratch/before.out"
        printf ' %7s' "$same"
    fi
    printf '\n'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
