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

# Frames out of order: the stock writer's times for its stream, which our writers must present the same way.
ffmpeg -v error -f lavfi -i "testsrc=size=320x240:rate=25:duration=$seconds" -c:v libx264 -preset veryfast -bf 2 \
    -g 50 -pix_fmt yuv420p -bsf:v h264_metadata=aud=insert "$dir/stock.mp4"
ffmpeg -v error -i "$dir/stock.mp4" -c:v copy -bsf:v h264_mp4toannexb -f h264 "$dir/b.h264"
{
    ffprobe -v error -select_streams v -show_entries stream=time_base -of csv=p=0 "$dir/stock.mp4"
    ffprobe -v error -select_streams v -show_entries packet=pts,dts -of csv=p=0 "$dir/stock.mp4"
} >"$dir/b.times"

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
    # A transport stream has no index: a player that seeks into it waits for the next key frame.
    if [[ $1 != *.m2ts ]]; then
        errors=$(ffmpeg -v error -ss 3 -i "$file" -map 0:v -frames:v 10 -f null - 2>&1 || echo "exit $?")
        [[ -z $errors ]] || fail "$1 seeks with: $errors"
    fi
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

# mux KIND AUDIO OUTPUT [small | TIMES [VIDEO]]
wine_path() {
    echo "Z:${dir//\//\\}\\$1"
}
mux() {
    local extra=${4:-}
    [[ -z $extra || $extra == small ]] || extra=$(wine_path "$extra")
    "$root/scripts/wine" "$root/build/$preset/bin/video_mux.exe" "$1" "$(wine_path "${5:-v.h264}")" \
        "$(wine_path "$2")" "$(wine_path "$3")" $extra || fail "video_mux $*"
}

# The pictures in presentation order, the same as those of the stock file.
same_pictures() {
    local ours stock
    ours=$(ffmpeg -v error -i "$dir/$1" -map 0:v -f framemd5 - | grep -v '^#' | cut -d, -f6 | md5sum)
    stock=$(ffmpeg -v error -i "$dir/stock.mp4" -map 0:v -f framemd5 - | grep -v '^#' | cut -d, -f6 | md5sum)
    [[ $ours == "$stock" ]] || fail "$1 shows other pictures than the stock file"
}

mux mp4 a.aac film.mp4
mux mp4 a.aac wide.mp4 small
mux mov a.aac film.mov
mux avi a.mp3 film.avi
mux avi a.mp3 long.avi small
mux m2ts a.pcm film.m2ts
mux mp4 a.aac reordered.mp4 b.times b.h264
mux mov a.aac reordered.mov b.times b.h264
mux m2ts a.pcm reordered.m2ts b.times b.h264

check film.mp4 h264 aac 44100
check wide.mp4 h264 aac 44100 co64
[[ $(od -An -tx1 -j32 -N8 "$dir/wide.mp4" | tr -d ' \n') == 000000016d646174 ]] || fail "wide.mp4 has no 64-bit media box"
check film.mov h264 aac 44100
check film.avi h264 mp3 44100 idx1
check long.avi h264 mp3 44100 AVIX
check film.m2ts h264 pcm_bluray 48000
check reordered.mp4 h264 aac 44100 ctts
check reordered.mov h264 aac 44100 ctts
check reordered.m2ts h264 pcm_bluray 48000
same_pictures reordered.mp4
same_pictures reordered.mov
same_pictures reordered.m2ts
[[ -s $dir/film.clpi ]] || fail "film.m2ts has no clip information beside it"
errors=$(ffmpeg -v warning -i "$dir/film.m2ts" -f null - 2>&1 || echo "exit $?")
[[ -z $errors ]] || fail "film.m2ts: $errors"

# 90 frames at 30 a second, the last shown for a second: each of the others for 33 or 34 ms, truncated to 3 hundredths.
"$root/scripts/wine" "$root/build/$preset/bin/video_mux.exe" gif "Z:${dir//\//\\}\\film.gif" 90 30 || fail "video_mux gif"
gif=$(identify -format '%T\n' "$dir/film.gif" | awk '{ n++; t += $1 } END { print n, t }')
[[ $gif == "90 367" ]] || fail "film.gif has frames and hundredths $gif"
loop=$(identify -verbose "$dir/film.gif[0]" | sed -nE 's/^ *Iterations: *//p')
[[ $loop == 0 ]] || fail "film.gif loops $loop times, not for ever"

exit $((failures > 0))
