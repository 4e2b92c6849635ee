/*
 * Holds menu tables as compile-time constants, in which a record pairs a command or tool number
 * with the text that a menu shows. The small helpers at the top turn a tool, or a code within a
 * run of tools, into such a record, so that one table can mix plain commands with tool choices.
 * MenuBuilder::AddTable reads the tables from top to bottom, so the order of the records is the
 * order in the menu. It tells separators and commands apart by the text and the number of a record
 * alone.
 */
#pragma once

#include <array>
#include <vector>

#include "editor/vocabulary/code_runs.h"
#include "editor/vocabulary/display_names.h"
#include "score/model/markings/note_link.h"
#include "vesk/window/menu.h"

// The lists of items that stand both in a context menu and in the menus of the main window.

namespace varnelo::submenu {

// AddTable gets the tool back by subtracting FirstToolCommand from the id, so CommandOf has to
// stay the reverse of that.
constexpr MenuRecord Item(Tool tool, const wchar_t* text) {
    return {CommandOf(tool), text};
}

/// The tool of the run that places `code`.
template <class Code>
constexpr MenuRecord Item(const ToolCodeRun<Code>& run, Code code, const wchar_t* text) {
    return Item(run.IdOf(code), text);
}

// The record keeps only a pointer to the name. As Keys is a constant, KeyName must work at compile
// time and answer text with static storage.
constexpr MenuRecord KeyItem(Key key) {
    return Item(KeyTools, key, KeyName(key));
}

/// In the order in which menus list them.
inline constexpr auto JumpMarks = [] {
    // The length is taken from JumpMarksInMenuOrder, so a mark added there appears here with no
    // change to this code.
    std::array<MenuRecord, std::size(JumpMarksInMenuOrder)> items;
    for (size_t index = 0; index < items.size(); ++index) {
        const JumpMark mark = JumpMarksInMenuOrder[index];
        items[index] = Item(JumpMarkTools, mark, JumpMarkName(mark));
    }
    return items;
}();

// clang-format off
inline constexpr MenuRecord ChordDisplay[] = {
    {Command::ChordsShowName, L"Toon Alleen Naam"},
    {Command::ChordsShowDiagram, L"Toon Alleen Diagram"},
    {Command::ChordsShowBoth, L"Toon Naam en Diagram"},
};

// The records from BeamAutomatically to Break64thBeam share one command row, and SetBeamBreaks
// tells them apart by the index of the call. Only the command reaches that code, not the place in
// this table, so records may move here but must keep their own command.
inline constexpr MenuRecord Beams[] = {
    {Command::BeamAutomatically, L"Automatische waardestreep"},
    {Command::BreakPrimaryBeam, L"Breek (Primaire) waardestreep"},
    {Command::Break16thBeam, L"Breek secundaire 16e waardestreep"},
    {Command::Break32ndBeam, L"Breek secundaire 32e waardestreep"},
    {Command::Break64thBeam, L"Doorbreek secundaire 64e waardestreep"},
    MenuSeparator,
    {Command::AutoBeamMode, L"Automatische Waardestreepmodus"},
};

// These are tool records. AddTable hands a tool without a command row to `addTool` and silently
// drops it when the caller passes no such function.
inline constexpr MenuRecord Dynamics[] = {
    Item(Tool::Pianississimo, L"Pianississimo"),
    Item(Tool::Pianissimo, L"Pianissimo"),
    Item(Tool::Piano, L"Piano"),
    Item(Tool::MezzoPiano, L"Mezzo-piano"),
    Item(Tool::MezzoForte, L"Mezzo-forte"),
    Item(Tool::Forte, L"Forte"),
    Item(Tool::Fortissimo, L"Fortissimo"),
    Item(Tool::Fortississimo, L"Fortississimo"),
    Item(Tool::Crescendo, L"Crescendo"),
    Item(Tool::Diminuendo, L"Decrescendo / Diminuendo"),
};

inline constexpr MenuRecord Accents[] = {
    Item(Tool::Sforzato, L"Sforzato"),
    Item(Tool::Sforzando, L"Sforzando"),
    Item(Tool::Forzando, L"Forzando"),
    Item(Tool::FortePiano, L"Forte piano"),
    Item(Tool::Rinforzando, L"Rinforzando"),
};

inline constexpr MenuRecord Clefs[] = {
    Item(ClefTools, Clef::Treble, L"Hoge Tonen"),
    Item(ClefTools, Clef::Bass, L"Bas"),
    Item(ClefTools, Clef::Alto, L"Alt"),
    Item(ClefTools, Clef::Tenor, L"Tenor"),
    Item(ClefTools, Clef::TrebleOctaveDown, L"Hoge Tonen 8vb"),
    MenuSeparator,
    Item(ClefTools, Clef::Tablature, L"Tablatuur"),
    MenuSeparator,
    Item(ClefTools, Clef::Percussion, L"Percussie"),
};

// After C come the sharp keys, from one sharp (G) to seven (CSharp), then the flat keys, from one
// flat (F) to seven (CFlat). The last record is a plain command and not a tool, so a reader of
// this table has to handle both kinds.
inline constexpr MenuRecord Keys[] = {
    KeyItem(Key::C),
    MenuSeparator,
    KeyItem(Key::G),
    KeyItem(Key::D),
    KeyItem(Key::A),
    KeyItem(Key::E),
    KeyItem(Key::B),
    KeyItem(Key::FSharp),
    KeyItem(Key::CSharp),
    MenuSeparator,
    KeyItem(Key::F),
    KeyItem(Key::BFlat),
    KeyItem(Key::EFlat),
    KeyItem(Key::AFlat),
    KeyItem(Key::DFlat),
    KeyItem(Key::GFlat),
    KeyItem(Key::CFlat),
    MenuSeparator,
    {Command::SingleStaffKey, L"Enkele Notenbalk"},
};

inline constexpr MenuRecord SimpleTimes[] = {
    Item(Tool::TimeFourFour, L"4/4"),
    Item(Tool::TimeThreeFour, L"3/4"),
    Item(Tool::TimeTwoFour, L"2/4"),
    Item(Tool::TimeTwoTwo, L"2/2"),
};

inline constexpr MenuRecord OtherTimes[] = {
    Item(Tool::TimeSixEight, L"6/8"),
    Item(Tool::CommonTime, L"Common Time"),
    Item(Tool::AllaBreve, L"Alla Breve"),
    Item(Tool::FreeTime, L"Vrije Tijd"),
    Item(Tool::CustomTime, L"Aangepast..."),
};

/// In the order of `NoteheadGroup`.
inline constexpr MenuRecord NoteHeads[] = {
    {Command::NoteHeadNormal, L"Normaal"},
    {Command::NoteHeadCross, L"Kruis"},
    {Command::NoteHeadDiamond, L"Diamant"},
    {Command::NoteHeadTriangleUp, L"Triangle Boven"},
    {Command::NoteHeadTriangleDown, L"Triangle Omlaag"},
    {Command::NoteHeadPlus, L"Plus"},
    {Command::NoteHeadCircled, L"Omcirkeld"},
    {Command::NoteHeadSlashed, L"Vooruit Geslagen"},
    {Command::NoteHeadBackSlashed, L"Achteruit Geslagen"},
};
// clang-format on

inline constexpr std::pair<StringArticulationKind, const wchar_t*> StringArticulations[] = {
    {StringArticulationKind::HammerOn, L"Hammer-on"}, {StringArticulationKind::PullOff, L"Pull-off"}};

/// The nine submenus of "Meer Symbolen".
std::vector<MenuRecord> MoreSymbols(bool shiftSlide);

}  // namespace varnelo::submenu
