#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "app/export/video_export_command.h"
#include "app/frame/command_table.h"
#include "app/frame/notices.h"
#include "app/help/web_pages.h"
#include "editor/view/score_editor_view.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/format/score_file.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/app/frame/command_driver.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "vesk/core/features.h"
#include "vesk/core/service.h"

// Runs every command that the main window offers, with every variant of the interface on, on a small score, with
// nothing, a note, a bar or a slur selected, and checks what each one did. An edit is one undo step that undo takes
// back to the same file and redo gives again. A command that does nothing a user could see, in any of those states,
// fails, unless it is one of the few below.

namespace varnelo {
namespace {

using enum Command;

enum class Target { Nothing, Note, Bar, Slur };
constexpr Target Targets[] = {Target::Nothing, Target::Note, Target::Bar, Target::Slur};
constexpr const char* TargetNames[] = {"nothing", "a note", "a bar", "a slur"};

/// Services that this version lacks: each must say so.
constexpr Command Unavailable[] = {Transcribe, RunTrackmere, RunSonvale, RunConvira, RunTunewell, RunBeatmark};

/// Commands that may rightly show nothing on this score, with why.
constexpr std::pair<Command, const char*> Quiet[] = {
    {Stop, "nothing plays"},
    {NextTab, "one tab is open"},
    {PreviousTab, "one tab is open"},
    {HideSelectedNoteNames, "no note name shows"},
    {HideAllNoteNames, "no note name shows"},
    {HideEmptyStaves, "the one staff has notes"},
    {ShowEmptyStaves, "no staff is hidden"},
    {ShowAllPanes, "every pane shows"},
    {CommandAt(FirstZoomLevel, 4), "the score opens at 100%"},
    {BeamAutomatically, "the notes are beamed as usual"},
};

/// What a user can see of the window and its score.
struct Look {
    ByteBuffer file;
    /// Strict formatting is a setting of the score that its file does not keep.
    bool strict = false;
    int step = -1;
    size_t tabs = 0;
    const ScoreTab* active = nullptr;
    Tool tool{};
    int voice = 0;
    float zoom = 0;
    DWORD clipboard = 0;
    bool playing = false;
    std::optional<bool> checked;
    bool enabled = false;
    int menuItems = 0;
    uint64_t screen = 0;
};

int CountItems(HMENU menu) {
    int count = GetMenuItemCount(menu);
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        if (const HMENU submenu = GetSubMenu(menu, position)) count += CountItems(submenu);
    }
    return count;
}

uint64_t HashOf(const RasterImage& image) {
    uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < image.Height(); ++y) {
        const uint8_t* row = image.Row(y);
        for (int x = 0; x < image.Width() * 3; ++x) hash = (hash ^ row[x]) * 1099511628211ull;
    }
    return hash;
}

/// What one command did in one state.
struct Effect {
    bool step = false;
    std::vector<WideString> opened;
    std::vector<const char*> changes;
    bool enabled = false;
    /// Its check mark was on: it chooses what is chosen already.
    bool chosen = false;

    bool Visible() const { return step || !opened.empty() || !changes.empty(); }
    bool Says(std::wstring_view text) const {
        return std::ranges::any_of(opened, [&](const WideString& seen) { return seen.find(text) != seen.npos; });
    }
};

/// The commands of the tables, and those of the menus that they open, with the texts of the menus' items.
struct Offered {
    std::set<int> commands;
    std::map<int, WideString> texts;
};

class CommandEffects : public DocumentFixture, public testing::WithParamInterface<int> {
protected:
    static constexpr int Slices = 6;

    CommandEffects() : features_(FeatureChoices::AllOn()), help_(onlineHelp_), video_(videoExport_) {
        song_ = WriteFixture();
        Restart();
    }

    WideString WriteFixture() {
        const std::unique_ptr<Score> score = MakeScore(1, 4);
        const std::vector<Chord*> chords = WriteMusic(*score, "C4:4 C4 E4 G4 | D4 F4 A4 C5 | E4:2 G4 | C4:1");
        AddSlur(*chords[0], *chords[2]);
        // The selected bar begins the second system.
        score->GetMeasure(1)->SetBreakKind(BreakKind::System);
        score->SetTitle(L"Lied");
        Layout(*score);
        const WideString path = folder.Path(L"lied.vnl");
        EXPECT_TRUE(WriteScoreFile(*score, path));
        return path;
    }

    /// Found once: the menus that commands open are opened with nothing and with a note selected.
    const Offered& Discover() {
        static Offered offered;
        if (!offered.commands.empty()) return offered;
        offered.commands = TableCommands(*window);
        CollectMenuCommands(window->GetMenu(), offered.commands, &offered.texts);
        std::set<int> next = offered.commands;
        while (!next.empty()) {
            Bystander bystander;
            for (const Target target : {Target::Nothing, Target::Note}) {
                for (const int command : next) {
                    Ready(bystander, target, PageOf(command));
                    SendAndSweep(*window, command, true, bystander, watchdog_);
                }
            }
            bystander.Pause();
            next.clear();
            for (const auto& [command, text] : bystander.menuTexts) {
                // The items of menus made for the moment run what they stand for themselves, and the same
                // commands are among the others.
                if (!window->Commands().Has(static_cast<Command>(command))) continue;
                offered.texts.emplace(command, text);
                if (offered.commands.insert(command).second) next.insert(command);
            }
        }
        return offered;
    }

    ScoreEditorView* View() const { return window->ActiveView(); }

    /// The page of the toolbar that has the command's button, as when the user clicks it.
    ToolbarPage PageOf(int command) const {
        const auto& tabs = window->Toolbar().Model().Tabs();
        for (size_t index = ToolbarModel::MenuTab + 1; index < tabs.size(); ++index) {
            for (const ToolbarButton& button : tabs[index].buttons) {
                if (!button.IsLine() && (button.command == command || button.secondCommand == command)) {
                    return static_cast<ToolbarPage>(index);
                }
            }
        }
        return ToolbarPage::Score;
    }

    /// The last bar, so that a paste changes what it lands on.
    void FillClipboard() {
        if (GetClipboardSequenceNumber() == clipboard_) return;
        View()->GetSelection().SelectBarRange({3, 1, 0});
        window->Run(Copy);
        clipboard_ = GetClipboardSequenceNumber();
    }

    /// The song as it is on disk, in the one tab, with that selected and the last bar on the clipboard.
    void Ready(Bystander& bystander, Target target, ToolbarPage page = ToolbarPage::Score) {
        bystander.Pause();
        if (!window->Exists()) Restart();
        if (window->Sound().IsPlaying()) window->Sound().StopPlayback();
        for (ScoreTab* tab : std::vector(window->Tabs().All())) {
            if (tab->GetScore().filePath != song_ || tab->View().IsModified()) window->Tabs().CloseTab(*tab);
        }
        if (window->Tabs().All().empty()) Open(song_);
        FillClipboard();
        window->GetNotices().SelectPage(page);
        window->GetNotices().HideBanner();
        Select(target);
        window->GetBalloon().Hide();
        gui::WaitForIdle();
        bystander.TakeFrame();
    }

    void Select(Target target) {
        ScoreEditorView& view = *View();
        if (view.CurrentTool() != Tool::Select) window->Run(CommandOf(Tool::Select));
        Score& score = Active().GetScore();
        Selection& selection = view.GetSelection();
        switch (target) {
            case Target::Nothing:
                return selection.Clear();
            case Target::Note:
                return selection.SelectSingleNote(
                    score.GetMeasure(0)->GetStaffMeasure(0)->voices[0].FirstEvent()->notes.front(), false);
            case Target::Bar:
                return selection.SelectBarRange({1, 1, 0});
            case Target::Slur: {
                LayoutObject* object = FindObject(*view.SceneRoot(), score.slurs.begin()->segments.front());
                ASSERT_TRUE(object && object->AsElement());
                return selection.Select({object->AsElement()});
            }
        }
    }

    Look See(int command) const {
        Look look;
        look.tabs = window->Tabs().All().size();
        look.active = window->Tabs().Active();
        look.clipboard = GetClipboardSequenceNumber();
        look.playing = window->Sound().IsPlaying();
        look.checked = window->Commands().IsChecked(static_cast<Command>(command));
        look.enabled = window->Commands().IsEnabled(static_cast<Command>(command));
        look.menuItems = CountItems(window->GetMenu());
        look.screen = HashOf(gui::Capture(window->Handle()));
        if (ScoreEditorView* view = View()) {
            look.file = *SerializeScore(Active().GetScore());
            look.strict = view->IsAutoFormatActive();
            look.step = view->History().CurrentIndex();
            look.tool = view->CurrentTool();
            look.voice = view->CurrentVoice();
            look.zoom = view->GetViewport().Zoom();
        }
        return look;
    }

    static std::vector<const char*> Changes(const Look& before, const Look& after) {
        std::vector<const char*> changes;
        const auto note = [&](bool changed, const char* what) {
            if (changed) changes.push_back(what);
        };
        note(before.tabs != after.tabs || before.active != after.active, "tabs");
        note(before.tool != after.tool, "tool");
        note(before.voice != after.voice, "voice");
        note(before.zoom != after.zoom, "zoom");
        note(before.clipboard != after.clipboard, "clipboard");
        note(before.playing != after.playing, "playing");
        note(before.checked != after.checked, "check mark");
        note(before.menuItems != after.menuItems, "menu");
        note(before.screen != after.screen, "screen");
        return changes;
    }

    /// Runs it, closes what it opens, and takes an edit back and forth through the history.
    Effect RunOn(int command, Target target) {
        Bystander bystander;
        Ready(bystander, target, PageOf(command));
        const Look before = See(command);
        // The main menu offers bars for pasting only into selected bars, yet the paste itself, sent by its key, turns
        // one selected object into its bar first.
        const bool pastesIntoTheObjectsBar = command == int(Command::Paste) && View() &&
                                             !View()->GetSelection().Bars() && View()->GetSelection().SingleObject();
        SendAndSweep(*window, command, true, bystander, watchdog_);
        bystander.Pause();
        gui::WaitForIdle();
        Effect effect{.opened = bystander.opened, .enabled = before.enabled, .chosen = before.checked == true};
        if (!window->Exists()) {
            effect.changes.push_back("closed");
            return effect;
        }
        const Look after = See(command);
        effect.changes = Changes(before, after);
        if (!View() || before.active != after.active) return effect;
        effect.step = after.step != before.step;
        if (!effect.step) {
            EXPECT_EQ(after.file, before.file) << "the score changed without an undo step";
            return effect;
        }
        EXPECT_TRUE(before.enabled || pastesIntoTheObjectsBar) << "grey, yet it edits";
        EXPECT_EQ(after.step, before.step + 1) << "one step";
        EXPECT_TRUE(after.file != before.file || after.strict != before.strict) << "a step that changes nothing";
        EXPECT_TRUE(IsConsistent(Active().GetScore()));
        ScoreEditorView& view = *View();
        EXPECT_TRUE(view.UndoLastAction());
        EXPECT_EQ(*SerializeScore(Active().GetScore()), before.file) << "undo gives the score as it was";
        EXPECT_EQ(view.IsAutoFormatActive(), before.strict);
        EXPECT_TRUE(view.RedoNextAction());
        EXPECT_EQ(*SerializeScore(Active().GetScore()), after.file) << "redo gives the edit again";
        return effect;
    }

    const ScopedFeatures features_;
    WideString song_;
    DWORD clipboard_ = 0;
    OnlineHelp onlineHelp_;
    const ScopedService<HelpPages> help_;
    /// The video export as the program has it.
    ScoreVideoExport videoExport_;
    const ScopedService<VideoExport> video_;
    Watchdog watchdog_;
};

TEST_P(CommandEffects, EachDoesWhatItShows) {
    const Offered& offered = Discover();
    int index = 0;
    for (const int command : offered.commands) {
        if (index++ % Slices != GetParam()) continue;
        const auto text = offered.texts.find(command);
        const std::string name =
            std::to_string(command) + (text == offered.texts.end() ? "" : " \"" + WideToUtf8(text->second) + "\"");
        SCOPED_TRACE("command " + name);
        std::vector<Effect> effects;
        for (const Target target : Targets) {
            SCOPED_TRACE(TargetNames[int(target)]);
            effects.push_back(RunOn(command, target));
        }
        if (std::ranges::find(Unavailable, static_cast<Command>(command)) != std::end(Unavailable)) {
            for (const Effect& effect : effects) EXPECT_TRUE(effect.Says(L"Niet Beschikbaar")) << name;
        }
        // The docked keyboard opens inside the main window.
        if (text != offered.texts.end() && text->second.ends_with(L"...") && command != int(ToggleKeyboard)) {
            EXPECT_TRUE(std::ranges::any_of(effects, [](const Effect& effect) { return !effect.opened.empty(); }))
                << name << " opens no window";
        }
        const bool visible = std::ranges::any_of(effects, &Effect::Visible);
        const bool excused = std::ranges::all_of(
            effects, [](const Effect& effect) { return effect.Visible() || effect.chosen || !effect.enabled; });
        const bool quiet = std::ranges::find(Quiet, static_cast<Command>(command),
                                             &std::pair<Command, const char*>::first) != std::end(Quiet);
        EXPECT_TRUE(visible || excused || quiet)
            << name << " does nothing with " << TargetNames[0] << ", " << TargetNames[1] << ", " << TargetNames[2]
            << " or " << TargetNames[3] << " selected";
    }
}

INSTANTIATE_TEST_SUITE_P(Slices, CommandEffects, testing::Range(0, 6));

}  // namespace
}  // namespace varnelo
