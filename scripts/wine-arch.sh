# Shared by the Wine scripts (sourced, not run): which Wine loader runs which Windows architecture, and whether this
# machine can run 32-bit programs at all.
#
# The loaders are called by their own paths: /usr/bin/wine picks the 32-bit loader whenever 32-bit Wine is installed,
# even on a kernel that cannot run it, and a 64-bit program or prefix then fails in confusing ways.

wine_loader_for() {
    case "$1" in
        win32) echo /usr/lib/wine/wine ;;
        win64) echo /usr/lib/wine/wine64 ;;
        *) return 1 ;;
    esac
}

# Prints "yes" when 32-bit Windows programs can run here, else "no: REASON". PROJECTOR_NO_WIN32=1 answers "no" (to
# try the 64-bit-only path on a machine that could run both).
wine32_support() {
    if [ "${PROJECTOR_NO_WIN32:-0}" = "1" ]; then
        echo "no: PROJECTOR_NO_WIN32=1 is set"
        return
    fi
    if [ ! -x /usr/lib/wine/wine ]; then
        echo "no: 32-bit Wine (/usr/lib/wine/wine) is not installed"
        return
    fi
    local out
    if out="$(/usr/lib/wine/wine --version 2>&1)"; then
        echo yes
    else
        case "$out" in
            *"Exec format error"*) echo "no: the kernel cannot run 32-bit programs (32-bit emulation is off)" ;;
            *) echo "no: /usr/lib/wine/wine --version failed: $(printf '%s' "$out" | head -n1)" ;;
        esac
    fi
}

# Prints win32 or win64 for a PE file (PE32 i386 or PE32+ x86-64), or fails.
pe_arch() {
    local file="$1" lfanew machine
    lfanew="$(od -An -t u4 -j 60 -N 4 "$file" 2>/dev/null | tr -d ' ')" || return 1
    [ -n "$lfanew" ] || return 1
    machine="$(od -An -t x2 -j $((lfanew + 4)) -N 2 "$file" 2>/dev/null | tr -d ' ')" || return 1
    case "$machine" in
        014c) echo win32 ;;
        8664) echo win64 ;;
        *) return 1 ;;
    esac
}

# One server serves both widths: Debian's script picks the 64-bit server where it is installed.
wineserver_for() {
    echo /usr/lib/wine/wineserver
}
