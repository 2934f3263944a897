#!/usr/bin/env bash
# Draws the program's logo (a light chevron over a wood-brown tile with two plank lines) and
# writes every icon size from it. Needs ImageMagick; the results are committed.
set -euo pipefail
cd "$(dirname "$0")"
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT
convert -size 256x256 xc:none \
  -fill '#6b4a2f' -draw 'roundrectangle 8,8 247,247 44,44' \
  -fill '#8a6440' -draw 'rectangle 8,168 247,176' -draw 'rectangle 8,200 247,206' \
  -fill '#f2f0e9' -draw 'polygon 52,52 96,52 128,150 160,52 204,52 146,204 110,204' \
  -fill '#10b981' -draw 'circle 196,196 212,196' \
  "PNG32:$master"
convert "$master" -resize 32x32 PNG32:32x32.png
convert "$master" -resize 128x128 PNG32:128x128.png
convert "$master" PNG32:128x128@2x.png
convert "$master" -define icon:auto-resize=256,128,48,32,16 icon.ico
# The window icon as raw 8-bit RGBA (32 x 32 x 4 = 4096 bytes), embedded in the executable.
convert 32x32.png -depth 8 rgba:32x32.rgba
# icon.icns: the container header, then one PNG entry per size (ic07 128 px, ic08 256 px).
/usr/bin/python3 - <<'PY'
import struct
entries = [(b"ic07", open("128x128.png", "rb").read()), (b"ic08", open("128x128@2x.png", "rb").read())]
body = b"".join(tag + struct.pack(">I", len(data) + 8) + data for tag, data in entries)
open("icon.icns", "wb").write(b"icns" + struct.pack(">I", len(body) + 8) + body)
PY
