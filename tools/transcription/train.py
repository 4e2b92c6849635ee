#!/usr/bin/python3
"""Teaches the transcription network on seeded synthetic music. A long job: run it in the background, never in CI.

    nohup setsid nice -n 10 /usr/bin/python3 tools/transcription/train.py &

It renders its pieces into CACHE/pieces (two fluidsynth processes by default) while it learns, writes
CACHE/checkpoints/latest.pt every few minutes and a numbered copy now and then, logs to CACHE/train.log, and, started
again, goes on from its latest checkpoint. CACHE is ~/.cache/varnelo/transcription unless --cache says otherwise.
"""

import argparse
import os
import signal
import subprocess
import sys
import time

THREADS_DEFAULT = 4
for _name in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(_name, str(THREADS_DEFAULT))

import numpy as np  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import music  # noqa: E402

TRAINING_SEED_BASE = 1_000_000
REVERB_CONTEXT = 8000  # samples before a block that a room's echo may carry into it


def default_cache():
    return os.path.join(os.path.expanduser("~"), ".cache", "varnelo", "transcription")


def piece_paths(folder, index):
    stem = os.path.join(folder, "%06d" % index)
    return stem + ".audio.npy", stem + ".notes.npy"


def save_atomically(path, array):
    temporary = path + ".part.npy"
    np.save(temporary, array)
    os.replace(temporary, path)


def render_worker(folder, worker, workers, count):
    """Renders training pieces worker, worker + workers, ... below count that are not on disk yet."""
    os.makedirs(folder, exist_ok=True)
    for index in range(worker, count, workers):
        audio_path, notes_path = piece_paths(folder, index)
        if os.path.exists(notes_path):
            continue
        audio, notes, _, _ = music.make_piece(TRAINING_SEED_BASE + index)
        save_atomically(audio_path, audio.astype(np.float16))
        save_atomically(notes_path, notes)


class Pieces:
    """The rendered pieces on disk, read through memory maps."""

    def __init__(self, folder):
        self.folder = folder
        self.items = []
        self.known = set()

    def refresh(self):
        for name in sorted(os.listdir(self.folder)):
            if not name.endswith(".notes.npy") or name.endswith(".part.npy"):
                continue
            index = int(name.split(".")[0])
            if index in self.known:
                continue
            audio_path, notes_path = piece_paths(self.folder, index)
            try:
                audio = np.load(audio_path, mmap_mode="r")
                notes = np.load(notes_path)
            except (OSError, ValueError):
                continue
            if len(audio) < network.BLOCK_SAMPLES + 1:
                continue
            self.known.add(index)
            self.items.append((audio, notes))
        return len(self.items)


def room(rng, samples):
    """Adds a synthetic room: an exponentially fading noise tail behind the direct sound."""
    seconds = rng.uniform(0.15, 1.2)
    length = REVERB_CONTEXT
    t = np.arange(length) / music.RATE
    response = rng.standard_normal(length) * np.exp(-6.9 * t / seconds)
    response[:40] = 0.0
    response *= rng.uniform(0.1, 0.7) / np.sqrt(np.sum(response**2) + 1e-12)
    response[0] = 1.0
    size = 1 << int(np.ceil(np.log2(len(samples) + length)))
    wet = np.fft.irfft(np.fft.rfft(samples, size) * np.fft.rfft(response, size), size)[: len(samples)]
    return wet


def noise(rng, count):
    white = rng.standard_normal(count)
    if rng.random() < 0.5:
        return white
    spectrum = np.fft.rfft(white)
    spectrum /= np.sqrt(np.maximum(np.arange(len(spectrum)), 1.0))
    pink = np.fft.irfft(spectrum, count)
    return pink / (np.std(pink) + 1e-12)


def sample_block(rng, pieces):
    """One training block: samples (BLOCK_SAMPLES) and key labels (50 x 88), with level, room, noise and
    quantisation varied."""
    labels = np.zeros((network.FRAMES, music.KEY_COUNT), dtype=np.float32)
    kind = rng.random()
    if kind < 0.02:
        return np.zeros(network.BLOCK_SAMPLES, dtype=np.float32), labels
    if kind < 0.04:
        level = 10 ** (rng.uniform(-90, -30) / 20)
        return (noise(rng, network.BLOCK_SAMPLES) * level).astype(np.float32), labels
    audio, notes = pieces.items[rng.integers(len(pieces.items))]
    offset = int(rng.integers(0, len(audio) - network.BLOCK_SAMPLES))
    begin = max(0, offset - REVERB_CONTEXT)
    segment = np.asarray(audio[begin : offset + network.BLOCK_SAMPLES], dtype=np.float64)
    if rng.random() < 0.35:
        segment = room(rng, segment)
    block = segment[offset - begin :]
    block = block * 10 ** (rng.uniform(-40, 0) / 20)
    if rng.random() < 0.6:
        rms = np.sqrt(np.mean(block**2))
        level = max(rms * 10 ** (-rng.uniform(15, 60) / 20), 10 ** (rng.uniform(-100, -70) / 20))
        block = block + noise(rng, len(block)) * level
    if rng.random() < 0.5:
        block = np.round(block * 32767) / 32767
    block = np.clip(block, -1.0, 1.0)
    centres = offset + network.BINS + network.HOP * np.arange(network.FRAMES)
    labels[:] = music.key_roll(notes, centres)
    return block.astype(np.float32), labels


SECOND_CYCLE = 11300  # where the first decay had flattened out; the rate rises once more and falls along a cosine
SECOND_CYCLE_STEPS = 8000


def learning_rate(step):
    if step < 300:
        return 6e-4 * (step + 1) / 300
    if step < SECOND_CYCLE:
        return max(3e-5, 6e-4 * 0.5 ** (max(0, step - 3000) / 2000))
    if step < SECOND_CYCLE + 200:
        return 3e-5 + (2e-4 - 3e-5) * (step - SECOND_CYCLE) / 200
    t = min(1.0, (step - SECOND_CYCLE - 200) / SECOND_CYCLE_STEPS)
    return 1e-5 + (2e-4 - 1e-5) * 0.5 * (1.0 + np.cos(np.pi * t))


def log(path, text):
    line = time.strftime("%Y-%m-%d %H:%M:%S ") + text
    with open(path, "a") as file:
        file.write(line + "\n")
    print(line, flush=True)


def train(args):
    torch.set_num_threads(args.threads)
    torch.set_num_interop_threads(1)
    folder = os.path.join(args.cache, "pieces")
    checkpoints = os.path.join(args.cache, "checkpoints")
    os.makedirs(folder, exist_ok=True)
    os.makedirs(checkpoints, exist_ok=True)
    log_path = os.path.join(args.cache, "train.log")

    workers = []
    child_env = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1", MKL_NUM_THREADS="1")
    for worker in range(args.renderers):
        command = [sys.executable, os.path.abspath(__file__), "--render-worker", str(worker)]
        command += ["--renderers", str(args.renderers), "--pieces", str(args.pieces), "--cache", args.cache]
        workers.append(subprocess.Popen(command, env=child_env))

    def stop_workers():
        for process in workers:
            if process.poll() is None:
                process.terminate()

    # A stop request ends the run after the step in progress, with a checkpoint.
    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    signal.signal(signal.SIGINT, lambda *_: stopping.append(True))

    torch.manual_seed(1)
    model = network.TranscriptionNet()
    with torch.no_grad():
        model.dense2.bias.fill_(-3.0)
    optimiser = torch.optim.Adam(model.parameters(), lr=learning_rate(0))
    step = 0
    rng = np.random.default_rng(20261229)
    latest = os.path.join(checkpoints, "latest.pt")
    if os.path.exists(latest):
        state = torch.load(latest)
        model.load_state_dict(state["model"])
        optimiser.load_state_dict(state["optimiser"])
        step = state["step"]
        rng = np.random.default_rng(state["seed"] + step)
        log(log_path, "resumed at step %d" % step)
    else:
        log(log_path, "starting")

    pieces = Pieces(folder)
    while pieces.refresh() < args.min_pieces and not stopping:
        time.sleep(10)
    loss_function = torch.nn.BCEWithLogitsLoss()
    totals = np.zeros(4)  # loss, true positives, false positives, false negatives
    started = time.time()
    last_save = time.time()
    kept = step
    while step < args.steps and not stopping:
        if step % 50 == 0:
            pieces.refresh()
        batch = [sample_block(rng, pieces) for _ in range(args.batch)]
        blocks = torch.from_numpy(np.stack([b for b, _ in batch]))
        labels = torch.from_numpy(np.stack([l for _, l in batch]))
        for group in optimiser.param_groups:
            group["lr"] = learning_rate(step)
        logits = model(network.spectra(blocks))
        loss = loss_function(logits, labels)
        optimiser.zero_grad()
        loss.backward()
        torch.nn.utils.clip_grad_norm_(model.parameters(), 5.0)
        optimiser.step()
        step += 1
        with torch.no_grad():
            lit = torch.sigmoid(logits) >= 0.47
            truth = labels > 0.5
            totals += [loss.item(), (lit & truth).sum().item(), (lit & ~truth).sum().item(), (~lit & truth).sum().item()]
        if step % args.log_every == 0:
            tp, fp, fn = totals[1:]
            f1 = 2 * tp / max(1.0, 2 * tp + fp + fn)
            rate = (time.time() - started) / args.log_every
            log(log_path, "step %d loss %.4f f1 %.3f lr %.2e pieces %d %.2f s/step"
                % (step, totals[0] / args.log_every, f1, learning_rate(step), len(pieces.items), rate))
            totals[:] = 0
            started = time.time()
        if time.time() - last_save > args.save_seconds or step == args.steps or stopping:
            state = {"model": model.state_dict(), "optimiser": optimiser.state_dict(), "step": step, "seed": 20261229}
            torch.save(state, latest + ".part")
            os.replace(latest + ".part", latest)
            if step // args.keep_every > kept // args.keep_every or step == args.steps:
                torch.save({"model": model.state_dict(), "step": step}, os.path.join(checkpoints, "step%06d.pt" % step))
                kept = step
            last_save = time.time()
            log(log_path, "saved step %d" % step)
    if stopping:
        log(log_path, "stopped on request at step %d" % step)
    stop_workers()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cache", default=default_cache())
    parser.add_argument("--threads", type=int, default=THREADS_DEFAULT)
    parser.add_argument("--renderers", type=int, default=2)
    parser.add_argument("--pieces", type=int, default=4000, help="training pieces to render")
    parser.add_argument("--min-pieces", type=int, default=40, help="pieces on disk before learning starts")
    parser.add_argument("--batch", type=int, default=16)
    parser.add_argument("--steps", type=int, default=60000)
    parser.add_argument("--log-every", type=int, default=25)
    parser.add_argument("--save-seconds", type=float, default=300)
    parser.add_argument("--keep-every", type=int, default=1000)
    parser.add_argument("--render-worker", type=int)
    args = parser.parse_args()
    if args.render_worker is not None:
        render_worker(os.path.join(args.cache, "pieces"), args.render_worker, args.renderers, args.pieces)
        return
    train(args)


if __name__ == "__main__":
    import torch  # noqa: E402

    import network  # noqa: E402

    main()
