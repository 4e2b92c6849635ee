#pragma once

#include "editor/undo/command.h"
#include "pictures/app.h"
#include "vesk/window/menu.h"

// The lists of items that stand both in the main menu and in a menu of the toolbar.

namespace varnelo::submenu {

constexpr MenuRecord Item(Tool tool, const wchar_t* text) {
    return {CommandOf(tool), text};
}

template <class Code>
constexpr MenuRecord Item(Tool first, Code code, const wchar_t* text) {
    return Item(ToolAt(first, static_cast<int>(code)), text);
}

// clang-format off
inline constexpr MenuRecord Exports[] = {
    {Command::ExportMidi, L"Exporteer MIDI..."},
    {Command::ExportAudio, L"Exporteer Audio..."},
    {Command::ExportImage, L"Exporteer Afbeelding..."},
    {Command::ExportPdf, L"Exporteer PDF..."},
};
inline constexpr MenuRecord ExportVideo = {Command::ExportVideo, L"Exporteer Video..."};

inline constexpr MenuRecord Cloud[] = {
    {Command::SaveToDropbox, L"Bewaar Partituur in Dropbox", picture::CloudBox},
    {Command::DownloadFromDropbox, L"Partituur Downloaden van Dropbox", picture::CloudBox},
    {Command::SaveToGoogleDrive, L"Bewaar Partituur in Google Drive", picture::CloudDrive},
    {Command::DownloadFromGoogleDrive, L"Partituur Downloaden van Google Drive", picture::CloudDrive},
};

inline constexpr MenuRecord Printing[] = {
    {Command::Print, L"Afdrukken..."},
    {Command::PrintPreview, L"Afdrukvoorbeeld..."},
};

inline constexpr MenuRecord ChordDisplay[] = {
    {Command::ChordsShowName, L"Toon Alleen Naam"},
    {Command::ChordsShowDiagram, L"Toon Alleen Diagram"},
    {Command::ChordsShowBoth, L"Toon Naam en Diagram"},
};
inline constexpr MenuRecord ChordNameStyle = {Command::ChordNameStyle, L"Lettertype..."};

inline constexpr MenuRecord Notes[] = {
    Item(Tool::WholeNote, L"Hele/Semibreve Noot"),
    Item(Tool::HalfNote, L"Halve/Minimale Noot"),
    Item(Tool::QuarterNote, L"Kwart/Crotchet Noot"),
    Item(Tool::EighthNote, L"Achtste/Quaver Noot"),
    Item(Tool::SixteenthNote, L"Zestiende/Semiquaver Noot"),
    Item(Tool::ThirtySecondNote, L"Tweeendertigste/Demisemiquaver Noot"),
    Item(Tool::SixtyFourthNote, L"Vierenzestigste/Hemidemisemiquaver Noot"),
};

inline constexpr MenuRecord Rests[] = {
    Item(Tool::WholeRest, L"Hele/Semibreve Rust"),
    Item(Tool::HalfRest, L"Halve/Minimale Rust"),
    Item(Tool::QuarterRest, L"Kwart/Crotchet Rust"),
    Item(Tool::EighthRest, L"Achtste/Quaver Rust"),
    Item(Tool::SixteenthRest, L"Zestiende/Semiquaver Rust"),
    Item(Tool::ThirtySecondRest, L"Tweeendertigste/Demisemiquaver Rust"),
    Item(Tool::SixtyFourthRest, L"Vierenzestigste/Hemidemisemiquaver Rust"),
};
inline constexpr MenuRecord MultiBarRest = Item(Tool::MultiBarRest, L"Multi-maat Rust");

inline constexpr MenuRecord Beams[] = {
    {Command::BeamAutomatically, L"Automatische waardestreep"},
    {Command::BreakPrimaryBeam, L"Breek (Primaire) waardestreep"},
    {Command::Break16thBeam, L"Breek secundaire 16e waardestreep"},
    {Command::Break32ndBeam, L"Breek secundaire 32e waardestreep"},
    {Command::Break64thBeam, L"Doorbreek secundaire 64e waardestreep"},
    MenuSeparator,
    {Command::AutoBeamMode, L"Automatische Waardestreepmodus"},
};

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

inline constexpr MenuRecord OctaveLines[] = {
    Item(Tool::FirstOctaveLine, 0, L"8va (Één octaaf hoger)"),
    Item(Tool::FirstOctaveLine, 1, L"8vb (Één octaaf lager)"),
    Item(Tool::FirstOctaveLine, 2, L"15ma (Twee octaven hoger)"),
    Item(Tool::FirstOctaveLine, 3, L"15mb (Twee octaven lager)"),
};

inline constexpr MenuRecord PedalLines[] = {
    Item(Tool::FirstPedalLine, 0, L"Pedaal"),
    Item(Tool::FirstPedalLine, 1, L"Pedaal (Geen lijn)"),
    Item(Tool::FirstPedalLine, 2, L"Pedaallift"),
    Item(Tool::FirstPedalLine, 3, L"Pedaal lift opnieuw"),
    Item(Tool::FirstPedalLine, 4, L"Pedaallift einde"),
};

inline constexpr MenuRecord Relations[] = {
    Item(Tool::Tuplet, L"Tuplet"),
    Item(Tool::Slur, L"Legatoboog"),
    Item(Tool::PhraseMark, L"Woordmarkering"),
};

inline constexpr MenuRecord Voltas[] = {
    Item(Tool::Volta, L"Volta"),
    Item(Tool::FirstEnding, L"Prima volta"),
    Item(Tool::OpenSecondEnding, L"Open seconda volta"),
    Item(Tool::ClosedSecondEnding, L"Gesloten seconda volta"),
    Item(Tool::ThirdEnding, L"Terza Volta"),
};

inline constexpr MenuRecord Clefs[] = {
    Item(Tool::FirstClef, 0, L"Hoge Tonen"),
    Item(Tool::FirstClef, 1, L"Bas"),
    Item(Tool::FirstClef, 2, L"Alt"),
    Item(Tool::FirstClef, 3, L"Tenor"),
    Item(Tool::FirstClef, 4, L"Hoge Tonen 8vb"),
    MenuSeparator,
    Item(Tool::FirstClef, 5, L"Tablatuur"),
    MenuSeparator,
    Item(Tool::FirstClef, 6, L"Percussie"),
};

inline constexpr MenuRecord Keys[] = {
    Item(Tool::FirstKey, 0, L"C Majeur/A Mineur"),
    MenuSeparator,
    Item(Tool::FirstKey, 1, L"G Majeur/E Mineur"),
    Item(Tool::FirstKey, 2, L"D Majeur/B Mineur"),
    Item(Tool::FirstKey, 3, L"A Majeur/F# Mineur"),
    Item(Tool::FirstKey, 4, L"E Majeur/C# Mineur"),
    Item(Tool::FirstKey, 5, L"B Majeur/G# Mineur"),
    Item(Tool::FirstKey, 6, L"F# Majeur/D# Mineur"),
    Item(Tool::FirstKey, 7, L"C# Majeur/A# Mineur"),
    MenuSeparator,
    Item(Tool::FirstKey, 8, L"F Majeur/D Mineur"),
    Item(Tool::FirstKey, 9, L"Bb Majeur/G Mineur"),
    Item(Tool::FirstKey, 10, L"Eb Majeur/C Mineur"),
    Item(Tool::FirstKey, 11, L"Ab Majeur/F Mineur"),
    Item(Tool::FirstKey, 12, L"Db Majeur/Bb Mineur"),
    Item(Tool::FirstKey, 13, L"Gb Majeur/Eb Mineur"),
    Item(Tool::FirstKey, 14, L"Cb Majeur/Ab Mineur"),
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

inline constexpr MenuRecord LyricStyle = {Command::LyricStyle, L"Tekststijl..."};

inline constexpr MenuRecord ShowVoices[] = {
    {CommandAt(Command::FirstShowVoice, 0), L"Speel Spraak 1 af"},
    {CommandAt(Command::FirstShowVoice, 1), L"Speel Spraak 2 af"},
    {CommandAt(Command::FirstShowVoice, 2), L"Speel Spraak 3 af"},
    {CommandAt(Command::FirstShowVoice, 3), L"Speel Spraak 4 af"},
};
// clang-format on

}  // namespace varnelo::submenu
