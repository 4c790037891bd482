#!/bin/sh
# Compares the total parsimony cost of `helixor-cli cbcmap` with phangorn's sankoff() under the
# same 17-state cost matrix (16 two-base states; one state for gaps and ambiguity codes; a change
# costs the bases changed, entering or leaving the gap state 1), on the pair columns of the union
# of all records' round-bracket pairs.
#
#   bench/peers/compare_cbcmap_sankoff.sh HELIXOR_CLI ALIGNMENT.bdb [TREE]
#
# ALIGNMENT is bracket-dot-bracket text of one name, one sequence and one structure line per
# record; without TREE, the tree of `pairsens | pairgrove` is used. Needs R with phangorn
# (Debian r-cran-phangorn) and python3.
set -eu
cli=$1
alignment=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -ge 3 ]; then
    cp "$3" "$work/tree.nwk"
else
    "$cli" pairsens "$alignment" | "$cli" pairgrove > "$work/tree.nwk"
fi
"$cli" cbcmap "$work/tree.nwk" "$alignment" | tail -n 1 > "$work/helixor.txt"

python3 - "$alignment" "$work/states.csv" <<'PY'
import sys
lines = [l.rstrip("\r\n") for l in open(sys.argv[1]) if l.strip()]
records = [(lines[i][1:].strip(), lines[i + 1], lines[i + 2]) for i in range(0, len(lines), 3)]
pairs = set()
for _, _, fold in records:
    stack = []
    for i, c in enumerate(fold):
        if c == "(":
            stack.append(i)
        elif c == ")" and stack:
            pairs.add((stack.pop(), i))
pairs = sorted(pairs)
def base(s, i):
    c = s[i].upper() if i < len(s) else "-"
    c = "U" if c == "T" else c
    return c if c in "ACGU" else None
with open(sys.argv[2], "w") as out:
    for name, seq, _ in records:
        states = []
        for a, b in pairs:
            x, y = base(seq, a), base(seq, b)
            states.append(x + y if x and y else "XX")
        out.write(name.replace(" ", "_") + "," + ",".join(states) + "\n")
PY

Rscript --vanilla - "$work/tree.nwk" "$work/states.csv" <<'R'
suppressMessages(library(phangorn))
args <- commandArgs(trailingOnly = TRUE)
tree <- read.tree(args[1])
rows <- strsplit(readLines(args[2]), ",")
m <- do.call(rbind, lapply(rows, function(r) r[-1]))
rownames(m) <- sapply(rows, function(r) r[1])
b <- c("A", "C", "G", "U")
levels <- c(as.vector(t(outer(b, b, paste0))), "XX")
cost <- matrix(0, 17, 17, dimnames = list(levels, levels))
for (i in 1:17) for (j in 1:17) {
    if (i == j) next
    if (i == 17 || j == 17) { cost[i, j] <- 1; next }
    cost[i, j] <- (substr(levels[i], 1, 1) != substr(levels[j], 1, 1)) +
                  (substr(levels[i], 2, 2) != substr(levels[j], 2, 2))
}
data <- phyDat(m, type = "USER", levels = levels, ambiguity = NULL)
cat("phangorn", as.character(packageVersion("phangorn")), "sankoff total cost:",
    sankoff(tree, data, cost = cost), "\n")
R
echo "helixor-cli cbcmap: $(cat "$work/helixor.txt" | cut -d';' -f1)"
