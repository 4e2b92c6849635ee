// Offers the audio decoders' child tools as the program does, with the test's stand-in for the DSS library.
#include "vesk/audio/audio_decoder_tools.h"
#include "vesk/core/components.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/path.h"

namespace {

class BesideProgram final : public vesk::ComponentProvider {
public:
    std::optional<vesk::WideString> GetComponentPath(std::wstring_view id) override {
        if (id == L"dss322") return vesk::JoinPath(vesk::ExecutableFolder(), L"dictation_library.dll");
        return ComponentProvider::GetComponentPath(id);
    }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    BesideProgram components;
    const vesk::ScopedService<vesk::ComponentProvider> service(components);
    return argc == 3 && vesk::RunRegisteredTool(argv[2], vesk::AudioDecoderTools()) == vesk::TaskResult::Done ? 0 : 1;
}
