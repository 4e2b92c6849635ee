#include "item_dialog.h"

#include <shlobj.h>

#include <array>
#include <tuple>

#include "vesk/controls/progress_window.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

/// An ordinary file, or a stream that is still to be copied to `path`.
struct PickedItem {
    WideString path;
    ComPtr<IStream> stream = {};
    uint64_t size = 0;
};

std::optional<PickedItem> DescribeItem(IShellItem& item) {
    if (const WideString path = FileSystemPath(item); !path.empty()) return PickedItem{path};
    PickedItem picked;
    STATSTG status{};
    if (FAILED(item.BindToHandler(nullptr, BHID_Stream, IID_PPV_ARGS(picked.stream.put()))) ||
        FAILED(picked.stream->Stat(&status, STATFLAG_DEFAULT))) {
        return std::nullopt;
    }
    // The device chooses the name, so it must not be able to name another folder.
    const UniqueCoTaskMemory<LPOLESTR> streamName(status.pwcsName);
    const std::optional<WideString> name = SanitizeFileName(GetFileNamePart(streamName ? streamName.get() : L""));
    if (!name) return std::nullopt;
    picked.path = JoinPath(UserTempFolder(), *name);
    picked.size = status.cbSize.QuadPart;
    return picked;
}

TaskResult CopyStream(const PickedItem& item, TaskContext& task) {
    task.SetStatusText(Format(L"Importeren: %s", item.path), 0);
    std::ignore = CreateFolderPath(GetFolderPart(item.path));  // The writer below then fails, and tells.
    SafeFileWriter target(item.path);
    std::array<uint8_t, 8192> chunk;
    HRESULT status = S_OK;
    uint64_t copied = 0;
    for (ULONG count = 1; count > 0 || status == E_PENDING;) {
        if (task.IsCancelled()) return TaskResult::Cancelled;
        count = 0;
        status = item.stream->Read(chunk.data(), static_cast<ULONG>(chunk.size()), &count);
        if (FAILED(status) && status != E_PENDING) break;
        target.Write(ByteSpan(chunk.data(), count));
        copied += count;
        task.SetProgress(static_cast<double>(copied) / std::max<uint64_t>(item.size, 1));
    }
    if (SUCCEEDED(status) && target.Commit()) return TaskResult::Done;
    task.ReportError(Format(L"%s (%i)", item.path, FAILED(status) ? status : HRESULT_FROM_WIN32(GetLastError())));
    return TaskResult::Failed;
}

/// An item whose copy fails is reported and left out.
TaskResult ImportPickedItems(std::span<const PickedItem> items, StringList& paths, TaskContext& task) {
    uint64_t total = 1;
    for (const PickedItem& item : items) total += item.size;
    double done = 0;
    for (const PickedItem& item : items) {
        const double share = static_cast<double>(item.size) / total;
        ForwardingTaskContext step(task, done, share);
        const TaskResult result = item.stream ? CopyStream(item, step) : TaskResult::Done;
        if (result == TaskResult::Cancelled) return result;
        if (result == TaskResult::Done) paths.push_back(item.path);
        done += share;
    }
    return paths.empty() ? TaskResult::Failed : TaskResult::Done;
}

std::vector<PickedItem> ChosenItems(IFileOpenDialog& dialog) {
    std::vector<PickedItem> items;
    ComPtr<IShellItemArray> results;
    DWORD count = 0;
    if (FAILED(dialog.GetResults(results.put())) || FAILED(results->GetCount(&count))) return items;
    for (DWORD index = 0; index < count; ++index) {
        ComPtr<IShellItem> item;
        if (FAILED(results->GetItemAt(index, item.put()))) continue;
        if (std::optional<PickedItem> picked = DescribeItem(*item)) items.push_back(std::move(*picked));
    }
    return items;
}

}  // namespace

WideString FileSystemPath(IShellItem& item) {
    UniqueCoTaskMemory<LPWSTR> path;
    return SUCCEEDED(item.GetDisplayName(SIGDN_FILESYSPATH, path.put())) ? path.get() : L"";
}

ComPtr<IFileOpenDialog> CreateItemDialog(const WideString& title, const WideString& startFolder, DWORD extraOptions) {
    const auto dialog = ComPtr<IFileOpenDialog>::Create(CLSID_FileOpenDialog);
    if (!dialog) return dialog;
    if (!title.empty()) dialog->SetTitle(title.c_str());
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | extraOptions);

    PIDLIST_ABSOLUTE parsed = nullptr;
    if (!startFolder.empty() && SUCCEEDED(SHParseDisplayName(startFolder.c_str(), nullptr, &parsed, 0, nullptr))) {
        const UniqueCoTaskMemory<void*> owned(parsed);
        ComPtr<IShellItem> folder;
        if (SUCCEEDED(SHCreateShellItem(nullptr, nullptr, parsed, folder.put()))) dialog->SetFolder(folder.get());
    }
    return dialog;
}

bool OpenWithItemDialog(const FilePicker& picker, bool multiple, StringList& files, WideString& folder) {
    const DWORD options = FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | (multiple ? DWORD{FOS_ALLOWMULTISELECT} : 0);
    const ComPtr<IFileOpenDialog> dialog = CreateItemDialog(picker.title, folder, options);
    if (!dialog) return false;
    if (!picker.defaultExtension.empty()) dialog->SetDefaultExtension(picker.defaultExtension.c_str());
    if (!picker.okLabel.empty()) dialog->SetOkButtonLabel(picker.okLabel.c_str());
    std::vector<COMDLG_FILTERSPEC> specs;
    for (const FileFilter& filter : picker.filters) {
        if (filter.IsShown()) specs.push_back({filter.description.c_str(), filter.patterns.c_str()});
    }
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    if (FAILED(dialog->Show(picker.owner))) return false;

    const std::vector<PickedItem> items = ChosenItems(*dialog);
    if (!items.empty() && !items.front().stream) folder = GetFolderPart(items.front().path);
    const auto import = [&](TaskContext& task) { return ImportPickedItems(items, files, task); };
    PlainTaskContext silent;
    const bool copies =
        std::ranges::any_of(items, [](const PickedItem& item) { return static_cast<bool>(item.stream); });
    return (copies ? RunProgressTask(picker.owner, L"Bestanden Importeren", import) : import(silent)) ==
           TaskResult::Done;
}

}  // namespace vesk
