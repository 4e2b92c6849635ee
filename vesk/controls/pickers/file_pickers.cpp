#include "vesk/controls/file_pickers.h"

#include <commdlg.h>

#include <algorithm>

#include "item_dialog.h"
#include "vesk/core/path.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

constexpr size_t MultipleChoiceBufferLength = 0xFFFF;

/// Without a leading "*." or ".".
WideString BareExtension(std::wstring_view extension) {
    return WideString(TrimCharacters(extension, L"*."));
}

UINT_PTR CALLBACK RelabelOkButton(HWND hookDialog, UINT message, WPARAM, LPARAM lParam) noexcept {
    const auto* notification = reinterpret_cast<const OFNOTIFYW*>(lParam);
    if (message == WM_NOTIFY && notification->hdr.code == CDN_INITDONE) {
        SendMessageW(GetParent(hookDialog), CDM_SETCONTROLTEXT, IDOK, notification->lpOFN->lCustData);
    }
    return 0;
}

/// Runs GetOpenFileName or GetSaveFileName over the buffer.
bool RunClassicDialog(decltype(&GetOpenFileNameW) run, const FilePicker& picker, DWORD flags, int filterIndex,
                      const WideString& folder, WideString& buffer) {
    WideString filterText;
    for (const FileFilter& filter : picker.filters) {
        if (filter.IsShown()) filterText += filter.description + L'\0' + filter.patterns + L'\0';
    }
    const WideString extension = BareExtension(picker.defaultExtension);
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = picker.owner;
    request.lpstrFilter = filterText.empty() ? nullptr : filterText.c_str();
    request.nFilterIndex = filterIndex;
    request.lpstrFile = buffer.data();
    request.nMaxFile = static_cast<DWORD>(buffer.size());
    request.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    request.lpstrTitle = picker.title.empty() ? nullptr : picker.title.c_str();
    request.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    request.Flags = flags | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!picker.okLabel.empty()) {
        request.Flags |= OFN_ENABLEHOOK | OFN_ENABLESIZING;
        request.lpfnHook = RelabelOkButton;
        request.lCustData = reinterpret_cast<LPARAM>(picker.okLabel.c_str());
    }
    return run(&request);
}

bool OpenWithClassicDialog(const FilePicker& picker, bool multiple, StringList& files, WideString& folder) {
    WideString buffer(multiple ? MultipleChoiceBufferLength : MaxShortTextLength, L'\0');
    const DWORD flags = OFN_FILEMUSTEXIST | (multiple ? OFN_ALLOWMULTISELECT : 0);
    if (!RunClassicDialog(GetOpenFileNameW, picker, flags, 1, folder, buffer)) return false;

    // One full path, or the folder followed by the names.
    std::wstring_view rest = buffer;
    const std::wstring_view first = NextToken(rest, L'\0');
    while (multiple && !rest.empty() && rest.front() != L'\0') files.push_back(JoinPath(first, NextToken(rest, L'\0')));
    if (files.empty()) files.emplace_back(first);
    folder = GetFolderPart(files.front());
    return true;
}

bool Open(const FilePicker& picker, bool multiple, WideString startFolder, StringList& files, WideString& folder) {
    const ComScope com;
    FilePicker request = picker;
    request.defaultExtension = BareExtension(picker.defaultExtension);
    StringList chosen;
    const auto open = IsVistaOrLater() ? OpenWithItemDialog : OpenWithClassicDialog;
    if (!open(request, multiple, chosen, startFolder)) return false;
    files = std::move(chosen);
    folder = std::move(startFolder);
    return true;
}

WideString StartFolder(const WideString& file, const WideString& folder) {
    const WideString own = GetFolderPart(file);
    return own.empty() ? folder : own;
}

}  // namespace

FileFilters ParseFilterText(std::wstring_view text) {
    FileFilters filters;
    while (!text.empty() && text.front() != L'\0') {
        filters.push_back({WideString(NextToken(text, L'\0')), WideString(NextToken(text, L'\0'))});
    }
    return filters;
}

int FilterIndexForExtension(std::wstring_view extension, const FileFilters& filters) {
    const WideString wanted = L";*." + BareExtension(extension) + L';';
    const FileFilter* best = nullptr;
    int bestIndex = 1;
    int index = 0;
    for (const FileFilter& filter : filters) {
        if (!filter.IsShown()) continue;
        ++index;
        const bool isShorter = !best || filter.patterns.size() < best->patterns.size();
        if (isShorter && ContainsNoCase(L';' + filter.patterns + L';', wanted)) {
            best = &filter;
            bestIndex = index;
        }
    }
    return bestIndex;
}

bool ChooseSaveFile(const FilePicker& picker, WideString& file, WideString& folder) {
    if (picker.defaultExtension.empty()) return false;
    // The dialog refuses to open at all on a name that a file cannot have.
    WideString buffer = SanitizeFileName(GetFileNamePart(file)).value_or(L"").substr(0, MaxShortTextLength - 1);
    buffer.resize(MaxShortTextLength);
    const int filterIndex = FilterIndexForExtension(picker.defaultExtension, picker.filters);
    const DWORD flags = picker.confirmOverwrite ? OFN_OVERWRITEPROMPT : 0;
    if (!RunClassicDialog(GetSaveFileNameW, picker, flags, filterIndex, StartFolder(file, folder), buffer))
        return false;
    file = buffer.c_str();
    folder = GetFolderPart(file);
    return true;
}

bool ChooseOpenFile(const FilePicker& picker, WideString& file, WideString& folder) {
    StringList files;
    if (!Open(picker, false, StartFolder(file, folder), files, folder)) return false;
    file = files.front();
    return true;
}

bool ChooseOpenFiles(const FilePicker& picker, StringList& files, WideString& folder) {
    return Open(picker, true, folder, files, folder);
}

bool ChooseScoreFiles(HWND owner, StringList& files, WideString& folder) {
    const FileFilters filters = {{L"Ondersteunde bestanden", L"*.vnl;*.mid;*.mxl;*.musicxml"},
                                 {L"Varnelo partituurbestanden (.vnl)", L"*.vnl"},
                                 {L"Midi-bestanden (.mid)", L"*.mid"},
                                 {L"MusicXML-bestanden (.mxl;.musicxml)", L"*.mxl;*.musicxml"},
                                 {L"Alle bestanden (*.*)", L"*.*"}};
    return ChooseOpenFiles({owner, L"Open Bestanden", filters, L"vnl;mid;musicxml"}, files, folder);
}

}  // namespace vesk
