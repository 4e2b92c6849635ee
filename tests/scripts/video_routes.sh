#!/usr/bin/env bash
# Writes films through FFmpeg's encoders and muxers, and sound through the system's ACM codecs, and has the stock
# player decode and measure each; a cancelled film leaves the older file of its name as it was.
set -euo pipefail
command -v ffmpeg >/dev/null || exit 77
root=$(cd "$(dirname "$0")/../.." && pwd)
preset=${VARNELO_PRESET:-checked}
[[ -n ${VARNELO_NO_BUILD:-} ]] || "$root/scripts/build" "$preset" video_routes components
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
seconds=4

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

write() {
    "$root/scripts/wine" "$root/build/$preset/bin/video_routes.exe" ffmpeg "Z:${dir//\//\\}\\$1" "${@:2}" 2>/dev/null
}

# check FILE AUDIO-CODEC RATE: decodes cleanly; H.264 and the sound at that rate in stereo, as long as the pictures.
check() {
    local file=$dir/$1 errors streams length sound
    errors=$(ffmpeg -v error -i "$file" -f null - 2>&1 || echo "exit $?")
    [[ -z $errors ]] || fail "$1 decodes with: $errors"
    streams=$(ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$file" | sort -u | xargs)
    [[ $streams == "$2,$3,2 h264" || $streams == "h264 $2,$3,2" ]] || fail "$1 has streams $streams"
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
    awk -v l="$length" -v s=$seconds 'BEGIN { exit !(l > s - 0.1 && l < s + 0.2) }' || fail "$1 lasts $length s"
    # The tone must be there at its level: 0.5 of full scale is about -9 dB of RMS.
    sound=$(ffmpeg -hide_banner -i "$file" -map 0:a -ac 1 -af volumedetect -f null - 2>&1 |
        sed -nE 's/.*mean_volume: (-?[0-9.]+) dB.*/\1/p')
    awk -v v="$sound" 'BEGIN { exit !(v > -12 && v < -6) }' || fail "$1 has its tone at $sound dB"
}

for film in film.mp4 film.mov film.mkv film.m2ts; do
    write "$film" || fail "writing $film"
done
write film.avi || fail "writing film.avi"
write mp3.mkv mp3 || fail "writing mp3.mkv"
check film.mp4 aac 44100
check film.mov aac 44100
check film.mkv aac 44100
check film.m2ts aac 48000
check film.avi mp3 44100
check mp3.mkv mp3 44100

echo older >"$dir/kept.mp4"
if write kept.mp4 cancel; then fail "a cancelled film counts as written"; fi
[[ $(cat "$dir/kept.mp4") == older ]] || fail "a cancelled film replaced the older file"
leftovers=$(find "$dir" -name '*.tmp' | wc -l)
[[ $leftovers == 0 ]] || fail "$leftovers temporary files left"

# A filter graph: our source filters, the test compressor and our AVI sink.
write_graph() {
    "$root/scripts/wine" "$root/build/$preset/bin/video_routes.exe" dshow "Z:${dir//\//\\}\\$1" "${@:2}" 2>/dev/null
}
write_graph graph.avi || fail "writing graph.avi"
errors=$(ffmpeg -v error -i "$dir/graph.avi" -f null - 2>&1 || echo "exit $?")
[[ -z $errors ]] || fail "graph.avi decodes with: $errors"
streams=$(ffprobe -v error -show_entries stream=codec_name,width,height,nb_frames,sample_rate,channels -of csv=p=0 \
    "$dir/graph.avi" | xargs)
# Every frame a whole picture of 24-bit RGB from the compressor, the sound 16-bit stereo.
[[ $streams == "rawvideo,320,240,100 pcm_s16le,44100,2,176400" ]] || fail "graph.avi has streams $streams"
level=$(ffmpeg -hide_banner -i "$dir/graph.avi" -map 0:a -af volumedetect -f null - 2>&1 |
    sed -nE 's/.*mean_volume: (-?[0-9.]+) dB.*/\1/p')
awk -v v="$level" 'BEGIN { exit !(v > -12 && v < -6) }' || fail "graph.avi has its tone at $level dB"
# The same with the sound compressed through the system's IMA ADPCM codec on the way into the graph.
write_graph adpcm.avi 17 || fail "writing adpcm.avi"
errors=$(ffmpeg -v error -i "$dir/adpcm.avi" -f null - 2>&1 || echo "exit $?")
[[ -z $errors ]] || fail "adpcm.avi decodes with: $errors"
streams=$(ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$dir/adpcm.avi" | xargs)
[[ $streams == "rawvideo adpcm_ima_wav,22050,2" ]] || fail "adpcm.avi has streams $streams"
length=$(ffmpeg -v error -i "$dir/adpcm.avi" -map 0:a -f s16le -ac 1 -ar 8000 - | wc -c)
awk -v b="$length" 'BEGIN { exit !(b / 16000 > 3.95) }' || fail "adpcm.avi holds $length bytes of sound"
level=$(ffmpeg -hide_banner -i "$dir/adpcm.avi" -map 0:a -af volumedetect -f null - 2>&1 |
    sed -nE 's/.*mean_volume: (-?[0-9.]+) dB.*/\1/p')
awk -v v="$level" 'BEGIN { exit !(v > -12 && v < -6) }' || fail "adpcm.avi has its tone at $level dB"

# The system's codecs: IMA ADPCM, A-law, mu-law and GSM 6.10, each 2 s of the tone.
for codec in 17:adpcm_ima_wav 6:pcm_alaw 7:pcm_mulaw 49:gsm_ms; do
    tag=${codec%%:*} name=${codec#*:}
    "$root/scripts/wine" "$root/build/$preset/bin/video_routes.exe" acm "Z:${dir//\//\\}\\acm$tag.wav" "$tag" ||
        fail "compressing with codec $tag"
    file=$dir/acm$tag.wav
    errors=$(ffmpeg -v error -i "$file" -f null - 2>&1 || echo "exit $?")
    [[ -z $errors ]] || fail "acm$tag.wav decodes with: $errors"
    streams=$(ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$file")
    [[ $streams == "$name,8000,1" ]] || fail "acm$tag.wav has $streams"
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
    awk -v l="$length" 'BEGIN { exit !(l > 1.99 && l < 2.05) }' || fail "acm$tag.wav lasts $length s"
    level=$(ffmpeg -hide_banner -i "$file" -af volumedetect -f null - 2>&1 | sed -nE 's/.*mean_volume: (-?[0-9.]+) dB.*/\1/p')
    awk -v v="$level" 'BEGIN { exit !(v > -12 && v < -6) }' || fail "acm$tag.wav has its tone at $level dB"
done

exit $((failures > 0))
