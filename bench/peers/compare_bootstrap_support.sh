#!/usr/bin/env bash
# Compares the supports of helixor-cli bootstrap with ape's boot.phylo (Debian r-cran-ape) on
# ape's woodmouse alignment: BIONJ on Jukes-Cantor distances, REPLICATES replicates each, split
# by split on the two trees of the data (which must have the same splits). Helixor counts the
# sites with missing data (n) pair by pair, as dist.dna does with pairwise.deletion = TRUE; so
# the alignment as it is is compared with that, and the 910 sites without missing data with
# ape's default. Supports from two independent samples of 100 replicates differ by up to about
# 7 points (one standard deviation) at 50 %; prints the largest difference of each comparison
# and exits non-zero when the two trees of the data differ.
#
# Usage: bench/peers/compare_bootstrap_support.sh [HELIXOR_CLI] [REPLICATES] [SEED]
set -euo pipefail

cli=$(readlink -f "${1:-build/src/cli/helixor-cli}")
replicates=${2:-100}
seed=${3:-1}
if [ ! -x "$cli" ]; then
    echo "helixor-cli not found at '$cli'; build it first" >&2
    exit 2
fi
python=/usr/bin/python3
missing=()
Rscript -e 'library(ape)' >/dev/null 2>&1 || missing+=(r-cran-ape)
$python -c 'import Bio' >/dev/null 2>&1 || missing+=(python3-biopython)
source "$(dirname "$0")/peers.sh"
install_packages "${missing[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/helixor-bootstrap-peers-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

Rscript - "$replicates" "$seed" <<'R'
suppressMessages(library(ape))
args <- commandArgs(TRUE)
B <- as.integer(args[1]); seed <- as.integer(args[2])
data(woodmouse)
complete <- apply(as.character(woodmouse), 2, function(c) all(c %in% c("a", "c", "g", "t")))
write.dna(woodmouse, "as_is.fasta", format = "fasta", colsep = "", nbcol = -1)
write.dna(woodmouse[, complete], "complete.fasta", format = "fasta", colsep = "", nbcol = -1)
supports <- function(x, f, file) {
    tr <- f(x)
    set.seed(seed)
    b <- boot.phylo(tr, x, f, B = B, quiet = TRUE)
    writeLines(sapply(seq_along(b), function(i) paste0(
        paste(sort(tr$tip.label[prop.part(tr)[[i]]]), collapse = ","), "\t", 100 * b[i] / B)), file)
}
supports(woodmouse, function(x) bionj(dist.dna(x, model = "JC69", pairwise.deletion = TRUE)),
         "as_is.ape")
supports(woodmouse[, complete], function(x) bionj(dist.dna(x, model = "JC69")), "complete.ape")
cat("ape", as.character(packageVersion("ape")), "\n")
R
for data in as_is complete; do
    "$cli" bootstrap --seed "$seed" --replicates "$replicates" $data.fasta >$data.nwk
done

$python - <<'PY'
import sys
from Bio import Phylo
failed = False
for data, ape_form in (("as_is", "dist.dna(pairwise.deletion = TRUE)"), ("complete", "dist.dna")):
    tree = Phylo.read(f"{data}.nwk", "newick")
    taxa = frozenset(t.name for t in tree.get_terminals())
    def side(names):
        s = frozenset(names)
        return min(s, taxa - s, key=lambda x: (len(x), sorted(x)))
    ours = {side(t.name for t in c.get_terminals()): c.confidence
            for c in tree.get_nonterminals() if c.confidence is not None}
    ape = {}
    for line in open(f"{data}.ape"):
        tips, support = line.rstrip("\n").split("\t")
        if support != "NA":
            ape[side(tips.split(","))] = float(support)
    print(f"== woodmouse {data.replace('_', ' ')}: helixor-cli bootstrap against boot.phylo with {ape_form}")
    for s in sorted(ours.keys() & ape.keys(), key=lambda s: (len(s), sorted(s))):
        print(f"   {','.join(sorted(s)):45s} {ours[s]:6.1f} {ape[s]:6.1f}")
    if ours.keys() != ape.keys():
        print("   the trees of the data differ")
        failed = True
    common = ours.keys() & ape.keys()
    print(f"   {len(common)} splits, largest difference {max(abs(ours[s] - ape[s]) for s in common):.1f} points")
sys.exit(1 if failed else 0)
PY
