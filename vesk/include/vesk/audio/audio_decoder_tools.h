#pragma once

#include <span>

#include "vesk/core/child_tool.h"
#include "vesk/core/service.h"

namespace vesk {

/// The child's side of the decoders that the audio open runs in a child process, where a decoder that crashes or
/// hangs does no harm. Every program that opens audio files must offer them to RunRegisteredTool.
std::span<const ChildTool> AudioDecoderTools();

/// Names a program that offers the decoder tools, in place of the running one.
struct DecoderToolProgram {
    WideString path;
};
using ScopedDecoderToolProgram = ScopedOverride<DecoderToolProgram>;

}  // namespace vesk
