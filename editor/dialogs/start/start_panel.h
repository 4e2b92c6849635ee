#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "score/model/namespace.h"
#include "vesk/window/command_poster.h"
#include "vesk/window/modeless_dialog.h"
#include "vesk/window/timer.h"

namespace varnelo {

class StartPage;

/// The start screen: a child of the main window, which makes it with `Create` and gives it its place with `Move`. What
/// the user chooses is posted to that parent as a command, and posted again until its queue takes it.
class StartPanel final : public ModelessDialog {
public:
    /// Gets a path of its own, and may destroy the panel.
    using OpenFile = std::function<void(const WideString& path)>;

    /// The recent files are full paths, the newest first.
    StartPanel(StringList recentFiles, OpenFile openRecentFile);
    ~StartPanel() override;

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
    OpenFile openRecentFile_;
    std::unique_ptr<StartPage> page_;
    /// To the parent.
    std::optional<CommandPoster> commands_;
    Timer openTimer_;
};

}  // namespace varnelo
