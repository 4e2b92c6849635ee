/*
 * Carries out a search entry and then teaches the user where to find it. RunSearchResult builds a
 * short-lived SearchResult, whose Run sorts the command into a group: first by ranges, then by a
 * switch, and last by a general rule for what is left. A group decides whether the toolbar tab
 * changes before or after the command, where a menu opens, and whether a callout, a banner or
 * nothing follows. Two facts steer these choices, both fixed before the command runs: whether the
 * entry came from the toolbar and whether a score was open.
 */
#include "app/search/search_result.h"

#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "editor/view/score_editor_view.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

/// The tab that a path names, by the first of these words that it holds; the score tab for any other.
ToolbarPage TabOfPath(std::wstring_view path) {
    // The order of this table decides, not the position in the path: a path with "Help" before
    // "Notatie" still gives the Notation tab. The comparison is case-sensitive.
    constexpr std::pair<std::wstring_view, ToolbarPage> Words[] = {
        {L"Bewerk", ToolbarPage::Edit},   {L"Notatie", ToolbarPage::Notation}, {L"Drums", ToolbarPage::Drums},
        {L"Gitaar", ToolbarPage::Guitar}, {L"Help", ToolbarPage::Help},        {L"Suite", ToolbarPage::Suite},
    };
    for (const auto& [word, page] : Words) {
        if (path.find(word) != std::wstring_view::npos) return page;
    }
    return ToolbarPage::Score;
}

/// Runs one chosen entry and shows where it lives: a callout at its button, or a banner with its menu path.
class SearchResult {
public:
    SearchResult(MainScoreWindow& window, Notices& notices, const FeatureEntry& entry)
        : window_(window),
          notices_(notices),
          entry_(entry),
          onToolbar_(entry.toolbarTab != FeatureEntry::InMenu),
          hasScore_(window.ActiveView() != nullptr) {}

    void Run();

private:
    void RunCommand() const { window_.Run(entry_.command); }
    /// Runs the entry's command; a menu it opens stands at the button's anchor.
    void RunAtAnchor(Command button) const { window_.RunAtMenuAnchor(entry_.command, button); }
    void RunAtAnchor() const { RunAtAnchor(entry_.command); }
    void Tab(ToolbarPage page) const { notices_.SelectPage(page); }
    // InMenu is not a page, so toolbarTab is cast only when onToolbar_ has ruled that value out. A
    // menu entry gets its tab from the words of its path.
    void EntryTab() const { Tab(onToolbar_ ? static_cast<ToolbarPage>(entry_.toolbarTab) : TabOfPath(entry_.path)); }
    void Callout(Command button) const;
    void Callout() const { Callout(entry_.command); }
    // Each hyphen in the path becomes an arrow: label "Knippen" with path "Bewerk-Knippen" reads
    // "Gebruik Knippen van Bewerk>Knippen".
    void Banner() const {
        notices_.ShowClosableBanner(Format(L"Gebruik %s van %s", entry_.label, ReplaceAll(entry_.path, L"-", L">")),
                                    Command::CloseBanner);
    }
    /// The toolbar points at the button, the menu names the path.
    void CalloutOrBanner() const { onToolbar_ ? Callout() : Banner(); }
    /// A command that the menu and the toolbar both hold, which shows its button only where there is a score.
    void RunThenShow(ToolbarPage page) const;
    /// A palette tool, shown on its tab wherever it was found, once there is a score.
    void RunThenPoint(ToolbarPage page) const;
    void RunVoiceCommand() const;
    void RunPitchCommand() const;
    /// For the drum instruments and note heads: on a percussion staff, where the note-head button is.
    void CalloutOnDrums(Command button) const;
    /// Whether the selected object lies on a percussion staff; for the kit, the staff of the selected bars or else of
    /// the selected note.
    bool SelectionIsOnPercussion(bool asKitStaff) const;

    MainScoreWindow& window_;
    Notices& notices_;
    // A reference to the caller's entry, valid because the object lives no longer than the call to
    // RunSearchResult.
    const FeatureEntry& entry_;
    const bool onToolbar_;
    // Taken once, at construction. A command that opens or closes a score does not change it, so
    // later tests still speak of the moment before the command.
    const bool hasScore_;
};

// The label is looked up by button and not taken from the entry, since some callers point at
// another button than the one found. If the toolbar has no texts for it, the label is empty.
void SearchResult::Callout(Command button) const {
    const auto texts = window_.Toolbar().GetButtonTexts(CommandId(button));
    const WideString label = texts ? texts->label : WideString();
    notices_.ShowCallout(button, Format(L"Klik hier om %s opnieuw te gebruiken", label));
}

// An entry found in the menu gets its banner even without a score; only the tab change and the
// callout depend on one.
void SearchResult::RunThenShow(ToolbarPage page) const {
    RunCommand();
    if (!onToolbar_) return Banner();
    if (!hasScore_) return;
    Tab(page);
    Callout();
}

// Unlike RunThenShow, this ignores onToolbar_: an entry found in the menu is also shown at its
// button, and without a score no banner takes its place.
void SearchResult::RunThenPoint(ToolbarPage page) const {
    RunCommand();
    if (!hasScore_) return;
    Tab(page);
    Callout();
}

// Covers showing, muting and choosing a voice. Without a score the command is not run; the score
// tab and a notice come instead.
void SearchResult::RunVoiceCommand() const {
    if (!hasScore_) {
        Tab(ToolbarPage::Score);
        return notices_.ShowNoScoreNotice(entry_.label);
    }
    // Found from here, the input voice is neither hidden nor muted; the buttons follow any command.
    const Command command = entry_.command;
    const int inputVoice = window_.ActiveView()->CurrentVoice();
    const bool ofInputVoice = command == CommandAt(Command::FirstShowVoice, inputVoice) ||
                              command == CommandAt(Command::FirstMuteVoice, inputVoice);
    if (!ofInputVoice) {
        RunCommand();
        window_.UpdateControls();
    }
    // The banner appears even when the command was held back, so the user still learns the menu
    // path.
    Banner();
}

void SearchResult::RunPitchCommand() const {
    if (!hasScore_) {
        Tab(ToolbarPage::Score);
        return notices_.ShowNoScoreNotice(entry_.label);
    }
    // ActiveView is used without a null test because hasScore_ was tested above and no command has
    // run since. Without a current note the command is skipped and the banner asks for one.
    if (!window_.ActiveView()->GetSelection().CurrentNote()) {
        return notices_.ShowClosableBanner(Format(L"Selecteer een toonhoogte om '%s' te gebruiken", entry_.path),
                                           Command::CloseBanner);
    }
    RunCommand();
    Banner();
}

bool SearchResult::SelectionIsOnPercussion(bool asKitStaff) const {
    // The view is fetched again and tested for null, because callers ask after the command has run
    // and hasScore_ dates from before it.
    const ScoreEditorView* view = window_.ActiveView();
    if (!view) return false;
    const Selection& selection = view->GetSelection();
    const StaffMeasure* staffMeasure = nullptr;
    if (!asKitStaff) {
        if (const ElementObject* object = selection.CurrentObject()) staffMeasure = object->GetStaffMeasure();
    } else if (const std::optional<BarRange>& bars = selection.Bars(); bars && bars->staff != BarRange::AllStaves) {
        // A bar range on one staff settles the answer by itself. A range over all staves names no
        // single staff, so the current note is consulted instead.
        const Staff* staff = view->GetScore().GetStaff(bars->staff);
        return staff && staff->type == StaffType::Percussion;
    } else if (const Note* note = selection.CurrentNote()) {
        staffMeasure = note->event->GetStaffMeasure();
    }
    // With nothing suitable selected staffMeasure is still null, and the answer is no.
    return staffMeasure && staffMeasure->GetStaffType() == StaffType::Percussion;
}

void SearchResult::CalloutOnDrums(Command button) const {
    // The button also picks the rule: DrumKitButton looks at the staff of the bars or note, any
    // other button at the selected object.
    if (hasScore_ && SelectionIsOnPercussion(button == Command::DrumKitButton)) Callout(button);
}

// The range tests come before the switch, so a command they catch does not reach it. In the switch
// every case returns except default, which leads on to the rules at the end.
void SearchResult::Run() {
    using enum Command;
    const Command command = entry_.command;
    const auto in = [command](Command first, Command last) { return IsCommandIn(command, first, last); };
    // Limits only the callout: for Export without a score, the tab is still selected and the
    // command still runs.
    const auto scoreOnly = [this](auto show) {
        if (hasScore_) show();
    };

    if (in(FirstShowVoice, LastShowVoice) || in(FirstMuteVoice, LastMuteVoice) || in(FirstInputVoice, LastInputVoice)) {
        return RunVoiceCommand();
    }
    if (in(AccidentalFlat, AccidentalDoubleFlat) || in(DurationWhole, DownBow)) return RunPitchCommand();
    // The pointer, bar-line, hand and magnifier tools, and the text tools that the menu holds too.
    if (in(CommandOf(Tool::Select), CommandOf(Tool::Zoom))) return RunThenPoint(ToolbarPage::Notation);
    if (command == CommandOf(Tool::Text) || command == CommandOf(Tool::Lyrics))
        return RunThenShow(ToolbarPage::Notation);
    switch (command) {
        case NewScore:
        case NewFromTemplate:
            // Both entries run NewScore, and the callout points at the NewScore button whichever
            // was found.
            window_.Run(NewScore);
            if (!onToolbar_) return Banner();
            EntryTab();
            return Callout(NewScore);
        case Suite:
            EntryTab();
            RunCommand();
            return Callout();
        case NewTrebleScore:
        case ImportMidi:
        case NewTablatureScore:
        case NewGrandStaffScore:
        case DownloadFromDropbox:
        case DownloadFromGoogleDrive:
        case ImportMusicXml:
            RunCommand();
            return Banner();
        case Open:
            RunCommand();
            if (!onToolbar_) return Banner();
            Tab(ToolbarPage::Score);
            return Callout();
        case Save:
            // With a score open, an entry found in the menu leaves the current tab alone. Without
            // one the score tab is selected either way.
            if (!hasScore_ || onToolbar_) Tab(ToolbarPage::Score);
            RunCommand();
            if (!onToolbar_) return Banner();
            return scoreOnly([this] { Callout(); });
        case Print:
        case Transpose:
        case SendByEmail:
            // Unlike Save, an entry found in the menu does not change the tab here, even without a
            // score.
            if (onToolbar_) Tab(ToolbarPage::Score);
            RunCommand();
            if (!onToolbar_) return Banner();
            return scoreOnly([this] { Callout(); });
        case ScoreSetup:
        case VoicesAndStaves:
            if (onToolbar_ || !hasScore_) Tab(ToolbarPage::Score);
            RunCommand();
            // The test on the score covers the banner too, so without a score neither hint
            // appears.
            return scoreOnly([this] { CalloutOrBanner(); });
        case Notes:
        case Rests:
        case Dynamics:
        case Accents:
        case Relations:
        case AutoBeamButton:
        case OctaveLines:
        case PedalLines:
            return RunThenPoint(ToolbarPage::Notation);
        case Export:
            Tab(ToolbarPage::Score);
            RunCommand();
            return scoreOnly([this] { Callout(); });
        case VoiceMenu:
        case RepeatMenu:
        case MeasureMenu:
            // The tab is selected first, since the menu is to open at a button on it.
            EntryTab();
            RunAtAnchor();
            return scoreOnly([this] { Callout(); });
        case Voltas:
            EntryTab();
            RunCommand();
            return scoreOnly([this] { Callout(); });
        case SignatureMenu:
            Tab(ToolbarPage::Notation);
            RunAtAnchor();
            return scoreOnly([this] { Callout(); });
        case Options:
        case Transcribe:
            if (onToolbar_) Tab(ToolbarPage::Score);
            RunCommand();
            return CalloutOrBanner();
        case NewScoreMenu:
        case CloudMenu:
            Tab(ToolbarPage::Score);
            RunAtAnchor();
            return Callout();
        case NewDrumScore:
            if (onToolbar_) Tab(ToolbarPage::Drums);
            RunCommand();
            if (!onToolbar_) return Banner();
            return scoreOnly([this] {
                // Points at the button for a new drum score if the toolbar shows it, otherwise at
                // the menu button NewDrumScoreMenu.
                Callout(window_.Toolbar().IsButtonShown(CommandId(NewDrumScore)) ? NewDrumScore : NewDrumScoreMenu);
            });
        case AutoFormatButton:
            Tab(ToolbarPage::Edit);
            RunCommand();
            return scoreOnly([this] { Callout(); });
        case RunNotewise:
        case RunTunewell:
        case RunBeatmark:
        case RunConvira:
        case RunTrackmere:
        case RunSonvale:
            RunCommand();
            if (!onToolbar_) return Banner();
            Tab(ToolbarPage::Suite);
            return Callout();
        case HelpTablature:
        case HelpDrumKits:
            // Only runs the command: no tab change, callout or banner.
            return RunCommand();
        case NewGuitarScoreMenu:
            Tab(ToolbarPage::Guitar);
            RunAtAnchor();
            return Callout();
        case ChordDisplayMenu:
            Tab(ToolbarPage::Guitar);
            RunAtAnchor();
            return scoreOnly([this] { Callout(); });
        case ChordTool:
        case FretboardTool:
        case Tuning:
        case GuitarNotes:
            Tab(ToolbarPage::Guitar);
            RunCommand();
            return scoreOnly([this] { Callout(); });
        case DrumNotes:
            Tab(ToolbarPage::Drums);
            RunCommand();
            return scoreOnly([this] { Callout(); });
        case DrumInstrumentMenu:
            Tab(ToolbarPage::Drums);
            RunAtAnchor();
            // The menu opens at its own button, but the callout points at the note-head button,
            // and only for a selected object on a percussion staff.
            return CalloutOnDrums(NoteHeadMenu);
        case NoteHeadMenu:
            Tab(ToolbarPage::Drums);
            // The reverse of the case above: the note-head menu opens at the anchor of the drum
            // instrument button.
            window_.RunAtMenuAnchor(NoteHeadMenu, DrumInstrumentMenu);
            return CalloutOnDrums(NoteHeadMenu);
        case DrumKitButton:
            Tab(ToolbarPage::Drums);
            RunCommand();
            return CalloutOnDrums(DrumKitButton);
        case MidiMenu:
            Tab(ToolbarPage::Score);
            RunAtAnchor();
            return scoreOnly([this] { Callout(); });
        case ToggleKeyboard:
            Tab(ToolbarPage::Score);
            RunCommand();
            return scoreOnly([this] { Callout(); });
        case NoteColour:
            RunCommand();
            EntryTab();
            return Callout();
        case MoreSymbolsMenu:
            Tab(ToolbarPage::Notation);
            return RunAtAnchor();
        case Help:
        case Forum:
        case Faq:
        case VideoTutorials:
            Tab(ToolbarPage::Help);
            RunCommand();
            return Callout();
        case NamedSearchEntry:
            // Nothing is run for this entry; the banner with its path is the whole answer.
            return Banner();
        case OpenButton:
            // Runs Open in place of the entry's own command, while the callout still points at
            // OpenButton.
            window_.Run(Open);
            Tab(ToolbarPage::Score);
            return Callout();
        default:
            break;
    }
    // The rest of the edit tab's commands.
    if (in(Cut, Redo) || in(InsertBar, Delete) || command == AutoLayout) return RunThenShow(ToolbarPage::Edit);
    // A toolbar entry that no rule above has taken does nothing. What remains comes from the menu
    // and runs only with a score open.
    if (onToolbar_) return;
    if (!hasScore_) {
        Tab(ToolbarPage::Score);
        return notices_.ShowNoScoreNotice(entry_.label);
    }
    RunCommand();
    Banner();
    window_.UpdateControls();
}

}  // namespace

void RunSearchResult(MainScoreWindow& window, Notices& notices, const FeatureEntry& entry) {
    // The temporary lives until Run returns, so the references it holds need to last only for this
    // call.
    SearchResult(window, notices, entry).Run();
}

}  // namespace varnelo
