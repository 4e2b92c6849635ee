/*
 * Holds the shared menu entries as compile-time tables, from which the main menu takes whole lists
 * or single records. Some entries name a command directly, while others name a tool that Item
 * turns into a record. Entries for numbered groups are found by their offset from the group's
 * first member, so the order of those groups matters here. Being inline, the tables have one
 * definition however many source files include them.
 */
#pragma once

#include "editor/commands/menus/item_lists.h"
#include "pictures/app.h"
#include "vesk/window/menu.h"

// The lists of items that stand both in the main menu and in a menu of the toolbar.

namespace varnelo::submenu {

// The label is looked up from the type, so an entry cannot carry the name of another octave line.
// As a constexpr function it can fill the compile-time table below.
constexpr MenuRecord OctaveLineItem(OctaveLineType type) {
    return Item(OctaveLineTools, type, OctaveLineName(type));
}

// clang-format off
inline constexpr MenuRecord Exports[] = {
    {Command::ExportMidi, L"Exporteer MIDI..."},
    {Command::ExportAudio, L"Exporteer Audio..."},
    {Command::ExportImage, L"Exporteer Afbeelding..."},
    {Command::ExportPdf, L"Exporteer PDF..."},
};
// A record by itself, not a fifth row of Exports, so a menu can take the other exports without
// video; the file menu puts the two together.
inline constexpr MenuRecord ExportVideo = {Command::ExportVideo, L"Exporteer Video..."};

// Both directions of a service share one picture, so only the label tells saving from downloading.
inline constexpr MenuRecord Cloud[] = {
    {Command::SaveToDropbox, L"Bewaar Partituur in Dropbox", picture::CloudBox},
    {Command::DownloadFromDropbox, L"Partituur Downloaden van Dropbox", picture::CloudBox},
    {Command::SaveToGoogleDrive, L"Bewaar Partituur in Google Drive", picture::CloudDrive},
    {Command::DownloadFromGoogleDrive, L"Partituur Downloaden van Google Drive", picture::CloudDrive},
};

// The file menu takes this list directly between two separators, without a submenu around it.
inline constexpr MenuRecord Printing[] = {
    {Command::Print, L"Afdrukken..."},
    {Command::PrintPreview, L"Afdrukvoorbeeld..."},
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
// Kept apart from the seven plain rests, so that a menu can choose its place; the notation menu
// puts it ahead of them.
inline constexpr MenuRecord MultiBarRest = Item(Tool::MultiBarRest, MultiBarRestName);

inline constexpr MenuRecord OctaveLines[] = {
    OctaveLineItem(OctaveLineType::OctaveUp),
    OctaveLineItem(OctaveLineType::OctaveDown),
    OctaveLineItem(OctaveLineType::TwoOctavesUp),
    OctaveLineItem(OctaveLineType::TwoOctavesDown),
};

// The tools are reached by offset from FirstPedalLine, so each label must match the tool at its
// place: offset 2 is "Pedaallift", for example. A tool put into the middle of that group would
// shift the labels after it.
inline constexpr MenuRecord PedalLines[] = {
    Item(ToolAt(Tool::FirstPedalLine, 0), L"Pedaal"),
    Item(ToolAt(Tool::FirstPedalLine, 1), L"Pedaal (Geen lijn)"),
    Item(ToolAt(Tool::FirstPedalLine, 2), L"Pedaallift"),
    Item(ToolAt(Tool::FirstPedalLine, 3), L"Pedaal lift opnieuw"),
    Item(ToolAt(Tool::FirstPedalLine, 4), L"Pedaallift einde"),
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

inline constexpr MenuRecord LyricStyle = {Command::LyricStyle, L"Tekststijl..."};

// Offsets start at 0 while the voices in the labels start at 1, so voice 3 is the command at
// offset 2.
inline constexpr MenuRecord ShowVoices[] = {
    {CommandAt(Command::FirstShowVoice, 0), L"Speel Spraak 1 af"},
    {CommandAt(Command::FirstShowVoice, 1), L"Speel Spraak 2 af"},
    {CommandAt(Command::FirstShowVoice, 2), L"Speel Spraak 3 af"},
    {CommandAt(Command::FirstShowVoice, 3), L"Speel Spraak 4 af"},
};
// clang-format on

}  // namespace varnelo::submenu
