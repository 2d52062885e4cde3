#!/usr/bin/env bash
# The Debian package, as a user meets it: apt installs it with what it needs, its desktop
# entry is valid, the command the entry starts plays the desktop checks, and purging it
# leaves none of its files behind. It changes the system, so it runs only where it may use
# apt (as root, or through sudo without a password) and Krellum is not installed already;
# elsewhere it is skipped (status 77).
#   package.sh <build folder> <source folder>
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || { echo "SKIP: needs root or sudo without a password"; exit 77; }
    sudo="sudo -n"
fi
if dpkg-query -W -f='${Status}' krellum 2>/dev/null | grep -q "install ok installed"; then
    echo "SKIP: a krellum package is installed already; not touching it"
    exit 77
fi

work=$(mktemp -d)
installed=false
cleanup() {
    $installed && $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq krellum >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null)
deb=$(ls "$work"/krellum_*.deb)
echo "built $(basename "$deb")"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' >"$work/files"

$sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; echo "FAIL: apt could not install the package"; exit 1; }
installed=true
echo "PASS: apt installs the package"

entry=/usr/share/applications/io.github.krellum.krellum.desktop
desktop-file-validate "$entry" || { echo "FAIL: the installed desktop entry is not valid"; exit 1; }
echo "PASS: the installed desktop entry is valid"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "/usr/share/icons/hicolor/32x32/apps/$icon.png" ] || { echo "FAIL: no icon $icon in hicolor"; exit 1; }
echo "PASS: the entry's icon is in the hicolor theme"
command=$(sed -n 's/^Exec=//p' "$entry")
program=$(command -v "$command")
echo "the entry starts $program"
bash "$source/tests/desktop.sh" "$program"

$sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 purge -y -qq krellum >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; echo "FAIL: apt could not remove the package"; exit 1; }
installed=false
left=0
while read -r file; do
    [ -e "$file" ] && { echo "left behind: $file"; left=1; }
done <"$work/files"
[ -e /usr/share/doc/krellum ] && { echo "left behind: /usr/share/doc/krellum"; left=1; }
dpkg-query -W -f='${Status}' krellum 2>/dev/null | grep -q "install ok installed" && { echo "still registered"; left=1; }
[ "$left" -eq 0 ] || { echo "FAIL: the package left files behind"; exit 1; }
echo "PASS: purging the package leaves nothing behind"
