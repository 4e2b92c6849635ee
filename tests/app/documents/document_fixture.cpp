/*
 * Starts the real main window for document tests and answers the dialogs it raises. A test writes
 * song files, opens them as tabs and runs commands while a User holds the list of expected
 * dialogs; that list advances by itself, each dialog's script arming the next.
 */
#include "tests/app/documents/document_fixture.h"

#include <commctrl.h>

#include <algorithm>

#include "app/documents/session.h"
#include "editor/undo/actions.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/format/score_file.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"

namespace varnelo {

DocumentFixture::DocumentFixture() {
    constexpr int RunWithoutGreetings = 101;
    WriteSettingInt(sections::Settings, L"Runs", RunWithoutGreetings);
    Restart();
}

void DocumentFixture::Restart(const StringList& files) {
    // Assigning alone would create the new window before destroying the old one.
    window.reset();
    window = std::make_unique<MainScoreWindow>();
    ASSERT_TRUE(window->Create());
    window->RestorePlacement();
    StringList arguments = files;
    // The first argument is the program's name, as on a real command line, and not a file.
    arguments.insert(arguments.begin(), L"varnelo.exe");
    window->OpenCommandLine(arguments);
}

WideString DocumentFixture::WriteSong(const WideString& name, const WideString& title, int measures) {
    const std::unique_ptr<Score> score = MakeScore(1, measures);
    for (int measure = 0; measure < measures; ++measure) WriteMusic(*score, "C4:2 E4", 0, 0, measure);
    score->SetTitle(title);
    Layout(*score);
    EXPECT_TRUE(WriteScoreFile(*score, folder.Path(name)));
    return folder.Path(name);
}

ScoreTab& DocumentFixture::Open(const WideString& path) {
    window->Documents().OpenFileByType(path);
    return Active();
}

void DocumentFixture::Retitle(ScoreTab& tab, const WideString& title) {
    EXPECT_TRUE(tab.View().ExecuteAction(NewSetTitleAction(tab.GetScore(), title)));
}

WideString DocumentFixture::TitleIn(const WideString& path) {
    Score score;
    EXPECT_EQ(ReadScoreFile(score, path), LoadStatus::Loaded);
    return score.Title();
}

size_t DocumentFixture::CopyCount() {
    // The system's pattern also takes a longer extension that begins the same way.
    return std::ranges::count_if(ListFolder(Session::Folder(), L"*.vnl"), [](const FolderEntry& entry) {
        return EqualsNoCase(GetExtensionPart(entry.path), L".vnl");
    });
}

Reaction Press(WideString titlePart, WideString buttonText) {
    // The text is captured by value because the script runs after Press has returned.
    return {std::move(titlePart), [buttonText](DialogItems dialog) {
                const NativeWindow button = gui::FindChild(dialog, buttonText);
                ASSERT_TRUE(button.Exists()) << WideToUtf8(buttonText);
                // Not by the mouse: on a busy machine a tip or a late repaint can take the click.
                button.Send(BM_CLICK);
            }};
}

Reaction Dismiss(WideString titlePart) {
    return {std::move(titlePart), [](DialogItems) {}};
}

Reaction PickFile(WideString titlePart, WideString path) {
    return {std::move(titlePart), [path](DialogItems dialog) {
                gui::FindChildByClass(dialog, WC_EDITW).SetText(path);
                gui::Click(dialog.Item(IDOK));
            }};
}

User::User(std::initializer_list<Reaction> reactions) : reactions_(reactions) {
    Await(0);
}

// Arms the dialog at index. Its script arms the next one before it acts, because the action, such
// as pressing OK, may open that dialog before it returns. The scripts hold this object's address,
// so a User must stay where it was made, and the unique pointers keep earlier expectations in
// place when the vector grows during a script.
void User::Await(size_t index) {
    if (index == reactions_.size()) return;
    expected_.push_back(
        std::make_unique<gui::ExpectDialog>(reactions_[index].titlePart, [this, index](DialogItems dialog) {
            Await(index + 1);
            reactions_[index].script(dialog);
        }));
}

}  // namespace varnelo
