#!/usr/bin/env bash
# Checks helixor-cli convert against EMBOSS seqret (Debian package emboss) on a real alignment,
# the woodmouse cytochrome b sequences that R's ape ships (Debian package r-cran-ape), written
# by ape's write.dna as FASTA:
#   1. helixor's EMBL output is read by seqret without complaint and gives the same sequences;
#   2. seqret's EMBL output (from the FASTA) is read by helixor and gives the same sequences;
#   3. FASTA -> convert -> EMBL -> convert -> FASTA gives the input back, normalised here by
#      awk and sed (upper case, U as T, other letters as A).
# Installs the peers when missing. Exits non-zero when a check fails.
#
# Usage: bench/peers/compare_alignment_peers.sh [HELIXOR_CLI]
set -euo pipefail

cli=${1:-build-bench/src/cli/helixor-cli}
if [ ! -x "$cli" ]; then
    echo "helixor-cli not found at '$cli'; build it first" >&2
    exit 2
fi

missing=()
command -v seqret >/dev/null 2>&1 || missing+=(emboss)
command -v Rscript >/dev/null 2>&1 && Rscript -e 'library(ape)' >/dev/null 2>&1 || missing+=(r-cran-ape)
source "$(dirname "$0")/peers.sh"
install_packages "${missing[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/helixor-alignment-peers-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
check() { # prints the verdict of a comparison
    if "$@"; then echo "   same"; else echo "   DIFFERENT"; failed=1; fi
}
sequences() { grep -v '^>' "$1"; }

Rscript -e 'suppressMessages(library(ape)); data(woodmouse); write.dna(woodmouse, "woodmouse.fasta", format = "fasta")'
echo "woodmouse.fasta (ape write.dna): $(grep -c '>' woodmouse.fasta) sequences, $(wc -c <woodmouse.fasta) bytes"
"$cli" convert --to fasta woodmouse.fasta >expected.fasta

echo "1. helixor-cli convert --to embl woodmouse.fasta > ours.embl"
echo "   seqret -sequence ours.embl -sformat embl -osformat fasta -outseq seqret.fasta"
"$cli" convert --to embl woodmouse.fasta >ours.embl
seqret -sequence ours.embl -sformat embl -osformat fasta -outseq seqret.fasta 2>seqret1.err
sed 's/^/   seqret: /' seqret1.err
"$cli" convert --to fasta seqret.fasta >seqret_normalised.fasta
check cmp -s seqret_normalised.fasta expected.fasta

echo "2. seqret -sequence woodmouse.fasta -sformat fasta -osformat embl -outseq seqret.embl"
echo "   helixor-cli convert --to fasta seqret.embl"
seqret -sequence woodmouse.fasta -sformat fasta -osformat embl -outseq seqret.embl 2>seqret2.err
sed 's/^/   seqret: /' seqret2.err
"$cli" convert --to fasta seqret.embl >from_seqret.fasta
echo "   first name: $(head -n 1 from_seqret.fasta) (the whole rest of seqret's ID line)"
check cmp -s <(sequences from_seqret.fasta) <(sequences expected.fasta)

echo "3. helixor-cli convert --to embl woodmouse.fasta | helixor-cli convert --to fasta"
"$cli" convert --to embl woodmouse.fasta | "$cli" convert --to fasta >round_trip.fasta
awk '/^>/ { if (s != "") print s; print; s = ""; next }
     { gsub(/[ \t\r]/, ""); s = s toupper($0) }
     END { if (s != "") print s }' woodmouse.fasta |
    sed '/^>/!{y/U/T/; s/[^-ACGTNVHMRDWSBYK]/A/g}' >normalised.fasta
check cmp -s round_trip.fasta normalised.fasta
exit $failed
