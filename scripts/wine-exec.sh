#!/usr/bin/env bash
# Runs a Windows program under Wine with the loader of its own architecture (PE32 or PE32+): inside the current test
# session when that session has the program's architecture, else in a session of its own.
# CMake uses this as the cross-compiling emulator, so ctest runs Windows test programs through it.
here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/wine-arch.sh"
arch="$(pe_arch "$1")" || {
    echo "wine-exec: $1 is not a 32-bit or 64-bit Windows program" >&2
    exit 2
}
if [ -z "${PROJECTOR_WINE_SESSION:-}" ] || [ "${PROJECTOR_WINE_ARCH:-}" != "$arch" ]; then
    unset PROJECTOR_WINE_SESSION PROJECTOR_BIN_DIR
    exec "$here/wine-session.sh" --arch "${arch#win}" "$0" "$@"
fi
exec "$(wine_loader_for "$arch")" "$@" </dev/null
