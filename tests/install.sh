#!/usr/bin/env bash
# cmake --install puts the program, its desktop entry and its icon where a desktop finds
# them, and the entry is valid.
#   install.sh <build folder>
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for file in bin/krellum share/applications/io.github.krellum.krellum.desktop share/icons/hicolor/32x32/apps/krellum.png; do
    [ -e "$prefix/$file" ] || { echo "FAIL: cmake --install put no $file"; exit 1; }
done
[ -x "$prefix/bin/krellum" ] || { echo "FAIL: bin/krellum is not executable"; exit 1; }
desktop-file-validate "$prefix/share/applications/io.github.krellum.krellum.desktop"
echo "PASS: program, desktop entry and icon installed; the entry is valid"
