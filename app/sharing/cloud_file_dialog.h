#pragma once

#include <unordered_map>
#include <vector>

#include "score/model/namespace.h"
#include "vesk/net/cloud_storage.h"
#include "vesk/window/dialog.h"
#include "vesk/window/lists/sortable_list.h"
#include "vesk/window/window_placement.h"

// Browsing a cloud service: its folders as a tree, the files of the chosen folder as a list. Each folder is listed
// when it is chosen, so the dialog always shows what the service holds now.

namespace varnelo {

class CloudFileDialog : public Dialog {
public:
    /// The provider must outlive the dialog.
    CloudFileDialog(CloudStorageProvider& provider, WideString prompt);
    ~CloudFileDialog() override { DestroyHwnd(); }

    /// Modal; the dialog keeps its size and place under the section. True when it ended with OK.
    bool Run(HWND owner, const WideString& section);

    /// The entry of the first selected file, or null.
    const CloudFileEntry* GetSelectedEntry() const;
    /// The folder whose contents are shown: "/"-separated from the root "/".
    const WideString& CurrentFolder() const { return currentFolder_; }
    const CloudFileList& Entries() const { return entries_; }

    enum : int {
        OkId = IDOK,
        ListId = 101,
        TreeId = 102,
        SeparatorId = 2000,
    };

protected:
    /// What the dialogs post to themselves, so that no folder is listed inside a control's notification.
    enum class Posted : int {
        Confirm = 1001,
        ListSelection = 1002,
        FormatChanged = 1003,
        FolderChosen = 1004,
        Start = 1005
    };

    void OnInit() override;
    void OnAfterInit() override;
    void OnCommand(int id, int notification) override;
    void LayoutAt(const ItemRect& area) override;

    /// The text of the OK button.
    virtual WideString OkText() const = 0;
    virtual bool AllowsMultipleSelection() const { return false; }
    /// Creates the controls below the tree and the list, and adds their rows to the layout, before the buttons.
    virtual void AddExtraControls() {}
    virtual void OnListSelectionChanged() {}
    virtual void OnDoubleClick() = 0;
    /// Keeps the focus on something that can take it when OK has just been disabled.
    void EnableOk(bool enable) const;
    void Post(Posted command) const;
    ListView Files() const { return List(ListId); }

private:
    void CreateTree();
    void CreateFileList();
    void LayOutBrowser();
    void OpenStartFolder();
    WideString SelectedFolderPath() const;
    void LoadFolder(const WideString& path);
    void RefreshViews();
    void DropVanishedFolders(HTREEITEM parent) const;
    void AddFolderItem(HTREEITEM parent, const CloudFileEntry& entry);
    /// The service's name of the folder of a tree item, whose text may show less of it.
    WideString FolderName(HTREEITEM item) const;

    CloudStorageProvider& provider_;
    WideString prompt_;
    CloudFileList entries_;
    std::unordered_map<uint32_t, WideString> folderNames_;  // By the serial in a tree item's data.
    WideString currentFolder_;
    SortableList sorter_;
    SizeGrip grip_;
    bool loading_ = false;
    bool reloadWanted_ = false;
};

/// Chooses one or more files to download.
class CloudDownloadDialog final : public CloudFileDialog {
public:
    explicit CloudDownloadDialog(CloudStorageProvider& provider);

    /// The files chosen, in the order of the list.
    std::vector<CloudFileEntry> SelectedEntries() const;

private:
    WideString OkText() const override { return L"Laad"; }
    bool AllowsMultipleSelection() const override { return true; }
    void UpdateControls() override;
    void OnDoubleClick() override;
    bool OnOK() override;

    std::vector<uint32_t> selected_;
};

/// Chooses a folder and a name to upload to.
class CloudUploadDialog final : public CloudFileDialog {
public:
    /// Each format is an extension with its dot: ".vnl".
    CloudUploadDialog(CloudStorageProvider& provider, StringList formats, WideString initialName);

    /// The chosen folder and name, "/"-separated.
    const WideString& RemotePath() const { return remotePath_; }

    enum : int { FormatId = 201, NameId = 202, NameLabelId = 203, FormatLabelId = 204 };

private:
    WideString OkText() const override { return L"Upload"; }
    void AddExtraControls() override;
    void UpdateControls() override;
    void OnListSelectionChanged() override;
    void OnDoubleClick() override;
    void OnCommand(int id, int notification) override;
    bool OnOK() override;

    WideString ChosenFormat() const;
    /// The name with the extension that it ends in dropped, when that is one of the formats.
    WideString WithoutFormatExtension(const WideString& name) const;
    bool EndsInFormat(const WideString& name) const;
    void ApplyChosenFormat();

    StringList formats_;
    WideString initialName_;
    WideString remotePath_;
};

}  // namespace varnelo
