#!/usr/bin/env bash
# Reads audio files that sox writes through scoretool convert, and compares the 16-bit WAV files with sox's own
# decoding. Then damaged copies must fail with one message, leaving nothing behind.
set -euo pipefail
command -v sox >/dev/null || exit 77
root=$(cd "$(dirname "$0")/../.." && pwd)
scoretool=${SCORETOOL:-$root/scripts/scoretool}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# compare OURS THEIRS RULE: RULE is "exact" (within 2 of 32,767), "gain G" (ours is G times theirs, within 2),
# "within D" (no sample further apart than D), "correlation C" (same length and rate, correlation at least C), or
# "fact C": the same, but sox plays the padding of the last coded block, which ends ours where the fact chunk says.
compare() {
    /usr/bin/python3 - "$@" <<'PY'
import array, math, sys, wave
def load(path):
    with wave.open(path) as w:
        return w.getframerate(), w.getnchannels(), array.array('h', w.readframes(w.getnframes()))
(r1, c1, a), (r2, c2, b) = load(sys.argv[1]), load(sys.argv[2])
rule = sys.argv[3:]
if rule[0] == 'fact' and 0 <= len(b) - len(a) < 1024 * c2:
    b, rule = b[:len(a)], ['correlation', rule[1]]
if (r1, c1, len(a)) != (r2, c2, len(b)):
    sys.exit(f"{r1} Hz, {c1} channels, {len(a)} samples against {r2}, {c2}, {len(b)}")
if rule[0] == 'correlation':
    dot = sum(x * y for x, y in zip(a, b))
    found = dot / math.sqrt(sum(x * x for x in a) * sum(y * y for y in b) or 1)
    if found < float(rule[1]): sys.exit(f"correlation {found:.5f}")
else:
    gain = eval(rule[1]) if rule[0] == 'gain' else 1.0
    worst = max(abs(x - max(-32768, min(32767, y * gain))) for x, y in zip(a, b))
    if worst > (float(rule[1]) if rule[0] == 'within' else 2): sys.exit(f"differs by {worst:.1f}")
PY
}

# The Wine prefix of scoretool, whose temporary folder must stay clean.
temp_files() {
    find "$root/build/prefix/${VARNELO_PREFIX:-scratch}"/drive_c/users/*/Temp -mindepth 1 2>/dev/null | sort
}

sox -n -r 22050 -c 2 -b 16 "$dir/source.wav" synth 0.6 sine 440 sine 660 gain -3
sox -n -r 8000 -c 1 -b 16 "$dir/speech.wav" synth 0.6 sine 300-900 gain -4
raw_key='HKCU\Software\Orvik Software\Varnelo\RawAudio'
trap '"$root/scripts/wine" reg delete "$raw_key" /f >/dev/null 2>&1 || true; rm -rf "$dir"' EXIT
raw_settings() {
    local key=$raw_key
    "$root/scripts/wine" reg add "$key" /v SampleRate /d "$1" /f >/dev/null
    "$root/scripts/wine" reg add "$key" /v Channels /d "$2" /f >/dev/null
    "$root/scripts/wine" reg add "$key" /v Codec /d "$3" /f >/dev/null
}

# Companded samples in containers that sox does not write: AIFC, VOC.
aifc_with() {  # COMPRESSION RAWFILE OUT: mono 8,000 Hz
    /usr/bin/python3 - "$@" <<'PY'
import struct, sys
kind, data = sys.argv[1].encode(), open(sys.argv[2], 'rb').read()
rate = b'\x40\x0b\xfa\x00\x00\x00\x00\x00\x00\x00'  # 8,000 Hz
comm = struct.pack('>hIh', 1, len(data), 16) + rate + kind + b'\x00\x00'
chunks = b'COMM' + struct.pack('>I', len(comm)) + comm + b'SSND' + struct.pack('>III', len(data) + 8, 0, 0) + data
open(sys.argv[3], 'wb').write(b'FORM' + struct.pack('>I', len(chunks) + 4) + b'AIFC' + chunks)
PY
}
voc_with() {  # CODEC RAWFILE OUT: mono 8,000 Hz in one new-style block
    /usr/bin/python3 - "$@" <<'PY'
import struct, sys
codec, data = int(sys.argv[1]), open(sys.argv[2], 'rb').read()
head = b'Creative Voice File\x1a' + struct.pack('<HHH', 26, 0x0114, 0x1129)
body = struct.pack('<IBBH4x', 8000, 8, 1, codec) + data
open(sys.argv[3], 'wb').write(head + bytes([9]) + struct.pack('<I', len(body))[:3] + body + b'\x00')
PY
}
dictation_with() {  # WAVFILE OUT: one channel
    /usr/bin/python3 - "$@" <<'PY'
import struct, sys
wav = open(sys.argv[1], 'rb').read()
body = struct.pack('<IIII', 0, 7, 9, 0) + bytes(11) + b'\x32' + struct.pack('<I', 0) + b'\x01' + struct.pack('<I', len(wav)) + wav
open(sys.argv[2], 'wb').write(struct.pack('<HI', 1, 6 + len(body)) + body)
PY
}
project_with() {  # S16FILE FOLDER: a project of one track in one block file
    /usr/bin/python3 - "$@" <<'PY'
import os, struct, sys
data, folder = open(sys.argv[1], 'rb').read(), sys.argv[2]
os.makedirs(os.path.join(folder, 'song_data', 'e00', 'd00'), exist_ok=True)
header = b'dns.' + struct.pack('<IIIII', 44, len(data), 3, 8000, 1) + b'AudacityBlockFile112'
open(os.path.join(folder, 'song_data', 'e00', 'd00', 'e0000001.au'), 'wb').write(header + data)
open(os.path.join(folder, 'song.aup'), 'w').write('<?xml version="1.0"?><project projname="song_data">'
    '<wavetrack rate="8000"><waveclip offset="0"><sequence><waveblock start="0">'
    '<simpleblockfile filename="e0000001.au"/></waveblock></sequence></waveclip></wavetrack></project>')
PY
}
sox "$dir/speech.wav" -t s16 "$dir/speech.s16"
dictation_with "$dir/speech.wav" "$dir/speech.dct"
project_with "$dir/speech.s16" "$dir"
sox "$dir/speech.wav" -t ul "$dir/speech.ul"
sox "$dir/speech.wav" -t al "$dir/speech.al"
aifc_with ulaw "$dir/speech.ul" "$dir/ulaw.aifc"
aifc_with alaw "$dir/speech.al" "$dir/alaw.aifc"
voc_with 7 "$dir/speech.ul" "$dir/ulaw.voc"
voc_with 6 "$dir/speech.al" "$dir/alaw.voc"

# 8-bit samples count in 127ths and G.711 in 32,256ths of full scale, where sox takes 128ths and 32,768ths.
eight=32767/32512
g711=32767/32256
# GSM speech runs the same decoder as sox's, but divides the ratios exactly, cuts the block amplitude to whole units
# and de-emphasises in 1,024ths: the two agree in shape, not sample for sample.
before=$(temp_files)
# Each line: the file, how sox makes it from the source (or "-" for one made above), the raw settings (rate, channels,
# codec) or "-", and the rule of comparison.
while read -r name options settings rule; do
    file=$dir/$name
    making=${options#*:}
    # shellcheck disable=SC2086
    [[ $options == - ]] || sox "$dir/${options%%:*}.wav" ${making//_/ } "$file"
    reference=(sox -D)
    if [[ $settings == ul || $settings == al || $settings == s16 || $settings == wav ]]; then
        # sox does not read these containers: what it wrote into them is the reference.
        reference+=(-r 8000 -c 1 -t "$settings")
        [[ $settings != s16 ]] || reference=(sox -D -r 8000 -c 1 -t s16)
        [[ $settings != wav ]] || reference=(sox -D)
        file=$dir/speech.$settings
    elif [[ $settings != - ]]; then
        IFS=, read -r rate channels codec <<<"$settings"
        raw_settings "$rate" "$channels" "$codec"
        reference+=(-r "$rate" -c "$channels")
        # How sox names the raw importer's codecs.
        codecs=("-t vox" "-e u-law" "-e a-law" "-e signed -b 16 -L" "-e unsigned -b 8" "-e signed -b 8"
            "-e signed -b 16 -B" "-e floating-point -b 32 -L")
        # shellcheck disable=SC2206
        [[ $name == *.raw ]] && reference+=(-t raw ${codecs[codec]})
    fi
    "${reference[@]}" "$file" -b 16 -e signed "$dir/$name.sox.wav"
    file=$dir/$name
    # shellcheck disable=SC2086
    if ! error=$("$scoretool" convert "$file" "$file.ours.wav" 2>&1); then
        fail "$name: $error"
    elif ! why=$(compare "$file.ours.wav" "$dir/$name.sox.wav" ${rule//_/ } 2>&1); then
        fail "$name: $why"
    fi
done <<END
16.aiff     source:-b_16                    -           exact
8.aiff      source:-b_8                     -           gain_$eight
24.aiff     source:-b_24                    -           exact
32.aiff     source:-b_32                    -           exact
16.aifc     source:-b_16                    -           exact
float.aifc  source:-e_floating-point_-b_32  -           exact
double.aifc source:-e_floating-point_-b_64  -           exact
ulaw.aifc   -                               ul          exact
alaw.aifc   -                               al          exact
24.wav      source:-b_24                    -           exact
float.wav   source:-e_floating-point_-b_32  -           exact
ulaw.wav    speech:-e_u-law                 -           exact
alaw.wav    speech:-e_a-law                 -           exact
gsm.wav     speech:-e_gsm-full-rate         -           correlation_0.999
ima.wav     speech:-e_ima-adpcm             -           fact_0.99
ms.wav      speech:-e_ms-adpcm              -           fact_0.99
16.au       source:-b_16                    -           exact
24.au       source:-b_24                    -           exact
8.au        source:-b_8_-e_signed           -           gain_$eight
ulaw.au     source:-e_u-law                 -           gain_$g711
alaw.au     source:-e_a-law                 -           gain_$g711
8.voc       source:-b_8                     -           gain_$eight
16.voc      source:-b_16                    -           exact
mono.voc    speech:-b_16                    -           exact
ulaw.voc    -                               ul          gain_$g711
alaw.voc    -                               al          gain_$g711
16.raw      source:-t_raw_-b_16_-e_signed   22050,2,3   exact
big.raw     source:-t_raw_-b_16_-e_signed_-B 22050,2,6  exact
u8.raw      source:-t_raw_-b_8_-e_unsigned  22050,2,4   gain_$eight
s8.raw      source:-t_raw_-b_8_-e_signed    22050,2,5   gain_$eight
float.raw   source:-t_raw_-e_floating-point_-b_32 22050,2,7 exact
ulaw.raw    speech:-t_raw_-e_u-law          8000,1,1    gain_$g711
alaw.raw    speech:-t_raw_-e_a-law          8000,1,2    gain_$g711
speech.dct  -                               wav         exact
song.aup    -                               s16         exact
speech.gsm  speech:-t_gsm                   -           correlation_0.999
speech.vox  speech:-t_vox                   8000,1,0    correlation_0.99
END

# Cut short and damaged: a failure is one line, and nothing crashes or hangs.
/usr/bin/python3 - "$dir" <<'PY'
import os, random, sys
folder = sys.argv[1]
rng = random.Random(20)
for name in ['16.aiff', 'float.aifc', 'ulaw.aifc', '16.au', '8.voc', 'ulaw.voc', 'speech.gsm', '16.raw', 'speech.vox',
             '24.wav', 'ms.wav', 'ima.wav', 'ulaw.wav', '24.au']:
    data = open(os.path.join(folder, name), 'rb').read()
    stem, extension = os.path.splitext(name)
    for cut in [0, 5, 12, 25, 40, 60, len(data) // 3]:
        open(os.path.join(folder, f'cut{cut}-{stem}{extension}'), 'wb').write(data[:cut])
    for trial in range(12):
        damaged = bytearray(data[:2000])
        for _ in range(rng.randint(1, 6)):
            damaged[rng.randrange(min(len(damaged), 64))] = rng.randrange(256)
        open(os.path.join(folder, f'bad{trial}-{stem}{extension}'), 'wb').write(damaged)
PY
# What Wine's sound and media libraries say on the way stays out of the terminal; a damaged file that opens may say so
# in one line.
for file in "$dir"/cut* "$dir"/bad*; do
    status=0
    error=$(timeout 60 "$scoretool" convert "$file" "$file.wav" 2>&1) || status=$?
    if ((status > 1)) || { [[ -n $error ]] && [[ $(wc -l <<<"$error") != 1 ]]; }; then
        fail "${file##*/}: exit status $status: $error"
    fi
done
# No decoder that the failures started is still running.
if pgrep -f "$root/build/.*scoretool.exe" >/dev/null; then fail "left running: $(pgrep -af "$root/build/.*scoretool.exe")"; fi
[[ "$(temp_files)" == "$before" ]] || fail "temporary files were left: $(comm -13 <(echo "$before") <(temp_files))"
((failures == 0)) || exit 1
