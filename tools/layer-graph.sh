#!/usr/bin/env bash
# Lists which file of the component layer uses a name that another defines, read from the
# built objects (nm), one "user used" pair a line, and fails if the pairs make a circle.
#   tools/layer-graph.sh [build folder]     (default: build)
set -euo pipefail
export LC_ALL=C
objects="${1:-build}/CMakeFiles/krellum_core.dir/src/vcl"
[ -d "$objects" ] || { echo "no objects in $objects: build first" >&2; exit 2; }
defined=$(mktemp)
trap 'rm -f "$defined"' EXIT
for o in "$objects"/*.o; do
    nm -C --defined-only "$o" | awk -v f="$(basename "$o" .cpp.o)" '$2 ~ /^[TDBRVW]$/ { $1 = ""; $2 = ""; print f "\t" substr($0, 3) }'
done | sort -t$'\t' -k2 >"$defined"
pairs=$(for o in "$objects"/*.o; do
    me=$(basename "$o" .cpp.o)
    nm -C --undefined-only "$o" | sed 's/^ *U //' | sort -u |
        join -t$'\t' -1 1 -2 2 -o 2.1 - <(sort -t$'\t' -k2 "$defined") | { grep -vx "$me" || true; } | sed "s/^/$me /"
done | sort -u)
echo "$pairs"
# tsort names every circle it finds on standard error.
if tsort <<<"$pairs" 2>&1 >/dev/null | grep -q .; then
    echo "FAIL: the layer's files use each other in a circle" >&2
    exit 1
fi
