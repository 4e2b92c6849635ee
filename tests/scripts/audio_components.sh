#!/usr/bin/env bash
# Decodes files that Debian's own tools made with the decoder components, feeds them cut and damaged files, and checks
# that a score converted to MP3 sounds as its WAV conversion does.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
scoretool=${SCORETOOL:-$root/scripts/scoretool}
components=$root/build/${VARNELO_PRESET:-win64}/bin/components
for tool in sox soxi wavpack ffmpeg ffprobe; do
    command -v "$tool" >/dev/null || { echo "Skipped: $tool is missing." && exit 77; }
done
[[ -x $components/amrdec.exe ]] || { echo "Skipped: the components are not built." && exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
passed=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
pass() { passed=$((passed + 1)); }
windows() { echo "Z:${1//\//\\}"; }
# Runs a component on files in the scratch folder; its exit code, or 124 when it hangs.
run() {
    local program=$1
    shift
    local arguments=()
    for path in "$@"; do [[ $path == -* ]] && arguments+=("$path") || arguments+=("$(windows "$dir/$path")"); done
    timeout 60 "$root/scripts/wine" "$components/$program.exe" "${arguments[@]}" >/dev/null 2>&1 && return 0 || return $?
}
# The RMS of the difference of two sound files of equal length, against the first one's RMS.
relative_difference() {
    local a b
    a=$(sox "$1" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')
    b=$(sox -m -v 1 "$1" -v -1 "$2" -n stat 2>&1 | awk '/^RMS +amplitude/ { print $3 }')
    awk -v a="$a" -v b="$b" 'BEGIN { printf "%.6f", (a > 0 ? b / a : 1) }'
}

cd "$dir"
sox -n -r 22050 -c 2 -b 16 tone.wav synth 1.5 sine 440 sine 660 fade 0.05 1.5 0.05
sox -n -r 8000 -c 1 -b 16 voice.wav synth 2 sine 300:900 fade 0.1 2 0.1

# WavPack is lossless: the decode matches sample for sample.
wavpack -q tone.wav -o tone.wv
if run wavpackdec tone.wv tone-wv.wav && cmp -s <(sox tone.wav -t s16 -) <(sox tone-wv.wav -t s16 -) &&
    [[ $(soxi -r tone-wv.wav) == 22050 && $(soxi -c tone-wv.wav) == 2 ]]; then pass; else fail "WavPack"; fi

# So is FLAC, which the general converter also takes in the FLAC decoder's form.
sox tone.wav tone.flac
if run soxdec -d -o tone-flac.wav -F tone.flac && cmp -s <(sox tone.wav -t s16 -) <(sox tone-flac.wav -t s16 -); then
    pass
else
    fail "FLAC"
fi

# AMR-NB as sox writes it, decoded to headerless 8 kHz mono; two decoders of the standard agree closely.
sox voice.wav voice.amr-nb && cp voice.amr-nb voice.amr
if run amrdec voice.amr voice.raw; then
    sox -t s16 -r 8000 -c 1 voice.raw voice-ours.wav
    sox voice.amr-nb -b 16 voice-sox.wav
    difference=$(relative_difference voice-sox.wav voice-ours.wav)
    if [[ $(soxi -s voice-ours.wav) == "$(soxi -s voice-sox.wav)" ]] &&
        awk -v d="$difference" 'BEGIN { exit !(d < 0.1) }'; then pass; else fail "AMR: difference $difference"; fi
else
    fail "AMR did not decode"
fi

# Lossy formats of the programs chosen by extension, as Debian's FFmpeg writes them, decode to as many frames as
# Debian's FFmpeg finds in them.
for row in "oggdec ogg -o OUT IN" "opusdecoder opus IN OUT" "aacdec7 m4a OUT IN" "alacconvert caf IN OUT"; do
    read -r program extension first second <<<"$row"
    codec=
    [[ $extension == caf ]] && codec="-c:a alac"
    # shellcheck disable=SC2086
    ffmpeg -v error -i tone.wav $codec -y "tone.$extension"
    input=tone.$extension output=tone-$extension.wav
    [[ $first == OUT ]] && set -- "$output" "$input" || set -- "$input" "$output"
    [[ $program == oggdec ]] && set -- -o "$output" "$input"
    code=0
    run "$program" "$@" || code=$?
    rate=$(ffprobe -v error -select_streams a -show_entries stream=sample_rate -of csv=p=0 "$input")
    frames=$(($(ffmpeg -v error -i "$input" -f s16le - | wc -c) / 4))
    if ((code == 0)) && [[ $(soxi -s "$output") == "$frames" && $(soxi -r "$output") == "$rate" ]]; then
        pass
    else
        fail ".$extension through $program (exit code $code)"
    fi
done

# Formats of the general converter: sox's own decode and ours agree.
for extension in au 8svx avr s16 ul gsm; do
    sox tone.wav -c 1 -r 8000 "tone.$extension"
    if run soxdec "tone.$extension" "tone-$extension.wav"; then
        sox -r 8000 -c 1 "tone.$extension" -b 16 "tone-$extension-sox.wav"
        difference=$(relative_difference "tone-$extension-sox.wav" "tone-$extension.wav")
        if [[ $(soxi -s "tone-$extension.wav") == "$(soxi -s "tone-$extension-sox.wav")" ]] &&
            awk -v d="$difference" 'BEGIN { exit !(d < 0.01) }'; then pass; else fail ".$extension: $difference"; fi
    else
        fail ".$extension did not decode"
    fi
done

# Cut and damaged files end in a decode or a refusal, never a crash or a hang, and a refusal leaves no output.
for file in tone.wv voice.amr tone.au tone.gsm; do
    size=$(stat -c %s "$file")
    for trial in 1 2 3 4 5 6; do
        if ((trial % 2)); then
            head -c $((size * trial / 7)) "$file" >"broken.${file#*.}"
        else
            cp "$file" "broken.${file#*.}"
            for byte in $(seq 1 12); do
                printf "\\x$(printf %02x $((RANDOM % 256)))" |
                    dd of="broken.${file#*.}" bs=1 seek=$(((RANDOM * 32768 + RANDOM) % size)) conv=notrunc 2>/dev/null
            done
        fi
        program=soxdec
        [[ $file == *.wv ]] && program=wavpackdec
        [[ $file == *.amr ]] && program=amrdec
        rm -f broken.out broken.out.part
        code=0
        run "$program" "broken.${file#*.}" broken.out || code=$?
        if ((code == 0)); then
            [[ -s broken.out ]] && pass || fail "$file trial $trial: done without output"
        elif ((code == 2)); then
            [[ ! -e broken.out && ! -e broken.out.part ]] && pass || fail "$file trial $trial: output left behind"
        else
            fail "$file trial $trial: exit code $code"
        fi
    done
done

# Sun headers of damaged files: rates whose byte rate passes 32 bits or a signed int, no channels or billions of them,
# data that starts past the end. Each is decoded or refused like the random damage above.
sox tone.wav -b 24 tone24.au
while read -r name offset encoding rate channels; do
    /usr/bin/python3 - "$offset" "$encoding" "$rate" "$channels" "$name.au" <<'PY'
import struct, sys
offset, encoding, rate, channels = (int(value, 0) for value in sys.argv[1:5])
samples = open('tone24.au', 'rb').read()[24:2000]
open(sys.argv[5], 'wb').write(b'.snd' + struct.pack('>IIIII', offset, 0xFFFFFFFF, encoding, rate, channels) + samples)
PY
    rm -f broken.out broken.out.part
    code=0
    run soxdec "$name.au" broken.out || code=$?
    if ((code == 0)); then
        [[ -s broken.out ]] && pass || fail "$name: done without output"
    elif ((code == 2)); then
        [[ ! -e broken.out && ! -e broken.out.part ]] && pass || fail "$name: output left behind"
    else
        fail "$name: exit code $code"
    fi
done <<END
stereo-939mhz   44          4 0x3800562a 2
stereo-2ghz     44          4 0x7fffffff 2
mono-2ghz       44          4 0x7fffffff 1
thirty-two      44          4 0x3800562a 32
no-channels     44          4 22050      0
many-channels   44          4 22050      0xffffffff
negative-rate   44          5 0x80000000 2
past-the-end    0xfffffff0  4 22050      2
END

# A score as MP3 is as long as its WAV conversion, and its notes begin at the same moments.
notes=""
for pitch in C D E F G A B C D E F G; do
    notes+="<note><pitch><step>$pitch</step><octave>4</octave></pitch><duration>1</duration><type>eighth</type></note>"
    notes+="<note><rest/><duration>1</duration><type>eighth</type></note>"
done
cat >score.musicxml <<XML
<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><part-list><score-part id="P1"><part-name>Piano</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>2</divisions><time><beats>12</beats><beat-type>4</beat-type>
</time><clef><sign>G</sign><line>2</line></clef></attributes>$notes</measure></part></score-partwise>
XML
"$scoretool" convert "$dir/score.musicxml" "$dir/score.vnl" >/dev/null
"$scoretool" convert "$dir/score.vnl" "$dir/score.wav" >/dev/null
"$scoretool" convert "$dir/score.vnl" "$dir/score.mp3" >/dev/null
wav_length=$(soxi -D score.wav)
mp3_length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 score.mp3)
ffmpeg -v error -i score.mp3 -y score-mp3.wav
decoded_length=$(soxi -D score-mp3.wav)
if awk -v a="$wav_length" -v b="$mp3_length" -v c="$decoded_length" \
    'BEGIN { exit !((a - b) ^ 2 < 0.05 ^ 2 && (a - c) ^ 2 < 0.03 ^ 2) }'; then
    pass
else
    fail "MP3 of $mp3_length s (decoded $decoded_length s) for a WAV of $wav_length s"
fi
if /usr/bin/python3 -B "$here/audio_components/compare_onsets.py" score.wav score-mp3.wav 0.030; then pass; else
    fail "the MP3's notes begin elsewhere"
fi

echo "$passed passed, $failures failed"
((failures == 0))
