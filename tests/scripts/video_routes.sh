#!/usr/bin/env bash
# Writes films through FFmpeg's encoders and muxers, and sound through the system's ACM codecs, and has the stock
# player decode and measure each; a cancelled film leaves the older file of its name as it was.
source "$(dirname "$0")/video_films/setup.bash" video_routes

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

# Writer selection with each output's own settings, for the outputs that only FFmpeg's encoders or muxers write: FILE,
# the choices made in its section, then its streams as codec,width,height and codec,rate,channels.
films=(
    'film.flv||h264,320,240 aac,44100,2'
    'flv1.flv|flv1|aac,44100,2 flv1,320,240'
    'film.swf||mp3,44100,2 flv1,320,240'
    'film.rm||rv20,320,240 ac3,44100,2'
    'film.ogv||theora,320,240 vorbis,44100,2'
    'film.webm||vp8,320,240 vorbis,44100,2'
    # The general section's other codecs go to FFmpeg's encoders too, in the container of the name.
    'mpeg4.mp4|mpeg4|mpeg4,320,240 aac,44100,2'
    'mpeg4.mov|mpeg4 mp3|mpeg4,320,240 mp3,44100,2'
    'vp8.mkv|vp8 vorbis|vp8,320,240 vorbis,44100,2'
    # The handheld console's film: its picture size, and the sound at 24 kHz.
    'psp.mp4|mpeg4 psp|mpeg4,320,240 aac,24000,2'
    'film.dv||dvvideo,720,480 pcm_s16le,48000,2'
    'pal.dv|pal wide|dvvideo,720,576 pcm_s16le,48000,2'
    'film.amv||amv,128,128 adpcm_ima_amv,22050,1'
    'film.divx||mpeg4,320,240 ac3,44100,2'
    'film.xvid||mpeg4,320,240 ac3,44100,2'
    'film.mpg||dvd_nav_packet mpeg2video,320,240 mp2,48000,2'
    'mpeg1.mpg|mpeg1|mpeg1video,320,240 mp2,48000,2'
    'film.3gp||h263,704,576 amr_nb,8000,1'
    'mpeg4.3gp|mpeg4 aac|mpeg4,320,240 aac,44100,2'
    'mpeg4.avi|mpeg4|mpeg4,320,240 mp3,44100,2'
    'huffyuv.avi|huffyuv|huffyuv,320,240 mp3,44100,2'
    # A compressor of the system through a filter graph, with the sound as 16-bit PCM at 48 kHz.
    'compressed.avi|graph|rawvideo,320,240 pcm_s16le,48000,2'
)
for entry in "${films[@]}"; do
    IFS='|' read -r name choices expected <<<"$entry"
    read -ra words <<<"$choices"
    "$root/scripts/wine" "$root/build/$preset/bin/video_routes.exe" export "Z:${dir//\//\\}\\$name" "${words[@]}" \
        2>/dev/null || { fail "exporting $name"; continue; }
    file=$dir/$name
    errors=$(ffmpeg -v error -i "$file" -f null - 2>&1 || echo "exit $?")
    [[ -z $errors ]] || fail "$name decodes with: $errors"
    streams=$(ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,channels -of csv=p=0 "$file" |
        sed 's/,*$//' | xargs)
    [[ $streams == "$expected" ]] || fail "$name has streams $streams"
    # As long as the film in pictures and in sound; the tone at its level.
    pictures=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames,r_frame_rate \
        -of csv=p=0 "$file")
    awk -F, -v s=$seconds '{ split($1, r, "/"); l = $2 * r[2] / r[1] } END { exit !(l > s - 0.1 && l < s + 0.1) }' \
        <<<"$pictures" || fail "$name has pictures $pictures"
    bytes=$(ffmpeg -v error -i "$file" -map 0:a -f s16le -ac 1 -ar 8000 - | wc -c)
    awk -v b="$bytes" -v s=$seconds 'BEGIN { exit !(b / 16000 > s - 0.1 && b / 16000 < s + 0.15) }' ||
        fail "$name holds $bytes bytes of sound"
    level=$(ffmpeg -hide_banner -i "$file" -map 0:a -ac 1 -af volumedetect -f null - 2>&1 |
        sed -nE 's/.*mean_volume: (-?[0-9.]+) dB.*/\1/p')
    awk -v v="$level" 'BEGIN { exit !(v > -12 && v < -6) }' || fail "$name has its tone at $level dB"
done
for tagged in film.divx:DIVX film.xvid:XVID mpeg4.avi:XVID huffyuv.avi:HFYU; do
    tag=$(ffprobe -v error -select_streams v -show_entries stream=codec_tag_string -of csv=p=0 "$dir/${tagged%:*}")
    [[ $tag == "${tagged#*:}" ]] || fail "${tagged%:*} is tagged $tag"
done
aspect=$(ffprobe -v error -select_streams v -show_entries stream=sample_aspect_ratio -of csv=p=0 "$dir/pal.dv")
[[ $aspect == 64:45 ]] || fail "pal.dv has pixels of $aspect"
# Its 4:3 pictures stand in the wide frame between black bars of 90 pixels.
strip() {
    ffmpeg -v error -i "$dir/pal.dv" -frames:v 1 -vf "crop=40:576:$1:0" -f rawvideo -pix_fmt gray - |
        od -An -v -tu1 | awk '{ for (i = 1; i <= NF; i++) { s += $i; n++ } } END { printf "%d", s / n }'
}
bar=$(strip 30) picture=$(strip 340)
((bar < 30 && picture > 50)) || fail "pal.dv has a side of brightness $bar beside a picture of $picture"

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
# Four seconds, less the samples of a last part block, which the codec never converts.
awk -v b="$length" 'BEGIN { exit !(b / 16000 > 3.9) }' || fail "adpcm.avi holds $length bytes of sound"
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
    # Two seconds, less a last part block.
    awk -v l="$length" 'BEGIN { exit !(l > 1.93 && l <= 2.0) }' || fail "acm$tag.wav lasts $length s"
    level=$(ffmpeg -hide_banner -i "$file" -af volumedetect -f null - 2>&1 | sed -nE 's/.*mean_volume: (-?[0-9.]+) dB.*/\1/p')
    awk -v v="$level" 'BEGIN { exit !(v > -12 && v < -6) }' || fail "acm$tag.wav has its tone at $level dB"
done

exit $((failures > 0))
