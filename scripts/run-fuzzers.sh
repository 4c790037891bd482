#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds each, starting from the
# seed corpus under tests/fuzz/corpus/<target>. New inputs go to fuzz-out/<target>/corpus, crashes
# to fuzz-out/<target>/; the seed corpus in the repository is never written to. Exits non-zero
# when a target finds a crash, a failed check, a leak, a timeout or runs out of memory, or when
# the build holds no target at all.
# Usage: run-fuzzers.sh SECONDS BUILD_DIR
set -euo pipefail
seconds=${1:-60}
build=${2:-build-fuzz}
root=$(cd "$(dirname "$0")/.." && pwd)
failed=0
ran=0
for fuzzer in "$build"/tests/fuzz/*_fuzz; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    out="$root/fuzz-out/$name"
    mkdir -p "$out/corpus"
    ran=$((ran + 1))
    echo "== $name: ${seconds}s"
    if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=4096 \
            -artifact_prefix="$out/" "$out/corpus" "$root/tests/fuzz/corpus/$name" \
            > "$out/log.txt" 2>&1; then
        failed=1
        echo "$name FAILED; its log:"
        tail -n 40 "$out/log.txt"
    fi
    # The last status line (cov, ft, corp, exec/s, rss) and the final figures.
    grep -E '^#[0-9]+.*cov: ' "$out/log.txt" | tail -n 1 || true
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$out/log.txt" || true
done
if [ "$ran" -eq 0 ]; then
    echo "no fuzz targets in $build/tests/fuzz" >&2
    exit 1
fi
exit $failed
