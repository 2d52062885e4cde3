#!/usr/bin/env bash
# Sets up everything Krellum needs on Debian 12 or 13, builds it, then plays it or tests it.
# ./build.sh --help says what each command does.
set -euo pipefail
cd "$(dirname "$0")"

# The build renders the desktop's icons from their SVG source with rsvg-convert, and reads the
# X protocol's events (a window destroyed by another program) from libxcb's header.
packages=(build-essential cmake qt6-base-dev libxcb1-dev fonts-liberation fonts-liberation2 fontconfig
    librsvg2-bin)
# The desktop tests' X server, window managers and X libraries (the session helper's screen,
# mouse and keyboard), the Wayland compositor, Qt's Wayland platform and Mesa's drivers
# (without which Qt draws no title bar on Wayland), the desktop entry's checker, the
# software-centre listing's and the package's checkers, man to render the manual page, the
# accessibility tests' private session bus, accessibility bus, Python client and screen reader
# (Orca, which brings its speech server), and clang with its sanitizer and fuzzer run-times
# and LLVM's symbolizer (which names a sanitizer report's functions) for the sanitizer build.
test_packages=(xvfb openbox fluxbox libx11-dev libxtst-dev weston qt6-wayland libgl1-mesa-dri
    desktop-file-utils appstream lintian man-db dbus-daemon at-spi2-core python3 python3-gi
    gir1.2-atspi-2.0 orca clang libclang-rt-dev llvm clang-format)
# The ending test pastes from a clipboard that xclip holds; the Wayland test also plays under
# GNOME's compositor, mutter, and the desktop test sets keyboard layouts with setxkbmap.
test_packages+=(xclip mutter x11-xkb-utils)

# A package counts as there once dpkg has configured it or is configuring it: one that another
# apt run has half-configured, or whose triggers are pending, is installed, not missing.
package_present() {
    case "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" in
    "install ok installed" | "install ok triggers-pending" | "install ok triggers-awaited" | \
        "install ok half-configured") return 0 ;;
    *) return 1 ;;
    esac
}

install_missing() {
    local missing=()
    for p in "$@"; do
        package_present "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    # apt waits for another apt run's lock instead of failing on it.
    local install="apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 \
install -y -qq --no-install-recommends ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing ${missing[*]}"
        sh -c "$install"
    elif command -v sudo >/dev/null; then
        echo "Installing ${missing[*]} with apt-get through sudo, which may ask for your password"
        sudo sh -c "$install" || {
            echo "Installing through sudo failed; as root, run:" >&2
            echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
            echo "and then this command again." >&2
            exit 1
        }
    else
        echo "Krellum needs these Debian packages, which are not installed: ${missing[*]}" >&2
        echo "There is no sudo here to install them with; as root, run:" >&2
        echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        echo "and then this command again." >&2
        exit 1
    fi
}

# ctest shows no output of a skipped test: each skipped test's reason, from its log.
skipped() {
    awk '/^[0-9]+\/[0-9]+ Test: / { test = $3 } /^SKIP: / { print test " skipped: " substr($0, 7) }' \
        "$1/Testing/Temporary/LastTest.log"
}

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j"$(nproc)"
}

# The benchmarks' X server (no window manager) with the session helper's X libraries (Xlib
# also for the floor program and the driver's watch of the window's map), Google Benchmark and
# callgrind; and for the Wayland row, weston with Qt's Wayland platform and Mesa's drivers.
bench_packages=(xvfb libx11-dev libxtst-dev libbenchmark-dev valgrind weston qt6-wayland libgl1-mesa-dri)

usage() {
    cat <<USAGE
usage: $0 run|test|bench

Each command first installs the Debian packages it needs that are missing (with apt-get,
through sudo when not run as root; nothing when all are there), then builds.
  run    builds the game into build/ and starts it; it needs a desktop to open its window on.
  test   builds the game and its tests into build/ and runs every test, then builds again with
         AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ and runs the
         tests there, the fuzzers among them; it also checks the sources are as clang-format
         leaves them.
  bench  builds in Release into build-bench/ and prints the benchmark table, on a private X
         server of its own.
  -h, --help  prints this.

Settings read from the environment, by bench only:
  KRELLUM_BENCH_RUNS     runs of each figure (5)
  KRELLUM_BENCH_SECONDS  seconds of play in each run of a figure that plays (30)
  KRELLUM_BENCH_ONLY     the figures to measure, comma-separated (all by default):
                         startup, memory, cpu, pace, wayland, repaint, cost
USAGE
}

case "${1:-}" in
run)
    install_missing "${packages[@]}"
    build play
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "Krellum needs a graphical desktop, and this session has no display to open its window on."
        exit 1
    fi
    exec build/krellum
    ;;
test)
    install_missing "${packages[@]}" "${test_packages[@]}"
    # The sources are as the formatter leaves them, so that it is safe to run.
    find src tests bench tools \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 |
        xargs -0 clang-format --dry-run -Werror
    build default
    ctest --preset default -j"$(nproc)"
    skipped build
    # Again with AddressSanitizer and UndefinedBehaviorSanitizer, and a minute of fuzzing.
    build sanitize
    ctest --preset sanitize -j"$(nproc)"
    skipped build-sanitize
    ;;
bench)
    install_missing "${packages[@]}" "${bench_packages[@]}"
    build bench
    # On a private X server of its own, without a window manager.
    b=build-bench/bench
    # The session gives its command an environment of its own; the bench's knobs go through.
    build-bench/tools/xsession/xsession -- env KRELLUM_BENCH_ONLY="${KRELLUM_BENCH_ONLY:-}" \
        KRELLUM_BENCH_SECONDS="${KRELLUM_BENCH_SECONDS:-}" $b/driver build-bench/krellum $b/peer $b/floor \
        $b/bare $b/inproc "${KRELLUM_BENCH_RUNS:-5}"
    ;;
-h | --help)
    usage
    ;;
*)
    usage >&2
    exit 2
    ;;
esac
