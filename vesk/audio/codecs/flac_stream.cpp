#include "vesk/audio/flac_file.h"

namespace vesk {

SoundStreamRef OpenFlacFile(const WideString& /*path*/) { return MakeStatusStream(StreamStatus::NoDecoder); }

}  // namespace vesk
