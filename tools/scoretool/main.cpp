// A console program that drives the product's libraries without a window, for developers and tests.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "score/engrave/symbols/score_text.h"
#include "tools/scoretool/verbs.h"
#include "vesk/audio/audio_decoder_tools.h"
#include "vesk/core/strings.h"
#include "vesk/graphics/svg_picture.h"
#include "vesk/image/gdiplus_session.h"

namespace varnelo {
namespace {

struct Verb {
    std::wstring_view name;
    std::wstring_view usage;
    size_t pathCount;
    VerbError (*run)(Paths paths);
};

const std::vector<Verb> Verbs = {
    {L"convert", L"IN OUT", 2, Convert},
    {L"notes", L"IN", 1, ListNotes},
    {L"bench", L"IN", 1, Benchmark},
    {L"image", L"IN OUT", 2, ConvertPicture},
    {L"symbols", L"OUT.pdf", 1, PrintSymbols},
    {L"transcribe", L"IN OUT.csv", 2, Transcribe},
    {L"image", L"IN OUT.tif COLOURS", 3, ConvertPicture},
};

VerbError Run(std::span<const std::wstring> arguments) {
    std::wstring usage = L"usage: scoretool";
    for (const Verb& verb : Verbs) {
        if (arguments.size() == verb.pathCount + 1 && arguments[0] == verb.name) return verb.run(arguments.subspan(1));
        usage.append(&verb == &Verbs[0] ? L" " : L" | ").append(verb.name).append(L" ").append(verb.usage);
    }
    return usage;
}

}  // namespace
}  // namespace varnelo

int wmain(int argc, wchar_t** argv) {
    // The decoders that an audio open runs in a child copy of this program.
    if (argc == 3 && std::wstring_view(argv[1]) == vesk::ToolOption) {
        return vesk::RunRegisteredTool(argv[2], vesk::AudioDecoderTools()) == vesk::TaskResult::Done ? 0 : 1;
    }
    _setmode(_fileno(stdout), _O_BINARY);  // the callers are Unix programs: no carriage returns
    const vesk::GdiPlusSession gdiPlus;
    vesk::RegisterSvgDecoder();
    varnelo::InitModelDefaults();
    const varnelo::VerbError error = varnelo::Run(std::vector<std::wstring>(argv + 1, argv + argc));
    _setmode(_fileno(stderr), _O_BINARY);
    if (error) std::fprintf(stderr, "%s\n", vesk::WideToUtf8(*error).c_str());
    return error ? 1 : 0;
}
