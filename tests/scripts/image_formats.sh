#!/usr/bin/env bash
# Checks the image codecs against ImageMagick: we read what it writes, and it reads what we write.
set -euo pipefail
command -v convert >/dev/null || exit 77
scoretool=${SCORETOOL:-$(dirname "$0")/../../scripts/scoretool}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# The width is odd, and flat areas beside the noise give the run-length coders both kinds of packet.
convert -seed 1 -size 37x21 plasma: -fill '#c8d0e8' -draw 'rectangle 3,2 30,6' -depth 8 "PNG24:$dir/colour.png"
convert "$dir/colour.png" \( -size 37x21 gradient:white-gray20 \) -alpha off -compose CopyOpacity -composite \
    -depth 8 "PNG32:$dir/alpha.png"
convert "$dir/colour.png" -colorspace Gray -depth 8 "$dir/grey.png"
convert "$dir/colour.png" -monochrome "$dir/mono.png"
convert "$dir/colour.png" -colors 13 -depth 8 "$dir/few.png"
convert "$dir/colour.png" -colors 200 -depth 8 "$dir/many.png"

# check SOURCE TARGET TOLERANCE [FRAME]: converts with scoretool; no channel may differ by more than TOLERANCE of 255.
# FRAME is the one to compare of the target. The merged image of a PSD file is taken as it stands. With COLOURS set the
# conversion is given that palette size.
check() {
    local source=$dir/$1 target=$dir/$2 worst=none
    if "$scoretool" image "$source" "$target" ${COLOURS:+"$COLOURS"}; then
        for frame in "${source}[0]" "${target}[${4:-0}]"; do
            convert -define psd:alpha-unblend=off "$frame" -auto-orient -colorspace sRGB -depth 8 \
                "rgba:${frame%[*}.rgba" || true
        done
        worst=$(compare -metric PAE -size "$(identify -format '%[fx:w*4]x%h' "${source}[0]")" -depth 8 \
            "gray:$source.rgba" "gray:$target.rgba" null: 2>&1 | sed -nE 's/.*\(([0-9.e-]+)\)$/\1/p' || true)
    fi
    if ! awk -v worst="$worst" -v limit="$3" 'BEGIN { exit !(worst ~ /^[0-9]/ && worst * 255 < limit + 0.5) }'; then
        echo "FAILED: $1 to $2 (largest difference: $worst)"
        failures=$((failures + 1))
    fi
}

# Each line: the picture, the file that ImageMagick makes of it, the tolerance, and ImageMagick's options.
while read -r picture name tolerance options; do
    # shellcheck disable=SC2086
    (cd "$dir" && convert "$picture.png" $options "$name")
    check "${name#*:}" "${name#*:}.tga" "$tolerance" </dev/null
done <<'END'
mono    BMP3:1.bmp      0
few     BMP3:4.bmp      0 -compress none
many    BMP3:8.bmp      0 -compress none
many    BMP3:rle.bmp    0 -crop 36x21+0+0 +repage -compress RLE
many    BMP2:core.bmp   0
colour  555.bmp         1 -define bmp:subtype=RGB555
colour  565.bmp         1 -define bmp:subtype=RGB565
colour  24.bmp          0
alpha   32.bmp          0
mono    1.png           0
few     4.png           0
grey    8.png           0
colour  PNG48:48.png    0
alpha   PNG64:64.png    0
many    8.gif           0
colour  24.jpg          2 -sampling-factor 1x1
mono    1.tif           0 -depth 1
many    8.tif           0 -compress LZW
colour  24.tif          0 -compress Zip
alpha   32.tif          0
many    map.tga         0 -type Palette
grey    grey.tga        0 -compress RLE
colour  16.tga          1 -depth 5
colour  bottom.tga      0 -orient BottomLeft
alpha   top.tga         0 -orient TopLeft -compress RLE
many    8.pcx           0
colour  24.pcx          0
mono    raw.pbm         0
mono    plain.pbm       0 -compress none
grey    raw.pgm         0
grey    plain.pgm       0 -compress none
colour  16.ppm          0 -depth 16
colour  plain.ppm       0 -compress none
grey    grey.psd        0
colour  16.psd          0 -depth 16
colour  cmyk.psd        2 -colorspace CMYK
alpha   rle.psd         0 -compress RLE
mono    1.ras           0
many    8.ras           0
colour  24.ras          0
alpha   32.ras          0
mono    1.wbmp          0
END

# ImageMagick codes each row of an odd width as if padded to an even one, so its runs pass the end of the row: such a
# bitmap is refused.
(cd "$dir" && convert many.png -compress RLE BMP3:rleodd.bmp)
if "$scoretool" image "$dir/rleodd.bmp" "$dir/rleodd.tga" 2>/dev/null; then
    echo "FAILED: rleodd.bmp, whose runs pass the end of a row, was read"
    failures=$((failures + 1))
fi

for type in bmp pcx png ppm psd ras tga tif; do check colour.png "ours.$type" 0; done
for type in png tga tif; do check alpha.png "ours-alpha.$type" 0; done
check alpha.png ours-layer.psd 0 1
check few.png ours-few.tga 0
check few.png ours-few.gif 0
check colour.png ours.gif 26
check grey.png ours-grey.jpg 48
check mono.png ours-mono.wbmp 0

# A palette size writes colour-mapped pages of 1, 4 or 8 bits; colours that fit are kept as they are, and a picture of
# more than two is made black and white.
while read -r colours source depth; do
    COLOURS=$colours check "$source" "ours-$colours.tif" "$((colours > 2 ? 0 : 255))"
    kept=$(identify -format %k "$dir/$source")
    expected="palette $depth $((colours > 2 ? kept : 2))"
    found=$(identify -format '%[tiff:photometric] %z %k' "$dir/ours-$colours.tif" 2>&1 || true)
    if [[ $found != "$expected" ]]; then
        echo "FAILED: $source with $colours colours to TIFF: $found, not $expected"
        failures=$((failures + 1))
    fi
done <<'END'
2   colour.png 1
16  few.png    4
256 many.png   8
END
# Two colours are black and white by luminance, with weights 0.299, 0.587 and 0.114; the middle goes to white.
convert "$dir/colour.png" -fx '(299 * r + 587 * g + 114 * b) * 255 < 128000 ? 0 : 1' "$dir/bw.png"
differing=$(compare -metric AE "$dir/bw.png" "$dir/ours-2.tif" null: 2>&1 || true)
if [[ $differing != 0 ]]; then
    echo "FAILED: colour.png with 2 colours to TIFF: $differing pixels differ from black and white by luminance"
    failures=$((failures + 1))
fi

exit $((failures > 0))
