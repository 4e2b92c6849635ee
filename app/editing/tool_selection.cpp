/*
 * Registers the commands that choose a tool for the active score view, and keeps for each split
 * button the tool last chosen from its family. The constructor fills the window's command table
 * from runs of tools, from single tools and from the family table. The handlers lead to
 * SelectTool, which brings the family's button up to date, hands the tool to the view and
 * refreshes the controls. A family's menu chooses nothing itself: its items carry the ids of tool
 * commands, so a pick comes back through the command table. The family table ties all this
 * together, and its entries are told apart by address.
 */
#include "app/editing/tool_selection.h"

#include <algorithm>

#include "app/editing/hints.h"
#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/tables/picture_run.h"
#include "app/tables/shortcut_table.h"
#include "app/tables/submenu_tables.h"
#include "editor/view/score_area.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

using enum Tool;

// The commands of a run must lie in the same order as its tools, because the index of the command
// within the run is applied to `first` to find the tool.
struct ToolRun {
    Tool first;
    Tool last;
};

/// The tools that have a command and are not added one by one.
constexpr ToolRun PlainTools[] = {
    {MultiBarRest, PhraseMark},        {WholeNote, Tool::Tuplet},
    {MezzoForte, ThirdEnding},         {FirstClef, LastClef},
    {TimeFourFour, TimeSixFour},       {BeginRepeat, LastJumpMark},
    {FirstOctaveLine, LastOctaveLine}, {FirstPedalLine, LastPedalLine},
};

// Searched before the ranges in ToolImage, so an entry here wins over a picture worked out from a
// tool's place. PhraseMark and Slur share one picture.
constexpr std::pair<Tool, Picture> SinglePictures[] = {
    {MultiBarRest, picture::MultiBarRestTool},
    {PhraseMark, picture::SlurTool},
    {Tool::Slur, picture::SlurTool},
    {Tool::Tuplet, picture::TupletTool},
    {MezzoForte, picture::MezzoForteTool},
    {MezzoPiano, picture::MezzoPianoTool},
    {Forte, picture::ForteTool},
    {Piano, picture::PianoTool},
    {Fortissimo, picture::FortissimoTool},
    {Pianissimo, picture::PianissimoTool},
    {Fortississimo, picture::FortississimoTool},
    {Pianississimo, picture::PianississimoTool},
    {Sforzato, picture::SforzatoTool},
    {Sforzando, picture::SforzandoTool},
    {Forzando, picture::ForzandoTool},
    {FortePiano, picture::FortePianoTool},
    {Rinforzando, picture::RinforzandoTool},
    {Crescendo, picture::CrescendoTool},
    {Diminuendo, picture::DiminuendoTool},
};

// Needs the pictures of a series to lie in the order of the duration values, starting at the
// whole: a tool whose duration has the value 2 gets the picture at offset 2 from `whole`.
Picture DurationPicture(Picture whole, Tool tool) {
    return PictureAt(whole, static_cast<int>(ToolDuration(tool)));
}

/// Only for a tool that belongs to a family.
Picture ToolImage(Tool tool) {
    for (const auto& [pictured, image] : SinglePictures) {
        if (pictured == tool) return image;
    }
    if (IsNoteTool(tool)) return DurationPicture(picture::WholeNoteTool, tool);
    if (IsRestTool(tool)) return DurationPicture(picture::WholeRestTool, tool);
    if (IsToolIn(tool, Volta, ThirdEnding)) return PictureAt(picture::VoltaTool, ToolIndex(tool, Volta));
    // The last two cases rest on elimination: what is left up to LastOctaveLine counts as an
    // octave line, and all the rest as a pedal line. A tool of a new family therefore needs a
    // picture or a test of its own above this line.
    if (tool <= LastOctaveLine) return PictureAt(picture::OctaveUpTool, ToolIndex(tool, FirstOctaveLine));
    return PictureAt(picture::PedalTool, ToolIndex(tool, FirstPedalLine));
}

void AppendTies(PopupMenu& menu) {
    menu.AppendSeparator();
    // Without the feature there is one choice, so it stands in the menu itself rather than in a
    // submenu.
    if (!IsFeatureOn(Feature::Ntnmultipletie)) {
        menu.AppendItem(Command::Tie, L"Gebonden");
        return;
    }
    PopupMenu ties;
    ties.AppendItem(Command::Tie, L"Enkele Overbinding").AppendItem(Command::MultipleTie, L"Meerdere Overbindingen");
    menu.AppendSubmenu(L"Overbinding", std::move(ties));
}

}  // namespace

// Handlers keep references to a family and the checked state compares addresses, so a Family must
// be an entry of the static table and never a copy.
struct ToolSelection::Family {
    Command button;
    Command menu;
    const wchar_t* name;
    // Besides filling the menu, the items decide which tools belong to the family, since FamilyOf
    // searches them.
    std::span<const MenuRecord> items;
    // What the button selects until another tool of the family has been chosen.
    Tool firstChoice;
    /// What the button and its menu say when no score is open.
    void (Notices::*noScore)(const WideString&) = &Notices::ShowNoScoreDialog;
};

std::span<const ToolSelection::Family> ToolSelection::Families() {
    // Without a score the notes and voltas offer the dialog only on the notation tab, else a callout.
    constexpr auto Report = &Notices::ReportNoScore;
    // Static, because the handlers made in AddFamilyCommands refer to these entries long after
    // this call has returned.
    static constexpr Family Table[] = {
        {Command::Notes, Command::NotesMenu, L"Opmerkingen", submenu::Notes, QuarterNote, Report},
        {Command::Rests, Command::RestsMenu, L"Rust", submenu::Rests, QuarterRest},
        {Command::Dynamics, Command::DynamicsMenu, L"Dynamiek", submenu::Dynamics, MezzoForte},
        {Command::Accents, Command::AccentsMenu, L"Accent", submenu::Accents, Sforzato},
        {Command::OctaveLines, Command::OctaveLinesMenu, L"Octaaflijn", submenu::OctaveLines, FirstOctaveLine},
        {Command::PedalLines, Command::PedalLinesMenu, L"Pedaallijn", submenu::PedalLines, FirstPedalLine},
        {Command::Relations, Command::RelationsMenu, L"Relaties", submenu::Relations, Tool::Slur},
        {Command::Voltas, Command::VoltasMenu, L"Volta", submenu::Voltas, Volta, Report},
    };
    return Table;
}

const ToolSelection::Family* ToolSelection::FamilyOf(Tool tool) {
    // The multi-bar rest is not looked up in the rests table, as its item is appended to that menu
    // separately. Searching for the whole rest in its place finds the rests family.
    const int command = ToolCommand(tool == MultiBarRest ? WholeRest : tool);
    for (const Family& family : Families()) {
        if (std::ranges::any_of(family.items, [&](const MenuRecord& item) { return item.id == command; })) {
            return &family;
        }
    }
    // A tool outside the families, which leaves the split buttons as they are.
    return nullptr;
}

ToolSelection::ToolSelection(MainScoreWindow& window, Notices& notices, Hints& hints)
    : window_(window), notices_(notices), hints_(hints) {
    AddToolCommands();
    for (const Family& family : Families()) AddFamilyCommands(family);
}

void ToolSelection::AddToolCommands() {
    CommandTable& commands = window_.Commands();
    // The handler copies `run`, because it outlives both the loop and this function. The entry is
    // returned so that each caller can set its own condition for being enabled.
    const auto addRun = [&](ToolRun run) {
        return commands.AddRun(CommandOf(run.first), CommandOf(run.last),
                               [this, run](int index) { SelectTool(ToolAt(run.first, index)); });
    };
    for (const ToolRun& run : PlainTools) addRun(run).EnabledWhen(window_.HasScore());
    addRun({FirstKey, LastKey}).EnabledWhen([this] {
        return window_.ActiveView() && window_.ActiveView()->GetScore().HasStandardStaff();
    });

    AddSingleTool(Select, L"Selecteer");
    AddSingleTool(Pan, L"Pan");
    AddSingleTool(Zoom, L"Zoom");
    AddSingleTool(Text, L"Tekst");
    AddSingleTool(Lyrics, L"Tekst");
    for (const Tool tool : {Barline, DoubleBarline, FinalBarline}) AddSingleTool(tool, L"Maatstreep");
    // A second way to the selection tool, which shows no dialog when there is no score.
    commands.Add(Command::SelectPointer, [this] { SelectTool(Select); });
    // Pictures are not placed with a tool; a score gives the command nothing to do.
    commands.Add(Command::ImageTool, [this] {
        if (!window_.ActiveView()) notices_.ShowNoScoreDialog(L"Afbeelding");
    });
}

void ToolSelection::AddSingleTool(Tool tool, const wchar_t* name) {
    const auto select = [this, tool, name] {
        // GetKeyState is negative while a key is down. Without a score the dialog is thus held
        // back only for Select with Escape pressed; choosing Select in another way still shows it.
        if (window_.ActiveView()) return SelectTool(tool);
        // Escape is this command's key, and must not raise a dialog that it is also the key to close.
        if (tool != Select || GetKeyState(VK_ESCAPE) >= 0) notices_.ShowNoScoreDialog(name);
    };
    const auto isCurrent = [this, tool] {
        const Tool current = CurrentTool();
        // The standard barline's command also stands for the two variants: with FinalBarline
        // current, both Barline and FinalBarline read as checked.
        const bool sharesButton = tool == Barline && IsToolIn(current, DoubleBarline, FinalBarline);
        return window_.ActiveView() && (current == tool || sharesButton);
    };
    window_.Commands().Add(CommandOf(tool), select).EnabledWhen(window_.HasScore()).CheckedWhen(isCurrent);
}

void ToolSelection::AddFamilyCommands(const Family& family) {
    // Must be set before a handler can run: reading a missing key with operator[] would insert a
    // zero tool instead of the family's first choice.
    remembered_[family.button] = family.firstChoice;
    const auto select = [this, &family] {
        window_.ActiveView() ? SelectTool(remembered_[family.button]) : (notices_.*family.noScore)(family.name);
    };
    // The three note buttons share one handler and one remembered tool, kept under Command::Notes,
    // so a duration chosen on one tab also holds for the others.
    CommandTable& commands = window_.Commands();
    (family.button == Command::Notes ? commands.Add({Command::Notes, Command::GuitarNotes, Command::DrumNotes}, select)
                                     : commands.Add(family.button, select))
        .EnabledWhen(window_.HasScore())
        .CheckedWhen([this, &family] { return FamilyOf(CurrentTool()) == &family; });
    commands.Add(family.menu, [this, &family] { ShowFamilyMenu(family); });
}

void ToolSelection::ShowFamilyMenu(const Family& family) {
    if (!window_.ActiveView()) return (notices_.*family.noScore)(family.name);
    PopupMenu menu(ShortcutTable());
    menu.AppendTable(family.items);
    if (family.button == Command::Rests) menu.AppendTable({&submenu::MultiBarRest, 1});
    if (family.button == Command::Relations) AppendTies(menu);
    // Only after all items have been appended, or a remembered multi-bar rest would have no item
    // to mark yet.
    CheckMenuItem(menu.Handle(), ToolCommand(remembered_[family.button]), MF_CHECKED);
    window_.ApplyCommandStates(menu.Handle());
    window_.TrackMenuAtAnchorOrMouse(menu);
}

Tool ToolSelection::CurrentTool() const {
    return window_.ActiveView() ? window_.ActiveView()->CurrentTool() : Select;
}

void ToolSelection::SelectTool(Tool tool, const ToolParameter& parameter) {
    // Comes before the test for a view, so the family's button remembers the choice even when no
    // score is open.
    UpdateToolGroupButton(tool);
    // The old banner goes first; hiding it later would take away the one about lyrics that may be
    // shown below.
    notices_.HideBannerUnlessHeld();
    ScoreEditorView* view = window_.ActiveView();
    if (!view) return;
    // Lyrics hang on notes, so without notes the view keeps its present tool and the banner says
    // why. In the other case the hint appears only if the view accepts the tool.
    if (tool == Lyrics && view->GetScore().RangeIsEmpty({}, Content::Notes)) {
        notices_.ShowBanner(
            L"Voeg noten toe aan uw partituur om de teksttekst te gebruiken. Teksten zijn bijgevoegd aan noten.");
    } else if (view->SetCurrentTool(tool, parameter)) {
        hints_.ShowToolHint(tool);
    }
    // Also needed after a refusal, so that the checked buttons show the tool that is really
    // current.
    window_.UpdateControls();
}

void ToolSelection::UpdateToolGroupButton(Tool tool) {
    const Family* family = FamilyOf(tool);
    if (!family) return;
    remembered_[family->button] = tool;
    TabbedToolbar& toolbar = window_.Toolbar();
    toolbar.SetButtonImage(family->button, ToolImage(tool));
    // One chosen duration changes three buttons, each from its own series of pictures.
    if (IsNoteTool(tool)) {
        toolbar.SetButtonImage(Command::GuitarNotes, DurationPicture(picture::GuitarWhole, tool));
        toolbar.SetButtonImage(Command::DrumNotes, DurationPicture(picture::DrumWhole, tool));
    }
}

// Each view has its own tool, while the buttons are shared by all tabs. Coming to a tab with a
// half note as its tool makes the notes button show and select half notes; without a tab the
// buttons stay as they were.
void ToolSelection::OnTabActivated(ScoreTab* tab) {
    if (tab) UpdateToolGroupButton(tab->View().CurrentTool());
}

}  // namespace varnelo
