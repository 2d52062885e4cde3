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
