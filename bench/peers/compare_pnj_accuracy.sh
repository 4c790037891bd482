#!/usr/bin/env bash
# How close profile neighbour joining comes to the true tree, against the trees it starts from:
# alignments simulated along a known tree of clades on a poorly resolved backbone
# (make_clade_alignment: Jukes-Cantor along every branch), and for each the Robinson-Foulds
# distance to the true tree (unrooted: splits of the estimate not in the true tree, false
# positives, plus splits of the true tree not in the estimate, false negatives) of
#   - helixor-cli pnj (100 replicates a round, threshold 75 %),
#   - helixor-cli bootstrap, its BIONJ tree of the alignment (100 replicates),
#   - helixor-cli bootstrap --consensus (100 replicates),
#   - ape's bionj on dist.dna(model = "JC69") (Debian package r-cran-ape, installed when
#     missing).
# Every setting runs ALIGNMENTS alignments (50 by default), each with its own seed.
#
# Usage: bench/peers/compare_pnj_accuracy.sh HELIXOR_CLI MAKE_CLADE_ALIGNMENT [ALIGNMENTS]
set -euo pipefail

cli=$(realpath "$1")
maker=$(realpath "$2")
alignments=${3:-50}
missing=()
command -v Rscript >/dev/null 2>&1 && Rscript -e 'library(ape)' >/dev/null 2>&1 || missing+=(r-cran-ape)
source "$(dirname "$0")/peers.sh"
install_packages "${missing[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/helixor-pnj-accuracy-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# setting: name, sequences, clades, sites, backbone branch, clade stem, branch inside a clade
settings=(
    "short-backbone 60 12 1000 0.01 0.1 0.05"
    "divergent-clades 60 12 1000 0.01 0.1 0.12"
    "few-sites 100 20 300 0.02 0.15 0.08"
)
for setting in "${settings[@]}"; do
    read -r name sequences clades sites basal stem inner <<<"$setting"
    mkdir "$name"
    for ((i = 1; i <= alignments; ++i)); do
        "$maker" "$sequences" "$clades" "$sites" "$basal" "$stem" "$inner" "$i" \
            "$name/true_$i.nwk" >"$name/a_$i.fa"
        "$cli" pnj --seed "$i" "$name/a_$i.fa" >"$name/pnj_$i.nwk" 2>/dev/null
        "$cli" bootstrap --seed "$i" "$name/a_$i.fa" >"$name/bootstrap_$i.nwk" 2>/dev/null
        "$cli" bootstrap --seed "$i" --consensus "$name/a_$i.fa" >"$name/consensus_$i.nwk" \
            2>/dev/null
    done
    echo "== $name: $sequences sequences in $clades clades, $sites sites, backbone branches" \
        "$basal, clade stems $stem, branches inside clades $inner; $alignments alignments"
    Rscript --vanilla - "$name" "$alignments" <<'RSCRIPT'
suppressMessages(library(ape))
args <- commandArgs(trailingOnly = TRUE)
dir <- args[1]
count <- as.integer(args[2])
# The splits of an unrooted tree, each named by its side without the first tip (sorted).
splits_of <- function(tree, tips) {
    parts <- prop.part(unroot(tree))
    labels <- attr(parts, "labels")
    n <- length(tips)
    out <- character(0)
    for (p in parts) {
        side <- labels[p]
        if (length(side) < 2 || length(side) > n - 2) next
        if (tips[1] %in% side) side <- setdiff(tips, side)
        out <- c(out, paste(sort(side), collapse = ","))
    }
    unique(out)
}
methods <- c("pnj", "bootstrap", "consensus", "ape bionj")
fp <- matrix(0, count, 4, dimnames = list(NULL, methods))
fn <- fp
for (i in seq_len(count)) {
    truth <- read.tree(file.path(dir, sprintf("true_%d.nwk", i)))
    tips <- sort(truth$tip.label)
    true_splits <- splits_of(truth, tips)
    dna <- read.FASTA(file.path(dir, sprintf("a_%d.fa", i)))
    trees <- list(read.tree(file.path(dir, sprintf("pnj_%d.nwk", i))),
                  read.tree(file.path(dir, sprintf("bootstrap_%d.nwk", i))),
                  read.tree(file.path(dir, sprintf("consensus_%d.nwk", i))),
                  bionj(dist.dna(dna, model = "JC69")))
    for (m in 1:4) {
        s <- splits_of(trees[[m]], tips)
        fp[i, m] <- length(setdiff(s, true_splits))
        fn[i, m] <- length(setdiff(true_splits, s))
    }
}
rf <- fp + fn
cat(sprintf("   true splits per tree: %d\n", length(tips) - 3))
cat(sprintf("   %-10s %8s %8s %8s %8s\n", "method", "RF mean", "RF med", "FP mean", "FN mean"))
for (m in 1:4)
    cat(sprintf("   %-10s %8.2f %8.1f %8.2f %8.2f\n", methods[m], mean(rf[, m]), median(rf[, m]),
                mean(fp[, m]), mean(fn[, m])))
cat(sprintf("   pnj against ape bionj: RF lower in %d, equal in %d, higher in %d of %d\n",
            sum(rf[, 1] < rf[, 4]), sum(rf[, 1] == rf[, 4]), sum(rf[, 1] > rf[, 4]), count))
cat(sprintf("   pnj against bootstrap --consensus: RF lower in %d, equal in %d, higher in %d\n",
            sum(rf[, 1] < rf[, 3]), sum(rf[, 1] == rf[, 3]), sum(rf[, 1] > rf[, 3])))
cat(sprintf("   pnj false positives against ape bionj's: lower in %d, equal in %d, higher in %d\n",
            sum(fp[, 1] < fp[, 4]), sum(fp[, 1] == fp[, 4]), sum(fp[, 1] > fp[, 4])))
RSCRIPT
done
