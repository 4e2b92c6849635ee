#include "vesk/audioui/vsti_display_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fixtures/vesk/audio/test_plugins.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/notify_window.h"

namespace vesk {
namespace {

constexpr LPARAM CallerValue = 42;
constexpr int SearchedCode = 7;

/// Stands for the window's owner: loads what is chosen, as the owner does, and keeps every message it is sent.
class Owner {
public:
    explicit Owner(VstiDisplayWindow& window)
        : window_(window),
          notifications_(L"VstiDisplayOwner", L"", HiddenWindow::Kind::MessageOnly,
                         [this](UINT message, WPARAM wParam, LPARAM caller) { return Hear(message, wParam, caller); }) {
    }

    /// The window borrows the host, so it goes first.
    ~Owner() { window_.Close(); }

    bool Open(const WideString& folders) {
        window_.SetPendingNotification(SearchedCode);
        return window_.Open(nullptr, notifications_.Handle(), CallerValue, folders);
    }
    /// Each message relative to WM_APP, with a caller value other than the one given marked by a minus sign.
    std::vector<int> heard;
    std::unique_ptr<VstPluginHost> host;

private:
    std::optional<LRESULT> Hear(UINT message, WPARAM wParam, LPARAM caller) {
        if (message < WM_APP) return std::nullopt;
        heard.push_back(caller == CallerValue ? static_cast<int>(message - WM_APP) : -1);
        if (message == VstiDisplayWindow::UseEffectMessage) {
            host = std::make_unique<VstPluginHost>(reinterpret_cast<const AudioEffect*>(wParam)->pluginPath);
            window_.ShowHost(host.get());
        }
        return 0;
    }

    VstiDisplayWindow& window_;
    HiddenWindow notifications_;
};

TEST(VstiDisplayWindow, ChoosesAnInstrumentKeepsAPresetOfItAndSearchesAgain) {
    using enum VstiDisplayWindow::Id;
    const ScratchDataFolders folders;
    const TestPlugins plugins;
    // The search goes through a folder with the instrument alone: the test plug-ins' own folder holds one that hangs,
    // and validating it would wait out the validator's patience.
    const TempFolder folder;
    const WideString instrument =
        folder.Write(L"instrument.dll", ReadWholeFile(TestPlugins::Path(L"instrument")).value());
    ASSERT_TRUE(WritePluginFolders(folder.Path()));
    SaveVstiList({VstEffect(instrument, L"instrument")});
    VstiDisplayWindow window;
    Owner owner(window);
    const std::unique_ptr<VstPluginHost>& host = owner.host;
    ASSERT_TRUE(owner.Open(folder.Path()));
    EXPECT_EQ(window.GetText(), L"Varnelo v 10.53");
    gui::Activate(window);
    gui::Screenshot(window, L"vsti_empty");
    EXPECT_EQ(gui::FindLayoutFaults(window), StringList());
    EXPECT_FALSE(window.Item(SavePresetId).IsEnabled());

    gui::Choose(window.Item(PluginsId), 1);
    ASSERT_TRUE(host && host->IsEditorOpen());
    EXPECT_EQ(std::ranges::count(owner.heard, 0x4B0), 1);
    EXPECT_EQ(std::ranges::count(owner.heard, -1), 0);
    {
        gui::ExpectDialog user(L"Presetnaam", [](DialogItems dialog) {
            const NativeWindow name = gui::FindChildByClass(dialog, WC_EDITW);
            // A program name holds 27 bytes of UTF-8: one more is refused. Blanks alone are cleaned away first, and
            // the nothing that is left is refused in turn.
            for (const auto& [typed, refusal] :
                 {std::pair{WideString(28, L'a'), L"Ongeldige naam"}, std::pair{WideString(L"   "), L"Ongeldige naam"},
                  std::pair{WideString(), L"Geen Naam Ingevoerd"}}) {
                gui::ReplaceText(name, typed);
                gui::ExpectDialog refused(refusal, [](DialogItems) {});
                gui::Click(dialog.Item(IDOK));
                if (typed == L"   ") {
                    EXPECT_EQ(name.GetText(), L"");
                }
            }
            gui::ReplaceText(name, L"Zacht/hard");
            {
                gui::ExpectDialog refusal(L"Ongeldige naam", [](DialogItems) {});
                gui::Click(dialog.Item(IDOK));
            }
            EXPECT_EQ(name.GetText(), L"Zachthard");
            gui::Click(dialog.Item(IDOK));
        });
        gui::Click(window.Item(SavePresetId));
    }
    gui::Screenshot(window, L"vsti");
    EXPECT_EQ(window.Combo(PresetsId).GetItemText(1), L"Zachthard");
    // The plug-in reported a change when its editor opened; once that has settled, the saved preset stays chosen.
    EXPECT_FALSE(
        gui::WaitUntil([&] { return !window.Item(DeletePresetId).IsEnabled(); }, std::chrono::milliseconds(400)));
    EXPECT_EQ(window.Combo(PresetsId).GetSel(), 1);
    EXPECT_TRUE(window.Item(DeletePresetId).IsEnabled());
    // Showing the host that is shown changes nothing: the chosen preset stays chosen.
    window.ShowHost(host.get());
    EXPECT_EQ(window.Combo(PresetsId).GetSel(), 1);

    gui::Choose(window.Item(PresetsId), 4);  // After two headings and the preset, the second program.
    EXPECT_EQ(host->GetProgram(), 1);
    // A change that the plug-in reports selects at once the preset that it now holds. The panel is the first control.
    host->SetProgram(0);
    const HWND panel = GetWindow(window.Handle(), GW_CHILD);
    SendMessageW(panel, PluginParameterChangedMessage, reinterpret_cast<WPARAM>(host.get()), 0);
    EXPECT_EQ(window.Combo(PresetsId).GetItemText(window.Combo(PresetsId).GetSel()), host->GetProgramName(0));
    EXPECT_LT(window.Combo(PresetsId).GetSel(), 4);
    EXPECT_FALSE(window.Item(DeletePresetId).IsEnabled());
    gui::Choose(window.Item(PresetsId), 1);
    EXPECT_TRUE(window.Item(DeletePresetId).IsEnabled());
    gui::Choose(window.Item(PresetsId), 4);
    owner.heard.clear();
    gui::Click(window.Item(ClearId));
    EXPECT_EQ(window.ShownHost(), nullptr);
    gui::Click(window.Item(HelpId));

    SaveVstiList({});
    gui::Click(window.Item(RefreshId));
    // Turning away from the window is heard too, whenever the window loses the focus: those are left out here.
    std::erase(owner.heard, VstiDisplayWindow::LeftMessage - WM_APP);
    EXPECT_EQ(owner.heard, (std::vector<int>{0x4B1, 0x4B2, 0xC8 + SearchedCode}));
    EXPECT_TRUE(
        std::ranges::any_of(LoadVstiList(), [&](const AudioEffect& found) { return found.pluginPath == instrument; }));
}

// Without a stored list the window searches at once; a user preset goes only when the user says yes.
TEST(VstiDisplayWindow, SearchesAtOnceWithoutAListAndDeletesAPresetOnlyWhenAsked) {
    using enum VstiDisplayWindow::Id;
    const ScratchDataFolders folders;
    const TestPlugins plugins;
    const TempFolder folder;
    const WideString instrument =
        folder.Write(L"instrument.dll", ReadWholeFile(TestPlugins::Path(L"instrument")).value());
    ASSERT_TRUE(WritePluginFolders(folder.Path()));
    DeleteVstiList();
    ASSERT_TRUE(VstPluginHost(instrument).SaveUserPreset(L"Eigen"));
    VstiDisplayWindow window;
    Owner owner(window);
    const std::unique_ptr<VstPluginHost>& host = owner.host;
    ASSERT_TRUE(owner.Open(folder.Path()));
    ASSERT_TRUE(gui::WaitUntil([&] { return window.Combo(PluginsId).Count() == 2; }));
    EXPECT_EQ(window.Combo(PluginsId).GetItemText(0), L"--- Selecteer een VST ---");
    ASSERT_EQ(LoadVstiList().size(), 1u);
    EXPECT_EQ(LoadVstiList()[0].pluginPath, instrument);
    EXPECT_EQ(std::ranges::count(owner.heard, 0xC8 + SearchedCode), 1);
    EXPECT_EQ(window.Combo(PresetsId).GetItemText(0), L"--- Geen Presets ---");

    gui::Choose(window.Item(PluginsId), 1);
    ASSERT_TRUE(host);
    const StringList withPreset = {L"--- Gebruikerspresets ---", L"Eigen", L"--- Fabriekspresets ---", L"Luid",
                                   L"Zacht"};
    const auto presets = [&] {
        StringList texts;
        for (int entry = 0; entry < window.Combo(PresetsId).Count(); ++entry)
            texts.push_back(window.Combo(PresetsId).GetItemText(entry));
        return texts;
    };
    EXPECT_EQ(presets(), withPreset);
    gui::Choose(window.Item(PresetsId), 1);
    ASSERT_TRUE(window.Item(DeletePresetId).IsEnabled());
    // Choosing the preset put it into the plug-in's first program, whose name it now has.
    const StringList withoutPreset = {L"--- Fabriekspresets ---", L"Eigen", L"Zacht"};
    for (const auto& [answer, left] : {std::pair{L"Nee, houd de preset", StringList(withPreset)},
                                       std::pair{L"Ja, verwijder de preset", withoutPreset}}) {
        const gui::ExpectDialog question(L"Preset Verwijderen?",
                                         [answer](DialogItems box) { gui::Click(gui::FindChild(box, answer)); });
        gui::Click(window.Item(DeletePresetId));
        EXPECT_EQ(presets(), left) << answer;
    }
    EXPECT_FALSE(window.Item(DeletePresetId).IsEnabled());
}

// A search that the user cancels keeps what it found until then and stores that in place of the old list.
TEST(VstiDisplayWindow, ACancelledSearchStoresWhatItFound) {
    const ScratchDataFolders folders;
    const TestPlugins plugins;
    const TempFolder folder;
    folder.Write(L"instrument.dll", ReadWholeFile(TestPlugins::Path(L"instrument")).value());
    SaveVstiList({VstEffect(folder.Path(L"gone.dll"), L"Weg")});
    InstrumentSearch search;
    {
        const gui::ExpectDialog cancel(L"VSTi-plug-ins Zoeken", [](DialogItems) {});
        search = ScanForInstruments(nullptr, folder.Path());
    }
    EXPECT_TRUE(search.cancelled);
    const VstiList stored = LoadVstiList();
    ASSERT_EQ(stored.size(), search.found.size());
    for (size_t index = 0; index < stored.size(); ++index) EXPECT_TRUE(stored[index].Equals(search.found[index]));
    EXPECT_TRUE(std::ranges::none_of(stored, [](const AudioEffect& found) { return found.name == L"Weg"; }));
}

// A program file goes out through the first item of the advanced menu and comes back through the second, into the
// plug-in that made it only.
TEST(VstiDisplayWindow, ExportsAProgramFileAndTakesBackOnlyOneOfTheShownPlugin) {
    using enum VstiDisplayWindow::Id;
    const ScratchDataFolders folders;
    const TestPlugins plugins;
    const TempFolder folder;
    SaveVstiList({VstEffect(TestPlugins::Path(L"instrument"))});
    VstPluginHost instrument(TestPlugins::Path(L"instrument"));
    VstiDisplayWindow window;
    ASSERT_TRUE(window.Open(nullptr, nullptr, 0, folder.Path()));
    window.ShowHost(&instrument);
    const auto useMenu = [&](int item, const wchar_t* dialogTitle, const WideString& file) {
        const gui::ExpectDialog picker(dialogTitle, [file](DialogItems dialog) {
            gui::FindChildByClass(dialog, WC_EDITW).SetText(file);
            gui::Click(dialog.Item(IDOK));
        });
        const gui::ExpectMenu menu([item](HMENU) { return std::optional(item); });
        gui::Click(window.Item(AdvancedId));
        gui::WaitForIdle();
    };
    const auto volume = [&] { return instrument.GetParameterInfo(0).value().value; };
    const float exported = volume();
    ASSERT_NE(exported, 0.75F);
    useMenu(0, L"Bewaar Preset(s)", folder.Path(L"klank.fxp"));
    ASSERT_TRUE(FileExists(folder.Path(L"klank.fxp")));

    ASSERT_TRUE(VstPluginHost(TestPlugins::Path(L"effect")).SaveProgramFile(folder.Path(L"effect.fxp")));
    instrument.SetParameter(0, 0.75F);
    {
        bool named = false;
        const gui::ExpectDialog refusal(L"Bestand Niet Geldig", [&](DialogItems box) {
            named =
                gui::FindChild(box, L"Dit presetbestand is geen geldige match voor de plug-in " + instrument.GetName())
                    .Exists();
            gui::PressKey(VK_RETURN);
        });
        useMenu(1, L"Importeer een Preset", folder.Path(L"effect.fxp"));
        EXPECT_TRUE(named);
    }
    EXPECT_EQ(volume(), 0.75F);
    useMenu(1, L"Importeer een Preset", folder.Path(L"klank.fxp"));
    EXPECT_EQ(volume(), exported);
}

}  // namespace
}  // namespace vesk
