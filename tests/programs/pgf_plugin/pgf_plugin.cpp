// Stands in for a PGF plug-in that lacks its Close entry point, which the program must refuse before calling any of
// the others. They answer as a plug-in that can read and write nothing would.
#include "vesk/image/components/pgf_plugin.h"

using namespace vesk::pgf;

namespace {

constexpr Status Failure{1};

}  // namespace

// The declarations check the definitions against the interface.
extern "C" {
vesk::pgf::Load PluginLoad;
vesk::pgf::GetImageSize PluginGetImageSize;
vesk::pgf::GetImage PluginGetImage;
vesk::pgf::Save PluginSave;
}

void* __stdcall PluginLoad(Stream*) {
    return nullptr;
}

void __stdcall PluginGetImageSize(void*, int32_t* width, int32_t* height, uint8_t* hasAlpha) {
    *width = *height = 0;
    *hasAlpha = 0;
}

Status __stdcall PluginGetImage(void*, uint8_t*, int32_t, ProgressCallback, void*) {
    return Failure;
}

Status __stdcall PluginSave(Stream*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, ProgressCallback,
                            void*) {
    return Failure;
}
