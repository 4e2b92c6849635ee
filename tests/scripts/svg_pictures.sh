#!/usr/bin/env bash
# Checks our drawing of SVG pictures against rsvg-convert's.
set -euo pipefail
command -v convert >/dev/null && command -v rsvg-convert >/dev/null || exit 77
scoretool=${SCORETOOL:-$(dirname "$0")/../../scripts/scoretool}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

for picture in "$(dirname "$0")"/svg/*.svg; do
    "$scoretool" image "$picture" "$dir/ours.png"
    convert "$dir/ours.png" -background white -flatten "$dir/ours.ppm"
    rsvg-convert --background-color white "$picture" | convert - "$dir/theirs.ppm"
    differing=$(compare -metric AE -fuzz 25% "$dir/ours.ppm" "$dir/theirs.ppm" null: 2>&1 || true)
    if ! [[ $differing =~ ^[0-9]+$ ]] || ((differing > 40)); then
        echo "$picture: $differing pixels differ"
        exit 1
    fi
done
