#!/usr/bin/env bash
# Exports a score of two pages through `scoretool convert`, the road and the first choices of the export dialog, as
# each kind of film; has the stock player decode and measure them and compares the highlights with the sound. Then
# cancels exports at known points, kills an encoder and fills the disk, and checks that nothing is left of them.
set -euo pipefail
command -v ffmpeg >/dev/null || exit 77
root=$(cd "$(dirname "$0")/../.." && pwd)
preset=${VARNELO_PRESET:-checked}
[[ -n ${VARNELO_NO_BUILD:-} ]] || "$root/scripts/build" "$preset" scoretool components
dir=$(mktemp -d)
score=$root/tests/scripts/video_export/two_pages.xml
mounted=
cleanup() {
    [[ -z $mounted ]] || umount "$mounted" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
failures=0
# Eight bars of 4/4 at 120, each a quarter note and rests: the music ends with the last quarter, at 14.5 s, and the
# film two seconds later, with the end card.
music=14.5
film=16.5

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# convert FILM [SCORE]
convert() {
    "$root/scripts/wine" "$root/build/$preset/bin/scoretool.exe" convert "$(winpath "${2:-$score}")" "$(winpath "$1")"
}

# check FILE AUDIO-CODEC RATE: H.264 with that sound in stereo, decoding cleanly, as long as the music and the card.
# The sound may run a little longer: it holds its encoder's priming and the rest of its last frame.
check() {
    local file=$dir/$1 errors streams length
    errors=$(ffmpeg -v error -i "$file" -f null - 2>&1 || echo "exit $?")
    [[ -z $errors ]] || fail "$1 decodes with: $errors"
    streams=$(ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$file" | sort -u | xargs)
    [[ $streams == "$2,$3,2 h264" || $streams == "h264 $2,$3,2" ]] || fail "$1 has streams $streams"
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
    awk -v l="$length" -v s=$film 'BEGIN { exit !(l > s - 0.1 && l < s + 0.15) }' || fail "$1 lasts $length s"
}

for type in mp4 mov avi mkv m2ts flv; do
    convert "$dir/film.$type" >/dev/null 2>&1 || fail "scoretool convert to .$type"
done
# Windows Media goes to the system's runtime, which counts as missing under Wine: its error, and no file left.
wmv=$(convert "$dir/film.wmv" 2>&1 || true)
[[ $wmv == *"Onbekende fout."* && $wmv != *succesvol* && ! -e $dir/film.wmv ]] || fail "film.wmv: $wmv"
[[ -z $(find "$dir" -name 'film.wmv*') ]] || fail "film.wmv left files: $(find "$dir" -name 'film.wmv*')"
# Each picture of a GIF is encoded on its own, which takes long: the GIF is of a score of one quarter note, 0.5 s,
# and the card.
convert "$dir/film.gif" "$root/tests/scripts/video_export/one_bar.xml" >/dev/null 2>&1 || fail "scoretool convert to .gif"
check film.mp4 aac 44100
check film.mov aac 44100
check film.avi mp3 44100
check film.mkv aac 44100
check film.flv aac 44100
# The movie's own length covers both its tracks, also the sound that outlasts the last picture.
for type in mp4 mov; do
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$dir/film.$type")
    for track in $(ffprobe -v error -show_entries stream=duration -of csv=p=0 "$dir/film.$type"); do
        awk -v l="$length" -v t="$track" 'BEGIN { exit !(l >= t - 0.0005) }' ||
            fail "film.$type lasts $length s, shorter than its track of $track s"
    done
done
# The types that only FFmpeg's encoders write: their own codecs, as long as the music and the card in pictures and in
# sound, and decoding cleanly.
for entry in swf:flv1,mp3 rm:ac3,rv20 ogv:theora,vorbis webm:vorbis,vp8; do
    type=${entry%%:*} file=$dir/film.${entry%%:*}
    convert "$file" >/dev/null 2>&1 || { fail "scoretool convert to .$type"; continue; }
    errors=$(ffmpeg -v error -i "$file" -f null - 2>&1 || echo "exit $?")
    [[ -z $errors ]] || fail "film.$type decodes with: $errors"
    codecs=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$file" | sort | paste -sd,)
    [[ $codecs == "${entry#*:}" ]] || fail "film.$type has codecs $codecs"
    pictures=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames,r_frame_rate \
        -of csv=p=0 "$file")
    awk -F, -v s=$film '{ split($1, r, "/"); l = $2 * r[2] / r[1] } END { exit !(l > s - 0.1 && l < s + 0.1) }' \
        <<<"$pictures" || fail "film.$type has pictures $pictures"
    bytes=$(ffmpeg -v error -i "$file" -map 0:a -f s16le -ac 1 -ar 8000 - | wc -c)
    awk -v b="$bytes" -v s=$film 'BEGIN { exit !(b / 16000 > s - 0.1 && b / 16000 < s + 0.1) }' ||
        fail "film.$type holds $bytes bytes of sound"
    rm -f "$file"
done
# Recorder transport streams carry their sound as discs do: 24-bit PCM in stereo at 96 kHz.
check film.m2ts pcm_bluray 96000
[[ -s $dir/film.clpi ]] || fail "film.m2ts has no clip information beside it"

# The music is heard with the first picture in AVI and in the transport stream. The AAC films carry the encoder's
# 1024 samples of priming as sound from the start, so there it is heard those 23.22 ms later.
convert "$dir/music.wav" >/dev/null 2>&1 || fail "scoretool convert to .wav"
sox "$dir/music.wav" -t raw -e signed -b 16 -c 1 -r 44100 "$dir/music.raw"
for type in mp4 mov mkv avi m2ts flv; do
    case $type in
    avi | m2ts) expected=0 ;;
    *) expected=23.22 ;;
    esac
    ffmpeg -v error -y -i "$dir/film.$type" -map 0:a -ac 1 -ar 44100 -f s16le "$dir/sound.raw"
    # A transport stream lists its streams once more under its program.
    # Each reader takes all the output: one that stops early could end ffprobe with a broken pipe.
    sound=$(ffprobe -v error -select_streams a -show_entries stream=start_time -of csv=p=0 "$dir/film.$type" |
        awk 'NF && !n++')
    picture=$(ffprobe -v error -select_streams v -read_intervals %+#1 -show_entries frame=best_effort_timestamp_time \
        -of csv=p=0 "$dir/film.$type" | awk -F, 'NR == 1 { print $1 }')
    late=$(/usr/bin/python3 -B "$root/tests/scripts/video_export/sound_start.py" "$dir/music.raw" "$dir/sound.raw" \
        44100 "$sound" "$picture")
    awk -v l="$late" -v e=$expected 'BEGIN { exit !(l > e - 1 && l < e + 1) }' ||
        fail "film.$type sounds $late ms after its first picture"
done
rm -f "$dir/music.wav" "$dir/music.raw" "$dir/sound.raw"

# The GIF: a frame every 30th of a second, each shown for 3 hundredths (33 or 34 ms, truncated), looping for ever;
# the last frame, the end card, stays a second.
gif=$(identify -ping -format '%T\n' "$dir/film.gif" | awk '{ n++; t += $1 } END { print n, t }')
[[ $gif == "75 322" ]] || fail "film.gif has frames and hundredths $gif"
loop=$(identify -ping -verbose "$dir/film.gif[0]" | sed -nE 's/^ *Iterations: *//p')
[[ $loop == 0 ]] || fail "film.gif loops $loop times, not for ever"

# Each note is highlighted a tenth of a second before it sounds, to the last; the end card is blue where its logo is.
measured=$(mktemp -d)
ffmpeg -v error -i "$dir/film.mp4" -vf scale=640:360,crop=640:180:0:0 -f rawvideo -pix_fmt rgb24 "$measured/frames.rgb"
ffmpeg -v error -i "$dir/film.mp4" -ac 1 -f wav "$measured/sound.wav"
sox "$measured/sound.wav" -t raw -e signed -b 16 -c 1 -r 44100 "$measured/sound.raw"
if lags=$(/usr/bin/python3 -B "$root/tests/scripts/video_export/onsets.py" "$measured/frames.rgb" 640 180 30 \
    "$measured/sound.raw" 44100 $music); then
    [[ $(wc -l <<<"$lags") == 8 ]] || fail "not every note is highlighted: $lags"
    # The film starts with the first note: its highlight cannot lead.
    awk 'NR == 1 && ($2 < 0 || $2 > 0.15) || NR > 1 && ($2 < 0.05 || $2 > 0.15) { exit 1 }' <<<"$lags" ||
        fail "sound and highlights do not keep their distance: $lags"
else
    fail "highlights and sound do not match: $lags"
fi
ffmpeg -v error -ss "$(awk -v f=$film 'BEGIN { print f - 1 }')" -i "$dir/film.mp4" -frames:v 1 -vf crop=640:220:320:100 -f rawvideo -pix_fmt rgb24 \
    "$measured/card.rgb"
card=$(/usr/bin/python3 -B -c 'import numpy as n, sys; p = n.fromfile(sys.argv[1], n.uint8).reshape(-1, 3).astype(int)
print(int(((p[:, 2] - p[:, 0]) > 80).sum()))' "$measured/card.rgb")
((card > 2000)) || fail "the last second shows no end card ($card blue pixels)"
rm -rf "$measured"

# A cancel during the sound or during the pictures leaves the older film of that name and nothing else.
programs=$(winpath "$root/build/$preset/bin/components")
running() { ps -eo pid=,args= | P="$programs\\$1" awk 'index($0, ENVIRON["P"]) { print $1 }'; }
exporter() {
    ps -eo pid=,args= | P="$(winpath "$dir/$1")" awk 'index($0, ENVIRON["P"]) && $2 ~ /scoretool.exe$/ { print $1 }'
}
# stop NAME STAGE SIGNAL: starts an export to NAME, and at the first line STAGE sends SIGNAL to it (INT is Ctrl+C,
# EXPORT-KILL kills it) or, for KILL, kills its picture encoder. Leaves the export's output in $dir/NAME.log.
stop() {
    local name=$1 stage=$2 signal=$3 pid victim
    # With job control, so that the export does not start with Ctrl+C ignored, as background commands otherwise do.
    set -m
    # The stages come on the standard output as they begin; the error output only at the end.
    convert "$dir/$name" >"$dir/$name.log" 2>&1 &
    pid=$!
    set +m
    for _ in $(seq 600); do
        grep -qF "$stage" "$dir/$name.log" && break
        sleep 0.05
    done
    sleep 0.5
    if [[ $signal == KILL ]]; then
        victim=$(running x264enc5.exe)
        [[ -n $victim ]] && kill -KILL $victim || fail "$name: no picture encoder to kill"
    else
        victim=$(exporter "$name")
        [[ -n $victim ]] && kill "-${signal#EXPORT-}" $victim || fail "$name: the export had ended before the $stage"
    fi
    if wait $pid; then fail "$name counts as made after its $signal during \"$stage\""; fi
}
# The encoders' shared files ("shmf....bin.tmp") stay in the temporary folder after every run, as they do; the next
# export clears out those of ended processes.
leftovers() {
    local found
    found=$(find "$dir" "$root/build/prefix/${VARNELO_PREFIX:-scratch}/drive_c/users" \( -name '*.tmp' -o -name '*.mid' \
        -o -name '*.wav' \) ! -name 'shmf*.bin.tmp' -newer "$score" 2>/dev/null | xargs)
    [[ -z $found ]] || fail "$1 left $found"
    [[ -z $(running x264enc5.exe)$(running aacenc3.exe)$(running mp3el2.exe) ]] || fail "$1 left an encoder running"
}
for stage in "Audio aan het verwerken" "Videobestand converteren..."; do
    name="old-${stage%% *}.mp4"
    echo "an older film" >"$dir/$name"
    stop "$name" "$stage" INT
    grep -q cancelled "$dir/$name.log" || fail "$name was not cancelled: $(tail -1 "$dir/$name.log")"
    [[ $(cat "$dir/$name") == "an older film" ]] || fail "the cancel during \"$stage\" replaced the older film"
    leftovers "the cancel during \"$stage\""
done

# A film whose file cannot be made fails as its writer's pictures do, with an unknown failure.
nowhere=$(convert "$dir/nergens/film.mp4" 2>&1 || true)
[[ $nowhere == *"film.mp4: Onbekende fout."* ]] || fail "a missing folder gives: $nowhere"
[[ ! -e $dir/nergens ]] || fail "a missing folder was made"

# A picture encoder killed half way, and a disk that fills up: no success, no file, nothing left behind.
stop killed.mp4 "Videobestand converteren..." KILL
[[ ! -e $dir/killed.mp4 ]] || fail "the killed encoder left killed.mp4"
leftovers "the killed encoder"
# A killed export leaves its half film beside the target and its sound in the temporary folder; the next export
# removes them.
stop dead.mp4 "Videobestand converteren..." EXPORT-KILL
[[ -n $(find "$dir" -name 'dead.mp4.*.tmp') ]] || fail "the killed export left no half film: nothing was tried"
convert "$dir/after.mp4" >/dev/null 2>&1 || fail "scoretool convert after the killed export"
rm -f "$dir/after.mp4"
leftovers "the export after the killed one"
mkdir "$dir/small"
if mount -t tmpfs -o size=200k tmpfs "$dir/small" 2>/dev/null; then
    mounted=$dir/small
    convert "$dir/small/full.mp4" >"$dir/full.log" 2>&1 && fail "a film that did not fit counts as made"
    grep -q "niet genoeg ruimte" "$dir/full.log" || fail "the full disk was not named: $(tail -2 "$dir/full.log")"
    [[ -z $(ls -A "$dir/small") ]] || fail "the full disk was left with $(ls -A "$dir/small" | xargs)"
    leftovers "the full disk"
else
    echo "skipped: no small disk can be mounted here"
fi

exit $((failures > 0))
