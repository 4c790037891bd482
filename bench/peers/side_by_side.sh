#!/usr/bin/env bash
# Side by side: helixor's heaviest operations against a peer doing the same job, as whole
# processes on generated inputs, with the ratios. Each row of the table is one function,
# `row_<name>`: it generates its inputs, runs helixor and its peers alternately ROUNDS times
# per input, and prints the medians of wall time and peak memory (resident set, from
# /usr/bin/time) with the ratios. The load of the machine is printed before and after each
# row: the seconds of a busy machine mean little, the ratios of alternated runs hold up better.
#
# Usage: bench/peers/side_by_side.sh [-r ROUNDS] [-s "SIZES"] [BUILD_DIR [ROW...]]
#   BUILD_DIR   a build with -DHELIXOR_BUILD_BENCH=ON (helixor-cli and the input generators);
#               build-bench, where `make bench` builds, by default
#   ROW         the rows to run, all by default: bionj pairsens matrix ct foldconv
#   -r ROUNDS   alternated runs of each program per input (default 3)
#   -s "SIZES"  the input sizes of the rows that take one (bionj: taxa, "1000 2000 3000 5000";
#               pairsens: records, "2000 5000"; matrix: taxa, "3000"; ct and foldconv: bases
#               of one structure, "2700000", about 10^6 pairs)
#
# Peers missing from the machine are installed from the Debian packages named in each row.
set -euo pipefail

rounds=3
sizes=""
while getopts "r:s:" option; do
    case $option in
    r) rounds=$OPTARG ;;
    s) sizes=$OPTARG ;;
    *) sed -n '9,18p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-build-bench}
shift || true
cli=$build/src/cli/helixor-cli
if [ ! -x "$cli" ]; then
    echo "helixor-cli not found in '$build'; build it first (make bench)" >&2
    exit 2
fi
all_rows=(bionj pairsens matrix ct foldconv)
rows=("$@")
[ ${#rows[@]} -eq 0 ] && rows=("${all_rows[@]}")

work=$(mktemp -d "${TMPDIR:-/tmp}/helixor-side-by-side-XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/peers.sh"

# need_packages PROGRAM=PACKAGE...: installs the packages whose program is missing.
need_packages() {
    local missing=() pair
    for pair in "$@"; do
        command -v "${pair%%=*}" >/dev/null 2>&1 || missing+=("${pair#*=}")
    done
    install_packages "${missing[@]}"
}

load() {
    echo "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
}

# measure NAME COMMAND...: runs the command with its output thrown away and appends its wall
# seconds and peak resident KiB to $work/NAME.seconds and $work/NAME.kib.
measure() {
    local name=$1 start end
    shift
    start=$(date +%s.%N)
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>"$work/stderr" || {
        echo "failed: $*" >&2
        cat "$work/stderr" >&2
        exit 1
    }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }' >>"$work/$name.seconds"
    tail -n 1 "$work/rss" >>"$work/$name.kib"
}

# median FILE: the median of the numbers in FILE, one per line.
median() {
    sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# growth "N T N T ...": k of the least-squares fit of time = c * N^k.
growth() {
    echo "$1" | awk '{
        for (i = 1; i < NF; i += 2) { x = log($i); y = log($(i + 1)); n++; sx += x; sy += y; sxx += x * x; sxy += x * y }
        if (n < 2 || n * sxx == sx * sx) { print "-"; exit }
        printf "%.2f", (n * sxy - sx * sy) / (n * sxx - sx * sx) }'
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'
}

mib() {
    awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'
}

# need_programs PROGRAM...: the bench programs the row runs, from $build/bench.
need_programs() {
    local program
    for program in "$@"; do
        if [ ! -x "$build/bench/$program" ]; then
            echo "$program not found in '$build/bench'; build the benchmarks" >&2
            exit 2
        fi
    done
}

# BIONJ: `helixor-cli pairgrove` (reading the matrix included) against clearcut in exact
# neighbour-joining mode and quicktree, both of which read the same file. Target: at most
# 1.0 times clearcut's time and 0.5 times quicktree's at every size, time growing at most as
# n^3.1, peak memory at most 3 times quicktree's.
row_bionj() {
    need_packages clearcut=clearcut quicktree=quicktree
    local generator=$build/bench/generate_distance_matrix
    if [ ! -x "$generator" ]; then
        echo "generate_distance_matrix not found in '$build/bench'; build the benchmarks" >&2
        exit 2
    fi
    local n m r h c q
    local fit_h="" fit_c="" fit_q=""
    echo "BIONJ: helixor-cli pairgrove, clearcut --distance --neighbor --norandom, quicktree -in m"
    echo "  medians of $rounds alternated runs on tree-like matrices; $(load)"
    printf '%7s %10s %11s %12s %11s %12s %12s %14s %9s\n' n "helixor s" "clearcut s" \
        "quicktree s" "x clearcut" "x quicktree" "helixor MiB" "quicktree MiB" "x memory"
    for n in ${sizes:-1000 2000 3000 5000}; do
        m=$work/matrix$n.txt
        "$generator" "$n" >"$m"
        rm -f "$work"/bionj-*
        for r in $(seq "$rounds"); do
            measure bionj-helixor "$cli" pairgrove "$m"
            measure bionj-clearcut clearcut --distance --neighbor --norandom --in="$m" \
                --out="$work/clearcut.tre"
            measure bionj-quicktree quicktree -in m -out t "$m"
        done
        h=$(median "$work/bionj-helixor.seconds")
        c=$(median "$work/bionj-clearcut.seconds")
        q=$(median "$work/bionj-quicktree.seconds")
        local hm qm
        hm=$(median "$work/bionj-helixor.kib")
        qm=$(median "$work/bionj-quicktree.kib")
        printf '%7s %10.2f %11.2f %12.2f %11s %12s %12.1f %14.1f %9s\n' "$n" "$h" "$c" "$q" \
            "$(ratio "$h" "$c")" "$(ratio "$h" "$q")" "$(awk -v k="$hm" 'BEGIN { print k / 1024 }')" \
            "$(awk -v k="$qm" 'BEGIN { print k / 1024 }')" "$(ratio "$hm" "$qm")"
        fit_h="$fit_h $n $h"
        fit_c="$fit_c $n $c"
        fit_q="$fit_q $n $q"
        rm -f "$m"
    done
    echo "  time grows as n^k: helixor $(growth "$fit_h"), clearcut $(growth "$fit_c")," \
        "quicktree $(growth "$fit_q")"
    echo "  targets: x clearcut <= 1.0, x quicktree <= 0.5, helixor k <= 3.1, x memory <= 3"
    echo "  $(load)"
}

# CBC matrix: `helixor-cli pairsens` (reading and printing included) against a plain numpy
# script (pairsens_numpy.py, Debian package python3-numpy) on bracket-dot-bracket alignments of
# 400 columns from generate_alignment; both print the same text, which is checked. Target: at
# most 0.15 times numpy's time at 2,000 and 5,000 records, at most 120 MiB at 5,000.
row_pairsens() {
    local python=/usr/bin/python3
    "$python" -c 'import numpy' 2>/dev/null || install_packages python3-numpy
    local generator=$build/bench/generate_alignment
    local script
    script=$(dirname "$0")/pairsens_numpy.py
    if [ ! -x "$generator" ]; then
        echo "generate_alignment not found in '$build/bench'; build the benchmarks" >&2
        exit 2
    fi
    local n a r h p hm pm
    echo "CBC matrix: helixor-cli pairsens against pairsens_numpy.py (numpy), 400 columns"
    echo "  medians of $rounds alternated runs; $(load)"
    printf '%8s %10s %9s %9s %12s %10s\n' records "helixor s" "numpy s" "x numpy" \
        "helixor MiB" "numpy MiB"
    for n in ${sizes:-2000 5000}; do
        a=$work/alignment$n.bdb
        "$generator" "$n" >"$a"
        "$cli" pairsens "$a" >"$work/helixor.txt"
        "$python" "$script" "$a" >"$work/numpy.txt"
        if ! cmp -s "$work/helixor.txt" "$work/numpy.txt"; then
            echo "helixor-cli and the numpy script print different matrices for $n records" >&2
            exit 1
        fi
        rm -f "$work"/pairsens-* "$work/helixor.txt" "$work/numpy.txt"
        for r in $(seq "$rounds"); do
            measure pairsens-helixor "$cli" pairsens "$a"
            measure pairsens-numpy "$python" "$script" "$a"
        done
        h=$(median "$work/pairsens-helixor.seconds")
        p=$(median "$work/pairsens-numpy.seconds")
        hm=$(median "$work/pairsens-helixor.kib")
        pm=$(median "$work/pairsens-numpy.kib")
        printf '%8s %10.2f %9.2f %9s %12.1f %10.1f\n' "$n" "$h" "$p" "$(ratio "$h" "$p")" \
            "$(awk -v k="$hm" 'BEGIN { print k / 1024 }')" \
            "$(awk -v k="$pm" 'BEGIN { print k / 1024 }')"
        rm -f "$a"
    done
    echo "  the same text from both at every size"
    echo "  targets: x numpy <= 0.15 at 2000 and 5000 records, helixor <= 120 MiB at 5000"
    echo "  $(load)"
}

# Matrix reading: the reader of `helixor-cli pairgrove` and the window on its own
# (read_distance_matrix) against a plain Python reader (matrix_split_float.py: split and float
# per line) and a plain C++ reader (plain_matrix_reader: the file mapped, a hand loop,
# from_chars), on two matrices of n taxa: whole numbers from generate_distance_matrix, and real
# values in scientific notation as `helixor-cli distance` prints them for an alignment of 500
# sites from make_alignment. All three print the same summary of what they read, which is
# checked. Target: at most 0.5 times Python's time at 3,000 taxa.
row_matrix() {
    local python=/usr/bin/python3
    local bench=$build/bench
    local script
    script=$(dirname "$0")/matrix_split_float.py
    local program
    for program in generate_distance_matrix make_alignment read_distance_matrix \
        plain_matrix_reader; do
        if [ ! -x "$bench/$program" ]; then
            echo "$program not found in '$bench'; build the benchmarks" >&2
            exit 2
        fi
    done
    local n kind m r h p c hm pm cm
    echo "Matrix reading: read_distance_matrix, matrix_split_float.py (Python)," \
        "plain_matrix_reader (C++)"
    echo "  medians of $rounds alternated runs; $(load)"
    printf '%6s %6s %5s %10s %9s %8s %9s %8s %12s %10s %9s\n' n values MB "helixor s" \
        "python s" "plain s" "x python" "x plain" "helixor MiB" "python MiB" "plain MiB"
    for n in ${sizes:-3000}; do
        for kind in whole real; do
            m=$work/matrix$n-$kind.txt
            if [ "$kind" = whole ]; then
                "$bench/generate_distance_matrix" "$n" >"$m"
            else
                "$bench/make_alignment" "$n" 500 0.1 1 fasta >"$work/alignment.fa"
                "$cli" distance "$work/alignment.fa" >"$m"
                rm -f "$work/alignment.fa"
            fi
            "$bench/read_distance_matrix" "$m" >"$work/helixor.txt"
            "$python" "$script" "$m" >"$work/python.txt"
            "$bench/plain_matrix_reader" "$m" >"$work/plain.txt"
            if ! cmp -s "$work/helixor.txt" "$work/python.txt" ||
                ! cmp -s "$work/helixor.txt" "$work/plain.txt"; then
                echo "the readers read the $kind matrix of $n taxa differently" >&2
                exit 1
            fi
            rm -f "$work"/matrix-*
            for r in $(seq "$rounds"); do
                measure matrix-helixor "$bench/read_distance_matrix" "$m"
                measure matrix-python "$python" "$script" "$m"
                measure matrix-plain "$bench/plain_matrix_reader" "$m"
            done
            h=$(median "$work/matrix-helixor.seconds")
            p=$(median "$work/matrix-python.seconds")
            c=$(median "$work/matrix-plain.seconds")
            hm=$(median "$work/matrix-helixor.kib")
            pm=$(median "$work/matrix-python.kib")
            cm=$(median "$work/matrix-plain.kib")
            printf '%6s %6s %5.1f %10.2f %9.2f %8.2f %9s %8s %12.1f %10.1f %9.1f\n' "$n" "$kind" \
                "$(stat -c %s "$m" | awk '{ print $1 / 1e6 }')" "$h" "$p" "$c" \
                "$(ratio "$h" "$p")" "$(ratio "$h" "$c")" \
                "$(awk -v k="$hm" 'BEGIN { print k / 1024 }')" \
                "$(awk -v k="$pm" 'BEGIN { print k / 1024 }')" \
                "$(awk -v k="$cm" 'BEGIN { print k / 1024 }')"
            rm -f "$m"
        done
    done
    echo "  the same count, last name and cells from all three readers"
    echo "  target: x python <= 0.5 at 3000 taxa"
    echo "  $(load)"
}

# CT reading: parse_ct (helixor_ct_reader) against a plain C++ reader (plain_ct_reader: mmap, a
# hand loop, std::from_chars, 9 bytes per base) on one CT entry. Both print what they read and
# the heap their records hold per base. Targets: at most 2.5 times the plain reader's time, at
# most 40 bytes per base, counted as the records' heap and as peak memory beyond the mapped file.
row_ct() {
    need_programs generate_structure helixor_ct_reader plain_ct_reader
    local n ct size reader h p
    echo "CT reading: helixor's parse_ct, a plain C++ reader (mmap, hand loop, from_chars)"
    echo "  medians of $rounds alternated runs on one generated entry; $(load)"
    printf '%9s %9s %10s %10s %9s %12s %12s %10s %10s\n' bases "file MiB" "helixor s" \
        "plain s" "x plain" "helixor MiB" "plain MiB" "heap B/b" "beyond B/b"
    for n in ${sizes:-2700000}; do
        ct=$work/structure$n.ct
        "$build/bench/generate_structure" "$n" ct >"$ct"
        size=$(stat -c %s "$ct")
        rm -f "$work"/ct-*
        for r in $(seq "$rounds"); do
            measure ct-helixor "$build/bench/helixor_ct_reader" "$ct"
            measure ct-plain "$build/bench/plain_ct_reader" "$ct"
        done
        for reader in helixor plain; do
            "$build/bench/${reader}_ct_reader" "$ct" >"$work/ct-$reader.out"
        done
        # "entries E bases B heap bytes per base H": the same entries and bases.
        if [ "$(cut -d' ' -f1-4 "$work/ct-helixor.out")" != \
            "$(cut -d' ' -f1-4 "$work/ct-plain.out")" ]; then
            echo "the readers disagree: $(cat "$work/ct-helixor.out") /" \
                "$(cat "$work/ct-plain.out")" >&2
            exit 1
        fi
        h=$(median "$work/ct-helixor.seconds")
        p=$(median "$work/ct-plain.seconds")
        local hm pm
        hm=$(median "$work/ct-helixor.kib")
        pm=$(median "$work/ct-plain.kib")
        printf '%9s %9s %10.2f %10.2f %9s %12s %12s %10s %10s\n' "$n" \
            "$(mib $((size / 1024)))" "$h" "$p" "$(ratio "$h" "$p")" "$(mib "$hm")" \
            "$(mib "$pm")" "$(awk '{ print $NF }' "$work/ct-helixor.out")" \
            "$(awk -v k="$hm" -v f="$size" -v n="$n" 'BEGIN { printf "%.1f", (k * 1024 - f) / n }')"
        rm -f "$ct"
    done
    echo "  targets: x plain <= 2.5, heap and beyond-file bytes per base <= 40"
    echo "  $(load)"
}

# foldconv: `helixor-cli foldconv` against a plain Python converter (foldconv_peer.py) in both
# directions on one structure, bracket-dot-bracket to CT and CT to bracket-dot-bracket; the
# outputs must be byte-identical. Targets: at most 0.25 times the Python converter's time,
# peak memory at most 1.5 times input plus output.
row_foldconv() {
    need_packages python3=python3
    need_programs generate_structure
    local peer
    peer=$(cd "$(dirname "$0")" && pwd)/foldconv_peer.py
    local n direction input in_size out_size h p hm pm limit
    echo "foldconv: helixor-cli foldconv, python3 foldconv_peer.py"
    echo "  medians of $rounds alternated runs on one generated structure; $(load)"
    printf '%9s %10s %8s %8s %10s %9s %9s %12s %11s %12s %9s\n' bases direction "in MiB" \
        "out MiB" "helixor s" "python s" "x python" "helixor MiB" "python MiB" \
        "1.5(in+out)" "x limit"
    for n in ${sizes:-2700000}; do
        for direction in bdb-ct ct-bdb; do
            input=$work/structure$n.${direction%-*}
            "$build/bench/generate_structure" "$n" "${direction%-*}" >"$input"
            rm -f "$work"/conv-*
            for r in $(seq "$rounds"); do
                measure conv-helixor "$cli" foldconv "$input"
                measure conv-python python3 "$peer" "$input"
            done
            "$cli" foldconv "$input" >"$work/helixor.out"
            python3 "$peer" "$input" >"$work/python.out"
            if ! cmp -s "$work/helixor.out" "$work/python.out"; then
                echo "foldconv $direction: helixor's output and the converter's differ" >&2
                exit 1
            fi
            in_size=$(stat -c %s "$input")
            out_size=$(stat -c %s "$work/helixor.out")
            h=$(median "$work/conv-helixor.seconds")
            p=$(median "$work/conv-python.seconds")
            hm=$(median "$work/conv-helixor.kib")
            pm=$(median "$work/conv-python.kib")
            limit=$(awk -v a="$in_size" -v b="$out_size" 'BEGIN { print 1.5 * (a + b) / 1024 }')
            printf '%9s %10s %8s %8s %10.2f %9.2f %9s %12s %11s %12s %9s\n' "$n" \
                "$direction" "$(mib $((in_size / 1024)))" "$(mib $((out_size / 1024)))" "$h" \
                "$p" "$(ratio "$h" "$p")" "$(mib "$hm")" "$(mib "$pm")" "$(mib "$limit")" \
                "$(ratio "$hm" "$limit")"
            rm -f "$input" "$work/helixor.out" "$work/python.out"
        done
    done
    echo "  outputs byte-identical; targets: x python <= 0.25, x limit <= 1"
    echo "  $(load)"
}

for row in "${rows[@]}"; do
    if ! declare -F "row_$row" >/dev/null; then
        echo "no row '$row'; the rows are: ${all_rows[*]}" >&2
        exit 2
    fi
    "row_$row"
    echo
done
