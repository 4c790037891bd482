#!/usr/bin/env bash
# Checks that two builds of helixor-cli answer `pairgrove` alike, byte for byte (tree, messages
# and exit status), on the matrices of the examples and of the matrix fuzz seeds, and on COUNT
# random matrices of each kind (tree-like and uniform, 3 to 400 taxa), each also in a few
# altered forms that the plain reading path must hand on to the full reader: CR LF and CR line
# breaks, tabs, blanks at the ends of lines, a value with a fraction, a name of two words, a
# missing last line break, an empty line at the end, a row too short.
#
# Usage: bench/peers/check_pairgrove_trees.sh OLD_CLI NEW_CLI GENERATOR [COUNT]
#   GENERATOR  generate_distance_matrix of a build with -DHELIXOR_BUILD_BENCH=ON
#   COUNT      random matrices of each kind (default 400)
set -euo pipefail

if [ $# -lt 3 ]; then
    sed -n '2,11p' "$0" >&2
    exit 2
fi
old=$1 new=$2 generate=$3 count=${4:-400}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/helixor-pairgrove-check-XXXXXX")
trap 'rm -rf "$work"' EXIT

checked=0 differing=0
# check FILE: both builds on FILE, compared.
check() {
    local status_old=0 status_new=0
    "$old" pairgrove "$1" >"$work/old.out" 2>"$work/old.err" || status_old=$?
    "$new" pairgrove "$1" >"$work/new.out" 2>"$work/new.err" || status_new=$?
    checked=$((checked + 1))
    if [ "$status_old" != "$status_new" ] || ! cmp -s "$work/old.out" "$work/new.out" ||
        ! cmp -s "$work/old.err" "$work/new.err"; then
        differing=$((differing + 1))
        echo "differs: $2 (status $status_old against $status_new)"
    fi
}

for file in "$root"/examples/*matrix* "$root"/tests/fuzz/corpus/matrix_fuzz/*; do
    [ -f "$file" ] && check "$file" "$file"
done
echo "examples and fuzz seeds: $checked checked"

matrix=$work/matrix.txt
for kind in tree uniform; do
    for seed in $(seq 1 "$count"); do
        n=$((3 + (seed * 7919) % 398))
        "$generate" "$n" "$kind" "$seed" >"$matrix"
        check "$matrix" "$kind $n taxa, seed $seed"
        case $((seed % 10)) in
        1) sed -i 's/$/\r/' "$matrix" ;;
        2) tr '\n' '\r' <"$matrix" >"$matrix.alt" && mv "$matrix.alt" "$matrix" ;;
        3) sed -i 's/ \([0-9]\)/\t\1/3' "$matrix" ;;
        4) sed -i 's/$/ \t/' "$matrix" ;;
        5) sed -i '3s/ \([0-9][0-9]*\)$/ \1.25/' "$matrix" ;;
        6) sed -i '2s/^t1 /t1 x /' "$matrix" ;;
        7) truncate -s -1 "$matrix" ;;
        8) echo >>"$matrix" ;;
        9) sed -i '2s/ [0-9][0-9]*$//' "$matrix" ;;
        0) sed -i '1s/^/ /; 2s/^/  /' "$matrix" ;;
        esac
        check "$matrix" "$kind $n taxa, seed $seed, altered ($((seed % 10)))"
    done
done
echo "$checked matrices checked, $differing differ"
[ "$differing" -eq 0 ]
