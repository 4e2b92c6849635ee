#!/usr/bin/python3
"""Measures the transcription network on the held-out bank against a plain spectral peak picker.

    evaluate.py [--checkpoint FILE | --weights FILE] [--cache DIR] [--threads N] [--program-check N]

The held-out pieces (seeds of their own, rendered only through the bank the trainer never uses) are made once into
CACHE/held-out. Frames are cut, analysed in blocks and labelled as the program does: frame f starts at sample
f q + floor(f r / F) + q, its label is taken at the window's centre, and the last frame is never analysed. A key
counts as detected at probability 0.470 or more. The network is evaluated from the compact weights, so a checkpoint
is rounded to them first. Pieces are measured at two levels, their peak at -3 and at -30 dB full scale.

With --program-check N the first N piano pieces at -3 dB also go, as 16-bit WAV files, through the program's own
analysis (build/win64's transcription_benchmark under Wine, with the model file made from the same weights), and
its frame F1 is printed beside torch's on the same files.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import wave

os.environ.setdefault("OMP_NUM_THREADS", "2")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "2")

import numpy as np  # noqa: E402
import torch  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import export  # noqa: E402
import music  # noqa: E402
import network  # noqa: E402
import train  # noqa: E402

THRESHOLD = 0.470
HELD_OUT_SEED_BASE = 9_000_000
# Program, pieces: acoustic grand piano, then one program of most families.
PROGRAMS = [(0, 24), (4, 4), (11, 4), (19, 4), (24, 4), (33, 4), (40, 4), (48, 4), (56, 4), (65, 4), (73, 4), (80, 4),
            (89, 4)]
PROGRAM_NAMES = {0: "piano", 4: "electric piano", 11: "vibraphone", 19: "church organ", 24: "nylon guitar",
                 33: "finger bass", 40: "violin", 48: "strings", 56: "trumpet", 65: "alto sax", 73: "flute",
                 80: "square lead", 89: "warm pad"}
LEVELS_DB = [-3.0, -30.0]


def held_out_pieces(cache):
    folder = os.path.join(cache, "held-out-" + os.path.splitext(music.HELD_OUT_BANK)[0])
    os.makedirs(folder, exist_ok=True)
    pieces = []
    index = 0
    for program, count in PROGRAMS:
        for _ in range(count):
            audio_path, notes_path = train.piece_paths(folder, index)
            if not os.path.exists(notes_path):
                audio, notes, _, _ = music.make_piece(HELD_OUT_SEED_BASE + index, music.HELD_OUT_BANK, program)
                train.save_atomically(audio_path, audio)
                train.save_atomically(notes_path, notes)
            pieces.append((program, np.load(audio_path), np.load(notes_path)))
            index += 1
    return pieces


def frame_positions(length):
    """Start samples of the analysed frames, as the program places them for a 16 kHz recording."""
    count = max(1, 4 * (length // network.BINS))
    hop, remainder = length // count, length % count
    frames = np.arange(count - 1, dtype=np.int64)
    return frames * hop + frames * remainder // count + hop, count


def spectra_at(audio, starts):
    padded = np.concatenate([audio, np.zeros(network.WINDOW, dtype=audio.dtype)])
    index = np.arange(network.WINDOW)
    window = 0.5 * (1.0 - np.cos(2.0 * np.pi * index / network.WINDOW))
    frames = padded[starts[:, None] + index[None, :]] * window
    return np.abs(np.fft.rfft(frames, axis=1))[:, : network.BINS]


def network_probabilities(model, magnitudes, count):
    """Probabilities of the analysed frames (count - 1 of them), block by block as the program runs them."""
    analysed = count - 1
    out = np.zeros((analysed, music.KEY_COUNT))
    blocks = (count + network.FRAMES - 1) // network.FRAMES
    starts = [b * network.FRAMES for b in range(blocks - 1)] + [count - network.FRAMES - 1]
    with torch.no_grad():
        for start in starts:
            block = torch.from_numpy(magnitudes[start : start + network.FRAMES]).float().unsqueeze(0)
            logits = model(block, input_scale=1.0)[0].double().numpy()
            out[start : start + network.FRAMES] = 1.0 / (1.0 + np.exp(-logits))
    return out


def peak_picker(magnitudes, relative_db, floor=1.0):
    """Keys of the local spectral maxima within relative_db of the frame's largest, at the interpolated peak."""
    lit = np.zeros((len(magnitudes), music.KEY_COUNT), dtype=bool)
    inner = magnitudes[:, 1:-1]
    peaks = (inner > magnitudes[:, :-2]) & (inner >= magnitudes[:, 2:])
    limit = np.maximum(magnitudes.max(axis=1, keepdims=True) * 10 ** (relative_db / 20), floor)
    peaks &= inner >= limit
    rows, columns = np.nonzero(peaks)
    bins = columns + 1
    left, centre, right = magnitudes[rows, bins - 1], magnitudes[rows, bins], magnitudes[rows, bins + 1]
    shift = np.clip(np.nan_to_num(-0.5 * (right - left) / (left - 2 * centre + right)), -0.5, 0.5)
    hertz = (bins + shift) * music.RATE / network.WINDOW
    keys = np.round(12 * np.log2(np.maximum(hertz, 1e-6) / 440.0) + 48).astype(int)
    inside = (keys >= 0) & (keys < music.KEY_COUNT)
    lit[rows[inside], keys[inside]] = True
    return lit


def counts(lit, truth):
    return np.array([(lit & truth).sum(), (lit & ~truth).sum(), (~lit & truth).sum()], dtype=np.int64)


def f1(tally):
    tp, fp, fn = tally
    return 2 * tp / max(1, 2 * tp + fp + fn)


def load_model(args):
    if args.weights:
        layers = export.read_compact(args.weights)
        label = args.weights
    else:
        path = args.checkpoint or os.path.join(args.cache, "checkpoints", "latest.pt")
        layers, step = export.checkpoint_layers(path)
        rounded = os.path.join(args.cache, "evaluated.weights")
        export.write_compact(rounded, layers)
        layers = export.read_compact(rounded)
        label = "%s (step %s)" % (path, step)
    model = export.torch_model(layers).float()
    model.eval()
    return model, layers, label


ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def write_wav(path, samples):
    pcm = np.clip(np.round(samples * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as file:
        file.setparams((1, 2, music.RATE, len(pcm), "NONE", ""))
        file.writeframes(pcm.tobytes())
    return pcm.astype(np.float64) / 32768.0


def program_check(model, layers, pieces, count):
    """Frame F1 of the program's analysis and of torch's on the same 16-bit files."""
    program = os.path.join(ROOT, "build", "win64", "bin", "transcription_benchmark.exe")
    totals = {"program": np.zeros(3, np.int64), "torch": np.zeros(3, np.int64)}
    timings = []
    with tempfile.TemporaryDirectory(dir=os.path.join(ROOT, "build")) as folder:
        component = os.path.join(folder, "component")
        os.makedirs(component)
        export.write_model(os.path.join(component, "transcription.sdf"), layers)
        for index, (_, audio, notes) in enumerate([p for p in pieces if p[0] == 0][:count]):
            wav = os.path.join(folder, "piece%d.wav" % index)
            keys = os.path.join(folder, "keys%d.txt" % index)
            samples = write_wav(wav, audio.astype(np.float64) * 10 ** (-3 / 20))
            result = subprocess.run([os.path.join(ROOT, "scripts", "wine"), program, "Z:" + component, "Z:" + wav,
                                     "Z:" + keys], check=True, capture_output=True, text=True)
            timings.append(result.stdout.strip())
            starts, frames = frame_positions(len(samples))
            truth = music.key_roll(notes, starts + network.BINS)
            lit = np.zeros_like(truth)
            listed = np.loadtxt(keys, dtype=np.int64, ndmin=2)
            if len(listed):
                inside = listed[:, 0] < len(lit)
                lit[listed[inside, 0], listed[inside, 1]] = True
            totals["program"] += counts(lit, truth)
            magnitudes = spectra_at(samples.astype(np.float32).astype(np.float64), starts)
            totals["torch"] += counts(network_probabilities(model, magnitudes, frames) >= THRESHOLD, truth)
    print("Program check, %d piano pieces at -3 dB as 16-bit WAV: program F1 %.4f, torch F1 %.4f" % (
        count, f1(totals["program"]), f1(totals["torch"])))
    for line in timings:
        print("  " + line)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--checkpoint")
    parser.add_argument("--weights")
    parser.add_argument("--cache", default=train.default_cache())
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--program-check", type=int, default=0, metavar="N")
    args = parser.parse_args()
    torch.set_num_threads(args.threads)
    model, layers, label = load_model(args)
    pieces = held_out_pieces(args.cache)
    if args.program_check:
        program_check(model, layers, pieces, args.program_check)
    picker_levels = [-20.0, -30.0, -40.0]

    results = {}
    for program, audio, notes in pieces:
        starts, count = frame_positions(len(audio))
        truth = music.key_roll(notes, starts + network.BINS)
        for level in LEVELS_DB:
            scaled = (audio.astype(np.float64) * 10 ** (level / 20)).astype(np.float32).astype(np.float64)
            magnitudes = spectra_at(scaled, starts)
            probabilities = network_probabilities(model, magnitudes, count)
            entry = results.setdefault((program, level), {"frames": 0, "model": np.zeros(3, np.int64),
                                                          "picker": {d: np.zeros(3, np.int64) for d in picker_levels}})
            entry["frames"] += len(truth)
            entry["model"] += counts(probabilities >= THRESHOLD, truth)
            for relative in picker_levels:
                entry["picker"][relative] += counts(peak_picker(magnitudes, relative), truth)

    print("Model: %s; held-out bank %s; threshold %.3f" % (label, music.HELD_OUT_BANK, THRESHOLD))
    print("| program | level | frames | network P | network R | network F1 | %s |" % " | ".join(
        "peak picker F1, peaks within %g dB" % d for d in picker_levels))
    print("|---|---|---|---|---|---|" + "---|" * len(picker_levels))
    for (program, level), entry in sorted(results.items(), key=lambda item: (item[0][1] != -3.0, item[0][0])):
        tp, fp, fn = entry["model"]
        print("| %s | %g dB | %d | %.3f | %.3f | %.3f | %s |" % (
            PROGRAM_NAMES[program], level, entry["frames"], tp / max(1, tp + fp), tp / max(1, tp + fn),
            f1(entry["model"]), " | ".join("%.3f" % f1(entry["picker"][d]) for d in picker_levels)))


if __name__ == "__main__":
    main()
