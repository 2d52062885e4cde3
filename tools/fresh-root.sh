#!/usr/bin/env bash
# Runs a command in this project as a new user of a fresh Debian machine would: in a new,
# minimal root of that release (debootstrap), made from the Debian registry this machine's apt
# uses, holding a copy of this folder as a clone of it would (the files git tracks or would
# add, nothing it ignores). The root has its own processes, /proc, /sys, /dev/shm and /tmp; it
# and everything started in it go when the command ends or this script is stopped.
#   tools/fresh-root.sh RELEASE -- COMMAND...    e.g. tools/fresh-root.sh trixie -- ./build.sh test
# Status: the command's; 77 when this machine cannot make a root (the reason on stderr).
set -euo pipefail
cd "$(dirname "$0")/.."

cannot() {
    echo "fresh-root: cannot make a fresh root here: $*" >&2
    exit 77
}

release=${1:-}
[ -n "$release" ] && [ "${2:-}" = "--" ] && [ $# -ge 3 ] || {
    echo "usage: $0 RELEASE -- COMMAND..." >&2
    exit 2
}
shift 2

[ "$(id -u)" -eq 0 ] || cannot "it takes root (debootstrap, chroot and mounts)"
command -v unshare >/dev/null || cannot "unshare (util-linux) is missing"
unshare --mount --pid --fork true 2>/dev/null || cannot "no new mount and process namespaces may be made"
if ! command -v debootstrap >/dev/null; then
    echo "fresh-root: installing debootstrap"
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends debootstrap; } >/dev/null 2>&1 || cannot "debootstrap is missing and could not be installed"
fi
[ -e "/usr/share/debootstrap/scripts/$release" ] || cannot "this debootstrap does not know the release $release"

# The registry: where this machine's apt finds Debian itself, and its security updates.
site() {
    apt-get indextargets --format '$(LABEL) $(REPO_URI)' 'Created-By: Packages' 2>/dev/null |
        awk -v label="$1" '$1 == label { print $2; exit }'
}
mirror=$(site Debian)
security=$(site Debian-Security)
[ -n "$mirror" ] || cannot "this machine's apt names no Debian registry"

mkdir -p build-roots
root=$(mktemp -d "$PWD/build-roots/$release.XXXXXX")
# apt reads its lists in the root as a user of its own.
chmod 755 "$root"
child=
cleanup() {
    trap - EXIT INT TERM
    # The namespace's first process takes every process of the root with it, and its mounts.
    [ -n "$child" ] && kill -TERM "$child" 2>/dev/null && wait "$child" 2>/dev/null
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "fresh-root: making a minimal Debian $release in $root from $mirror"
started=$SECONDS
if ! debootstrap --variant=minbase --include=git,ca-certificates "$release" "$root" "$mirror" \
    >"$root.log" 2>&1; then
    tail -5 "$root.log" >&2
    rm -f "$root.log"
    cannot "debootstrap of $release from $mirror failed (no network to the registry?)"
fi
rm -f "$root.log"
{
    echo "deb $mirror $release main"
    echo "deb $mirror $release-updates main"
    [ -n "$security" ] && echo "deb $security $release-security main"
} >"$root/etc/apt/sources.list"
echo "fresh-root: made in $((SECONDS - started)) s"

# The project as a clone holds it.
mkdir -p "$root/home/krellum"
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
    [ -e "$f" ] && printf '%s\0' "$f"
done | tar --null -T - -cf - | tar -xf - -C "$root/home/krellum"

inside=$(printf '%q ' "$@")
unshare --mount --pid --fork --kill-child bash -c '
    set -e
    root=$1
    shift
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
    mount -t tmpfs -o mode=1777 tmp "$root/tmp"
    exec chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
        TERM="${TERM:-dumb}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd /home/krellum && $*"
' fresh-root "$root" "$inside" &
child=$!
status=0
wait "$child" || status=$?
child=
exit "$status"
