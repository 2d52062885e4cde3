#!/usr/bin/env bash
# cmake --install puts the program, its desktop entry, its icons, its software-centre listing
# and its manual page where a desktop finds them: the entry and the listing are valid and
# agree, the manual page renders without a warning and states the program's own version.
#   install.sh <build folder>
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
id=io.github.krellum.krellum
for file in games/krellum share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/scalable/apps/$id.svg share/man/man6/krellum.6.gz; do
    [ -e "$prefix/$file" ] || { echo "FAIL: cmake --install put no $file"; exit 1; }
done
[ -x "$prefix/games/krellum" ] || { echo "FAIL: games/krellum is not executable"; exit 1; }
desktop-file-validate "$prefix/share/applications/$id.desktop"
echo "PASS: program, desktop entry, listing, icon and manual page installed; the entry is valid"

# The installed program is hardened: position-independent, relocations read-only from start-up
# on (relro with immediate binding), a stack protector.
program="$prefix/games/krellum"
header=$(readelf -h "$program")
segments=$(readelf -lW "$program")
dynamic=$(readelf -d "$program")
symbols=$(readelf --dyn-syms -W "$program")
grep -q 'Type:[[:space:]]*DYN' <<<"$header" || { echo "FAIL: the program is not position-independent"; exit 1; }
grep -q GNU_RELRO <<<"$segments" || { echo "FAIL: the program has no relro segment"; exit 1; }
grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' <<<"$dynamic" || { echo "FAIL: the program binds lazily"; exit 1; }
grep -q __stack_chk_fail <<<"$symbols" || { echo "FAIL: the program has no stack protector"; exit 1; }
echo "PASS: the program is hardened (PIE, relro, bind now, stack protector)"

# The listing with the entry it launches and the icons beside it, as a software centre reads
# them; any warning fails, and what it says at any level is shown.
appstreamcli validate-tree --pedantic --no-net "$prefix" ||
    { echo "FAIL: appstreamcli finds fault with the installed listing"; exit 1; }
echo "PASS: the installed listing is valid with no warning"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$prefix/share/man/man6/krellum.6.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings"; echo "FAIL: the manual page renders with warnings"; exit 1; }
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/games/krellum" --version | sed -n 's/^krellum //p')
footer=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$prefix/share/man/man6/krellum.6.gz" 2>/dev/null | tail -n 1)
[[ -n "$version" && "$footer" == "Krellum $version "* ]] ||
    { echo "FAIL: the manual page's footer '$footer' does not name version '$version'"; exit 1; }
echo "PASS: the manual page renders cleanly and names version $version"
