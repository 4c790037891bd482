#!/usr/bin/env bash
# BIONJ on large matrices as whole `helixor-cli pairgrove` runs, side by side with the plain
# reading of the same text (plain_matrix_reader: the file mapped, a hand loop, from_chars),
# which is about the least any program that builds the tree must spend. For each kind (tree-like
# and uniform) and size, the programs run alternately ROUNDS times; the table gives the medians
# of wall time and peak memory (resident set, from /usr/bin/time), the run's time over the plain
# reading and its peak over the two tables of doubles BIONJ needs, n(n - 1) x 8 bytes. With
# OLD_CLI (another build, such as one of main) its runs alternate with the others', its column
# shows the time before, and the trees of both builds are compared byte for byte.
#
# The matrices are generated into DIR (2.8 GB each at 20,000 taxa: mind the free space) and
# removed at the end unless -k is given. The load of the machine is printed before and after.
#
# Usage: bench/peers/compare_bionj_large.sh [-r ROUNDS] [-s "SIZES"] [-c CPUS] [-d DIR] [-k]
#            BUILD_DIR [OLD_CLI]
#   BUILD_DIR   a build with -DHELIXOR_BUILD_BENCH=ON (helixor-cli, generate_distance_matrix,
#               plain_matrix_reader)
#   -r ROUNDS   alternated runs of each program per matrix (default 3)
#   -s "SIZES"  taxa (default "5000 10000 20000")
#   -c CPUS     run every program pinned to these processors (taskset -c), such as 12
#   -d DIR      where the matrices go (default a new folder in TMPDIR)
#   -k          keep the matrices
set -euo pipefail

rounds=3 sizes="5000 10000 20000" cpus="" dir="" keep=0
while getopts "r:s:c:d:k" option; do
    case $option in
    r) rounds=$OPTARG ;;
    s) sizes=$OPTARG ;;
    c) cpus=$OPTARG ;;
    d) dir=$OPTARG ;;
    k) keep=1 ;;
    *) sed -n '14,23p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ]; then
    sed -n '14,23p' "$0" >&2
    exit 2
fi
build=$1 old=${2:-}
cli=$build/src/cli/helixor-cli
generate=$build/bench/generate_distance_matrix
plain=$build/bench/plain_matrix_reader
for program in "$cli" "$generate" "$plain" ${old:+"$old"}; do
    if [ ! -x "$program" ]; then
        echo "'$program' not found; build with -DHELIXOR_BUILD_BENCH=ON first" >&2
        exit 2
    fi
done
if [ -z "$dir" ]; then
    dir=$(mktemp -d "${TMPDIR:-/tmp}/helixor-bionj-large-XXXXXX")
fi
mkdir -p "$dir"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/helixor-bionj-runs-XXXXXX")
cleanup() {
    rm -rf "$scratch"
    [ "$keep" -eq 1 ] || rm -f "$dir"/matrix_*.txt
}
trap cleanup EXIT
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

# measure NAME COMMAND...: one run, its wall seconds and peak KiB appended to $scratch/NAME.
measure() {
    local name=$1
    shift
    /usr/bin/time -f "%e %M" -o "$scratch/time" "${pin[@]}" "$@" >"$scratch/$name.out"
    cat "$scratch/time" >>"$scratch/$name"
}

# median FILE COLUMN: the median of one column of a file of numbers.
median() {
    cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); ${cpus:+pinned to $cpus, }$rounds rounds"
printf '%-8s %6s %8s %8s %6s %9s %6s' kind taxa plain_s run_s ratio peak_MB /tables
[ -n "$old" ] && printf ' %8s %9s %6s %5s' before_s before_MB /tables trees
printf '\n'
for n in $sizes; do
    for kind in tree uniform; do
        matrix=$dir/matrix_${kind}_$n.txt
        [ -s "$matrix" ] || "$generate" "$n" "$kind" >"$matrix"
        rm -f "$scratch"/plain "$scratch"/run "$scratch"/before
        for _ in $(seq "$rounds"); do
            measure plain "$plain" "$matrix"
            measure run "$cli" pairgrove "$matrix"
            [ -n "$old" ] && measure before "$old" pairgrove "$matrix"
        done
        tables=$(awk -v n="$n" 'BEGIN { print n * (n - 1) * 8 / 1024 }')
        p=$(median "$scratch/plain" 1) t=$(median "$scratch/run" 1) m=$(median "$scratch/run" 2)
        printf '%-8s %6s %8.2f %8.2f %6.2f %9.0f %6.2f' "$kind" "$n" "$p" "$t" \
            "$(awk -v a="$t" -v b="$p" 'BEGIN { print a / b }')" "$(awk -v m="$m" 'BEGIN { print m / 1024 }')" \
            "$(awk -v m="$m" -v t="$tables" 'BEGIN { print m / t }')"
        if [ -n "$old" ]; then
            bt=$(median "$scratch/before" 1) bm=$(median "$scratch/before" 2)
            same=same
            cmp -s "$scratch/run.out" "$scratch/before.out" || same=DIFFER
            printf ' %8.2f %9.0f %6.2f %5s' "$bt" "$(awk -v m="$bm" 'BEGIN { print m / 1024 }')" \
                "$(awk -v m="$bm" -v t="$tables" 'BEGIN { print m / t }')" "$same"
        fi
        printf '\n'
        [ "$keep" -eq 1 ] || rm -f "$matrix"
    done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
