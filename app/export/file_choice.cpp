/*
 * Settles where a file is written and as what type, and asks the user what to do about an existing
 * file or a full disk. The folder stored by RememberFolderOf is where the next picker opens, as
 * long as it exists. AskForRoom is the loop behind both MakeRoomAt and FindRoomFor. An empty path
 * means that the user gave up, which MakeRoomAt turns into false.
 */
#include "app/export/file_choice.h"

#include <shlobj.h>

#include <algorithm>

#include "vesk/controls/low_disk_space_prompt.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/shell.h"
#include "vesk/core/user_setting.h"
#include "vesk/image/image_type.h"

namespace varnelo {
namespace {

constexpr UserSetting<WideString> DefaultFolder{L"DefaultFolder"};

FileFilter FindFilterForExtension(const WideString& extension) {
    const WideString pattern = L"*" + extension;
    const FileFilters filters = BuildSaveFileFilter();
    const auto found =
        std::ranges::find_if(filters, [&](const FileFilter& filter) { return EqualsNoCase(filter.patterns, pattern); });
    // Whole patterns are compared, so an entry that lists several never equals a single one. Such
    // an extension gets a filter of its own with a blank description.
    return found != filters.end() ? *found : FileFilter{L" ", pattern};
}

/// The contents are ready, so the file keeps its type whatever name is typed.
WideString ChooseOtherTarget(HWND owner, const WideString& path) {
    const WideString extension = GetExtensionPart(path);
    const FilePicker picker{.owner = owner,
                            .title = L"Kies een ander doelbestand",
                            .filters = {FindFilterForExtension(extension)},
                            .defaultExtension = extension,
                            .confirmOverwrite = false};
    WideString chosen = ChooseTargetFile(picker, path);
    if (chosen.empty()) return {};
    // For a PDF, typing "a.mid" gives "a.mid.pdf". The picker knows only the typed name, so its
    // own overwrite question is off and the final name is asked about below.
    if (!HasExtension(chosen, extension)) chosen += extension;
    return ConfirmOverwrite(chosen, owner) ? chosen : WideString();
}

// Measures again after each answer, so a place chosen instead must have the room as well. Leaving
// the other picker, or refusing to overwrite there, empties the path and ends the loop just as
// GiveUp does.
WideString AskForRoom(HWND owner, WideString path, uint64_t bytes, bool canRelocate) {
    while (!path.empty() && !HasRoomAt(path, bytes)) {
        const LowDiskSpaceAnswer answer = LowDiskSpacePrompt{owner, GetFolderPart(path), canRelocate}.Run();
        if (answer == LowDiskSpaceAnswer::GiveUp) return {};
        if (answer == LowDiskSpaceAnswer::Relocate) path = ChooseOtherTarget(owner, path);
    }
    return path;
}

}  // namespace

WideString GetDefaultFolder() {
    // A picker given a folder that has since gone starts in whatever folder happens to be current.
    const WideString folder = DefaultFolder.Read();
    return folder.empty() || !FolderExists(folder) ? ShellFolder(CSIDL_PERSONAL) : folder;
}

void RememberFolderOf(const WideString& path) {
    DefaultFolder.Write(GetFolderPart(path));
}

FileFilter ScoreFileFilter() {
    return {L"Varnelo partituurbestanden (.vnl)", L"*.vnl"};
}

FileFilter MidiFileFilter() {
    return {L"Midi-bestanden (.mid)", L"*.mid"};
}

// IsMidiOrAudioExportExtension searches these texts, descriptions included, so a change of wording
// can change which paths count as sound.
FileFilters MidiAndAudioFileFilters() {
    return {MidiFileFilter(), {L"Wave-bestand (.wav)", L"*.wav"}, {L"MPEG Layer-3-bestand (.mp3)", L"*.mp3"}};
}

FileFilters BuildSaveFileFilter() {
    FileFilters filters = MidiAndAudioFileFilters();
    filters.insert(filters.begin(), ScoreFileFilter());
    for (const ImageFilterEntry& entry : BuildImageFileFilter(ImageAccess::Save).entries) {
        if (entry.IsListed()) filters.push_back({entry.description, entry.pattern});
    }
    filters.push_back({L"PDF-bestand (.pdf)", L"*.pdf"});
    return filters;
}

// Stores nothing: the folder is remembered only when a caller goes on to RememberFolderOf.
WideString ChooseTargetFile(const FilePicker& picker, WideString proposedName) {
    WideString folder = GetDefaultFolder();
    return ChooseSaveFile(picker, proposedName, folder) ? proposedName : WideString();
}

bool ConfirmOverwrite(const WideString& path, HWND owner) {
    return !FileExists(path) ||
           AskYesNoWarning(owner, Format(L"Bestand \"%s\" bestaat al. Wilt u het overschrijven?", path),
                           L"Bestand bestaat al", L"Overschrijven", L"Annuleer");
}

bool HasRoomAt(const WideString& path, uint64_t bytes) {
    // Compares by value whatever the signs of the two types, so a negative free space would count
    // as too little and not as a huge unsigned number.
    return std::cmp_greater_equal(FreeDiskSpace(GetFolderPart(path)), bytes);
}

bool MakeRoomAt(HWND owner, const WideString& path, uint64_t bytes) {
    // Another place is not offered, because the caller gets only a yes or no and would never learn
    // the new path.
    return !AskForRoom(owner, path, bytes, false).empty();
}

WideString FindRoomFor(HWND owner, WideString path, uint64_t bytes) {
    return AskForRoom(owner, std::move(path), bytes, true);
}

void ReportUnknownFileFormat(HWND owner) {
    ShowErrorMessage(owner, L"Het opgegeven bestandsformaat wordt niet herkend.", L"Fout bij exporteren bestand");
}

void ReportWriteFailure(HWND owner, const WideString& path, DWORD systemError) {
    ShowErrorMessage(owner,
                     Format(L"Het bestand '%s' kan niet worden geschreven.\n%s", path, SystemErrorText(systemError)),
                     L"Bewaren mislukt");
}

}  // namespace varnelo
