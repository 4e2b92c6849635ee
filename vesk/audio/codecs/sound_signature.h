#pragma once

#include "vesk/core/strings.h"

namespace vesk {

/// Whether a file that the Layer III reader did not take could still be sound that the media framework decodes: it
/// starts with the signature of a container or stream that the framework reads, or two frames of MPEG audio of any
/// layer, or of AAC in ADTS frames, follow each other somewhere in it. One pass over the file; a file that cannot be
/// read holds nothing.
bool MayHoldSoundOfAnotherKind(const WideString& path);

}  // namespace vesk
