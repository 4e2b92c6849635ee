#include "vesk/audio/mp3_file.h"

namespace vesk {

SoundStreamRef OpenMp3File(const WideString& /*path*/) {
    return MakeStatusStream(StreamStatus::NoDecoder);
}

}  // namespace vesk
