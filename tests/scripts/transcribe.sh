#!/usr/bin/env bash
# Transcribes a scale and chords, made as a MIDI file here and rendered by fluidsynth, through scoretool transcribe:
# as WAV, as MP3 and as the MIDI file itself (which the program renders). Each note must light its key over most of
# its frames and few others; silence lights no key.
set -euo pipefail
command -v fluidsynth >/dev/null && command -v lame >/dev/null || exit 77
bank=/usr/share/sounds/sf2/FluidR3_GM.sf2
[[ -f $bank ]] || exit 77
root=$(cd "$(dirname "$0")/../.." && pwd)
scoretool=${SCORETOOL:-$root/scripts/scoretool}
dir=${KEEP:-$(mktemp -d)}
trap '[[ -n ${KEEP:-} ]] || rm -rf "$dir"' EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# The notes, one "start end key..." line each in seconds, and the MIDI file that plays them on a piano.
/usr/bin/python3 - "$dir/notes.txt" "$dir/music.mid" <<'PY'
import struct, sys
notes = [(0.5 * i, 0.5 * i + 0.45, [k]) for i, k in enumerate([60, 62, 64, 65, 67, 69, 71, 72])]
notes += [(5.0 + i, 5.9 + i, c) for i, c in enumerate([[48, 64, 67], [53, 69, 72], [43, 62, 71, 77]])]
open(sys.argv[1], 'w').write(''.join(f"{a} {b} {' '.join(map(str, k))}\n" for a, b, k in notes))
events = []
for a, b, keys in notes:
    for k in keys:
        events += [(round(a * 960), 0x90, k, 90), (round(b * 960), 0x80, k, 0)]
events.sort(key=lambda e: (e[0], e[1]))
def vlq(n):
    out = [n & 0x7F]
    while n > 127:
        n >>= 7
        out.insert(0, 0x80 | (n & 0x7F))
    return bytes(out)
track, now = bytearray(b'\x00\xff\x51\x03\x0f\x42\x40\x00\xc0\x00'), 0  # 60 beats a minute, piano
for t, kind, k, v in events:
    track += vlq(t - now) + bytes([kind, k, v])
    now = t
track += vlq(960) + b'\xff\x2f\x00'
open(sys.argv[2], 'wb').write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 960) + b'MTrk' + struct.pack('>I', len(track)) + track)
PY
fluidsynth -q -n -i -R 0 -C 0 -g 0.6 -r 44100 -F "$dir/music.wav" "$bank" "$dir/music.mid" >/dev/null 2>&1
lame --quiet -b 128 "$dir/music.wav" "$dir/music.mp3"
sox -n -r 44100 -c 2 -b 16 "$dir/silence.wav" trim 0 4

# check CSV NOTES: per note, the share of its keys lit over its frames and of its frames that light another key.
check() {
    /usr/bin/python3 - "$@" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
lit = {}
for r in rows:
    lit.setdefault(int(r['frame']), (float(r['seconds']), set()))[1].add(int(r['key']))
    if not 0.47 <= float(r['activation']) <= 1.0: sys.exit(f"activation {r['activation']} in frame {r['frame']}")
notes = [(float(a), float(b), set(map(int, k))) for a, b, *k in (l.split() for l in open(sys.argv[2]))]
# Frames at least 30 ms inside a note; the attack and the dying tail are not judged. The model finds single notes
# nearly always, but in chords only some of the upper voices: there it must find at least its share of them.
for a, b, keys in notes:
    frames = [(f, s) for f, (t, s) in lit.items() if a + 0.03 <= t <= b - 0.03]
    span = round((b - a - 0.06) * 62.5)
    found = sum(len(keys & s) for f, s in frames) / (span * len(keys))
    wrong = sum(1 for f, s in frames if s - keys) / span
    if found < (0.8 if len(keys) == 1 else 0.4) or wrong > 0.2: sys.exit(f"{sorted(keys)} at {a} s: {found:.0%} of its keys lit, {wrong:.0%} frames with others")
rests = [(f, sorted(s)) for f, (t, s) in lit.items() if 4.3 <= t <= 4.9 or t >= 8.3]
if rests: sys.exit(f"keys lit in the rests: {rests[:5]}")
PY
}

for input in music.wav music.mp3 music.mid; do
    if ! "$scoretool" transcribe "$dir/$input" "$dir/$input.csv"; then
        fail "$input: transcribe"
    elif ! message=$(check "$dir/$input.csv" "$dir/notes.txt" 2>&1); then
        fail "$input: $message"
    fi
done
"$scoretool" transcribe "$dir/silence.wav" "$dir/silence.csv" || fail "silence: transcribe"
[[ $(wc -l <"$dir/silence.csv") == 1 ]] || fail "silence lights keys: $(sed -n 2,4p "$dir/silence.csv")"
# Too short to run the network: a clear refusal, not an empty list.
sox -n -r 16000 -c 1 -b 16 "$dir/short.wav" trim 0 0.7
if "$scoretool" transcribe "$dir/short.wav" "$dir/short.csv" 2>/dev/null; then fail "a 0.7 s recording was analysed"; fi
[[ ! -e $dir/short.csv ]] || fail "a refused recording left a list"

((failures == 0)) || exit 1
echo "transcribe: all passed"
