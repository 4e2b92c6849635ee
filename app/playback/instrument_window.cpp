#include "app/playback/instrument_window.h"

#include "app/frame/main_score_window.h"
#include "app/frame/secondary_windows.h"
#include "editor/dialogs/staves/part_commands.h"
#include "editor/undo/actions.h"
#include "editor/undo/score_editor.h"
#include "vesk/audio/plugin_folders.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/folder.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/path.h"
#include "vesk/core/user_setting.h"

namespace varnelo {
namespace {

constexpr UserSetting<WideString> LastScanSize{L"LastScanSize"};
/// The window's pending notification: its search stored another list of instruments.
constexpr int InstrumentsSearchedCode = 0x100;

/// Links to folders are not followed: one that leads back up would never end.
int CountLibraries(const WideString& folder) {
    int count = 0;
    for (const FolderEntry& entry : ListFolder(folder)) {
        if (entry.IsFolder()) {
            if (!entry.IsLink()) count += CountLibraries(entry.path);
        } else if (HasExtension(entry.name, L".dll")) {
            ++count;
        }
    }
    return count;
}

/// Changes when a plug-in is added, removed or replaced.
WideString SizeOfVstFolders() {
    uint64_t size = 0;
    for (const WideString& folder : Split(ReadPluginFolders(), L';')) size += FolderSizeBytes(folder);
    return std::to_wstring(size);
}

}  // namespace

int CountVstPlugins() {
    int count = 0;
    for (const WideString& folder : Split(ReadPluginFolders(), L';')) {
        if (!folder.empty()) count += CountLibraries(folder);
    }
    return count;
}

InstrumentWindow::InstrumentWindow(MainScoreWindow& window, SecondaryWindows& windows, InstrumentRack& rack)
    : window_(window), windows_(windows), rack_(rack) {
    using Display = VstiDisplayWindow;
    // Each message carries the score that the window was opened for, so a late one for another is let go.
    const auto fromDisplay = [this](std::function<void(WPARAM)> action) {
        return [this, action = std::move(action)](WPARAM wParam, LPARAM caller) {
            if (editor_ && caller == callerValue_) action(wParam);
            return Handled;
        };
    };
    displayHandlers_ += window_.OnMessage(Display::UseEffectMessage, fromDisplay([this](WPARAM effect) {
                                              Choose(*reinterpret_cast<const AudioEffect*>(effect));
                                          }));
    displayHandlers_ += window_.OnMessage(Display::NoInstrumentMessage, fromDisplay([this](WPARAM) { Choose({}); }));
    displayHandlers_ +=
        window_.OnMessage(Display::HelpRequestedMessage, fromDisplay([](WPARAM) { OpenHelpTopic(L"effects"); }));
    displayHandlers_ += window_.OnMessage(Display::LeftMessage, fromDisplay([this](WPARAM) { StoreSettings(); }));
    // The search may have been cut short by the window closing: the new list counts all the same.
    displayHandlers_ +=
        window_.OnMessage(Display::FirstNotificationMessage + InstrumentsSearchedCode, [this](WPARAM, LPARAM) {
            windows_.ReloadInstrumentList();
            return Handled;
        });
}

bool InstrumentWindow::EnsureInstrumentPlugins() {
    if (CountVstPlugins() > 0) return true;
    return AskTwoChoices(window_,
                         L"Varnelo kon geen plug-ins vinden in de huidige VST-instrumentmappen. U moet opgeven waar uw "
                         L"VST-instrumentplug-ins zijn opgeslagen in het dialoogvenster Audio-opties. Zou u dit nu "
                         L"willen doen?",
                         L"Geen VSTi-plug-ins gevonden", L"Open het dialoogvenster Audio-opties", L"Annuleer") &&
           windows_.OpenOptions(OptionsPage::Audio);
}

void InstrumentWindow::StoreVstScanSize() {
    LastScanSize.Write(SizeOfVstFolders());
}

bool InstrumentWindow::Open(ScoreEditor& editor, std::vector<Staff*> staves) {
    Close();
    if (staves.empty()) return false;
    if (LoadVstiList().empty() || LastScanSize.Read() != SizeOfVstFolders()) {
        const bool cancelled = ScanForInstruments(window_, ReadPluginFolders()).cancelled;
        // What was found before a cancel is the stored list now; the folders are searched again next time.
        if (!cancelled) StoreVstScanSize();
        windows_.ReloadInstrumentList();
        if (cancelled) return false;
    }
    editor_ = &editor;
    staves_ = std::move(staves);
    callerValue_ = reinterpret_cast<LPARAM>(&editor.GetScore());
    display_.SetPendingNotification(InstrumentsSearchedCode);
    if (!display_.Open(window_, window_.Handle(), callerValue_, ReadPluginFolders())) return false;
    ShowInstrument();
    return true;
}

bool InstrumentWindow::IsOpenFor(const Score& score) const {
    return IsOpen() && &editor_->GetScore() == &score;
}

void InstrumentWindow::Close() {
    if (IsOpen()) display_.Close();
}

bool InstrumentWindow::StavesExist() const {
    return std::ranges::all_of(staves_, [this](const Staff* staff) {
        return editor_->GetScore().staves.Find([&](const Staff& candidate) { return &candidate == staff; }) != nullptr;
    });
}

void InstrumentWindow::FollowScore() {
    if (!IsOpen()) return;
    if (!StavesExist()) {
        display_.ShowHost(nullptr);
        Close();
    } else if (staves_.front()->playback != shown_) {
        ShowInstrument();
    }
}

void InstrumentWindow::ShowInstrument() {
    const Staff& staff = *staves_.front();
    const WaitCursor wait;
    PlainTaskContext task;
    display_.ShowHost(nullptr);  // The rack may be about to unload it.
    shown_ = staff.playback;
    display_.ShowHost(rack_.InstrumentOf(staff, task));
    captured_ = rack_.CapturePlayback(staff);
}

void InstrumentWindow::Choose(const AudioEffect& effect) {
    const bool isPlugin = effect.type == EffectType::Vst;
    const StaffPlayback playback = isPlugin ? StaffPlayback{effect.pluginPath, effect.name} : StaffPlayback();
    SetSoundPlugin(*editor_, staves_, playback);
    // The folders as they are now were seen by the choice, so they need no new scan.
    StoreVstScanSize();
    ShowInstrument();
}

void InstrumentWindow::StoreSettings() {
    if (!display_.ShownHost()) return;
    const StaffPlayback now = rack_.CapturePlayback(*staves_.front());
    if (now == std::exchange(captured_, now)) return;
    shown_ = now;
    rack_.MarkLoaded(*staves_.front(), now);
    SetSoundPlugin(*editor_, staves_, now);
}

}  // namespace varnelo
