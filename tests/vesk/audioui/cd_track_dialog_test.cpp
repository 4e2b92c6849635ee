#include "vesk/audioui/cd_track_dialog.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/audio/optical_drive.h"

namespace vesk {
namespace {

class NoDrives final : public OpticalDrives {
public:
    StringList Roots() override { return {}; }
    std::unique_ptr<OpticalDevice> Open(const WideString&, TaskContext&) override { return nullptr; }
};

TEST(CdTrackDialog, WithoutDrivesSaysSoAndClosesItself) {
    NoDrives none;
    // Declared after the object it refers to, so it is destroyed first.
    const ScopedService<OpticalDrives> service(none);
    std::vector<ClipList> clips;
    std::vector<WideString> titles;
    // Both flags start opposite to the expected result, so a step that never ran cannot pass.
    bool told = false;
    bool loaded = true;
    {
        // The system's own caption, as the message box gives it without one.
        gui::ExpectDialog message(L"Error", [&](DialogItems box) {
            told = gui::FindChild(box,
                                  L"Geen CD-ROM-stations werden gedetecteerd. Als u een CD-ROM-station hebt "
                                  L"geïnstalleerd, maar toch dit bericht ziet, lees dan het Help-onderwerp over "
                                  L"het laden van CD-tracks")
                       .Handle() != nullptr;
            // Return dismisses the message box, which lets the call below come back.
            gui::PressKey(VK_RETURN);
        });
        loaded = ShowCdTrackDialog(nullptr, clips, titles);
    }
    EXPECT_TRUE(told);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(clips.empty());
}

}  // namespace
}  // namespace vesk
