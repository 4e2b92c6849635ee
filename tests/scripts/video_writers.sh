#!/usr/bin/env bash
# Puts H.264, AAC, MP3 and PCM from the stock encoders into our MP4, QuickTime, AVI and transport-stream writers, and
# has the stock player decode, seek in and measure each file. "small" files take the 64-bit and extended forms.
set -euo pipefail
command -v ffmpeg >/dev/null || exit 77
root=$(cd "$(dirname "$0")/../.." && pwd)
preset=${VARNELO_PRESET:-checked}
[[ -n ${VARNELO_NO_BUILD:-} ]] || "$root/scripts/build" "$preset" video_mux
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
seconds=6

ffmpeg -v error -f lavfi -i "testsrc=size=320x240:rate=25:duration=$seconds" -c:v libx264 -preset veryfast -bf 0 \
    -g 50 -pix_fmt yuv420p -bsf:v h264_metadata=aud=insert -f h264 "$dir/v.h264"
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" -ac 2 -c:a aac -b:a 128k \
    -f adts "$dir/a.aac"
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" -ac 2 -c:a libmp3lame -b:a 128k \
    -write_xing 0 -id3v2_version 0 -f mp3 "$dir/a.mp3"
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -ac 2 -f s16le "$dir/a.pcm"

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# check FILE VIDEO-CODEC AUDIO-CODEC RATE [MARKER]: decodes cleanly, also from the middle; the streams and their
# length are right, the sound lasts as long as the pictures, and MARKER occurs in the file.
check() {
    local file=$dir/$1 errors streams length sound
    errors=$(ffmpeg -v error -i "$file" -f null - 2>&1 || echo "exit $?")
    [[ -z $errors ]] || fail "$1 decodes with: $errors"
    # The index must take a seek to the middle. MP3 lies in blocks that need not end with its frames, so the sound
    # may start there with part of a frame.
    errors=$(ffmpeg -v error -ss 3 -i "$file" -map 0:v -frames:v 10 -f null - 2>&1 || echo "exit $?")
    [[ -z $errors ]] || fail "$1 seeks with: $errors"
    streams=$(ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$file" | sort -u | xargs)
    [[ $streams == "$3,$4,2 $2" || $streams == "$2 $3,$4,2" ]] || fail "$1 has streams $streams"
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
    awk -v l="$length" -v s=$seconds 'BEGIN { exit !(l > s - 0.1 && l < s + 0.2) }' || fail "$1 lasts $length s"
    sound=$(ffmpeg -v error -i "$file" -map 0:a -f s16le -ac 1 -ar 8000 - | wc -c)
    awk -v b="$sound" -v s=$seconds 'BEGIN { exit !(b / 16000 > s - 0.1) }' || fail "$1 holds $sound bytes of sound"
    if [[ -n ${5:-} ]] && ! grep -qa -- "$5" "$file"; then
        fail "$1 lacks $5"
    fi
}

mux() {
    "$root/scripts/wine" "$root/build/$preset/bin/video_mux.exe" "$1" "Z:${dir//\//\\}\\v.h264" \
        "Z:${dir//\//\\}\\$2" "Z:${dir//\//\\}\\$3" ${4:-} || fail "video_mux $*"
}

mux mp4 a.aac film.mp4
mux mp4 a.aac wide.mp4 small
mux mov a.aac film.mov
mux avi a.mp3 film.avi
mux avi a.mp3 long.avi small
mux m2ts a.pcm film.m2ts

check film.mp4 h264 aac 44100
check wide.mp4 h264 aac 44100 co64
check film.mov h264 aac 44100
check film.avi h264 mp3 44100 idx1
check long.avi h264 mp3 44100 AVIX
check film.m2ts h264 pcm_bluray 48000
[[ -s $dir/film.clpi ]] || fail "film.m2ts has no clip information beside it"
errors=$(ffmpeg -v warning -i "$dir/film.m2ts" -f null - 2>&1 || echo "exit $?")
[[ -z $errors ]] || fail "film.m2ts: $errors"

# 90 frames at 30 a second, the last shown for a second: 2.967 s + 1 s, whole hundredths that add up to it.
"$root/scripts/wine" "$root/build/$preset/bin/video_mux.exe" gif "Z:${dir//\//\\}\\film.gif" 90 30 || fail "video_mux gif"
gif=$(identify -format '%T\n' "$dir/film.gif" | awk '{ n++; t += $1 } END { print n, t }')
[[ $gif == "90 396" ]] || fail "film.gif has frames and hundredths $gif"
loop=$(identify -verbose "$dir/film.gif[0]" | sed -nE 's/^ *Iterations: *//p')
[[ $loop == 0 ]] || fail "film.gif loops $loop times, not for ever"

exit $((failures > 0))
