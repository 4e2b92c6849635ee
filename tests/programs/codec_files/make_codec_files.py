"""Makes small FLAC and MP3 files with the stock encoders, and what the stock decoders make of them.

Usage: make_codec_files.py FOLDER. Writes FOLDER/cases.txt, one case a line:
  flac NAME BITS      NAME.flac decodes to the samples of NAME.pcm (32-bit little-endian, interleaved, unscaled)
  mp3 NAME SKIP       NAME.mp3 decodes to NAME.f32 (floats from the reference decoder), whose first SKIP samples
                      per channel come before ours
"""

import math
import pathlib
import struct
import subprocess
import sys
import wave

folder = pathlib.Path(sys.argv[1])
folder.mkdir(parents=True, exist_ok=True)
cases = []


def signal(rate, channels, seconds, bits):
    """Tones under a slow swell, a little noise, and short bursts that make encoders switch to short blocks."""
    frames = int(rate * seconds)
    full = (1 << (bits - 1)) - 1
    state = 1
    samples = []
    burst_every = rate // 8
    for i in range(frames):
        t = i / rate
        swell = 0.5 + 0.5 * math.sin(2 * math.pi * 1.3 * t)
        burst = 1.0 if (i // burst_every) % 5 == 0 and i % burst_every < rate // 100 else 0.0
        for c in range(channels):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            noise = state / 0x7FFFFFFF - 0.5
            value = (0.45 * swell * math.sin(2 * math.pi * 220 * (c + 1) * t) +
                     0.2 * math.sin(2 * math.pi * min(3100, rate / 3) * t + c) + 0.05 * noise + 0.3 * burst * noise)
            samples.append(max(-full - 1, min(full, round(value * full))))
    return samples


def extended80(rate):
    exponent = math.floor(math.log2(rate))
    return struct.pack('>HQ', 16383 + exponent, int(rate * 2 ** (63 - exponent)))


def write_aiff(path, samples, channels, bits, rate):
    """AIFF keeps any width, left-justified, which the stock encoder takes as it is."""
    width = (bits + 7) // 8
    shift = width * 8 - bits
    mask = (1 << (width * 8)) - 1
    data = b''.join(((v << shift) & mask).to_bytes(width, 'big') for v in samples)
    comm = struct.pack('>hIh', channels, len(samples) // channels, bits) + extended80(rate)
    ssnd = struct.pack('>II', 0, 0) + data
    chunks = b'COMM' + struct.pack('>I', len(comm)) + comm + b'SSND' + struct.pack('>I', len(ssnd)) + ssnd
    path.write_bytes(b'FORM' + struct.pack('>I', 4 + len(chunks)) + b'AIFF' + chunks)


def write_pcm(path, samples):
    path.write_bytes(struct.pack(f'<{len(samples)}i', *samples))


def run(*command, **options):
    subprocess.run(command, check=True, **options)


def flac_case(name, rate, channels, bits, *options, seconds=0.45):
    samples = signal(rate, channels, seconds, bits)
    if bits % 8 == 0:
        source = folder / f'{name}.raw'
        width = bits // 8
        source.write_bytes(b''.join(v.to_bytes(width, 'little', signed=True) for v in samples))
        options += ('--force-raw-format', '--endian=little', '--sign=signed', f'--channels={channels}',
                    f'--bps={bits}', f'--sample-rate={rate}')
    else:
        # Raw input takes whole bytes only; AIFF keeps any width, for up to two channels.
        source = folder / f'{name}.aiff'
        write_aiff(source, samples, channels, bits, rate)
    run('flac', '--silent', '--force', *options, str(source), '-o', str(folder / f'{name}.flac'))
    source.unlink()
    write_pcm(folder / f'{name}.pcm', samples)
    cases.append(f'flac {name} {bits}')


flac_case('mono8', 8000, 1, 8, '-0')
flac_case('stereo8', 11025, 2, 8, '-8')
flac_case('mono16', 44100, 1, 16, '-5')
flac_case('stereo16_fast', 44100, 2, 16, '-0')
flac_case('stereo16_best', 44100, 2, 16, '-8')
flac_case('three16', 22050, 3, 16, '-5')
flac_case('stereo12', 22050, 2, 12, '-5')
flac_case('quad16', 32000, 4, 16, '-8')
flac_case('stereo20', 44100, 2, 20, '-8')
flac_case('surround24_fast', 48000, 6, 24, '-0')
flac_case('surround24_best', 48000, 6, 24, '-8')
flac_case('stereo24_long_lpc', 96000, 2, 24, '-8', '--lax', '-l', '32', '-q', '15', seconds=0.3)
flac_case('stereo32', 44100, 2, 32, '-8')
flac_case('fine_partitions', 44100, 2, 16, '-8', '--lax', '-b', '16384', '-r', '11,11', seconds=1.2)
flac_case('small_blocks', 44100, 2, 16, '-5', '-b', '192')

# Written to a pipe, the encoder cannot go back to record the total: it stays 0.
samples = signal(44100, 2, 0.4, 16)
write_pcm(folder / 'unknown_total.pcm', samples)
with open(folder / 'unknown_total.flac', 'wb') as out:
    run('flac', '--silent', '--force-raw-format', '--endian=little', '--sign=signed', '--channels=2', '--bps=16',
        '--sample-rate=44100', '-5', '-c', '-', input=struct.pack(f'<{len(samples)}h', *samples), stdout=out, stderr=subprocess.DEVNULL)
cases.append('flac unknown_total 16')

# Two ID3v2 tags before the stream.
tag = b'ID3\x03\x00\x00\x00\x00\x00\x05hello'
(folder / 'tagged.flac').write_bytes(tag + tag + (folder / 'stereo16_fast.flac').read_bytes())
(folder / 'tagged.pcm').write_bytes((folder / 'stereo16_fast.pcm').read_bytes())
cases.append('flac tagged 16')


def mp3_case(name, rate, channels, *options, seconds=0.7):
    source = folder / f'{name}.wav'
    with wave.open(str(source), 'wb') as out:
        out.setnchannels(channels)
        out.setsampwidth(2)
        out.setframerate(rate)
        samples = signal(rate, channels, seconds, 16)
        out.writeframes(struct.pack(f'<{len(samples)}h', *samples))
    encoded = folder / f'{name}.mp3'
    run('lame', '--quiet', *options, str(source), str(encoded))
    source.unlink()
    with open(folder / f'{name}.f32', 'wb') as out:
        run('mpg123', '--quiet', '--encoding', 'f32', '--stdout', str(encoded), stdout=out)
    # Without the encoder's tag (left out on request, or when the frame cannot hold it) nothing says how much to
    # trim; the reference decoder then keeps the filter bank's delay, which ours always removes.
    tagged = any(mark in encoded.read_bytes()[:200] for mark in (b'Xing', b'Info'))
    cases.append(f'mp3 {name} {0 if tagged else 529}')


mp3_case('cbr_44k_joint', 44100, 2, '-b', '128')
mp3_case('cbr_44k_stereo', 44100, 2, '-b', '192', '-m', 's')
mp3_case('vbr_48k', 48000, 2, '-V', '2')
mp3_case('cbr_32k_mono', 32000, 1, '-b', '64')
mp3_case('vbr_22k', 22050, 2, '-V', '5')
mp3_case('cbr_24k', 24000, 2, '-b', '64')
mp3_case('cbr_16k_mono', 16000, 1, '-b', '64')
mp3_case('cbr_16k_mono_untagged', 16000, 1, '-b', '32')
mp3_case('vbr_11k', 11025, 2, '-V', '6')
mp3_case('cbr_12k_mono', 12000, 1, '-b', '64')
mp3_case('cbr_8k_mono', 8000, 1, '-b', '64')
mp3_case('vbr_8k_stereo', 8000, 2, '-V', '4')
mp3_case('untagged_44k', 44100, 2, '-b', '128', '-t')
mp3_case('untagged_vbr_44k', 44100, 2, '-V', '3', '-t')
mp3_case('crc_44k', 44100, 2, '-b', '160', '-p')
mp3_case('dual_32k', 32000, 2, '-b', '128', '-m', 'd')

# A Layer II file, which the MP3 reader must not take for Layer III.
run('ffmpeg', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'sine=frequency=330:sample_rate=32000:duration=1',
    '-ac', '2', '-c:a', 'mp2', '-b:a', '128k', '-f', 'mp2', str(folder / 'layer2.mp2'))

(folder / 'cases.txt').write_text('\n'.join(cases) + '\n')
