/*
 * Builds the records of the main menu, one function for each top-level menu, and joins them in
 * menu-bar order in MainMenuTable. Each function nests lists of records: its own commands, runs of
 * commands named by their first member, and the lists in submenu that the toolbar's menus share.
 * Features are asked about while the records are being built, so a table that has been returned
 * keeps the variants it was built with. The order of the entries is the order on screen, save for
 * the zoom levels, which are numbered one way and shown the other.
 */
#include "app/tables/main_menu_table.h"

#include <algorithm>

#include "app/tables/submenu_tables.h"
#include "editor/commands/menus/menu_table.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

using enum Command;
using namespace menu_table;

// Lets an optional entry stand in the middle of a menu's braces: with the feature off it yields an
// empty list, so the entries around it need no condition of their own. The items are built by the
// caller either way; only their use depends on the feature.
Items With(Feature feature, const Items& items) {
    return IsFeatureOn(feature) ? items : Items();
}

// Only the first command is passed in, so the three labels must stand in the order of the commands
// that follow it: first system only, first system of each page, every system. A caller's command
// group needs those three choices in that same order.
Items Repetitions(Command first) {
    return Run(first, {L"Alleen Het Eerste Systeem", L"Eerste Systeem op Elke Pagina", L"Elk Systeem"});
}

// The command for no repetition is passed separately, because it is not reached by counting on
// from the first. With the feature on the menu has four entries, the last being "Geen"; with it
// off it has three.
Items RepetitionMenu(const wchar_t* title, Command first, Command none) {
    return Menu(title, {Repetitions(first), With(Feature::Nosignaturev2, {none, L"Geen"})});
}

// clang-format off
Items FileMenu() {
    // Gathered once because both variants below use it: with ExportSubmenu on, the five export
    // entries go into a submenu of their own; with it off, the same five stand directly in the
    // file menu.
    const Items exports = List({submenu::Exports, submenu::ExportVideo});
    return Menu(L"&Bestand", {
        {NewScore, L"Nieuwe..."},
        {NewTrebleScore, L"Nieuwe Lege Hoge Toon Partituur"},
        {NewGrandStaffScore, L"Nieuwe Lege Grote Notenbalkpartituur"},
        {NewTablatureScore, L"Nieuwe Lege Tablatuur Partituur"},
        {NewDrumScore, L"Nieuwe Lege Drumkitpartituur"},
        {Open, L"Open..."},
        {Close, L"Sluit"},
        MenuSeparator,
        {Save, L"Bewaar"},
        {SaveAs, L"Bewaar Als..."},
        MenuSeparator,
        {ImportMidi, L"Importeer MIDI..."},
        {ImportMusicXml, L"Importeer MusicXML..."},
        {EditMidiInMixer, L"Bewerk MIDI met Trackmere..."},
        IsFeatureOn(Feature::ExportSubmenu) ? Menu(L"Exporteer", {exports}) : exports,
        MenuSeparator,
        {SendByEmail, L"Verzend Bestand..."},
        Menu(L"Upload/Download Cloud", {submenu::Cloud}),
        MenuSeparator,
        submenu::Printing,
        MenuSeparator,
        {ScoreSetup, L"Partituurinstellingen..."},
        {Options, L"Opties..."},
        MenuSeparator,
        Menu(L"Uitvoeren", {
            {RunNotewise, L"Notewise Muziektranscriptiesoftware"},
            {RunTrackmere, L"Trackmere Multitracksoftware"},
            {RunSonvale, L"Sonvale Audiobewerkingssoftware"},
            {RunConvira, L"Convira Audioconverter"},
            {RunTunewell, L"Tunewell Gitaarstemmingsoftware"},
            {RunBeatmark, L"Beatmark Metronoomsoftware voor Muzikanten"},
        }),
    });
}

// The strict auto-format entry is the only one here that depends on a feature; without it the
// submenu ends after the entry for new notes.
Items EditMenu() {
    return Menu(L"&Bewerk", {
        {Undo, L"Herstel"},
        {Redo, L"Opnieuw"},
        MenuSeparator,
        {Cut, L"Knip"},
        {Copy, L"Kopieer"},
        {Paste, L"Plak"},
        {Delete, L"&Verwijder"},
        MenuSeparator,
        {AutoLayout, L"Layout..."},
        Menu(L"Auto Formaat", {
            {AutoFormat, L"Auto Formaat"},
            {AutoFormatBars, L"Auto Formaat Maat"},
            {AutoFormatNewNotes, L"Auto Formaat Nieuwe Noten"},
            With(Feature::Strictautoformat, {StrictAutoFormat, L"Strikte Auto Formaat"}),
        }),
        MenuSeparator,
        {InsertBar, L"Voeg Maat in"},
        {AddBar, L"Voeg Maat toe"},
        {MoveBarToPreviousSystem, L"Verplaats Maat naar Vorige Notenbalk"},
        {MoveBarToNextSystem, L"Verplaats Maat naar Volgende Notenbalk"},
        Menu(L"Maat Layout", {{BarOnNewSystem, L"Op Nieuwe Systeem"}, {BarOnNewPage, L"Op Nieuwe Pagina"}}),
    });
}

// The toggles for note names come in pairs, for the selected notes and for all notes, and the
// chord display list is the one the toolbar uses too. The chord defaults are a run, so their three
// labels must keep the order of their commands.
Items ViewMenu() {
    // The labels run from the largest zoom to the smallest because the commands are numbered that
    // way: "400%" belongs to FirstZoomLevel itself and "10%", the tenth label, to the command nine
    // places on.
    Items levels = Run(FirstZoomLevel, {L"400%", L"300%", L"200%", L"150%", L"100%", L"75%", L"50%", L"33%", L"25%", L"10%"});
    // Turned round only after the run has paired labels with commands, so each record keeps its
    // own command and the menu reads from 10% up to 400%. Reversing the labels before the run
    // would make "10%" issue the command for 400%.
    std::ranges::reverse(levels);
    return Menu(L"&Toon", {
        {ZoomIn, L"Inzoomen"},
        {ZoomOut, L"Uitzoomen"},
        Menu(L"Stel Zoompercentage in", {levels}),
        {ZoomToFit, L"Aanpassen aan Scherm"},
        MenuSeparator,
        Menu(L"Pagina-indeling", {{PagesHorizontal, L"Horizontaal"}, {PagesVertical, L"Verticaal"}}),
        {ShowAllPanes, L"Toon Werkset"},
        {HideAllPanes, L"Verberg Werkset"},
        MenuSeparator,
        Menu(L"Toon Nootnaam", {
            {ShowSelectedNoteNames, L"Schakel in voor Geselecteerde Noten"},
            {HideSelectedNoteNames, L"Schakel uit voor Geselecteerde Noten"},
            MenuSeparator,
            {ShowAllNoteNames, L"Schakel in voor Alle Noten"},
            {HideAllNoteNames, L"Schakel uit voor Alle Noten"},
            MenuSeparator,
            {ShowNoteNamesByDefault, L"Toon Nootnaam als Standaard"},
        }),
        Menu(L"Gitaarakkoord", {
            submenu::ChordDisplay,
            Menu(L"Standaard", {
                Run(DefaultChordsShowName, {L"Toon Alleen Naam", L"Toon Alleen Diagram", L"Toon Naam en Diagram"}),
                MenuSeparator,
                submenu::ChordNameStyle,
            }),
        }),
    });
}

// Voice labels get two sets of repetition choices, one for labels and one nested for full labels,
// and neither has an entry for none. Clefs, keys and times go through RepetitionMenu, which can
// add one. The setup entry uses a command of its own, not the ScoreSetup of the file menu.
Items ScoreMenu() {
    return Menu(L"Partituur", {
        {SetTitle, L"Stel Titel in..."},
        {SetComposer, L"Stel Composer in..."},
        {SetLyricist, L"Stel Tekstschrijver in..."},
        {SetRights, L"Stel Auteursrecht in..."},
        MenuSeparator,
        {ScoreSetupMenuItem, L"Partituurinstellingen..."},
        {VoicesAndStaves, L"Stemmen en Notenbalken..."},
        MenuSeparator,
        Menu(L"Stel Stemlabelherhaling in", {
            Repetitions(LabelsOnFirstSystem),
            Menu(L"Stel Volledige Labelherhaling in", {Repetitions(FullLabelsOnFirstSystem)}),
        }),
        RepetitionMenu(L"Stel Sleutelherhaling in", ClefsOnFirstSystem, NoClefs),
        RepetitionMenu(L"Stel Toonsoortherhaling in", KeysOnFirstSystem, NoKeys),
        RepetitionMenu(L"Stel Maatsoortherhaling in", TimesOnFirstSystem, NoTimes),
        MenuSeparator,
        {ToggleKeyboard, L"Schermtoetsenbord..."},
        {Transcribe, L"Transcriberen..."},
        {Transpose, L"Transponeren..."},
        MenuSeparator,
        {TempoDialog, L"Voeg toe/Bewerk Tempo..."},
    });
}

// Nearly everything here comes from the shared lists, so a change to one of those also reaches the
// toolbar's menus. The text and lyric tools are listed by hand, and CommandOf turns each tool into
// the command that a menu record needs.
Items NotationMenu() {
    return Menu(L"Notatie", {
        Menu(L"Noten", {submenu::Notes}),
        Menu(L"Rust", {submenu::MultiBarRest, submenu::Rests}),
        Menu(L"Waardestrepen", {submenu::Beams}),
        Menu(L"Dynamiek", {submenu::Dynamics}),
        Menu(L"Accent", {submenu::Accents}),
        Menu(L"Octaaflijnen", {submenu::OctaveLines}),
        Menu(L"Pedaallijnen", {submenu::PedalLines}),
        Menu(L"Meer Symbolen", {submenu::MoreSymbols(false)}),
        MenuSeparator,
        Menu(L"Sleutels", {submenu::Clefs}),
        Menu(L"Toonsoorten", {submenu::Keys}),
        Menu(L"Tijd", {submenu::SimpleTimes, submenu::OtherTimes}),
        Menu(L"Herhaalteken", {submenu::Voltas}),
        MenuSeparator,
        submenu::Relations,
        MenuSeparator,
        {CommandOf(Tool::Text), L"Teksttool"},
        {CommandOf(Tool::Lyrics), L"Lyrictool"},
        submenu::LyricStyle,
    });
}

// The two runs rely on the order of their labels: "Spraak 3" gets the command two after
// FirstInputVoice, and "Demp Spraak 3" the one two after FirstMuteVoice. Swapping labels would
// therefore swap what the entries do.
Items VoicesMenu() {
    return Menu(L"Spraken", {
        Run(FirstInputVoice, {L"Spraak 1", L"Spraak 2", L"Spraak 3", L"Spraak 4"}),
        MenuSeparator,
        submenu::ShowVoices,
        MenuSeparator,
        Run(FirstMuteVoice, {L"Demp Spraak 1", L"Demp Spraak 2", L"Demp Spraak 3", L"Demp Spraak 4"}),
    });
}

Items PlayMenu() {
    return Menu(L"Afspelen", {
        {Play, L"Afspelen"},
        {Stop, L"Stoppen"},
        {InstrumentPlugin, L"Stel VSTi in..."},
        {PlaybackInstrumentMenuItem, L"Stel Afspeelinstrument in..."},
        MenuSeparator,
        {PlayRepeats, L"Speel Herhalingen af"},
        {PlayPlacedNotes, L"Speel Noot af op Plaatsing"},
        {Metronome, L"Schakel Metronoom in"},
    });
}
// clang-format on

}  // namespace

// The order of this list is the order of the menus along the bar. Each call builds the records
// afresh and hands them to the caller, so nothing is shared between two calls.
std::vector<MenuRecord> MainMenuTable() {
    return List({FileMenu(), EditMenu(), ViewMenu(), ScoreMenu(), NotationMenu(), VoicesMenu(), PlayMenu()});
}

}  // namespace varnelo
