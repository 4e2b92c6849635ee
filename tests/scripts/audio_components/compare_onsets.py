"""Usage: compare_onsets.py REFERENCE.wav OTHER.wav SECONDS

Finds where notes begin in two 16-bit WAV files, and fails unless every clear onset of each has one in the other
within SECONDS."""

import array
import sys
import wave

WINDOW = 0.005  # Seconds of one energy value.


def energies(path):
    with wave.open(path, "rb") as sound:
        assert sound.getsampwidth() == 2, path
        channels, rate = sound.getnchannels(), sound.getframerate()
        samples = array.array("h", sound.readframes(sound.getnframes()))
    if sys.byteorder != "little":
        samples.byteswap()
    step = int(rate * WINDOW) * channels
    values = []
    for start in range(0, len(samples) - step + 1, step):
        block = samples[start:start + step]
        values.append(sum(value * value for value in block) / len(block))
    return values


def onsets(values, rise):
    """Seconds at which the energy grows by the factor within 15 ms over a clearly audible level."""
    found = []
    loudest = max(values) if values else 0
    for index in range(3, len(values)):
        before = values[index - 3]
        if values[index] > loudest * 1e-3 and values[index] > rise * before:
            time = index * WINDOW
            if not found or time - found[-1] > 0.05:
                found.append(time)
    return found


def unmatched(clear, candidates, tolerance):
    return [time for time in clear if not any(abs(time - other) <= tolerance for other in candidates)]


def main():
    reference, other, tolerance = energies(sys.argv[1]), energies(sys.argv[2]), float(sys.argv[3])
    clear_reference, clear_other = onsets(reference, 8), onsets(other, 8)
    missing = unmatched(clear_reference, onsets(other, 2), tolerance)
    extra = unmatched(clear_other, onsets(reference, 2), tolerance)
    print(f"{len(clear_reference)} onsets; {len(missing)} missing, {len(extra)} extra")
    if not clear_reference or missing or extra:
        print("missing at", missing[:10], "extra at", extra[:10], file=sys.stderr)
        sys.exit(1)


main()
