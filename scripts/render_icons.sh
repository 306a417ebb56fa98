#!/usr/bin/env bash
# Renders the program's PNG icons from packaging/icons/zeljob.svg into
# packaging/icons/hicolor/<size>x<size>/apps/zeljob.png. Run it after changing the SVG and commit
# the PNGs with it; the build installs them as they are. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
icons="$root/packaging/icons"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$icons/hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$icons/zeljob.svg" -o "$icons/hicolor/${size}x${size}/apps/zeljob.png"
done
echo "render_icons: PNGs written below $icons/hicolor"
