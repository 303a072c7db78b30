#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: natively with sanitizers, then the 64-bit
# Windows build under 64-bit Wine, then the 32-bit Windows build, whose tests run where this machine can run
# 32-bit programs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/wine-arch.sh

bash scripts/setup.sh

win32="$(wine32_support)"
if [ "$win32" = yes ]; then
    echo "== this machine runs 32-bit Windows programs: both Windows builds are tested"
else
    echo "== this machine cannot run 32-bit Windows programs (${win32#no: }): the 32-bit build is built, not tested"
fi

echo "== native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native

echo "== 64-bit Windows build and tests (under 64-bit Wine)"
cmake --preset windows64 >/dev/null
cmake --build --preset windows64
scripts/wine-session.sh --arch 64 ctest --preset windows64

echo "== 32-bit Windows build"
cmake --preset windows >/dev/null
cmake --build --preset windows
if [ "$win32" = yes ]; then
    echo "== 32-bit Windows tests (under 32-bit Wine)"
    scripts/wine-session.sh --arch 32 ctest --preset windows
else
    echo "== 32-bit Windows tests SKIPPED: ${win32#no: }"
fi
