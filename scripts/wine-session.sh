#!/usr/bin/env bash
# Runs one command inside a Wine test session and returns its exit code:
#   an Xvfb server on a free display, a fresh copy of the template Wine prefix of one architecture, a warm persistent
#   wineserver, and the stand-in movie control of that architecture registered.
# Everything it started is stopped on exit, also when the command fails, times out or is interrupted.
#
#   scripts/wine-session.sh [--arch 32|64] COMMAND [ARGS...]
# Inside the session, `wine` on the PATH is the loader of the session's architecture.
# Environment:
#   PROJECTOR_WINE_ARCH win32 or win64 when --arch is not given (default win64: it runs on every machine)
#   PROJECTOR_BIN_DIR   Windows binaries whose COM servers are registered in the session
#                       (default build/windows/bin for 32-bit, build/windows64/bin for 64-bit)
#   PROJECTOR_WINE_DIR  where the template and the session prefixes live (default build/wine)
#   PROJECTOR_KEEP_DISPLAY=1  use the caller's DISPLAY instead of starting Xvfb (for watching the demo)
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/wine-arch.sh"

arch="${PROJECTOR_WINE_ARCH:-win64}"
if [ "${1:-}" = "--arch" ]; then
    case "${2:-}" in
        32) arch=win32 ;;
        64) arch=win64 ;;
        *)
            echo "wine-session: --arch takes 32 or 64" >&2
            exit 2
            ;;
    esac
    shift 2
fi
loader="$(wine_loader_for "$arch")" || {
    echo "wine-session: unknown architecture '$arch' (win32 or win64)" >&2
    exit 2
}
if [ "$arch" = win32 ]; then
    default_bin="$root/build/windows/bin"
else
    default_bin="$root/build/windows64/bin"
fi
wine_dir="${PROJECTOR_WINE_DIR:-$root/build/wine}"
bin_dir="${PROJECTOR_BIN_DIR:-$default_bin}"
template="$wine_dir/template-$arch"

if [ $# -eq 0 ]; then
    echo "usage: $0 [--arch 32|64] COMMAND [ARGS...]" >&2
    exit 2
fi
if [ ! -x "$loader" ]; then
    echo "wine-session: the $arch loader $loader is missing (run scripts/setup.sh)" >&2
    exit 2
fi
if [ "$arch" = win32 ]; then
    support="$(wine32_support)"
    if [ "$support" != yes ]; then
        echo "wine-session: 32-bit Windows programs cannot run here (${support#no: })" >&2
        exit 2
    fi
fi

export WINEARCH="$arch"
export WINELOADER="$loader"
export PROJECTOR_WINE_ARCH="$arch"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINELOADERNOEXEC

xvfb_pid=""
prefix=""
shim_dir=""
display_file=""

stop_prefix_processes() {
    # wineserver -k ends the server; any process of this prefix that is still there is ended by its id.
    local pfx="$1"
    WINEPREFIX="$pfx" "$(wineserver_for "$loader")" -k >/dev/null 2>&1 || true
    local i pid pids
    for i in $(seq 1 50); do
        pids=""
        for pid in $(pgrep -f 'wine|\.exe' 2>/dev/null); do
            if { tr "\0" "\n" <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$pfx"; then
                pids="$pids $pid"
            fi
        done
        [ -z "$pids" ] && return 0
        if [ "$i" -gt 20 ]; then
            kill -9 $pids 2>/dev/null || true
        fi
        sleep 0.1
    done
}

cleanup() {
    local rc=$?
    trap - EXIT INT TERM HUP
    if [ -n "$prefix" ]; then
        stop_prefix_processes "$prefix"
        rm -rf "$prefix"
    fi
    [ -n "$shim_dir" ] && rm -rf "$shim_dir"
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    [ -n "$display_file" ] && rm -f "$display_file"
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

start_xvfb() {
    display_file="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    local i n
    for i in $(seq 1 100); do
        n="$(head -n1 "$display_file" 2>/dev/null | tr -dc 0-9)"
        if [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ]; then
            export DISPLAY=":$n"
            return 0
        fi
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            break
        fi
        sleep 0.05
    done
    echo "wine-session: Xvfb did not start" >&2
    return 1
}

build_template() {
    # Built once, under a lock so that parallel sessions wait for one builder.
    mkdir -p "$wine_dir"
    exec 9>"$wine_dir/template.lock"
    flock 9
    if [ ! -f "$template/.complete" ]; then
        echo "wine-session: building the template Wine prefix (once)" >&2
        rm -rf "$template"
        WINEPREFIX="$template" "$loader" wineboot -i </dev/null >/dev/null 2>&1
        WINEPREFIX="$template" "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
            </dev/null >/dev/null 2>&1
        WINEPREFIX="$template" "$loader" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 \
            /f </dev/null >/dev/null 2>&1
        for dll in mscoree mshtml winemenubuilder.exe; do
            WINEPREFIX="$template" "$loader" reg add 'HKCU\Software\Wine\DllOverrides' /v "$dll" /d "" /f \
                </dev/null >/dev/null 2>&1
        done
        # Let the server write the registry to disk before the template is copied.
        WINEPREFIX="$template" timeout 30 "$(wineserver_for "$loader")" -w >/dev/null 2>&1 || true
        stop_prefix_processes "$template"
        if [ ! -f "$template/system.reg" ]; then
            echo "wine-session: wineboot did not create a $arch prefix with $loader" >&2
            flock -u 9
            return 1
        fi
        touch "$template/.complete"
    fi
    flock -u 9
    exec 9>&-
}

if [ "${PROJECTOR_KEEP_DISPLAY:-0}" = "1" ] && [ -n "${DISPLAY:-}" ]; then
    :
else
    start_xvfb || exit 1
fi
build_template || exit 1

prefix="$(mktemp -d "$wine_dir/session-$arch.XXXXXX")"
cp -a "$template/." "$prefix/"
export WINEPREFIX="$prefix"
export PROJECTOR_WINE_SESSION=1

# `wine` inside the session is the session's loader, whatever /usr/bin/wine would pick.
shim_dir="$(mktemp -d)"
printf '#!/bin/sh\nexec "%s" "$@"\n' "$loader" >"$shim_dir/wine"
chmod +x "$shim_dir/wine"
export PATH="$shim_dir:$PATH"

"$(wineserver_for "$loader")" -p </dev/null >/dev/null 2>&1
"$loader" wineboot </dev/null >/dev/null 2>&1

# COM servers we build stand in for system components; register them the way an installer would. A failed
# registration ends the session here: every hosting test would otherwise fail with "class not registered".
for server in Flash.ocx; do
    file="$bin_dir/$server"
    [ -f "$file" ] || continue
    server_arch="$(pe_arch "$file")" || server_arch=unknown
    if [ "$server_arch" != "$arch" ]; then
        echo "wine-session: $file is a $server_arch module, this is a $arch session" >&2
        exit 3
    fi
    winfile="$("$loader" winepath -w "$file" 2>/dev/null)"
    if ! "$loader" regsvr32 /s "$winfile" </dev/null >/dev/null 2>&1; then
        echo "wine-session: registering $file with $loader failed" >&2
        exit 3
    fi
done

"$@"
exit $?
