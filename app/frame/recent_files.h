#pragma once

#include <functional>

#include "app/frame/job.h"
#include "vesk/window/menu.h"

namespace varnelo {

/// The files opened last, newest first. They live in the settings and show at the end of the file menu.
class RecentFileList final : public Job {
public:
    explicit RecentFileList(MainScoreWindow& window);

    /// Full paths, newest first, each once.
    StringList Entries() const;
    /// Puts the path at the top, or moves it there.
    void AddRecentFile(const WideString& path);
    void ClearRecentFiles();
    /// The entries whose files still exist, or one greyed item that says there are none.
    void FillRecentFilesPopup(PopupMenu& menu) const;

    /// Opens the entry that the user chose. The job that opens files sets it.
    std::function<void(const WideString& path)> onChosen;

private:
    void OpenRecentEntry(int slot);
    void RefreshRecentFileMenu();
    void ShowOpenRecentMenu();

    MainScoreWindow& window_;
    /// Where the separator above the entries goes back when it was taken out for want of entries; -1 until then.
    int separatorPosition_ = -1;
};

}  // namespace varnelo
