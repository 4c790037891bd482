#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds each, starting from the
# seed corpus under tests/fuzz/corpus/<target>. New inputs go to fuzz-out/<target>/corpus, crashes
# to fuzz-out/<target>/; the seed corpus in the repository is never written to.
# Usage: run-fuzzers.sh SECONDS BUILD_DIR
set -euo pipefail
seconds=${1:-60}
build=${2:-build-fuzz}
root=$(cd "$(dirname "$0")/.." && pwd)
failed=0
for fuzzer in "$build"/tests/fuzz/*_fuzz; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    out="$root/fuzz-out/$name"
    mkdir -p "$out/corpus"
    echo "== $name: ${seconds}s"
    if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=4096 \
            -artifact_prefix="$out/" "$out/corpus" "$root/tests/fuzz/corpus/$name" \
            > "$out/log.txt" 2>&1; then
        failed=1
        echo "$name FAILED; its log:"
        tail -n 40 "$out/log.txt"
    fi
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|cov: ' "$out/log.txt" | tail -n 3
done
exit $failed
