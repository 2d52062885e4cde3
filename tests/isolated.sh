#!/usr/bin/env bash
# Runs one test in an environment of its own, whatever desktop session, locale, input method
# or Qt settings the shell it is started from holds: of the caller's environment only the
# path, the user's name, TMPDIR, the sanitizers' options and the KRELLUM_ settings a developer
# gives a test; then English, a home and a runtime folder of the test's own (removed after
# it), and the variables the test is registered with.
#   isolated.sh [NAME=VALUE]... -- command args...
set -euo pipefail
given=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    given+=("$1")
    shift
done
[ $# -ge 2 ] || { echo "usage: $0 [NAME=VALUE]... -- command args..." >&2; exit 2; }
shift

kept=()
for name in PATH USER LOGNAME TMPDIR ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS $(compgen -e | grep '^KRELLUM_' || true); do
    [ -n "${!name+x}" ] && kept+=("$name=${!name}")
done
home=$(mktemp -d "${TMPDIR:-/tmp}/krellum-test-XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
status=0
env -i "${kept[@]}" LANG=C.UTF-8 HOME="$home" XDG_RUNTIME_DIR="$home/runtime" "${given[@]}" "$@" || status=$?
exit "$status"
