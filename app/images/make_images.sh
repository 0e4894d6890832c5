#!/bin/sh
# Draws the logo and the spanner icon of the window. The PNGs are committed; run this only to
# change them. Needs ImageMagick 6.
set -eu
cd "$(dirname "$0")"
IM=/usr/bin/convert
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# Logo, 200 x 84, shown stretched into 73 x 33: a rounded plate with the maker's name.
$IM -size 200x84 xc:none \
    -fill '#1f3a5f' -draw "roundrectangle 2,2 197,81 14,14" \
    -fill '#e8b04a' -draw "polygon 14,62 40,22 66,62" \
    -fill white -font DejaVu-Sans-Bold -pointsize 25 -annotate +74+44 'Trelvane' \
    -fill '#c9d6e6' -font DejaVu-Sans -pointsize 16 -annotate +76+68 'Tools' \
    -strip logo.png

# Spanner, drawn large with an open jaw, then scaled to the icon sizes.
$IM -size 256x256 xc:none -fill '#7d8c9c' -stroke '#2e3a47' -strokewidth 8 \
    -draw "translate 128,128 rotate 45 roundrectangle -17,-20 17,112 12,12" \
    -draw "translate 128,128 rotate 45 circle 0,-58 0,-4" \
    "$TMP/base.png"
$IM -size 256x256 xc:none -fill black \
    -draw "translate 128,128 rotate 45 rectangle -19,-140 19,-64" \
    "$TMP/jaw.png"
$IM "$TMP/base.png" "$TMP/jaw.png" -compose DstOut -composite "$TMP/spanner.png"
for size in 64 48 40 32 28 24 20 16; do
    $IM "$TMP/spanner.png" -filter Lanczos -resize ${size}x${size} -strip spanner-$size.png
done

# The Windows program's icon: the same spanner at every size, in one .ico.
$IM spanner-16.png spanner-20.png spanner-24.png spanner-28.png spanner-32.png spanner-40.png \
    spanner-48.png spanner-64.png spanner.ico
