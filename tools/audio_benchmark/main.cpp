// Times the decoding of whole FLAC and MP3 files: audio_benchmark FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwctype>
#include <vector>

#include "vesk/audio/flac_file.h"
#include "vesk/audio/mp3_file.h"

using namespace vesk;

namespace {

SoundStreamRef Open(const WideString& path) {
    WideString suffix = path.substr(path.find_last_of(L'.') + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](wchar_t c) { return std::towlower(c); });
    return suffix == L"flac" ? OpenFlacFile(path) : OpenMp3File(path);
}

}  // namespace

/// Prints the best of three runs for each file, from opening to the last block.
int wmain(int argc, wchar_t** argv) {
    for (int file = 1; file < argc; ++file) {
        auto best = std::chrono::duration<double, std::milli>::max();
        int32_t frames = 0;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const SoundStreamRef stream = Open(argv[file]);
            std::vector<float> block(stream->SampleCount(MaxBlockFrames));
            frames = stream->GetLength();
            for (int32_t done = 0; done < frames; done += MaxBlockFrames) stream->Read(block.data(), MaxBlockFrames);
            best = std::min<decltype(best)>(best, std::chrono::steady_clock::now() - start);
        }
        std::printf("%ls: %d frames, %.0f ms\n", argv[file], frames, best.count());
    }
    return 0;
}
