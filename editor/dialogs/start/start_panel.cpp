/*
 * Hosts the start page in a child window and turns clicks on it into messages for the parent.
 * OnCommand sorts element ids into the check box, a recent file or a command, and the last two
 * leave through posters that OnInit sets up. The message for a recent file carries the address of
 * a string in recentFiles_, so that list must not change once the window exists.
 */
#include "editor/dialogs/start/start_panel.h"

#include <algorithm>
#include <optional>

#include "editor/dialogs/options/program_settings.h"
#include "editor/dialogs/start/start_page.h"

namespace varnelo {

StartPanel::StartPanel(StringList recentFiles) : recentFiles_(std::move(recentFiles)) {
    // Without a first entry the list counts as empty, and the examples are offered instead.
    if (!recentFiles_.empty() && recentFiles_.front().empty()) recentFiles_.clear();
    // OnCommand takes an id's distance from FirstRecentFileId as an index into this list, so
    // blanks have to go before the page is made from it.
    std::erase(recentFiles_, WideString());
}

StartPanel::~StartPanel() {
    DestroyHwnd();
}

bool StartPanel::Create(HWND parent, const ItemRect& area) {
    area_ = area;
    return ModelessDialog::Create(parent);
}

// The pointer is only compared with the addresses of the entries and never read through, so a
// value that matches none of them is harmless.
std::optional<WideString> StartPanel::RecentFileAt(WPARAM pointer) const {
    for (const WideString& path : recentFiles_) {
        if (reinterpret_cast<WPARAM>(&path) == pointer) return path;
    }
    return std::nullopt;
}

void StartPanel::OnInit() {
    const HWND parent = Parent().Handle();
    commands_.emplace(parent);
    openings_.emplace([this, parent](CommandId index) {
        // A parent that is gone counts as served, which ends the retries; a full queue gives
        // false.
        return !IsWindow(parent) || PostMessageW(parent, NotificationMessage(OpenRecentFileCode),
                                                 reinterpret_cast<WPARAM>(&recentFiles_[index]), 0);
    });
    Move(area_);
    page_ = std::make_unique<StartPage>(*this, recentFiles_);
    UpdateLayout();
}

void StartPanel::OnDestroy() {
    // The check box belongs to the page, so its state is read before the page goes.
    if (page_) setting::ShowStartScreen.Write(!page_->DontShowAgainBox().IsChecked());
    page_.reset();
}

void StartPanel::LayoutAt(const ItemRect& area) {
    if (page_) page_->LayOut(area);
}

void StartPanel::SetDontShowAgain(bool checked) {
    if (page_) page_->DontShowAgainBox().SetChecked(checked);
}

void StartPanel::DisableRecentEntries() {
    if (page_) page_->DisableRecentFiles();
}

namespace {

/// The main window's command for a click on an element of the page; none for the page's decorations.
std::optional<int> CommandFor(int id) {
    if (const std::optional<Command> tutorial = StartPage::TutorialOfPicture(id)) return ItemId(*tutorial);
    if (id == StartPage::OpenOtherId) return ItemId(Command::Open);
    if (id == StartPage::HelpLinkId) return ItemId(Command::Help);
    constexpr ItemId Same[] = {Command::NewScore, Command::NewTrebleScore, Command::Open, Command::Forum,
                               Command::Faq,      Command::VideoTutorials};
    const bool tutorialOrExample = id >= ItemId(Command::TutorialStart) && id <= ItemId(Command::LastExample);
    if (tutorialOrExample || std::ranges::find(Same, ItemId(id)) != std::end(Same)) return id;
    return std::nullopt;
}

}  // namespace

void StartPanel::OnCommand(int id, int) {
    // With 12 files, id 3011 gives 11: it is still a recent file and goes no further, because only
    // 0 to 9 open.
    const int recent = id - StartPage::FirstRecentFileId;
    if (id == StartPage::DontShowAgainId) {
        setting::ShowStartScreen.Write(!page_->DontShowAgainBox().IsChecked());
    } else if (recent >= 0 && recent < std::ssize(recentFiles_)) {
        if (recent < StartPage::MaxRecentFiles) openings_->Post(recent);
    } else if (const std::optional<int> command = CommandFor(id)) {
        commands_->Post(*command);
    }
}

}  // namespace varnelo
