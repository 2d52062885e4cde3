#!/usr/bin/env bash
# The Debian package, as a user meets it: lintian finds no error and no warning in it, apt
# installs it with what it needs, its desktop entry and software-centre listing are valid, the
# command the entry starts passes the desktop test (tst_desktop), and purging it leaves none
# of its files behind. It changes the system, so it runs only where it may use apt (as root,
# or through sudo without a password) and Krellum is not installed already; elsewhere it is
# skipped (status 77).
#   package.sh <build folder>
set -euo pipefail
build=$(realpath "$1")

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || { echo "SKIP: needs root or sudo without a password"; exit 77; }
    sudo="sudo -n"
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

# Debian's own checks, every level shown; an error or a warning fails, as does lintian failing
# to run. The package's overrides, each with its reason, are listed apart: lintian counts an
# overridden tag as failing when it is asked to show it.
status=0
TMPDIR="$work" lintian --pedantic --display-info --tag-display-limit 0 --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || { echo "FAIL: lintian finds errors or warnings in the package (status $status)"; exit 1; }
! grep -q 'hardening-' "$work/lintian.log" || { echo "FAIL: lintian finds the program not hardened"; exit 1; }
TMPDIR="$work" lintian --show-overrides "$deb" 2>/dev/null | grep '^[NO]: ' || true
echo "PASS: lintian finds no error and no warning"

# One package test at a time on this system, from installing to purging: another one running
# beside it would purge the package under this one's feet. Building and checking the package
# touch only the work folder, so they are done before, and the lock is held no longer than
# needed. The lock is the system's, in its folder for locks (not a test run's TMPDIR or /tmp,
# where it would be left behind); a read-only descriptor locks as well, so every user can lock
# the file, whoever made it.
lock=/run/lock/krellum-package-test.lock
[ -d /run/lock ] || $sudo mkdir -p -m 1777 /run/lock
[ -e "$lock" ] || { (umask 022 && : >>"$lock"); } 2>/dev/null || $sudo sh -c ': >>"$1" && chmod 644 "$1"' sh "$lock"
exec 9<"$lock"
flock -w 200 9 || { echo "FAIL: another package test held the lock for 200 s"; exit 1; }
if dpkg-query -W -f='${Status}' krellum 2>/dev/null | grep -q "install ok installed"; then
    echo "SKIP: a krellum package is installed already; not touching it"
    exit 77
fi

$sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; echo "FAIL: apt could not install the package"; exit 1; }
installed=true
echo "PASS: apt installs the package"

entry=/usr/share/applications/io.github.krellum.krellum.desktop
desktop-file-validate "$entry" || { echo "FAIL: the installed desktop entry is not valid"; exit 1; }
echo "PASS: the installed desktop entry is valid"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
    [ -f "/usr/share/icons/hicolor/$size/apps/$icon.png" ] || { echo "FAIL: no $size icon $icon in hicolor"; exit 1; }
done
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "FAIL: no scalable icon $icon in hicolor"; exit 1; }
echo "PASS: the entry's icon is in the hicolor theme at every size"
listing=/usr/share/metainfo/io.github.krellum.krellum.metainfo.xml
appstreamcli validate --pedantic --no-net "$listing" ||
    { echo "FAIL: appstreamcli finds errors or warnings in the installed listing"; exit 1; }
echo "PASS: the installed software-centre listing is valid with no warning"
# What a software centre finds: AppStream's pool of installed software (its cache built afresh
# in the work folder, the system's left alone) lists the game under its id and a search for
# what it is about finds it. Their answers go to files, not down a pipe to grep -q: grep
# leaves at the first match, and appstreamcli, writing line by line, would die of the closed
# pipe, which pipefail counts as a failure.
appstreamcli get --cachepath "$work/cache" --no-cache io.github.krellum.krellum >"$work/found" 2>&1 &&
    grep -qx 'Name: Krellum' "$work/found" ||
    { cat "$work/found"; echo "FAIL: AppStream's pool does not list the installed game"; exit 1; }
appstreamcli search --cachepath "$work/cache" --no-cache asteroid >"$work/search" 2>&1 &&
    grep -q 'Identifier: io.github.krellum.krellum' "$work/search" ||
    { cat "$work/search"; echo "FAIL: searching AppStream's pool for asteroid does not find the game"; exit 1; }
echo "PASS: AppStream's pool of installed software lists the game, and a search for asteroid finds it"
# Read from the package's contents: a system may keep dpkg from unpacking manual pages.
grep -qx /usr/share/man/man6/krellum.6.gz "$work/files" || { echo "FAIL: the package has no manual page in section 6"; exit 1; }
echo "PASS: the package installs the manual page"
# The entry names a command, not a path: it runs from a desktop session's PATH, which is the
# PATH a user's login gets, games folders included (root's own PATH has none).
command=$(sed -n 's/^Exec=//p' "$entry")
user_path=$(sed -n 's/^ENV_PATH[[:space:]]*PATH=//p' /etc/login.defs 2>/dev/null)
program=$(PATH="${user_path:-/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games}" command -v "$command") ||
    { echo "FAIL: the entry's command $command is not on a user's PATH"; exit 1; }
[ "$program" = /usr/games/krellum ] || { echo "FAIL: the entry starts $program, not the packaged game"; exit 1; }
echo "the entry starts $program"
KRELLUM_PROGRAM="$program" QT_QPA_PLATFORM=offscreen "$build/tests/tst_desktop"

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
appstreamcli get --cachepath "$work/cache" --no-cache io.github.krellum.krellum >/dev/null 2>&1 &&
    { echo "FAIL: AppStream's pool still lists the purged game"; exit 1; }
echo "PASS: purging the package leaves nothing behind, and AppStream's pool no longer lists it"
