// amrenc2: encodes 16-bit little-endian mono PCM at 8 kHz from its standard input into AMR narrow-band speech on its
// standard output, in the storage format: the 6-byte header "#!AMR\n", then one frame of 20 ms after another, each
// its mode's fixed size with the header byte included.
//
//   amrenc2 MODE - -
//
// MODE is MR475, MR515, MR59, MR67, MR74, MR795, MR102 or MR122. A last frame that the input does not fill is
// completed with silence. Exit codes: 0 done, 1 a bad command line, 2 the output pipe closed, 3 the encoder failed.

#include <windows.h>

#include <opencore-amrnb/interf_enc.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "../packet_io/packet_io.h"

namespace {

enum class Exit : int { Done = 0, Usage = 1, Output = 2, Encoder = 3 };

constexpr int FrameSamples = 160;

std::optional<Mode> ParseCommandLine(int argc, wchar_t** argv) {
    static constexpr std::pair<std::wstring_view, Mode> Modes[] = {
        {L"MR475", MR475}, {L"MR515", MR515}, {L"MR59", MR59},   {L"MR67", MR67},
        {L"MR74", MR74},   {L"MR795", MR795}, {L"MR102", MR102}, {L"MR122", MR122},
    };
    if (argc != 4 || std::wstring_view(argv[2]) != L"-" || std::wstring_view(argv[3]) != L"-") return {};
    for (const auto& [name, mode] : Modes) {
        if (name == argv[1]) return mode;
    }
    return {};
}

class EncoderState {
public:
    EncoderState() : state_(Encoder_Interface_init(0)) {}
    EncoderState(const EncoderState&) = delete;
    EncoderState& operator=(const EncoderState&) = delete;
    ~EncoderState() {
        if (state_) Encoder_Interface_exit(state_);
    }
    void* get() const { return state_; }

private:
    void* state_;
};

Exit Encode(Mode mode) {
    const EncoderState encoder;
    if (!encoder.get()) return Exit::Encoder;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!packet_io::WriteAll(output, "#!AMR\n", 6)) return Exit::Output;
    std::array<unsigned char, FrameSamples * 2> bytes;
    std::array<short, FrameSamples> speech;
    std::array<unsigned char, 64> frame;
    for (;;) {
        const size_t got = packet_io::ReadUpTo(input, bytes.data(), bytes.size());
        if (got < 2) break;
        speech.fill(0);
        for (size_t i = 0; i < got / 2; ++i) speech[i] = static_cast<short>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        const int length = Encoder_Interface_Encode(encoder.get(), mode, speech.data(), frame.data(), 0);
        if (length <= 0) return Exit::Encoder;
        if (!packet_io::WriteAll(output, frame.data(), size_t(length))) return Exit::Output;
        if (got < bytes.size()) break;
    }
    return Exit::Done;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::optional<Mode> mode = ParseCommandLine(argc, argv);
    if (!mode) {
        std::fputs("usage: amrenc2 MR475|MR515|MR59|MR67|MR74|MR795|MR102|MR122 - -\n", stderr);
        return static_cast<int>(Exit::Usage);
    }
    return static_cast<int>(Encode(*mode));
}
