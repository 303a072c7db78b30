#!/usr/bin/env bash
# The demo: builds everything, writes a sample movie with our SWF writer, packs it into a projector with the
# packager and runs the packed program under Wine, on your display when there is one, else on a virtual one.
# It saves a screenshot and prints its path; it also runs the image list tool on a small example folder.
# The 32-bit player is shown where this machine can run 32-bit programs, else the 64-bit one.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/wine-arch.sh

bash scripts/setup.sh
win32="$(wine32_support)"
if [ "$win32" = yes ]; then
    preset=windows
    arch=32
    echo "== showing the 32-bit player"
else
    preset=windows64
    arch=64
    echo "== showing the 64-bit player: this machine cannot run the 32-bit one (${win32#no: })"
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
cmake --preset native >/dev/null
cmake --build --preset native --target packager

demo="build/demo"
rm -rf "$demo"
mkdir -p "$demo"
root="$(pwd)"

echo "== writing the sample movie"
build/$preset/host/swfgen demo "$demo/demo.swf"

echo "== packing it into a projector"
cat >"$demo/manifest.json" <<JSON
{
  "projector": "$root/build/$preset/bin/projector.exe",
  "movie": "demo.swf",
  "settings": { "Title": "Projector demo" }
}
JSON
build/native/bin/packager build "$demo/manifest.json" -o "$demo/ProjectorDemo.exe"
build/native/bin/packager inspect "$demo/ProjectorDemo.exe" | head -20

shot="$root/$demo/screenshot.png"
seconds="${PROJECTOR_DEMO_SECONDS:-6}"
if [ -n "${DISPLAY:-}" ] && [ "${PROJECTOR_DEMO_XVFB:-0}" != "1" ]; then
    echo "== running the packed movie on your display (close its window to end the demo)"
    export PROJECTOR_KEEP_DISPLAY=1
    scripts/wine-session.sh --arch "$arch" bash -c "wine '$demo/ProjectorDemo.exe' & pid=\$!; sleep $seconds; \
        import -window root '$shot' 2>/dev/null || true; wait \$pid || true"
else
    echo "== running the packed movie on a virtual display for $seconds seconds"
    scripts/wine-session.sh --arch "$arch" bash -c "wine '$demo/ProjectorDemo.exe' & sleep $seconds; \
        import -window root '$shot'"
fi
echo "== screenshot: $shot"

work="$demo/listimages"
mkdir -p "$work/image"
cp samples/images/* "$work/image/"
echo "== listimages in $work"
(cd "$work" && ../../../scripts/wine-session.sh --arch "$arch" wine "../../$preset/bin/listimages.exe" </dev/null)
echo "== $work/image/~list.txt:"
cat "$work/image/~list.txt"
echo
