#!/usr/bin/env bash
# Strong scaling of helixor-cli under mpirun on this machine: `bootstrap` of generated
# sequences (make_alignment) and `pairsens --groups` of generated ITS2-like records
# (generate_its2_records), on 1, 2, 4 and 8 ranks of one thread each (each rank bound to one
# core, where its threads follow). Prints the wall time and the speed-up over one rank, and
# checks that every output is the one of the run on one rank.
#
# Usage: cluster_scaling.sh HELIXOR_CLI MAKE_ALIGNMENT GENERATE_ITS2_RECORDS
#            [SEQUENCES SITES REPLICATES RECORDS]   (1000 2000 1000 100000 by default)
set -euo pipefail
cli=$1 make_alignment=$2 generate=$3
sequences=${4:-1000} sites=${5:-2000} replicates=${6:-1000} records=${7:-100000}
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_alignment" "$sequences" "$sites" 0.05 1 fasta > "$work/alignment.fasta"
"$generate" "$records" 400 > "$work/records.bdb"

# scale LABEL COMMAND...: the command on 1, 2, 4 and 8 ranks.
scale() {
    local label=$1
    shift
    echo "# $label"
    local one=""
    for p in 1 2 4 8; do
        local start end
        start=$(date +%s.%N)
        mpirun --oversubscribe --bind-to core --map-by core -np "$p" "$cli" "$@" \
            > "$work/out.$p" 2> /dev/null
        end=$(date +%s.%N)
        local wall
        wall=$(echo "$end - $start" | bc)
        [ -n "$one" ] || one=$wall
        local same="same output"
        cmp -s "$work/out.1" "$work/out.$p" || same="OUTPUT DIFFERS"
        awk -v p="$p" -v w="$wall" -v o="$one" -v s="$same" \
            'BEGIN { printf "%2d ranks %9.2f s  speed-up %5.2f  %s\n", p, w, o / w, s }'
    done
}

scale "bootstrap, $replicates replicates of $sequences sequences x $sites sites" \
    bootstrap --seed 1 --replicates "$replicates" "$work/alignment.fasta"
scale "pairsens --groups, $records records x 400 columns" \
    pairsens --groups "$work/records.bdb"
