#!/usr/bin/env bash
# helixor's substitution-model distances and bootstrap trees against real peers, each run as a
# whole process on the very same files (installs the peers when missing):
#   1. ape's dist.dna (Debian package r-cran-ape), models JC69 and K80 with pairwise deletion,
#      on ape's woodmouse alignment: the library's values (distance_values, full precision)
#      must agree to 1e-9 relative; the GTR estimators Newton, Derivation and Parabolic must
#      agree with each other to 1e-3 (Robust is shown with its upward bias).
#   2. The Jukes-Cantor matrix of 1,000 x 10,000 sites at about 5% divergence:
#      helixor-cli distance against clearcut --DNA --jukes (package clearcut, whose tree step
#      takes milliseconds) and ape's dist.dna, runs alternating.
#   3. GTR (Newton, Pade) for 500 x 10,000 against IQ-TREE's distance phase (package iqtree,
#      on both cores), with the rates IQ-TREE estimates; the distances are compared with its
#      .mldist file.
#   4. helixor-cli bootstrap, 100 replicates of 100 x 1,000, against the PHYLIP chain seqboot,
#      dnadist (Jukes-Cantor), neighbor, consense (package phylip); the splits with more than
#      50% support are compared.
# Alignments come from make_alignment (a random tree, every site changing along every branch).
#
# Usage: bench/peers/compare_distance_peers.sh [BUILD_DIR]
#   BUILD_DIR (default build-bench) is a build with -DHELIXOR_BUILD_BENCH=ON.
set -euo pipefail

build=${1:-build-bench}
cli=$(realpath "$build/src/cli/helixor-cli")
make_alignment=$(realpath "$build/bench/make_alignment")
distance_values=$(realpath "$build/bench/distance_values")
for program in "$cli" "$make_alignment" "$distance_values"; do
    if [ ! -x "$program" ]; then
        echo "$program not found; build it first (make bench)" >&2
        exit 2
    fi
done

missing=()
command -v Rscript >/dev/null 2>&1 && Rscript -e 'library(ape)' >/dev/null 2>&1 || missing+=(r-cran-ape)
command -v clearcut >/dev/null 2>&1 || missing+=(clearcut)
command -v iqtree2 >/dev/null 2>&1 || missing+=(iqtree)
command -v phylip >/dev/null 2>&1 || missing+=(phylip)
source "$(dirname "$0")/peers.sh"
install_packages "${missing[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/helixor-distance-peers-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
verdict() { # verdict CONDITION_HOLDS TEXT
    if [ "$1" = 1 ]; then echo "   $2: yes"; else echo "   $2: NO"; failed=1; fi
}
seconds() { # runs "$@" quietly, prints the wall-clock seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.2f", $2 - $1 }'
}
median() { tr ' ' '\n' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The largest |a - b| (relative to |a| when `relative` is set) of the third columns of two
# pair lists "i j value".
largest_difference() { # FILE_A FILE_B relative|absolute
    paste "$1" "$2" | awk -v mode="$3" '
        { d = $3 - $6; if (d < 0) d = -d
          if (mode == "relative" && $3 != 0) d /= ($3 < 0 ? -$3 : $3)
          if (d > m) m = d }
        END { printf "%.3g", m + 0 }'
}

echo "== 1. woodmouse: library distances against ape's dist.dna (pairwise deletion)"
cat >ape_values.R <<'R'
suppressMessages(library(ape))
data(woodmouse)
write.dna(woodmouse, "woodmouse.fasta", format = "fasta", colsep = "")
for (model in c("JC69", "K80")) {
    m <- as.matrix(dist.dna(woodmouse, model = model, pairwise.deletion = TRUE))
    n <- nrow(m)
    lines <- c()
    for (i in 1:(n - 1)) for (j in (i + 1):n) lines <- c(lines, sprintf("%d %d %.17g", i, j, m[i, j]))
    writeLines(lines, paste0("ape_", model, ".txt"))
}
R
Rscript ape_values.R
echo "   woodmouse.fasta: $(grep -c '>' woodmouse.fasta) sequences, $(($(grep -v '>' woodmouse.fasta | tr -d '\n' | wc -c) / $(grep -c '>' woodmouse.fasta))) sites"
"$distance_values" woodmouse.fasta jukes >ours_JC69.txt
"$distance_values" woodmouse.fasta kimura >ours_K80.txt
for model in JC69 K80; do
    d=$(largest_difference "ape_$model.txt" "ours_$model.txt" relative)
    echo "   $model: largest relative difference $d over $(wc -l <ours_$model.txt) pairs"
    verdict "$(awk -v d="$d" 'BEGIN { print (d <= 1e-9) }')" "$model within 1e-9"
done
echo "   GTR estimators (Pade) against Newton, largest absolute difference of the distances:"
# The Jukes-Cantor rates, and transitions four times as fast as transversions.
printf '4\n-0.01 %s %s %s\n%s -0.01 %s %s\n%s %s -0.01 %s\n%s %s %s -0.01\n' \
    $(for i in $(seq 12); do echo 0.0033333333333333335; done) >jukes_rates.txt
printf '4\n-0.01 0.0016666666666666668 0.006666666666666667 0.0016666666666666668\n0.0016666666666666668 -0.01 0.0016666666666666668 0.006666666666666667\n0.006666666666666667 0.0016666666666666668 -0.01 0.0016666666666666668\n0.0016666666666666668 0.006666666666666667 0.0016666666666666668 -0.01\n' >transition_rates.txt
for rates in jukes_rates transition_rates; do
    for search in newton derivation parabolic robust; do
        "$distance_values" woodmouse.fasta gtr "$search" "$rates.txt" >"gtr_${rates}_$search.txt"
    done
    for search in derivation parabolic robust; do
        d=$(largest_difference "gtr_${rates}_newton.txt" "gtr_${rates}_$search.txt" absolute)
        if [ "$search" = robust ]; then
            echo "   $rates, $search: $d (biased upwards by design)"
        else
            verdict "$(awk -v d="$d" 'BEGIN { print (d <= 1e-3) }')" "$rates, $search: $d, within 1e-3"
        fi
    done
done
d=$(largest_difference ours_JC69.txt gtr_jukes_rates_newton.txt absolute)
echo "   GTR Newton with the Jukes-Cantor rates against Jukes-Cantor: $d"

echo
echo "== 2. Jukes-Cantor matrix, 1,000 sequences x 10,000 sites, whole processes"
"$make_alignment" 1000 10000 0.05 1 >a1000.fasta
"$cli" distance a1000.fasta >a1000.matrix
awk 'NR > 1 { for (i = 2; i <= NF; ++i) if (i != NR) { s += $i; n++ } }
     END { printf "   mean Jukes-Cantor distance %.4f\n", s / n }' a1000.matrix
cat >ape_time.R <<'R'
suppressMessages(library(ape))
d <- dist.dna(read.dna(commandArgs(trailingOnly = TRUE)[1], format = "fasta"), model = "JC69",
              pairwise.deletion = TRUE)
R
helixor=()
clearcut=()
ape=()
for round in 1 2 3; do
    helixor+=("$(seconds "$cli" distance a1000.fasta)")
    clearcut+=("$(seconds clearcut --alignment --DNA --jukes --in=a1000.fasta --out=clearcut.tree)")
    ape+=("$(seconds Rscript ape_time.R a1000.fasta)")
    echo "   round $round: helixor-cli distance ${helixor[-1]} s, clearcut ${clearcut[-1]} s, ape dist.dna ${ape[-1]} s"
done
h=$(echo "${helixor[*]}" | median)
c=$(echo "${clearcut[*]}" | median)
a=$(echo "${ape[*]}" | median)
ratio=$(awk -v h="$h" -v c="$c" 'BEGIN { printf "%.1f", c / h }')
echo "   medians: helixor $h s, clearcut $c s, ape $a s; clearcut / helixor = $ratio"
verdict "$(awk -v r="$ratio" 'BEGIN { print (r >= 4) }')" "at least 4 times faster than clearcut"

echo
echo "== 3. GTR (Newton, Pade), 500 sequences x 10,000 sites"
"$make_alignment" 500 10000 0.05 5 >a500.fasta
# IQ-TREE is stopped once its distances are written: the tree search after them is not timed.
iqtree2 -s a500.fasta -m GTR -T 2 -redo -pre iq --seed 1 >iq.out 2>&1 &
iq=$!
until grep -q "Computing ML distances based on estimated model parameters\.\.\. [0-9]" iq.out 2>/dev/null ||
    ! kill -0 "$iq" 2>/dev/null; do
    sleep 1
done
sleep 2
kill "$iq" 2>/dev/null || true
wait "$iq" 2>/dev/null || true
iq_seconds=$(sed -n 's/.*Computing ML distances based on estimated model parameters\.\.\. \([0-9.]*\) sec.*/\1/p' iq.out)
grep -E "Rate parameters|Base frequencies" iq.out | sed 's/^/   IQ-TREE: /'
# Q[i][j] = r(i, j) pi(j), scaled to one substitution per site in 100 units of time.
awk '
/Rate parameters:/ { r["A-C"] = $4; r["A-G"] = $6; r["A-T"] = $8; r["C-G"] = $10; r["C-T"] = $12; r["G-T"] = $14 }
/Base frequencies:/ { p[1] = $4; p[2] = $6; p[3] = $8; p[4] = $10 }
END {
    split("A C G T", b, " ")
    for (i = 1; i <= 4; ++i) for (j = 1; j <= 4; ++j) if (i != j) {
        key = i < j ? b[i] "-" b[j] : b[j] "-" b[i]
        q[i, j] = r[key] * p[j]; q[i, i] -= q[i, j]
    }
    for (i = 1; i <= 4; ++i) mean -= p[i] * q[i, i]
    print 4
    for (i = 1; i <= 4; ++i) {
        line = ""
        for (j = 1; j <= 4; ++j) line = line sprintf("%.17g ", q[i, j] / mean / 100)
        print line
    }
}' iq.out >iq_rates.txt
gtr=()
for round in 1 2 3; do
    gtr+=("$(seconds "$cli" distance --model gtr --rates iq_rates.txt a500.fasta)")
done
g=$(echo "${gtr[*]}" | median)
pairs=$((500 * 499 / 2))
echo "   helixor-cli distance --model gtr: ${gtr[*]} s, median $g s for $pairs pairs," \
    "$(awk -v g="$g" -v p="$pairs" 'BEGIN { printf "%.2f", g / p * 1e6 }') microseconds per pair"
echo "   IQ-TREE's distance phase (2 threads): $iq_seconds s"
ratio=$(awk -v h="$g" -v i="$iq_seconds" 'BEGIN { printf "%.1f", i / h }')
echo "   IQ-TREE / helixor = $ratio"
verdict "$(awk -v r="$ratio" 'BEGIN { print (r >= 10) }')" "at least 10 times faster than IQ-TREE's distance phase"
if [ -s iq.mldist ]; then
    "$distance_values" a500.fasta gtr newton iq_rates.txt >ours_gtr.txt
    # Square rows "name d1 d2 ...": the pairs above the diagonal, as distance_values lists them.
    awk 'NR == 1 { next } { i = NR - 1; for (j = i + 1; j < NF; ++j) printf "%d %d %s\n", i, j, $(j + 1) }' \
        iq.mldist >iq_gtr.txt
    echo "   largest relative difference to IQ-TREE's .mldist:" \
        "$(largest_difference iq_gtr.txt ours_gtr.txt relative)"
fi

echo
echo "== 4. bootstrap, 100 replicates of 100 sequences x 1,000 sites"
"$make_alignment" 100 1000 0.05 3 >b100.fasta
"$make_alignment" 100 1000 0.05 3 phylip >b100.phy
phylip_chain() {
    rm -rf phylip && mkdir phylip && cd phylip
    cp ../b100.phy infile
    printf 'Y\n13\n' | phylip seqboot >/dev/null
    mv outfile infile
    # D twice: Jukes-Cantor; M: 100 data sets.
    printf 'D\nD\nM\nD\n100\n2\nY\n' | phylip dnadist >/dev/null
    mv outfile infile
    printf 'M\n100\n7\n2\n3\nY\n' | phylip neighbor >/dev/null
    rm -f outfile
    mv outtree intree
    printf 'Y\n' | phylip consense >/dev/null
    cd ..
}
ours=()
theirs=()
for round in 1 2 3; do
    ours+=("$(seconds "$cli" bootstrap --replicates 100 --seed 1 b100.fasta)")
    start=$(date +%s.%N)
    phylip_chain
    end=$(date +%s.%N)
    theirs+=("$(echo "$start $end" | awk '{ printf "%.2f", $2 - $1 }')")
    echo "   round $round: helixor-cli bootstrap ${ours[-1]} s, PHYLIP chain ${theirs[-1]} s"
done
o=$(echo "${ours[*]}" | median)
t=$(echo "${theirs[*]}" | median)
ratio=$(awk -v o="$o" -v t="$t" 'BEGIN { printf "%.1f", t / o }')
echo "   medians: helixor $o s, PHYLIP $t s; PHYLIP / helixor = $ratio"
verdict "$(awk -v r="$ratio" 'BEGIN { print (r >= 10) }')" "at least 10 times faster than the PHYLIP chain"
"$cli" bootstrap --replicates 100 --seed 1 b100.fasta >ours.tree
cat >splits.R <<'R'
suppressMessages(library(ape))
# The splits of a tree with their support, each as the side without t1.
splits <- function(tree, support) {
    tips <- tree$tip.label
    parts <- prop.part(tree)
    n <- length(tips)
    out <- c()
    for (k in seq_along(parts)) {
        node <- n + k
        s <- support(tree, node)
        side <- tips[parts[[k]]]
        if (length(side) < 2 || length(side) > n - 2 || is.na(s) || s <= 50) next
        if ("t1" %in% side) side <- setdiff(tips, side)
        out[paste(sort(side), collapse = ",")] <- s
    }
    out
}
ours <- read.tree("ours.tree")
phylip <- read.tree("phylip/outtree")
# Ours: inner labels NUMBER.SUPPORT; PHYLIP's consense: the support as branch length.
ours_support <- function(tree, node) as.numeric(sub(".*\\.", "", tree$node.label[node - Ntip(tree)]))
phylip_support <- function(tree, node) {
    e <- which(tree$edge[, 2] == node)
    if (length(e) == 0) NA else tree$edge.length[e]
}
a <- splits(ours, ours_support)
b <- splits(phylip, phylip_support)
both <- intersect(names(a), names(b))
cat(sprintf("   splits above 50%%: helixor %d, PHYLIP %d, in both %d\n", length(a), length(b), length(both)))
for (s in setdiff(names(a), names(b))) cat(sprintf("   only helixor (%g%%): %s\n", a[s], s))
for (s in setdiff(names(b), names(a))) cat(sprintf("   only PHYLIP (%g%%): %s\n", b[s], s))
d <- abs(a[both] - b[both])
cat(sprintf("   support of the common splits: mean difference %.1f, largest %.1f percentage points\n", mean(d), max(d)))
for (s in both[d > 10]) cat(sprintf("   helixor %g%%, PHYLIP %g%%: %s\n", a[s], b[s], s))
cat(sprintf("AGREE %d\n", as.integer(length(both) == length(a) && length(both) == length(b))))
R
Rscript splits.R >splits.out
grep -v '^AGREE' splits.out
verdict "$(sed -n 's/^AGREE //p' splits.out)" "the majority splits agree"
exit $failed
