#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "vesk/core/strings.h"

// The `folder` of each picker is where it starts, and afterwards where the choice lies. False means that nothing was
// chosen, and leaves the arguments as they were.

namespace vesk {

struct FileFilter {
    WideString description;
    WideString patterns;  // "*.mxl;*.musicxml"

    /// A filter without a description or patterns would end the dialogs' list early: the pickers leave it out, and
    /// count only the filters shown.
    bool IsShown() const { return !description.empty() && !patterns.empty(); }
};

using FileFilters = std::vector<FileFilter>;

/// From the list of NUL-separated pairs that the classic dialogs take.
FileFilters ParseFilterText(std::wstring_view text);
/// Counts from 1 among the filters shown: of those that name the extension the one with the shortest list, or else the
/// first.
int FilterIndexForExtension(std::wstring_view extension, const FileFilters& filters);

struct FilePicker {
    HWND owner = nullptr;
    WideString title = {};
    FileFilters filters = {};
    WideString defaultExtension = {};  // A leading "*." or "." is skipped. Saving requires one.
    WideString okLabel = {};           // For opening.
    bool confirmOverwrite = true;      // For saving.
};

/// `file` comes in as the proposed name; its folder, when it has one, is where the picker starts.
[[nodiscard]] bool ChooseSaveFile(const FilePicker& picker, WideString& file, WideString& folder);
/// A file on a phone or a camera is copied to the temporary folder first, so the answer is always an ordinary path.
[[nodiscard]] bool ChooseOpenFile(const FilePicker& picker, WideString& file, WideString& folder);
[[nodiscard]] bool ChooseOpenFiles(const FilePicker& picker, StringList& files, WideString& folder);
/// Scores, MIDI and MusicXML files.
[[nodiscard]] bool ChooseScoreFiles(HWND owner, StringList& files, WideString& folder);

struct FolderPickOptions {
    static constexpr uint8_t EveryDriveKind = 0x7F;

    uint8_t driveKinds = EveryDriveKind;  // Bit n allows the drives for which GetDriveType answers n.
};

/// Refuses paths that leave too little room for the names of the files in them.
[[nodiscard]] bool BrowseForFolder(HWND owner, WideString& folder, const WideString& title,
                                   FolderPickOptions options = {});

}  // namespace vesk
