#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12, and builds
# libjpeg-turbo, FreeType and mpg123 for MinGW (32-bit and 64-bit) once into a cache outside the source tree.
# Idempotent: a second run only checks and takes seconds.
set -euo pipefail

say() { printf '[setup] %s\n' "$*"; }

if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        say "not root: running through sudo"
        exec sudo -E bash "$0" "$@"
    fi
    say "this script needs root (or sudo) to install packages" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 wine32:i386 xvfb x11-utils libz-mingw-w64-dev googletest nasm cmake
          ninja-build imagemagick nlohmann-json3-dev clang dpkg-dev zlib1g-dev xcompmgr xdotool
          libfreetype-dev libmpg123-dev)

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    say "adding the i386 architecture (for 32-bit Wine)"
    dpkg --add-architecture i386
    need_update=1
fi

if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    say "adding a deb-src line for bookworm (libjpeg-turbo source package)"
    cat >/etc/apt/sources.list.d/projector-deb-src.sources <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    need_update=1
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ] || [ ! -d /var/lib/apt/lists ] || [ -z "$(ls /var/lib/apt/lists 2>/dev/null | grep -i source || true)" ]; then
    need_update=1
fi

if [ ${#missing[@]} -gt 0 ]; then
    say "updating package lists"
    apt-get update -qq
    say "installing: ${missing[*]}"
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
elif [ "$need_update" -eq 1 ]; then
    say "updating package lists"
    apt-get update -qq
else
    say "all packages present"
fi

# libjpeg-turbo for MinGW, static, built once per machine and architecture.
cache="${PROJECTOR_CACHE:-/var/cache/projector-build}"
work=""
trap '[ -n "$work" ] && rm -rf "$work"' EXIT
build_jpeg() {
    local jpeg_prefix="$1" toolchain="$2"
    if [ -f "$jpeg_prefix/lib/libjpeg.a" ] && [ -f "$jpeg_prefix/include/jpeglib.h" ]; then
        say "libjpeg-turbo for MinGW found in $jpeg_prefix"
        return 0
    fi
    say "building libjpeg-turbo for MinGW into $jpeg_prefix (once per machine)"
    if [ -z "$work" ]; then
        work="$(mktemp -d)"
        (
            cd "$work"
            if ! apt-get source --download-only libjpeg-turbo >/dev/null 2>&1; then
                apt-get update -qq
                apt-get source --download-only libjpeg-turbo >/dev/null
            fi
            dpkg-source -x libjpeg-turbo_*.dsc src >/dev/null 2>&1
        )
    fi
    (
        cd "$work"
        rm -rf build
        cmake -Wno-dev -S src -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_root/cmake/$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DWITH_SIMD=ON \
            -DCMAKE_INSTALL_PREFIX="$jpeg_prefix" >/dev/null
        cmake --build build --target jpeg-static >/dev/null
        mkdir -p "$jpeg_prefix/lib" "$jpeg_prefix/include"
        cp build/libjpeg.a "$jpeg_prefix/lib/libjpeg.a"
        cp src/jpeglib.h src/jmorecfg.h src/jerror.h build/jconfig.h "$jpeg_prefix/include/"
    )
    say "libjpeg-turbo ready in $jpeg_prefix"
}
build_jpeg "$cache/libjpeg-turbo-mingw32" toolchain-mingw32.cmake
build_jpeg "$cache/libjpeg-turbo-mingw64" toolchain-mingw64.cmake

# FreeType for MinGW (the engine's anti-aliased rasterizer), static, with zlib and without bzip2, PNG, HarfBuzz
# and Brotli; built once per machine and architecture from Debian's source package.
ft_work=""
trap '[ -n "$work" ] && rm -rf "$work"; [ -n "$ft_work" ] && rm -rf "$ft_work"' EXIT
build_freetype() {
    local ft_prefix="$1" toolchain="$2"
    if [ -f "$ft_prefix/lib/libfreetype.a" ] && [ -f "$ft_prefix/include/freetype2/ft2build.h" ]; then
        say "FreeType for MinGW found in $ft_prefix"
        return 0
    fi
    say "building FreeType for MinGW into $ft_prefix (once per machine)"
    if [ -z "$ft_work" ]; then
        ft_work="$(mktemp -d)"
        (
            cd "$ft_work"
            if ! apt-get source --download-only freetype >/dev/null 2>&1; then
                apt-get update -qq
                apt-get source --download-only freetype >/dev/null
            fi
            dpkg-source -x freetype_*.dsc src >/dev/null 2>&1
        )
    fi
    (
        cd "$ft_work"
        rm -rf build
        cmake -Wno-dev -S src -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_root/cmake/$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
            -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
            -DCMAKE_INSTALL_PREFIX="$ft_prefix" >/dev/null
        cmake --build build >/dev/null
        rm -rf "$ft_prefix"
        cmake --install build >/dev/null
    )
    say "FreeType ready in $ft_prefix"
}
build_freetype "$cache/freetype-mingw32" toolchain-mingw32.cmake
build_freetype "$cache/freetype-mingw64" toolchain-mingw64.cmake
# mpg123's decoder library for MinGW (the engine's MP3 sounds), static, without the output and network parts; built
# once per machine and architecture from Debian's source package with its CMake port. The mirror may lack the
# upstream signature file, so the archives are unpacked directly and Debian's patches applied in order.
mp_work=""
trap '[ -n "$work" ] && rm -rf "$work"; [ -n "$ft_work" ] && rm -rf "$ft_work"; [ -n "$mp_work" ] && rm -rf "$mp_work"' EXIT
build_mpg123() {
    local mp_prefix="$1" toolchain="$2"
    if [ -f "$mp_prefix/lib/libmpg123.a" ] && [ -f "$mp_prefix/include/mpg123.h" ]; then
        say "mpg123 for MinGW found in $mp_prefix"
        return 0
    fi
    say "building mpg123 for MinGW into $mp_prefix (once per machine)"
    if [ -z "$mp_work" ]; then
        mp_work="$(mktemp -d)"
        (
            cd "$mp_work"
            apt-get source --download-only mpg123 >/dev/null 2>&1 || true
            if ! ls mpg123_*.orig.tar.* >/dev/null 2>&1; then
                apt-get update -qq
                apt-get source --download-only mpg123 >/dev/null 2>&1 || true
            fi
            mkdir src
            tar xf mpg123_*.orig.tar.* -C src --strip-components=1
            tar xf mpg123_*.debian.tar.* -C src
            while read -r patch; do
                [ -n "$patch" ] && patch -d src -p1 -s <"src/debian/patches/$patch"
            done < <(grep -v '^#' src/debian/patches/series)
        )
    fi
    (
        cd "$mp_work"
        rm -rf build
        cmake -Wno-dev -S src/ports/cmake -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_root/cmake/$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF \
            -DNETWORK=OFF -DNO_MESSAGES=ON -DCMAKE_INSTALL_PREFIX="$mp_prefix" >/dev/null
        cmake --build build -j2 >/dev/null
        rm -rf "$mp_prefix"
        cmake --install build >/dev/null
    )
    say "mpg123 ready in $mp_prefix"
}
build_mpg123 "$cache/mpg123-mingw32" toolchain-mingw32.cmake
build_mpg123 "$cache/mpg123-mingw64" toolchain-mingw64.cmake
say "done"
