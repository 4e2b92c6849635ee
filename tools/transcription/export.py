#!/usr/bin/python3
"""Turns the transcription network's parameters into the forms that the program and the build use.

    export.py compact CHECKPOINT WEIGHTS      the committed compact weights, from a training checkpoint
    export.py model WEIGHTS MODEL.sdf         the model file that the program loads, from the compact weights
    export.py reference HEADER                the C++ test's reference outputs of a fixed, formula-made network

The compact weights hold, for each of the five weighted layers in order, the biases as little-endian 32-bit floats
and then the weights, unit by unit, as little-endian 16-bit floats. The model file stores the weights as doubles and
the biases as 32-bit floats, so what it holds is exactly what the compact form holds.
"""

import math
import struct
import subprocess
import sys

import numpy as np

# Units and weights per unit of each weighted layer, in the network's order.
LAYERS = [(16, 9), (16, 144), (32, 144), (256, 8192), (88, 256)]
# The model file's eight layers: an index into LAYERS, or None for a layer without parameters.
FILE_LAYERS = [0, 1, None, 2, None, None, 3, 4]
COMPACT_SIZE = sum(units * 4 + units * count * 2 for units, count in LAYERS)
MODEL_SIZE = 17_030_332

HEADER = b"vsgf" + struct.pack("<HIH", 1, 45, 1)
LAYER_ID, UNIT_ID, WEIGHTS_ID, BIAS_ID = 2000, 2001, 1006, 1007
CONTAINER, FLOAT, BLOB = 0, 4, 7


def element(identifier, kind, payload_size):
    return struct.pack("<HHQ", identifier, kind, payload_size)


def read_compact(path):
    """Gives [(weights as units x count float64, biases float64)] from the compact file."""
    data = open(path, "rb").read()
    if len(data) != COMPACT_SIZE:
        raise SystemExit("%s: %d bytes, expected %d" % (path, len(data), COMPACT_SIZE))
    layers = []
    at = 0
    for units, count in LAYERS:
        biases = np.frombuffer(data, "<f4", units, at).astype(np.float64)
        at += units * 4
        weights = np.frombuffer(data, "<f2", units * count, at).astype(np.float64).reshape(units, count)
        at += units * count * 2
        layers.append((weights, biases))
    return layers


def write_compact(path, layers):
    with open(path, "wb") as file:
        for (units, count), (weights, biases) in zip(LAYERS, layers):
            weights = np.asarray(weights, dtype=np.float64).reshape(units, count)
            largest = float(np.max(np.abs(weights)))
            if largest > 60000:
                raise SystemExit("a weight of %g does not fit the compact form" % largest)
            file.write(np.asarray(biases, dtype="<f4").tobytes())
            file.write(weights.astype("<f2").tobytes())


def write_model(path, layers):
    """Writes the model file: the container with one element per layer, unit and parameter."""
    body = bytearray()
    for index in FILE_LAYERS:
        if index is None:
            body += element(LAYER_ID, CONTAINER, 0)
            continue
        units, count = LAYERS[index]
        weights, biases = layers[index]
        unit_size = 12 + 4 + 12 + 8 * count
        body += element(LAYER_ID, CONTAINER, units * (12 + unit_size))
        for unit in range(units):
            body += element(UNIT_ID, CONTAINER, unit_size)
            body += element(BIAS_ID, FLOAT, 4) + struct.pack("<f", biases[unit])
            body += element(WEIGHTS_ID, BLOB, 8 * count) + np.asarray(weights[unit], dtype="<f8").tobytes()
    data = HEADER + element(0, CONTAINER, len(body)) + bytes(body) + b"vsgf"
    if len(data) != MODEL_SIZE:
        raise SystemExit("model file of %d bytes, expected %d" % (len(data), MODEL_SIZE))
    with open(path, "wb") as file:
        file.write(data)


def checkpoint_layers(path):
    import torch

    import network

    model = network.TranscriptionNet()
    state = torch.load(path, map_location="cpu")
    model.load_state_dict(state["model"] if "model" in state else state)
    return [(w.double().numpy(), b.double().numpy()) for w, b in network.parameter_list(model)], state.get("step")


def torch_model(layers):
    """A float64 torch network holding these parameters, evaluated on plain magnitudes."""
    import torch

    import network

    model = network.TranscriptionNet().double()
    network.load_parameter_list(model, [(torch.from_numpy(w), torch.from_numpy(b)) for w, b in layers])
    return model


# The fixed network of the C++ test: parameters and input from an integer hash, so that both sides make them alike.
MASK = 0xFFFFFFFF


def mix(a, b, c):
    h = (a * 0x9E3779B1 + b * 0x85EBCA77 + c * 0xC2B2AE3D + 0x27D4EB2F) & MASK
    h ^= h >> 15
    h = (h * 0x2C1B3C6D) & MASK
    h ^= h >> 12
    h = (h * 0x297A2D39) & MASK
    h ^= h >> 15
    return h


def formula_layers():
    layers = []
    for layer, (units, count) in enumerate(LAYERS):
        scale = 1.0 / math.sqrt(count)
        weights = np.array(
            [[((mix(layer, u, j) % 2001) - 1000) / 1000.0 * scale for j in range(count)] for u in range(units)]
        )
        biases = np.array([float(np.float32(((mix(layer + 100, u, 0) % 201) - 100) / 1000.0)) for u in range(units)])
        layers.append((weights, biases))
    return layers


def formula_input():
    return np.array([[(mix(9, f, b) % 1000) / 10.0 for b in range(1024)] for f in range(50)])


REFERENCE_FRAMES = [0, 1, 25, 48, 49]


def write_reference(path):
    import torch

    model = torch_model(formula_layers())
    with torch.no_grad():
        logits = model(torch.from_numpy(formula_input()).unsqueeze(0), input_scale=1.0)[0].numpy()
    lines = [
        "#pragma once",
        "",
        "// Made by tools/transcription/export.py reference: what torch computes in doubles for the network whose",
        "// parameters and input come from the test's hash (FillFromFormula, FormulaInput). Do not edit.",
        "",
        "#include <array>",
        "",
        "namespace vesk {",
        "",
        "inline constexpr std::array<int, %d> ReferenceFrames = {%s};" % (
            len(REFERENCE_FRAMES), ", ".join(map(str, REFERENCE_FRAMES))),
        "inline constexpr std::array<double, %d> ReferenceLogits = {" % (len(REFERENCE_FRAMES) * 88),
    ]
    for frame in REFERENCE_FRAMES:
        values = ["%.17g" % v for v in logits[frame]]
        for start in range(0, 88, 4):
            lines.append("    " + ", ".join(values[start : start + 4]) + ",")
    lines += ["};", "", "}  // namespace vesk", ""]
    with open(path, "w") as file:
        file.write("\n".join(lines))
    subprocess.run(["clang-format", "-i", path], check=True)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "compact":
        layers, step = checkpoint_layers(sys.argv[2])
        write_compact(sys.argv[3], layers)
        print("step %s written to %s" % (step, sys.argv[3]))
    elif len(sys.argv) == 4 and sys.argv[1] == "model":
        write_model(sys.argv[3], read_compact(sys.argv[2]))
    elif len(sys.argv) == 3 and sys.argv[1] == "reference":
        write_reference(sys.argv[2])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    sys.path.insert(0, __import__("os").path.dirname(__import__("os").path.abspath(__file__)))
    main()
