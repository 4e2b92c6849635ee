"""Seeded random music for teaching the transcription network, rendered through General MIDI banks.

A piece is a list of notes (start and end in seconds, MIDI key, velocity) on one General MIDI program. The same seed
always gives the same piece, the same bank and the same rendering settings, so any piece can be made again and the
held-out pieces never meet the training ones.
"""

import os
import random
import struct
import subprocess
import tempfile

import numpy as np

RATE = 16000
LOWEST_KEY = 21  # A0
KEY_COUNT = 88

BANK_FOLDERS = ["/usr/share/sounds/sf2", "/usr/share/sounds/sf3"]

# The banks the network learns from, and the one kept apart to measure it.
TRAINING_BANKS = ["FluidR3_GM.sf2", "TimGM6mb.sf2", "sf_GMbank.sf2"]
# The held-out bank is of another kind altogether (frequency modulation, not samples), so that its score says how the
# network meets instruments it never heard.
HELD_OUT_BANK = "OPL-3_FM_128M.sf2"

TICKS_PER_SECOND = 960  # 480 ticks a quarter at 120 beats a minute

# Playable key range of each group of eight General MIDI programs (pianos, chromatic percussion, organs, guitars,
# basses, strings, ensembles, brass, reeds, pipes, synth leads, synth pads).
FAMILY_RANGES = [
    (21, 108),
    (48, 108),
    (24, 96),
    (40, 88),
    (24, 67),
    (28, 100),
    (36, 96),
    (34, 84),
    (36, 93),
    (55, 103),
    (36, 96),
    (36, 96),
]

# Programs that hold no usable pitch for this purpose: the orchestra hit.
UNPITCHED = {55}


def bank_path(name):
    for folder in BANK_FOLDERS:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    raise FileNotFoundError(name)


def key_range(program):
    return FAMILY_RANGES[program // 8]


def choose_program(rng):
    if rng.random() < 0.45:
        return 0 if rng.random() < 0.6 else rng.randrange(0, 8)
    while True:
        program = rng.randrange(8, 96)
        if program not in UNPITCHED:
            return program


def _log_uniform(rng, low, high):
    return low * (high / low) ** rng.random()


def _reflect(key, low, high):
    """Folds a key back into the range, so that walks and chords do not pile up at its ends."""
    while key < low or key > high:
        key = 2 * low - key if key < low else 2 * high - key
    return key


def compose(rng, program, seconds):
    """Gives the notes of a piece: 1 to 6 voices, rests, chords, over the program's whole range."""
    low, high = key_range(program)
    voices = rng.randint(1, 6)
    loudness = rng.uniform(40, 115)
    notes = []
    chordal = rng.random() < 0.35
    if chordal:
        time = rng.uniform(0.0, 0.3)
        while time < seconds:
            if rng.random() < 0.2:
                time += _log_uniform(rng, 0.05, 1.0)
                continue
            length = _log_uniform(rng, 0.06, 1.6)
            size = rng.randint(1, voices)
            centre = rng.randint(low, high)
            spread = rng.choice([7, 12, 19, 30])
            keys = set()
            for _ in range(size * 3):
                if len(keys) == size:
                    break
                keys.add(_reflect(centre + rng.randint(-spread, spread), low, high))
            for key in keys:
                velocity = int(min(127, max(8, rng.gauss(loudness, 12))))
                notes.append((time, min(seconds, time + length * rng.uniform(0.85, 1.0)), key, velocity))
            time += length * rng.choice([1.0, 1.0, 0.5, 1.5])
    else:
        for _ in range(voices):
            time = rng.uniform(0.0, 0.8)
            key = rng.randint(low, high)
            leap = rng.choice([2, 4, 7, 12, 44])
            while time < seconds:
                if rng.random() < 0.25:
                    time += _log_uniform(rng, 0.05, 1.2)
                    continue
                length = _log_uniform(rng, 0.05, 2.0)
                if rng.random() < 0.1:
                    key = rng.randint(low, high)
                else:
                    key = _reflect(key + rng.randint(-leap, leap), low, high)
                velocity = int(min(127, max(8, rng.gauss(loudness, 15))))
                legato = rng.uniform(0.6, 1.0)
                notes.append((time, min(seconds, time + length * legato), key, velocity))
                time += length
    return _drop_clashes(notes)


def _drop_clashes(notes):
    """Keeps the notes whose key is free at their start, at most six sounding at once, on the tick grid."""
    kept = []
    for start, end, key, velocity in sorted(notes):
        begin = round(start * TICKS_PER_SECOND)
        finish = round(end * TICKS_PER_SECOND)
        if finish - begin < 24:  # 25 ms
            continue
        sounding = [n for n in kept if n[1] > begin]
        if len(sounding) >= 6 or any(n[2] == key for n in sounding):
            continue
        kept.append((begin, finish, key, velocity))
    return kept


def _variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def midi_file(notes, program, bend, end_tick):
    """A one-track standard MIDI file of the notes on channel 0, tuned by the pitch bend."""
    events = [(0, 0, bytes([0xC0, program])), (0, 0, bytes([0xE0, bend & 0x7F, bend >> 7]))]
    for begin, finish, key, velocity in notes:
        events.append((begin, 2, bytes([0x90, key, velocity])))
        events.append((finish, 1, bytes([0x80, key, 0])))
    events.append((end_tick, 3, bytes([0xB0, 110, 0])))
    events.sort(key=lambda e: (e[0], e[1]))
    track = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20")
    last = 0
    for tick, _, data in events:
        track += _variable_length(tick - last) + data
        last = tick
    track += b"\x00\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + bytes(track)


def render(bank, notes, program, bend, seconds, reverb, chorus):
    """Renders the notes through fluidsynth at 16 kHz; gives mono float32 samples."""
    end_tick = round((seconds + 1.0) * TICKS_PER_SECOND)
    with tempfile.TemporaryDirectory() as folder:
        midi = os.path.join(folder, "piece.mid")
        raw = os.path.join(folder, "piece.raw")
        with open(midi, "wb") as file:
            file.write(midi_file(notes, program, bend, end_tick))
        command = [
            "fluidsynth", "-q", "-n", "-i", "-r", str(RATE), "-g", "0.5",
            "-R", "1" if reverb else "0", "-C", "1" if chorus else "0",
            "-o", "synth.cpu-cores=1", "-o", "synth.polyphony=256",
            "-T", "raw", "-O", "float", "-E", "little", "-F", raw, bank_path(bank), midi,
        ]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stereo = np.fromfile(raw, dtype="<f4")
    mono = stereo[: len(stereo) // 2 * 2].reshape(-1, 2).mean(axis=1)
    return mono.astype(np.float32)


def make_piece(seed, bank=None, program=None, seconds=24.0):
    """Composes and renders the piece of a seed. Gives (samples, notes as int32 rows start, end, key index,
    velocity in samples, program, bank)."""
    rng = random.Random(seed)
    if bank is None:
        bank = TRAINING_BANKS[rng.randrange(len(TRAINING_BANKS))]
    if program is None:
        program = choose_program(rng)
    else:
        rng.random()
    notes = compose(rng, program, seconds)
    cents = max(-45.0, min(45.0, rng.gauss(0.0, 18.0)))
    bend = max(0, min(16383, 8192 + round(cents / 200.0 * 8192)))
    audio = render(bank, notes, program, bend, seconds, rng.random() < 0.5, rng.random() < 0.3)
    peak = float(np.max(np.abs(audio))) if len(audio) else 0.0
    if peak > 0:
        audio = audio / peak
    rows = np.array(
        [
            (b * RATE // TICKS_PER_SECOND, f * RATE // TICKS_PER_SECOND, key - LOWEST_KEY, velocity)
            for b, f, key, velocity in notes
        ],
        dtype=np.int32,
    ).reshape(-1, 4)
    return audio.astype(np.float32), rows, program, bank


def key_roll(notes, frame_centres):
    """Which keys sound at each sample position: a boolean array frames x 88."""
    roll = np.zeros((len(frame_centres), KEY_COUNT), dtype=bool)
    for start, end, key, _ in notes:
        lit = (frame_centres >= start) & (frame_centres < end)
        roll[lit, key] = True
    return roll
