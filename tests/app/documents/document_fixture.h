#pragma once

#include <gtest/gtest.h>

#include "app/export/export_routes.h"
#include "app/frame/main_score_window.h"
#include "app/frame/score_tabs.h"
#include "editor/view/score_area.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/window/gui_driver.h"

namespace varnelo {

/// The real main window over empty data folders, and a folder for the user's files.
class DocumentFixture : public testing::Test {
protected:
    DocumentFixture();

    /// Drops the window without a chance to save, as a crash does, and starts anew with these files.
    void Restart(const StringList& files = {});

    /// A score file with that title and a few notes.
    WideString WriteSong(const WideString& name, const WideString& title, int measures = 2);
    ScoreTab& Open(const WideString& path);
    ScoreTab& Active() const { return *window->Tabs().Active(); }
    size_t TabCount() const { return window->Tabs().All().size(); }
    static void Retitle(ScoreTab& tab, const WideString& title);
    static WideString TitleIn(const WideString& path);
    /// The recovery copies that are on disk.
    static size_t CopyCount();
    /// What the window's ways to other files are given.
    ExportServices Exports() const { return {window->Handle(), window->GetNotices(), window->Sound()}; }

    ScratchDataFolders dataFolders;
    TempFolder folder;
    std::unique_ptr<MainScoreWindow> window;
};

/// One dialog that the user meets, and what they do there.
struct Reaction {
    WideString titlePart;
    gui::ExpectDialog::Script script;
};
Reaction Press(WideString titlePart, WideString buttonText);
Reaction Dismiss(WideString titlePart);
Reaction PickFile(WideString titlePart, WideString path);

/// Expects these dialogs, one after another, while it lives.
class User {
public:
    User(std::initializer_list<Reaction> reactions);

private:
    void Await(size_t index);

    std::vector<Reaction> reactions_;
    std::vector<std::unique_ptr<gui::ExpectDialog>> expected_;
};

}  // namespace varnelo
