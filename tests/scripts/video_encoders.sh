#!/usr/bin/env bash
# Encodes a moving bar and a tone with our encoder programs into each of our container writers, and has the stock
# player decode and measure each file; then cancels one half way and checks that nothing is left of it.
source "$(dirname "$0")/video_films/setup.bash" video_encode

encode() {
    "$root/scripts/wine" "$root/build/$preset/bin/video_encode.exe" "$1" "Z:${dir//\//\\}\\$2" "${@:3}"
}

# check FILE AUDIO-CODEC RATE: H.264 and that sound in stereo, decoding cleanly, as long as the film.
check() {
    local file=$dir/$1 errors streams length sar
    errors=$(ffmpeg -v error -i "$file" -f null - 2>&1 || echo "exit $?")
    [[ -z $errors ]] || fail "$1 decodes with: $errors"
    streams=$(ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$file" | sort -u | xargs)
    [[ $streams == "$2,$3,2 h264" || $streams == "h264 $2,$3,2" ]] || fail "$1 has streams $streams"
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
    awk -v l="$length" -v s=$seconds 'BEGIN { exit !(l > s - 0.1 && l < s + 0.2) }' || fail "$1 lasts $length s"
    frames=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 "$file" | awk 'NF && !seen++')
    [[ $frames == $((seconds * 25)) ]] || fail "$1 has $frames frames"
    # The pictures' pixels are square, and the stream says so.
    sar=$(ffprobe -v error -select_streams v -show_entries stream=sample_aspect_ratio -of csv=p=0 "$file" | awk 'NF && !seen++')
    [[ $sar == 1:1 ]] || fail "$1 has pixels of $sar"
}

encode mp4 film.mp4 || fail "video_encode mp4"
encode mov film.mov || fail "video_encode mov"
encode mp4 mp3.mp4 mp3 || fail "video_encode mp4 mp3"
encode mp4 ac3.mp4 ac3 || fail "video_encode mp4 ac3"
encode m4v film.m4v || fail "video_encode m4v"
encode mkv film.mkv || fail "video_encode mkv"
encode mkv mp3.mkv mp3 || fail "video_encode mkv mp3"
encode avi film.avi || fail "video_encode avi"
encode m2ts film.m2ts || fail "video_encode m2ts"
check film.mp4 aac 44100
check film.mov aac 44100
check mp3.mp4 mp3 44100
check ac3.mp4 aac 44100
check film.m4v aac 44100
# FFmpeg's muxer puts the index of a plain MP4 in front of the media, that of the player's flavour behind.
index_first() {
    /usr/bin/python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(d.find(b"moov") > d.find(b"mdat"))' \
        "$dir/$1"
}
index_first ac3.mp4 || fail "ac3.mp4 has its index behind the media"
index_first film.m4v && fail "film.m4v has its index in front"
check film.mkv aac 44100
check mp3.mkv mp3 44100
check film.avi mp3 44100
check film.m2ts pcm_bluray 48000
[[ -s $dir/film.clpi ]] || fail "film.m2ts has no clip information beside it"

# A cancel half way leaves the older film of that name and nothing else.
echo "an older film" >"$dir/old.mp4"
encode mp4 old.mp4 cancel && fail "a cancelled film counts as made"
[[ $(cat "$dir/old.mp4") == "an older film" ]] || fail "the cancel replaced the older film"
leftovers=$(find "$dir" -name '*.tmp' | xargs)
[[ -z $leftovers ]] || fail "the cancel left $leftovers"

# A picture encoder killed early in a film of five minutes: no success, no file, no temporary file, no encoder left
# running. The encoders' shared files ("shmf....bin.tmp") stay in the temporary folder after every run, as they do;
# the next export clears out those of ended processes.
programs='Z:'$(printf '%s' "$root/build/$preset/bin/components" | tr / '\\')
running() { ps -eo pid=,args= | P="$programs\\$1" awk 'index($0, ENVIRON["P"]) { print $1 }'; }
encode mp4 killed.mp4 300 >/dev/null 2>&1 &
encoder=$!
for _ in $(seq 100); do
    victim=$(running x264enc5.exe)
    [[ -z $victim ]] || break
    sleep 0.1
done
if [[ -n $victim ]]; then
    sleep 1
    kill -9 $victim
    wait $encoder && fail "a film whose encoder was killed counts as made"
    [[ ! -e $dir/killed.mp4 ]] || fail "the killed encoder left killed.mp4"
    leftovers=$(find "$dir" "$root/build/prefix/${VARNELO_PREFIX:-scratch}/drive_c/users" -name '*.tmp' \
        ! -name 'shmf*.bin.tmp' 2>/dev/null | xargs)
    [[ -z $leftovers ]] || fail "the killed encoder left $leftovers"
    [[ -z $(running aacenc3.exe) ]] || fail "the killed encoder left its sound encoder running"
else
    fail "the picture encoder never ran"
    wait $encoder || true
fi

exit $((failures > 0))
