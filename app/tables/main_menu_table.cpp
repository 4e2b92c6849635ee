#include "app/tables/main_menu_table.h"

#include <algorithm>

#include "app/tables/submenu_tables.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

using enum Command;

/// A piece of a menu table, made of single records and other pieces.
struct Items : std::vector<MenuRecord> {
    Items() = default;
    Items(const MenuRecord& record) : vector{record} {}
    Items(Command command, const wchar_t* text) : Items(MenuRecord{command, text}) {}
    template <size_t Count>
    Items(const MenuRecord (&table)[Count]) : vector(table, table + Count) {}
};

Items List(std::initializer_list<Items> pieces) {
    Items all;
    for (const Items& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

Items Menu(const wchar_t* title, std::initializer_list<Items> pieces) {
    return List({BeginSubmenu(title), List(pieces), EndSubmenu});
}

Items With(Feature feature, const Items& items) {
    return IsFeatureOn(feature) ? items : Items();
}

/// Consecutive commands.
Items Run(Command first, std::initializer_list<const wchar_t*> texts) {
    Items items;
    for (const wchar_t* text : texts) items.push_back({CommandAt(first, static_cast<int>(items.size())), text});
    return items;
}

Items Repetitions(Command first) {
    return Run(first, {L"Alleen Het Eerste Systeem", L"Eerste Systeem op Elke Pagina", L"Elk Systeem"});
}

Items RepetitionMenu(const wchar_t* title, Command first, Command none) {
    return Menu(title, {Repetitions(first), With(Feature::Nosignaturev2, {none, L"Geen"})});
}

// clang-format off
Items FileMenu() {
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
        IsFeatureOn(Feature::Hc9k) ? Menu(L"Exporteer", {exports}) : exports,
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
            {RunTrackmere, L"Trackmere Multitracksoftware"},
            {RunSonvale, L"Sonvale Audiobewerkingssoftware"},
            {RunConvira, L"Convira Audioconverter"},
            {RunTunewell, L"Tunewell Gitaarstemmingsoftware"},
            {RunBeatmark, L"Beatmark Metronoomsoftware voor Muzikanten"},
        }),
    });
}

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

Items ViewMenu() {
    Items levels = Run(FirstZoomLevel, {L"400%", L"300%", L"200%", L"150%", L"100%", L"75%", L"50%", L"33%", L"25%", L"10%"});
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

Items ArticulationMenu() {
    return Menu(L"Articulaties", {
        {NoArticulation, L"Geen"},
        MenuSeparator,
        {Staccato, L"Staccato"},
        {Staccatissimo, L"Staccatissimo"},
        {Fermata, L"Fermate"},
        {OpenNatural, L"Herstellingsteken Open"},
        MenuSeparator,
        Run(Accent, {L"Accent", L"Accent Sterk", L"Tenuto"}),
        MenuSeparator,
        Run(LeftHandPizzicato, {L"Pizzicato Links", L"Pizzicato Snap", L"Pizzicato Nail"}),
        MenuSeparator,
        Run(UpBow, {L"Opstreek", L"Afstreek"}),
    });
}

Items SlideMenu(bool shiftSlide) {
    return Menu(shiftSlide ? L"Schuif" : L"Onbepaalde Dia", {
        shiftSlide ? List({{ShiftSlide, L"Shift Slide"}, MenuSeparator}) : Items(),
        Run(SlideInFromAbove, {L"Schuif erboven in", L"Schuif in eronder", L"Schuif uit omhoog", L"Schuif uit omlaag"}),
        MenuSeparator,
        Run(Plop, {L"Plop", L"Scoop", L"Doit", L"Fall"}),
        MenuSeparator,
        Run(WavyPlop, {L"Plop (Golvend)", L"Scoop (Golvend)", L"Doit (Golvend)", L"Fall (Golvend)"}),
    });
}

Items MoreSymbols(bool shiftSlide) {
    return List({
        Menu(L"Voorteken", {
            {AccidentalNone, L"Geen"},
            MenuSeparator,
            {AccidentalNatural, L"Herstellingst."},
            {AccidentalSharp, L"Kruis"},
            {AccidentalFlat, L"Mol"},
            {AccidentalDoubleSharp, L"Dubbel Kruis"},
            {AccidentalDoubleFlat, L"Dubbel Mol"},
        }),
        Menu(L"Duur", {
            Run(DurationWhole, {L"Hele/Semibreve", L"Halve/Minim", L"Kwartn/Crotchet", L"Achtste noot/Quaver",
                                L"Zestiende noot/Semiquaver", L"Tweeëndertigste/Demisemiquaver",
                                L"Vierenzestigste / hemidemisemiquaver"}),
        }),
        Menu(L"Punten", {{NoDots, L"Geen"}, MenuSeparator, Run(OneDot, {L"Een", L"Twee", L"Drie"})}),
        Menu(L"Voorslag", {
            Run(AddAcciaccatura, {L"Voeg Acciaccatura toe", L"Voeg Appoggiatura toe"}),
            MenuSeparator,
            Run(ConvertToAcciaccatura, {L"Converteer naar Acciaccatura", L"Converteer naar Appoggiatura"}),
        }),
        Menu(L"Arpeggio", {
            {NoArpeggio, L"Geen"},
            MenuSeparator,
            Run(ArpeggioWave, {L"Golf", L"Omhoog Zwaaien", L"Omlaag Zwaaien"}),
        }),
        ArticulationMenu(),
        SlideMenu(shiftSlide),
        Menu(L"Glissando", {
            {NoGlissando, L"Geen"},
            MenuSeparator,
            Run(WavyGlissando, {L"Glissando - Golvend", L"Glissando - Recht", L"Portamento"}),
        }),
        Menu(L"Tremolo", {
            {NoTremolo, L"Geen"},
            MenuSeparator,
            Run(StemTremolo8th, {L"Achtste door stengel", L"16de door stengel", L"32e door stengel", L"64e door stengel",
                                 L"Zoemtoon"}),
            MenuSeparator,
            Run(PairTremolo8th, {L"Achtste tussen noten", L"16e tussen noten", L"32e tussen noten", L"64e tussen noten"}),
        }),
    });
}

Items NotationMenu() {
    return Menu(L"Notatie", {
        Menu(L"Noten", {submenu::Notes}),
        Menu(L"Rust", {submenu::MultiBarRest, submenu::Rests}),
        Menu(L"Waardestrepen", {submenu::Beams}),
        Menu(L"Dynamiek", {submenu::Dynamics}),
        Menu(L"Accent", {submenu::Accents}),
        Menu(L"Octaaflijnen", {submenu::OctaveLines}),
        Menu(L"Pedaallijnen", {submenu::PedalLines}),
        Menu(L"Meer Symbolen", {MoreSymbols(false)}),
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

std::vector<MenuRecord> MainMenuTable() {
    return List({FileMenu(), EditMenu(), ViewMenu(), ScoreMenu(), NotationMenu(), VoicesMenu(), PlayMenu()});
}

std::vector<MenuRecord> MoreSymbolsTable(bool shiftSlide) {
    return MoreSymbols(shiftSlide);
}

}  // namespace varnelo
