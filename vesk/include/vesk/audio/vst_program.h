#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vesk/core/strings.h"

namespace vesk {

/// One program of a plug-in: what a ".fxp" file holds.
struct ProgramImage {
    /// A file keeps this many bytes of the name's UTF-8.
    static constexpr size_t MaxNameBytes = 27;

    int32_t pluginId = 0;
    int32_t pluginVersion = 0;
    WideString name;
    /// With a chunk, only their number is stored.
    std::vector<float> parameters;
    /// The state of a plug-in that keeps it in a form of its own.
    std::optional<ByteBuffer> chunk;
    /// False for a program stored in a form of neither kind: only its header is read, and applying it only renames.
    bool isKnownFormat = true;

    bool operator==(const ProgramImage&) const = default;
};

/// Nothing for a file that is no program, or one cut short of its values or chunk.
std::optional<ProgramImage> ReadProgramFile(const WideString& path);
[[nodiscard]] bool WriteProgramFile(const ProgramImage& image, const WideString& path);

/// A preset of the user's, with the file that it was listed from.
struct FxpPreset {
    WideString path;
    ProgramImage image;
};

/// A listed preset; the list and whoever chose from it share it.
using PresetRef = std::shared_ptr<const FxpPreset>;

}  // namespace vesk
