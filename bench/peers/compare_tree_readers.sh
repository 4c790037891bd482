#!/usr/bin/env bash
# Reads the trees of helixor-cli pairgrove with the tree readers users read them with: ape's
# read.tree (Debian r-cran-ape), DendroPy, Bio.Phylo, ETE 3 and scikit-bio (python3-dendropy,
# python3-biopython, python3-ete3, python3-skbio). The matrix's names hold every character that
# means something to one reader or another: a blank, ' " : ; , ( ) [ ] = & \ #, a tab, a control
# character and a byte above 127. Each reader must give every name and every leaf's length
# exactly (ape keeps the quotes of a quoted label, which are stripped here). A name holding a
# quote is checked on its own: Bio.Phylo 1.80, ETE 3.1.2 and ape 5.7 do not read the standard's
# '' (reported, not counted as a failure). Exits non-zero when a reader misreads another name.
#
# Usage: bench/peers/compare_tree_readers.sh [HELIXOR_CLI]
set -euo pipefail

cli=$(readlink -f "${1:-build/src/cli/helixor-cli}")
if [ ! -x "$cli" ]; then
    echo "helixor-cli not found at '$cli'; build it first" >&2
    exit 2
fi
python=/usr/bin/python3
missing=()
Rscript -e 'library(ape)' >/dev/null 2>&1 || missing+=(r-cran-ape)
for module in dendropy:python3-dendropy Bio:python3-biopython ete3:python3-ete3 skbio:python3-skbio; do
    $python -c "import ${module%%:*}" >/dev/null 2>&1 || missing+=("${module#*:}")
done
source "$(dirname "$0")/peers.sh"
install_packages "${missing[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/helixor-tree-readers-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# The matrices: one with the names, one with t0, t1, ... whose tree gives the expected lengths;
# with and without the name that holds a quote.
$python - <<'PY'
import json, random
names = ["Homo sapiens", 'say "hi"', "x:1", "a;b", "a,b", "f(x)", "g)", "seq[1]", "seq[2]",
         "seq[3]", "k=v", "R&D", "back\\slash", "#1", "tab\there", "ctl\x01char", "\u00d6lbaum",
         "plain_name-1.2/3|4+5", "it's"]
random.seed(5)
n = len(names)
d = [[0] * n for _ in range(n)]
for i in range(n):
    for j in range(i):
        d[i][j] = d[j][i] = random.randint(1, 30)
def write(path, labels):
    with open(path, 'wb') as f:
        f.write(f"{len(labels)}\n".encode())
        for i, label in enumerate(labels):
            f.write(label.encode() + b" " + " ".join(str(d[i][j]) for j in range(len(labels))).encode() + b"\n")
for tag, count in (("all", n), ("no_quote", n - 1)):
    write(f"{tag}.mat", names[:count])
    write(f"{tag}_plain.mat", [f"t{i}" for i in range(count)])
    json.dump(names[:count], open(f"{tag}.json", "w"))
PY
for tag in all no_quote; do
    "$cli" pairgrove $tag.mat >$tag.nwk
    "$cli" pairgrove ${tag}_plain.mat >${tag}_plain.nwk
    Rscript -e 'suppressMessages(library(ape)); t <- read.tree(commandArgs(TRUE)[1]);
        n <- Ntip(t); l <- t$edge.length[match(seq_len(n), t$edge[, 2])];
        for (i in seq_len(n)) { x <- t$tip.label[i]; Encoding(x) <- "bytes";
            cat(if (is.na(x)) "NA" else paste(as.character(charToRaw(x)), collapse = ""), l[i], "\n") }' \
        $tag.nwk >$tag.ape 2>/dev/null || true
done

$python - <<'PY'
import io, json, re, sys
failed = False
for tag in ("no_quote", "all"):
    names = json.load(open(f"{tag}.json"))
    expected = {names[int(i)]: float(l) for i, l in re.findall(r"t(\d+):(-?[0-9.e+-]+)", open(f"{tag}_plain.nwk").read())}
    text = open(f"{tag}.nwk", encoding="utf-8").read()
    print(f"== {len(names)} names" + (", one holding a quote" if tag == "all" else ", none holding a quote"))
    def ape():
        got = {}
        for line in open(f"{tag}.ape"):
            h, l = line.split()
            name = None if h == "NA" else bytes.fromhex(h).decode()
            if name and len(name) >= 2 and name[0] == name[-1] == "'":
                name = name[1:-1].replace("''", "'")
            got[name] = float(l)
        return got
    def dendropy():
        import dendropy
        t = dendropy.Tree.get(data=text, schema="newick", preserve_underscores=True)
        return {l.taxon.label: l.edge.length for l in t.leaf_node_iter()}
    def biophylo():
        from Bio import Phylo
        return {c.name: c.branch_length for c in Phylo.read(io.StringIO(text), "newick").get_terminals()}
    def ete():
        import ete3
        return {l.name: l.dist for l in ete3.Tree(text, format=1, quoted_node_names=True).get_leaves()}
    def skbio():
        import skbio
        t = skbio.TreeNode.read([text], format="newick", convert_underscores=False)
        return {l.name: l.length for l in t.tips()}
    for reader, read in (("ape read.tree", ape), ("DendroPy", dendropy), ("Bio.Phylo", biophylo),
                         ("ETE 3", ete), ("scikit-bio", skbio)):
        try:
            got = read()
            wrong = sorted(n for n in expected if got.get(n) != expected[n])
            verdict = "all names and lengths exact" if not wrong and len(got) == len(expected) else f"misread {wrong}"
        except Exception as e:
            wrong, verdict = ["?"], f"refused the tree ({type(e).__name__})"
        print(f"   {reader}: {verdict}")
        failed |= tag == "no_quote" and bool(wrong)
sys.exit(1 if failed else 0)
PY
