#!/usr/bin/env bash
# The CBC groups of whole databases: time and peak memory of `pairsens --groups` on generated
# ITS2-like records (generate_its2_records) of 400 columns, against the matrix run on the same
# records, and against an older helixor-cli when one is given. Pairs per second per core are the
# pairs of records over the user time.
#
# Usage: cbc_groups_memory.sh HELIXOR_CLI GENERATOR [OLDER_CLI] [RECORDS...]
#   (RECORDS defaults to 20000 100000; the matrix and the older run only up to 20000 records)
set -euo pipefail
cli=$1
generate=$2
shift 2
older=""
if [ $# -gt 0 ] && [ -x "$1" ]; then
    older=$1
    shift
fi
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(20000 100000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure LABEL RECORDS COMMAND...: one line of wall time, pairs per second per core and peak.
measure() {
    local label=$1 records=$2
    shift 2
    /usr/bin/time -f "%e %U %M" -o "$work/time" "$@" > "$work/out" 2> /dev/null || {
        echo "$label: failed"
        return
    }
    read -r wall user peak < "$work/time"
    awk -v l="$label" -v n="$records" -v w="$wall" -v u="$user" -v p="$peak" 'BEGIN {
        pairs = n * (n - 1) / 2
        printf "%-28s %8.2f s wall %8.2f s user %12.0f pairs/s/core %8.1f MB peak\n",
               l, w, u, (u > 0 ? pairs / u : 0), p / 1024 }'
}

for n in "${sizes[@]}"; do
    "$generate" "$n" 400 > "$work/records.bdb"
    echo "# $n records x 400 columns"
    measure "groups" "$n" "$cli" pairsens --groups "$work/records.bdb"
    cp "$work/out" "$work/groups"
    if [ "$n" -le 20000 ]; then
        measure "matrix" "$n" "$cli" pairsens "$work/records.bdb"
        if [ -n "$older" ]; then
            measure "groups, older cli" "$n" "$older" pairsens --groups "$work/records.bdb"
            cmp -s "$work/out" "$work/groups" && echo "same groups as the older cli" ||
                echo "GROUPS DIFFER from the older cli"
        fi
    fi
done
