#pragma once

#include <windows.h>

#include <cstdint>

#include "score/model/namespace.h"
#include "vesk/controls/file_pickers.h"

// Where files are saved: the pickers' folder and types, and what happens when there is a file already or no room.

namespace varnelo {

inline constexpr std::wstring_view MidiExtension = L".mid";
inline constexpr std::wstring_view WavExtension = L".wav";
inline constexpr std::wstring_view Mp3Extension = L".mp3";
inline constexpr std::wstring_view PdfExtension = L".pdf";

/// Where the pickers start: the folder chosen last, else the user's documents.
WideString GetDefaultFolder();
void RememberFolderOf(const WideString& path);

FileFilter ScoreFileFilter();
FileFilter MidiFileFilter();
FileFilters MidiAndAudioFileFilters();
/// Every type that a score can be written as.
FileFilters BuildSaveFileFilter();

/// Runs the save picker in the default folder. Empty when the user gives up.
WideString ChooseTargetFile(const FilePicker& picker, WideString proposedName);
/// True when there is no such file, or the user agrees to lose it.
[[nodiscard]] bool ConfirmOverwrite(const WideString& path, HWND owner);

bool HasRoomAt(const WideString& path, uint64_t bytes);
/// On a full disk the user is helped to clear space. False when they give up.
[[nodiscard]] bool MakeRoomAt(HWND owner, const WideString& path, uint64_t bytes);
/// The same, but they may also choose another place. Answers where to write; empty when they give up.
WideString FindRoomFor(HWND owner, WideString path, uint64_t bytes);

void ReportUnknownFileFormat(HWND owner);
void ReportWriteFailure(HWND owner, const WideString& path, DWORD systemError);

}  // namespace varnelo
