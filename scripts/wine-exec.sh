#!/usr/bin/env bash
# Runs a Windows program under Wine: inside the current test session, or in a session of its own.
# CMake uses this as the cross-compiling emulator, so ctest runs Windows test programs through it.
if [ -z "${PROJECTOR_WINE_SESSION:-}" ]; then
    exec "$(dirname "${BASH_SOURCE[0]}")/wine-session.sh" "$0" "$@"
fi
exec wine "$@" </dev/null
