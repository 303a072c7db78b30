#!/usr/bin/env bash
# Builds everything and runs the demo: the image list tool on a small example folder, under Wine.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows

work="build/demo/listimages"
rm -rf "$work"
mkdir -p "$work/image"
cp samples/images/* "$work/image/"
echo "== listimages in $work"
(cd "$work" && ../../../scripts/wine-session.sh wine ../../windows/bin/listimages.exe </dev/null)
echo "== $work/image/~list.txt:"
cat "$work/image/~list.txt"
echo
