#!/usr/bin/env bash
# Runs a Windows test program under Wine with a compositing manager (xcompmgr) on the session's display, so that
# layered windows blend their partial alpha with what lies behind them. Starts a session of the program's width
# when not already inside one; stops the compositor it started, by its process id. Without xcompmgr the program
# runs alone and PROJECTOR_COMPOSITOR stays unset, so that a test can skip what only a compositor shows.
here="$(dirname "${BASH_SOURCE[0]}")"
source "$here/wine-arch.sh"
arch="$(pe_arch "$1")" || {
    echo "with-compositor: $1 is not a 32-bit or 64-bit Windows program" >&2
    exit 2
}
if [ -z "${PROJECTOR_WINE_SESSION:-}" ] || [ "${PROJECTOR_WINE_ARCH:-}" != "$arch" ]; then
    unset PROJECTOR_WINE_SESSION PROJECTOR_BIN_DIR
    exec "$here/wine-session.sh" --arch "${arch#win}" "$0" "$@"
fi
compositor=""
if command -v xcompmgr >/dev/null 2>&1 && [ -n "${DISPLAY:-}" ]; then
    xcompmgr </dev/null >/dev/null 2>&1 &
    compositor=$!
    sleep 0.5
    if kill -0 "$compositor" 2>/dev/null; then
        export PROJECTOR_COMPOSITOR=1
    else
        compositor=""
    fi
fi
stop() {
    if [ -n "$compositor" ]; then
        kill "$compositor" 2>/dev/null
        wait "$compositor" 2>/dev/null
    fi
}
trap stop EXIT
trap 'exit 130' INT TERM
"$(wine_loader_for "$arch")" "$@" </dev/null
rc=$?
exit $rc
