#!/usr/bin/env bash
# Compares helixor's BIONJ with three real peers on the same generated matrices:
#   - R's ape::bionj (Debian package r-cran-ape): the same algorithm, so the trees should agree
#     in topology and, up to single-precision rounding, in branch lengths;
#   - quicktree (Debian package quicktree): a fast plain neighbour-joining program, for speed;
#   - clearcut (Debian package clearcut) in exact neighbour-joining mode
#     (--distance --neighbor --norandom), for speed.
# Every program runs as a whole process on the same file, reading included.
#
# Usage: bench/peers/compare_peers.sh [HELIXOR_CLI] [SIZES...]
#   HELIXOR_CLI defaults to build-bench/src/cli/helixor-cli; SIZES to 500 1000 2000 3000.
# The matrices come from a random tree (ape::rtree) with small random noise, scaled to whole
# numbers large enough that no two criteria tie. ape refuses distances above 100, so it gets
# the matrix scaled down and its branch lengths are scaled back before comparing.
set -euo pipefail

cli=${1:-build-bench/src/cli/helixor-cli}
shift || true
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(500 1000 2000 3000)

if [ ! -x "$cli" ]; then
    echo "helixor-cli not found at '$cli'; build it first (make bench)" >&2
    exit 2
fi

missing=()
command -v Rscript >/dev/null 2>&1 && Rscript -e 'library(ape)' >/dev/null 2>&1 || missing+=(r-cran-ape)
command -v quicktree >/dev/null 2>&1 || missing+=(quicktree)
command -v clearcut >/dev/null 2>&1 || missing+=(clearcut)
source "$(dirname "$0")/peers.sh"
install_packages "${missing[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/helixor-peers-XXXXXX")
trap 'rm -rf "$work"' EXIT

seconds() { # runs "$@" quietly, prints the wall-clock seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.2f", $2 - $1 }'
}

cat >"$work/generate.R" <<'R'
suppressMessages(library(ape))
args <- commandArgs(trailingOnly = TRUE)
n <- as.integer(args[1]); out <- args[2]
set.seed(n)
tree <- rtree(n, tip.label = paste0("t", seq_len(n)))
d <- cophenetic(tree)[paste0("t", seq_len(n)), paste0("t", seq_len(n))]
noise <- matrix(runif(n * n, 0, 0.05), n)
noise <- noise + t(noise)
m <- round((d + noise) * 1e5)
diag(m) <- 0
con <- file(out, "w")
writeLines(as.character(n), con)
lines <- vapply(seq_len(n), function(i)
    paste(formatC(rownames(m)[i], width = -10), paste(sprintf("%.0f", m[i, ]), collapse = " ")), "")
writeLines(lines, con)
close(con)
R

cat >"$work/ape.R" <<'R'
suppressMessages(library(ape))
args <- commandArgs(trailingOnly = TRUE)
m <- as.matrix(read.table(args[1], skip = 1, row.names = 1))
colnames(m) <- rownames(m)
# ape refuses distances above 100; BIONJ's choices do not depend on the scale, so the matrix
# is scaled down for ape and the lengths scaled back.
s <- max(m) / 90
tr <- bionj(as.dist(m / s))
tr$edge.length <- tr$edge.length * s
write.tree(tr, args[2], digits = 12)
R

cat >"$work/compare.R" <<'R'
suppressMessages(library(ape))
args <- commandArgs(trailingOnly = TRUE)
a <- read.tree(args[1]); b <- read.tree(args[2])
# Every edge as the split it defines (the side without the first taxon) and its length.
splits <- function(tr) {
    n <- length(tr$tip.label)
    parts <- prop.part(tr)
    all <- sort(tr$tip.label)
    keys <- vapply(seq_len(nrow(tr$edge)), function(e) {
        child <- tr$edge[e, 2]
        side <- if (child <= n) tr$tip.label[child] else attr(parts, "labels")[parts[[child - n]]]
        if (all[1] %in% side) side <- setdiff(all, side)
        paste(sort(side), collapse = ",")
    }, "")
    setNames(tr$edge.length, keys)
}
same <- dist.topo(unroot(a), unroot(b)) == 0
diff <- NA
if (same) {
    sa <- splits(a); sb <- splits(b)
    diff <- max(abs(sa[names(sb)] - sb))
}
cat(if (same) "yes" else "no", format(diff, digits = 3), "\n")
R

printf '%6s %12s %10s %14s %13s %10s %9s %16s\n' n helixor ape quicktree clearcut "same tree" \
    "max |dL|" "ape length scale"
for n in "${sizes[@]}"; do
    m="$work/m$n.txt"
    Rscript "$work/generate.R" "$n" "$m"
    t_helixor=$(seconds "$cli" pairgrove "$m")
    "$cli" pairgrove "$m" >"$work/helixor$n.nwk"
    t_ape=$(seconds Rscript "$work/ape.R" "$m" "$work/ape$n.nwk")
    t_quick=$(seconds quicktree -in m -out t "$m")
    t_clear=$(seconds clearcut --distance --neighbor --norandom --in="$m" --out="$work/clearcut$n.tre")
    read -r same diff < <(Rscript "$work/compare.R" "$work/helixor$n.nwk" "$work/ape$n.nwk")
    scale=$(Rscript -e "suppressMessages(library(ape)); cat(format(mean(read.tree('$work/ape$n.nwk')\$edge.length), digits = 3))")
    printf '%6s %11ss %9ss %13ss %12ss %10s %9s %16s\n' "$n" "$t_helixor" "$t_ape" "$t_quick" \
        "$t_clear" "$same" "$diff" "$scale"
done
