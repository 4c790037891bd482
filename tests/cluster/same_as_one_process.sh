#!/usr/bin/env bash
# Runs helixor-cli under mpiexec with each number of ranks given and compares what it writes
# with the run of the same command without mpiexec: standard output byte for byte, the exit
# status, and any file named @OUT@ among the arguments. Standard error must be the same too,
# except after a failure, where mpiexec adds its own report: then it must begin with the
# message of the run without mpiexec, given once.
#
# Usage: same_as_one_process.sh CLI MPIEXEC "P..." [--stdin FILE] [--expect FILE] -- ARGS...
#   --stdin FILE   the input comes on standard input, read from FILE
#   --expect FILE  the run without mpiexec must also write exactly FILE
set -uo pipefail

cli=$1 mpiexec=$2 ranks=$3
shift 3
stdin=/dev/null expect=""
while [ "$1" != "--" ]; do
    case $1 in
    --stdin) stdin=$2 ;;
    --expect) expect=$2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift 2
done
shift

# CI runs as root, which Open MPI refuses unless told.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
# Open MPI keeps memory until the process ends, which LeakSanitizer would call leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run DIR COMMAND...: the command's output, messages, status and @OUT@ file in DIR.
run() {
    local dir=$1
    shift
    mkdir -p "$dir"
    local args=()
    for a in "$@"; do args+=("${a//@OUT@/$dir/out.file}"); done
    "${args[@]}" <"$stdin" >"$dir/stdout" 2>"$dir/stderr"
    echo $? >"$dir/status"
}

run "$work/alone" "$cli" "$@"
if [ -n "$expect" ] && ! cmp -s "$expect" "$work/alone/stdout"; then
    echo "without mpiexec: the output differs from $expect"
    diff "$expect" "$work/alone/stdout" | head -20
    exit 1
fi

failed=0
for p in $ranks; do
    dir="$work/np$p"
    run "$dir" "$mpiexec" --oversubscribe -np "$p" "$cli" "$@"
    problem=""
    if ! cmp -s "$work/alone/status" "$dir/status"; then
        problem="exit status $(cat "$dir/status"), alone $(cat "$work/alone/status")"
    elif ! cmp -s "$work/alone/stdout" "$dir/stdout"; then
        problem="standard output differs"
    elif [ -e "$work/alone/out.file" ] && ! cmp -s "$work/alone/out.file" "$dir/out.file"; then
        problem="the file of @OUT@ differs"
    elif [ "$(cat "$dir/status")" = 0 ] && ! cmp -s "$work/alone/stderr" "$dir/stderr"; then
        problem="standard error differs"
    elif [ "$(cat "$dir/status")" != 0 ]; then
        size=$(wc -c <"$work/alone/stderr")
        first=$(head -n 1 "$work/alone/stderr")
        if ! head -c "$size" "$dir/stderr" | cmp -s - "$work/alone/stderr"; then
            problem="standard error does not begin with the message"
        elif [ "$(grep -cxF -- "$first" "$dir/stderr")" != 1 ]; then
            problem="the message is not given once"
        fi
    fi
    if [ -n "$problem" ]; then
        echo "mpiexec -np $p: $problem"
        head -c 2000 "$dir/stderr"
        failed=1
    fi
done
exit $failed
