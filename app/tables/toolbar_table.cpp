/*
 * Describes the tabs of the main toolbar and the caption buttons, and decides which buttons a user
 * gets to see. The tables hold every variant of a button at once; CreateMainToolbar makes them all
 * and then hides the ones that do not apply. The drum and guitar tabs start in their plain form,
 * and ApplyDrumTabVariant and ApplyGuitarTabVariant swap in the alternatives later, so they must
 * run after the toolbar has been created. Hiding goes by command, which is why two variants of a
 * button need different commands.
 */
#include "app/tables/toolbar_table.h"

#include "app/tables/shortcut_table.h"
#include "editor/vocabulary/command.h"
#include "pictures/app.h"
#include "pictures/controls.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

using enum Command;
using Button = ToolbarButtonRecord;
using Buttons = std::vector<Button>;

constexpr auto Toggle = ToolbarButtonStyle::Checkable;
constexpr auto Split = ToolbarButtonStyle::Split;
constexpr auto DropDown = ToolbarButtonStyle::DropDown;
// Combines the two styles for a button that can look pressed and also has an arrow with a menu.
// Such a button has two commands in its record, its own and that of the menu.
constexpr auto ToolSplit = Toggle | Split;
// Here the button's only command is the one for its menu, so its record names no second command.
constexpr auto ToolDropDown = Toggle | DropDown;

// clang-format off
constexpr Button Wizard = {NewScore, picture::NewWizard, L"Nieuw", L"Partituurwizard"};
// Has the same picture and tooltip as Wizard but another command, so that one of the two can be
// hidden. The lists that contain one contain both, next to each other, and the choice under
// Feature::Newbtn leaves a single one showing.
constexpr Button Templates = {NewFromTemplate, picture::NewWizard, L"Sjablonen", L"Partituurwizard"};
// This button and the three after it are constants because several tabs repeat them; a change here
// shows on each of those tabs.
constexpr Button Bars = {MeasureMenu, picture::AddBar, L"Maat", L"Voeg toe, voer in of verwijder maten", ToolDropDown};
constexpr Button Repeats = {RepeatMenu, picture::RepeatTool, L"Herhaling", L"Tool voor wijziging van maatstreepherhaling", ToolDropDown};
constexpr Button Voices = {VoiceMenu, picture::VoiceChoice, L"Spraak", L"Selecteer de te wijzigen spraak", DropDown};
constexpr Button Endings = {Voltas, picture::VoltaTool, L"Volta", L"Herhaaltekentool", ToolSplit, VoltasMenu};

// The notation, drum and guitar tabs each have a notes button with the same text and menu. Each
// passes a command and a picture of its own, so the buttons can be told apart.
constexpr Button NotesButton(Command command, Picture quarter) {
    return {command, quarter, L"Noten", L"Voeg noten in", ToolSplit, NotesMenu};
}

// Not constexpr like its neighbours, because the label depends on a feature that is known only at
// run time. The tabs that use it are therefore built by functions instead of being constant
// arrays.
Button NewProject(Command command, std::wstring_view tooltip, ToolbarButtonStyle style) {
    return {command, picture::NewBlank, IsFeatureOn(Feature::PlusNewProject) ? L"+ Nieuw Project" : L"Nieuw Project", tooltip, style};
}

// Open, Save and Export stand beside the split buttons that can replace them. The list is not what
// the user sees: with Feature::SaveButton on, for instance, the one split button stays and both
// Save and Export are hidden.
Buttons ScoreButtons() {
    return {
        Wizard,
        NewProject(NewScoreMenu, L"Nieuwe Lege Partituur", ToolDropDown),
        Templates,
        {Open, picture::OpenScore, L"Open", L"Open Partituur"},
        {OpenButton, picture::OpenScore, L"Open", L"Open Partituur", Split, OpenRecentMenu},
        {Save, picture::SaveScore, L"Bewaar", L"Bewaar Partituur"},
        {Export, picture::ExportScore, L"Exporteer", L"Exporteer Partituur", Split, ExportMenu},
        {SaveButton, picture::SaveScore, L"Bewaar", L"Bewaar Partituur", Split, SaveExportMenu},
        ToolbarSeparator,
        ToolbarSeparator,
        {SendByEmail, picture::SendScore, L"Verzend", L"Verzend Partituur naar e-mail"},
        {CloudMenu, picture::Cloud, L"Cloud", L"Upload/download van een cloudservice", ToolDropDown},
        ToolbarSeparator,
        {ScoreSetup, picture::ScoreSetup, L"Instellingen", L"Partituurinstellingen"},
        {VoicesAndStaves, picture::PartsAndStaves, L"Stel Stemmen in", L"Voeg toe, verwijder en/of configureer stemmen en notenbalken"},
        {Print, picture::PrintScore, L"Afdrukken", L"Druk Partituur af", Split, PrintMenu},
        ToolbarSeparator,
        {MidiMenu, picture::MidiInput, L"MIDI", L"MIDI-opname-instellingen", ToolDropDown},
        {ToggleKeyboard, picture::PianoKeys, L"Piano", L"Toon/Verbrg schermtoetsenbord voor MIDI-opname"},
        {Transcribe, picture::Transcribe, L"Ruzedivirev", L"Muziek Ruzedivirev"},
        {Transpose, picture::Transpose, L"Transponeren", L"Transponeren"},
        {Options, picture::ProgramOptions, L"Opties", L"Open Opties"},
        ToolbarSeparator,
    };
}

// The first buttons include the single auto-format commands as well as the split button that
// gathers them. The single ones are in HiddenButtons, so only the split one shows, but all of them
// are created.
Buttons EditButtons() {
    return {
        {AutoLayout, picture::BarsPerLine, L"Layout", L"Alle maten automatisch herindelen"},
        {AutoFormat, picture::FormatScore, L"Auto Formaat", L"Plaatst automatisch alle noten"},
        {AutoFormatBars, picture::FormatBars, L"Auto Formaat Maat", L"Plaats automatisch noten in de geselecteerde maten"},
        {AutoFormatNewNotesButton, picture::FormatNewNotes, L"Auto Formaat Nieuwe Noten", L"Plaats de noten automatisch als ze worden geplaatst.", Toggle},
        {AutoFormatButton, picture::FormatScore, L"Auto Formaat", L"Plaatst automatisch alle noten", Split, AutoFormatMenu},
        {NoteColour, picture::NoteColour, L"Nootkleur", L"Wijzig de kleur van de geselecteerde noten"},
        ToolbarSeparator,
        {Undo, picture::EditUndo, L"Herstel", L"Herstel"},
        {Redo, picture::EditRedo, L"Opnieuw", L"Opnieuw"},
        ToolbarSeparator,
        {Delete, picture::EditDelete, L"Verwijder", L"Verwijder de geselecteerde object"},
        {Cut, picture::EditCut, L"Knip", L"Knip naar klembord"},
        {Copy, picture::EditCopy, L"Kopieer", L"Kopieer naar klembord"},
        {Paste, picture::EditPaste, L"Plak", L"Plak van klembord"},
        ToolbarSeparator,
        {InsertBar, picture::InsertBar, L"Voeg Maat in", L"Voeg een nieuwe maat in vóór de geselecteerde maat"},
        {AddBar, picture::AddBar, L"Voeg Maat toe", L"Voeg een nieuwe maat toe aan het einde van de partituur"},
    };
}

// Tools that stay chosen are Checkable, so the toolbar can show which one is in use. A tool has no
// toolbar command of its own; CommandOf supplies it. Buttons with a menu name that menu last, as
// in Rests with RestsMenu.
Buttons NotationButtons() {
    return {
        {CommandOf(Tool::Select), picture::SelectTool, L"Selecteer", L"Selectietool", Toggle},
        {CommandOf(Tool::Pan), picture::PanTool, L"Pan", L"Pantool (Houd Linkermuisknop Ingedrukt)", Toggle},
        {CommandOf(Tool::Zoom), picture::ZoomTool, L"Zoom", L"Zoomtool", Toggle},
        ToolbarSeparator,
        Bars,
        {CommandOf(Tool::Barline), picture::BarlineTool, L"Maatstreep", L"Maatstreeptool", ToolSplit, BarlineMenu},
        Repeats,
        ToolbarSeparator,
        Voices,
        NotesButton(Notes, picture::QuarterNoteTool),
        {Rests, picture::QuarterRestTool, L"Rust", L"Voeg rust in", ToolSplit, RestsMenu},
        {AutoBeamButton, picture::Beams, L"Waardestrepen", L"Automatisch/Breken Waardestrepen", ToolSplit, BeamMenu},
        ToolbarSeparator,
        {Dynamics, picture::MezzoForteTool, L"Dynamiek", L"Voeg dynamieken in", ToolSplit, DynamicsMenu},
        {Accents, picture::SforzatoTool, L"Accent", L"Voeg accent in", ToolSplit, AccentsMenu},
        {OctaveLines, picture::OctaveUpTool, L"Octaaflijn", L"Voeg octaaflijn in", ToolSplit, OctaveLinesMenu},
        {PedalLines, picture::PedalTool, L"Pedaallijn", L"Voeg pedaallijn in", ToolSplit, PedalLinesMenu},
        {MoreSymbolsMenu, picture::MoreSymbols, L"Meer Symbolen", L"Toon meer nootsymbolen", ToolDropDown},
        ToolbarSeparator,
        {CommandOf(Tool::Text), picture::TextTool, L"Tekst", L"Teksttool", Toggle},
        {CommandOf(Tool::Lyrics), picture::LyricsTool, L"Tekst", L"Lyrictool", ToolSplit, TextMenu},
        ToolbarSeparator,
        {Relations, picture::SlurTool, L"Relaties", L"Voeg een nootrelatie in", ToolSplit, RelationsMenu},
        Endings,
        {SignatureMenu, picture::Signatures, L"Soorten", L"Soortwijzigingstools", ToolDropDown},
    };
}

// Holds both forms of the new-score button and both forms of the drum kit button. The drum kit's
// plain form is always hidden, whereas the new-score pair is settled by CreateMainToolbar and
// ApplyDrumTabVariant.
Buttons DrumButtons() {
    // Both new-score buttons take this tooltip, so the swap between them does not change the text.
    // The view points at a string literal and stays valid after the function returns.
    constexpr std::wstring_view NewTip = L"Nieuwe Lege Drumkitpartituur";
    return {
        Wizard,
        NewProject(NewDrumScore, NewTip, ToolbarButtonStyle::Plain),
        NewProject(NewDrumScoreMenu, NewTip, DropDown),
        Templates,
        {DrumKitButton, picture::DrumKit, L"Drumkit", L"Bewerk drumkitkaart van de geselecteerde notenbalk", Split, DrumKitMapMenu},
        {DrumKit, picture::DrumKit, L"Drumkit", L"Bewerk drumkitkaart van de geselecteerde notenbalk"},
        {DrumInstrumentMenu, picture::DrumInstruments, L"Instrumenten", L"Wijzig het instrument van geselecteerde noot", DropDown},
        ToolbarSeparator,
        Bars,
        Repeats,
        ToolbarSeparator,
        Voices,
        NotesButton(DrumNotes, picture::DrumQuarter),
        {NoteHeadMenu, picture::NormalHead, L"Nootkop", L"Wijzig de nootkopsoort van de geselecteerde noot.", DropDown},
        ToolbarSeparator,
        Endings,
        ToolbarSeparator,
        {HelpDrumKits, picture::HelpPage, L"Help", L"Open help-pagina drumkit"},
    };
}

// Both fretboard buttons are listed side by side under the same label and picture. The one with
// the string menu starts hidden, and ApplyGuitarTabVariant exchanges them.
Buttons GuitarButtons() {
    return {
        Wizard,
        NewProject(NewGuitarScoreMenu, L"Nieuwe Lege Tablatuur Partituur", ToolDropDown),
        Templates,
        {Tuning, picture::StringTuning, L"Afstemming", L"Selecteer of bewerk het aantal en de afstemgegevens van snaren"},
        {ChordTool, picture::NewChordTool, L"Akkoord", L"Voeg nieuw akkoord toe"},
        {FretboardTool, picture::FretboardTool, L"Toets", L"Toetspaneel werkset"},
        {FretboardButton, picture::FretboardTool, L"Toets", L"Toetspaneel werkset", Split, FretboardStringsMenu},
        {ChordDisplayMenu, picture::ChordDisplay, L"Weergave", L"Opgeven hoe akkoorden worden weergegeven op de partituur", ToolDropDown},
        ToolbarSeparator,
        Bars,
        Repeats,
        ToolbarSeparator,
        Voices,
        NotesButton(GuitarNotes, picture::GuitarQuarter),
        ToolbarSeparator,
        Endings,
        ToolbarSeparator,
        {HelpTablature, picture::HelpPage, L"Help", L"Open help-pagina tablatuur"},
    };
}

// No label here depends on a feature, so this tab and the suite's can be constant arrays.
constexpr Button HelpButtons[] = {
    {Help, picture::HelpPage, L"Help", L"Help-inhoud"},
    {Forum, picture::HelpForum, L"Forum", L"Communityforum"},
    {Faq, picture::HelpFaq, L"FAQ", L" FAQ-pagina"},
    {VideoTutorials, picture::HelpTutorial, L"Tutorial", L"Nuttige videotutorials over notatie bekijken"},
    ToolbarSeparator,
};

// The first row is created like the rest but never shows, since HiddenButtons names its command.
// The program can still be started from the main menu.
constexpr Button SuiteButtons[] = {
    {RunNotewise, picture::SuiteNotewise, L"Notewise", L"Uitvoeren: Notewise Muziektranscriptiesoftware"},
    {RunTrackmere, picture::SuiteTrackmere, L"Trackmere", L"Uitvoeren: Trackmere Multitrack Opnamesoftware"},
    {RunSonvale, picture::SuiteSonvale, L"Sonvale", L"Uitvoeren: Sonvale Audiobewerkingssoftware"},
    {RunConvira, picture::SuiteConvira, L"Convira", L"Uitvoeren: Convira Audioconversiesoftware"},
    {RunTunewell, picture::SuiteTunewell, L"Tunewell", L"Uitvoeren: Tunewell Gitaarstemmer"},
    {RunBeatmark, picture::SuiteBeatmark, L"Beatmark", L"Uitvoeren: Beatmark Metronoomsoftware"},
};

constexpr CaptionButton QuickButtons[] = {
    {NewScore, picture::CaptionNew, L"Nieuw"},
    {Open, picture::CaptionOpen, L"Open"},
    {Save, picture::CaptionSave, L"Bewaar"},
    {Undo, picture::CaptionUndo, L"Herstel"},
    {Redo, picture::CaptionRedo, L"Opnieuw"},
};
// clang-format on

/// A variant that shows one button in place of another.
struct ButtonChoice {
    // Exactly one of the two commands is hidden for each row, whichever way the feature is set. A
    // button that replaces two others needs two rows.
    Feature feature;
    Command whenOn;
    Command whenOff;
};

// SaveButton stands for both Save and Export and so appears twice. With its feature on, the rows
// hide Save and Export; with it off, both rows hide SaveButton, and the second time changes
// nothing.
constexpr ButtonChoice ButtonChoices[] = {
    {Feature::Newbtn, NewFromTemplate, NewScore},
    {Feature::SaveButton, SaveButton, Save},
    {Feature::SaveButton, SaveButton, Export},
    {Feature::OpenButtonWithRecent, OpenButton, Open},
};

/// Always hidden: the split button 1350 stands for the separate auto-format buttons, 2057 for the drum kit's plain
/// button, and the first program of the suite is not offered from the toolbar.
constexpr Command HiddenButtons[] = {AutoFormat, AutoFormatBars, AutoFormatNewNotesButton, DrumKit, RunNotewise};

/// The label is asked for only where the tab is shown.
bool IsStringsTabLabel() {
    // With the tab hidden the second feature is not evaluated at all, because the && stops at the
    // first false operand.
    return IsFeatureOn(Feature::Guitartoolbartab) && IsFeatureOn(Feature::Stringslbl);
}

}  // namespace

// Builds the lists, creates the toolbar from them, and only then hides what this user should not
// have. All the hiding calls refer to buttons or tabs by identifier, so those must exist first.
void CreateMainToolbar(Window& owner, TabbedToolbar& toolbar) {
    // The lists are named locals so that they last until the function ends; a tab record that
    // merely refers to its list stays valid throughout Create.
    const Buttons score = ScoreButtons();
    const Buttons edit = EditButtons();
    const Buttons notation = NotationButtons();
    const Buttons drums = DrumButtons();
    const Buttons guitar = GuitarButtons();
    const ToolbarTabRecord tabs[] = {
        {ScoreToolbarTab, L"Partituur", score},
        {EditToolbarTab, L"Bewerk", edit},
        {NotationToolbarTab, L"Notatie", notation},
        {DrumsToolbarTab, L"Drums", drums},
        {GuitarToolbarTab, IsStringsTabLabel() ? L"Snaren" : L"Gitaar", guitar},
        {HelpToolbarTab, L"Help", HelpButtons},
        {SuiteToolbarTab, L"Suite", SuiteButtons},
    };
    toolbar.Create(owner, tabs);
    toolbar.SetShortcuts(ShortcutTable());
    // The guitar tab is created whatever the feature says and only hidden without it, so the later
    // calls that name its buttons need no check of their own.
    toolbar.SetTabHidden(GuitarToolbarTab, !IsFeatureOn(Feature::Guitartoolbartab));
    for (const Command command : HiddenButtons) toolbar.SetButtonHidden(command, true);
    for (const ButtonChoice& choice : ButtonChoices) {
        // Hides the loser of each pair. With Newbtn on, NewScore is hidden and NewFromTemplate
        // stays; with it off, it is the other way round.
        toolbar.SetButtonHidden(IsFeatureOn(choice.feature) ? choice.whenOff : choice.whenOn, true);
    }
    // The alternatives start hidden; choosing their tab swaps them in where this user has them.
    toolbar.SetButtonHidden(NewDrumScoreMenu, true);
    // FretboardTool stays visible next to it, so until ApplyGuitarTabVariant runs the guitar tab
    // shows the plain button.
    toolbar.SetButtonHidden(FretboardButton, true);
}

// Works in one direction only: with either feature off it returns and leaves the state set at
// creation, in which the plain button shows. Calling it again has no further effect.
void ApplyDrumTabVariant(TabbedToolbar& toolbar) {
    // The drop-down offers the snare-drum score beside the drum kit's, and only where that score exists.
    if (!IsFeatureOn(Feature::Tmpltsnare) || !IsFeatureOn(Feature::Menusnare)) return;
    toolbar.SetButtonHidden(NewDrumScore, true);
    // Undoes the hiding done at creation. The two calls belong together, or the tab would show
    // both new-score buttons or neither.
    toolbar.SetButtonHidden(NewDrumScoreMenu, false);
}

// With the feature on, the plain button gives way to the one with the string menu, and a repeated
// call gives the same result.
void ApplyGuitarTabVariant(TabbedToolbar& toolbar) {
    if (IsFeatureOn(Feature::FretboardStringsButton)) {
        toolbar.SetButtonHidden(FretboardTool, true);
        toolbar.SetButtonHidden(FretboardButton, false);
    } else {
        // Already so after CreateMainToolbar, which hides this button itself; repeating it keeps
        // this branch right whatever ran before. FretboardTool is not touched here, since this
        // code hides it only in the other branch.
        toolbar.SetButtonHidden(FretboardButton, true);
    }
}

// The span refers to a constant array with static lifetime, so the caller may keep it. These
// buttons are not subject to the hiding rules above, and their order is the order of the array.
std::span<const CaptionButton> CaptionButtons() {
    return QuickButtons;
}

}  // namespace varnelo
