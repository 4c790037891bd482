#!/usr/bin/env bash
# The consensus job over many BIONJ trees, helixor against R on the very same matrices:
#   helixor: consensus_bench (BIONJ split collection into one CountedSets, consense, Tree);
#   R:       ape's bionj on each matrix (Debian package r-cran-ape), then phangorn's greedy
#            consensus allCompat (r-cran-phangorn), the consensus that keeps every split
#            compatible with the more frequent ones, as consense does; ape's majority-rule
#            consensus is timed too, for reference.
# R draws the matrices and writes them to a file that both sides read; reading is not timed on
# either side.
#
# Usage: bench/peers/compare_consensus.sh [CONSENSUS_BENCH] [MATRICES] [TAXA]
#   CONSENSUS_BENCH defaults to build-bench/bench/consensus_bench; MATRICES to 1000, TAXA to 200.
set -euo pipefail

bench=${1:-build-bench/bench/consensus_bench}
count=${2:-1000}
taxa=${3:-200}

if [ ! -x "$bench" ]; then
    echo "consensus_bench not found at '$bench'; build it first (make bench)" >&2
    exit 2
fi

missing=()
command -v Rscript >/dev/null 2>&1 && Rscript -e 'library(ape)' >/dev/null 2>&1 || missing+=(r-cran-ape)
command -v Rscript >/dev/null 2>&1 && Rscript -e 'library(phangorn)' >/dev/null 2>&1 ||
    missing+=(r-cran-phangorn)
source "$(dirname "$0")/peers.sh"
install_packages "${missing[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/helixor-consensus-XXXXXX")
trap 'rm -rf "$work"' EXIT
matrices="$work/matrices.bin"

# Two doubles (matrix count, taxon count), then every matrix's lower triangle row by row. Every
# matrix holds the path distances of one random tree plus its own uniform noise in [0, 5), so
# that, as with bootstrap replicates, the trees share their well-supported splits and differ in
# the rest; real-valued noise leaves no ties.
cat >"$work/generate.R" <<'R'
suppressMessages(library(ape))
args <- commandArgs(trailingOnly = TRUE)
count <- as.integer(args[1]); n <- as.integer(args[2])
set.seed(20240601)
d <- cophenetic(rtree(n))
lower <- function(m) t(m)[upper.tri(m)]
con <- file(args[3], "wb")
writeBin(as.double(c(count, n)), con)
for (k in seq_len(count)) {
    noise <- matrix(runif(n * n, 0, 5), n)
    writeBin(lower(d + (noise + t(noise)) / 2), con)
}
close(con)
R

cat >"$work/peer.R" <<'R'
suppressMessages({ library(ape); library(phangorn) })
args <- commandArgs(trailingOnly = TRUE)
con <- file(args[1], "rb")
header <- readBin(con, "double", 2)
count <- header[1]; n <- header[2]
labels <- paste0("t", seq_len(n) - 1)
matrices <- lapply(seq_len(count), function(k) {
    u <- matrix(0, n, n)
    u[upper.tri(u)] <- readBin(con, "double", n * (n - 1) / 2)
    m <- u + t(u)
    dimnames(m) <- list(labels, labels)
    as.dist(m)
})
close(con)
seconds <- function(expr) unname(system.time(expr)["elapsed"])
t_bionj <- seconds(trees <- lapply(matrices, bionj))
class(trees) <- "multiPhylo"
t_greedy <- seconds(greedy <- allCompat(trees))
t_majority <- seconds(majority <- consensus(trees, p = 0.5))
cat(sprintf("%.3f %.3f %.3f %d %d\n", t_bionj, t_greedy, t_majority, greedy$Nnode - 1,
            majority$Nnode - 1))
R

echo "Drawing $count matrices of $taxa taxa ..." >&2
Rscript "$work/generate.R" "$count" "$taxa" "$matrices"

echo "Running helixor ..." >&2
HELIXOR_CONSENSUS_MATRICES="$matrices" "$bench" \
    --benchmark_filter='^(collect_splits|consense|build_tree|whole_job|count_and_consense)' \
    --benchmark_out="$work/helixor.csv" --benchmark_out_format=csv >&2
# Milliseconds of one benchmark, from Google Benchmark's CSV (name, iterations, real_time, ...).
ms() { awk -F, -v name="$1" '$1 ~ "^\"?"name {print $3}' "$work/helixor.csv" | head -n1; }
h_collect=$(ms collect_splits)
h_consense=$(ms consense)
h_tree=$(ms build_tree)
h_whole=$(ms whole_job)
h_count=$(ms count_and_consense)

echo "Running R ..." >&2
read -r r_bionj r_greedy r_majority r_greedy_splits r_majority_splits < <(Rscript "$work/peer.R" "$matrices")

awk -v hc="$h_collect" -v hs="$h_consense" -v ht="$h_tree" -v hw="$h_whole" -v hn="$h_count" \
    -v rb="$r_bionj" -v rg="$r_greedy" -v rm="$r_majority" -v rgs="$r_greedy_splits" \
    -v rms="$r_majority_splits" -v count="$count" -v taxa="$taxa" 'BEGIN {
    printf "%d matrices of %d taxa; seconds\n\n", count, taxa
    printf "%-44s %10s   %-36s %10s\n", "helixor", "", "R", ""
    printf "%-44s %10.3f   %-36s %10.3f\n", "BIONJ split collection (CountedSets)", hc / 1000, "ape bionj, each matrix", rb
    printf "%-44s %10.3f   %-36s %10.3f\n", "consense", hs / 1000, "phangorn allCompat (greedy)", rg
    printf "%-44s %10s   %-36s %10s\n", "Tree(sets, n, trees)", sprintf("%.3f ms", ht), "", ""
    printf "%-44s %10.3f   %-36s %10.3f\n", "whole job", hw / 1000, "whole job (bionj + allCompat)", rb + rg
    printf "%-44s %10.3f   %-36s %10.3f\n", "split counting + consense, same trees", hn / 1000, "allCompat alone", rg
    printf "%-44s %10s   %-36s %10.3f\n", "", "", "ape consensus p = 0.5, for reference", rm
    printf "\nR / helixor, whole job:                %8.1fx\n", (rb + rg) / (hw / 1000)
    printf "R / helixor, counting + consensus:     %8.1fx\n", rg / (hn / 1000)
    printf "R consensus trees: allCompat %d inner edges, majority rule %d\n", rgs, rms
}'
