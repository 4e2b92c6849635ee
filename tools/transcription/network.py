"""The transcription network as the program evaluates it, and the spectra it reads.

Input: 50 frames of 1,024 linear magnitudes of the unscaled DFT of a Hann-windowed 2,048-sample frame of 16 kHz audio,
one frame every 256 samples. Frame f of a block read from sample offset o is centred on sample o + 256 f + 1,024;
the program reads block frames from offset 256 (s + 1) for block start s, so frame f of the recording is centred on
256 f + 1,280. Output: 88 logits a frame, A0 first.
"""

import torch
from torch import nn

FRAMES = 50
BINS = 1024
WINDOW = 2 * BINS
HOP = 256
BLOCK_SAMPLES = HOP * (FRAMES - 1) + WINDOW
KEYS = 88

# The spectra are scaled by this before the first convolution while learning; the exported first-layer weights carry
# it, so the program feeds the plain magnitudes.
INPUT_SCALE = 1.0 / 8.0


def spectra(blocks):
    """Magnitudes of blocks of samples (batch x BLOCK_SAMPLES) as batch x 50 x 1,024, computed like the program."""
    frames = blocks.unfold(-1, WINDOW, HOP)
    index = torch.arange(WINDOW, dtype=blocks.dtype, device=blocks.device)
    window = 0.5 * (1.0 - torch.cos(2.0 * torch.pi * index / WINDOW))
    return torch.fft.rfft(frames * window, dim=-1)[..., :BINS].abs()


class TranscriptionNet(nn.Module):
    def __init__(self):
        super().__init__()
        self.conv1 = nn.Conv2d(1, 16, 3, padding=1)
        self.conv2 = nn.Conv2d(16, 16, 3, padding=1)
        self.conv3 = nn.Conv2d(16, 32, 3, padding=1)
        self.dense1 = nn.Linear(32 * 256, 256)
        self.dense2 = nn.Linear(256, KEYS)
        self.pool = nn.MaxPool2d((1, 2))

    def forward(self, magnitudes, input_scale=INPUT_SCALE):
        """magnitudes: batch x 50 x 1,024; gives batch x 50 x 88 logits."""
        x = magnitudes.unsqueeze(1) * input_scale
        x = torch.relu(self.conv1(x))
        x = torch.relu(self.conv2(x))
        x = self.pool(x)
        x = torch.relu(self.conv3(x))
        x = self.pool(x)  # batch x 32 x 50 x 256
        x = x.permute(0, 2, 1, 3).reshape(x.shape[0], FRAMES, 32 * 256)
        return self.dense2(self.dense1(x))


def parameter_list(model, input_scale=INPUT_SCALE):
    """The (weights, biases) of each weighted layer in file order, weights as units x weights per unit, with the
    input scale folded into the first layer."""
    layers = []
    for conv in (model.conv1, model.conv2, model.conv3):
        layers.append((conv.weight.detach().reshape(conv.out_channels, -1).clone(), conv.bias.detach().clone()))
    layers[0] = (layers[0][0] * input_scale, layers[0][1])
    for dense in (model.dense1, model.dense2):
        layers.append((dense.weight.detach().clone(), dense.bias.detach().clone()))
    return layers


def load_parameter_list(model, layers):
    """Puts exported parameters (input scale folded in) into a model evaluated with input_scale=1."""
    targets = (model.conv1, model.conv2, model.conv3, model.dense1, model.dense2)
    with torch.no_grad():
        for target, (weights, biases) in zip(targets, layers):
            target.weight.copy_(weights.reshape(target.weight.shape))
            target.bias.copy_(biases)
