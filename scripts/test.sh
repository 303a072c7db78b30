#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs every test: natively with sanitizers, then under Wine.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh

echo "== native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native

echo "== windows build and tests (under Wine)"
cmake --preset windows >/dev/null
cmake --build --preset windows
scripts/wine-session.sh ctest --preset windows
