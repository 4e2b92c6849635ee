#pragma once

#include <memory>
#include <optional>

#include "score/model/namespace.h"
#include "vesk/window/command_poster.h"
#include "vesk/window/modeless_dialog.h"

namespace varnelo {

class StartPage;

/// The start screen: a child of the main window, which makes it with `Create` and gives it its place with `Move`. What
/// the user chooses is posted to that parent as a command, and posted again until its queue takes it.
class StartPanel final : public ModelessDialog {
public:
    /// A recent file chosen is posted to the parent as NotificationMessage(OpenRecentFileCode), its wParam pointing at
    /// the panel's copy of the file's full path; `RecentFileAt` reads it.
    static constexpr ItemId OpenRecentFileCode = 82;

    /// The recent files are full paths, the newest first.
    explicit StartPanel(StringList recentFiles);
    ~StartPanel() override;

    /// Made at its place in the parent: the page takes its proportions from that first size.
    bool Create(HWND parent, const ItemRect& area);

    /// The path that a notification of this panel points at; none for a pointer that is not one of its own, as from a
    /// panel that has gone since.
    std::optional<WideString> RecentFileAt(WPARAM pointer) const;

    /// Shows what was chosen elsewhere; it writes no setting.
    void SetDontShowAgain(bool checked);
    /// For after the list of recent files was cleared: its entries become plain text.
    void DisableRecentEntries();

    /// Only while the window exists.
    StartPage& Page() { return *page_; }

    void LayoutAt(const ItemRect& area) override;

private:
    void OnInit() override;
    void OnDestroy() override;
    void OnCommand(int id, int notification) override;

    StringList recentFiles_;
    ItemRect area_;
    std::unique_ptr<StartPage> page_;
    /// To the parent.
    std::optional<CommandPoster> commands_;
    /// The recent files chosen, by their place in the list.
    std::optional<CommandPoster> openings_;
};

}  // namespace varnelo
