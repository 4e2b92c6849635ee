#include "app/sharing/cloud_file_dialog.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

/// A service that holds folders of names in memory and lists them as they stand at that moment.
class MemoryCloud final : public CloudStorageProvider {
public:
    /// Folder paths to their files; a folder's subfolders are the paths below it.
    std::map<WideString, StringList> folders = {{L"/", {}}};
    /// Files whose size the service does not tell.
    StringList unknownSizes;
    StringList listed;

    TaskResult CheckAccount(TaskContext&, CloudAuthState& state, CloudAccessLevel) override {
        state = CloudAuthState::Authorized;
        return TaskResult::Done;
    }
    TaskResult Authorize(TaskContext&, CloudAccessLevel) override { return TaskResult::Done; }
    void SignOut() override {}
    TaskResult Upload(TaskContext&, std::wstring_view, const WideString&, WideString*, bool,
                      std::wstring_view) override {
        return TaskResult::Failed;
    }
    TaskResult Download(TaskContext&, std::wstring_view, const WideString&, std::wstring_view) override {
        return TaskResult::Failed;
    }
    TaskResult Delete(TaskContext&, std::wstring_view) override { return TaskResult::Failed; }
    TaskResult Exists(TaskContext&, std::wstring_view) override { return TaskResult::Failed; }

    TaskResult ListFolder(TaskContext&, std::wstring_view folder, CloudFileList& list) override {
        listed.emplace_back(folder);
        const auto files = folders.find(WideString(folder));
        if (files == folders.end()) return TaskResult::Failed;
        const WideString prefix = folder == L"/" ? WideString(L"/") : WideString(folder) + L"/";
        for (const auto& [path, names] : folders) {
            if (path.size() > prefix.size() && path.starts_with(prefix) &&
                path.find(L'/', prefix.size()) == path.npos) {
                Add(list, path.substr(prefix.size()), path, true);
            }
        }
        for (const WideString& name : files->second) Add(list, name, prefix + name, false);
        return TaskResult::Done;
    }

private:
    void Add(CloudFileList& list, const WideString& name, const WideString& path, bool folder) const {
        CloudFileEntry entry;
        entry.name = name;
        entry.path = path;
        entry.isFolder = folder;
        if (std::ranges::find(unknownSizes, name) == unknownSizes.end()) entry.size = folder ? 0 : 3000;
        list.Append(entry);
    }
};

/// The dialog object behind a window, once its first listing is done.
template <class Kind>
Kind& Opened(DialogItems window, const WideString& folder = L"/") {
    auto* dialog = dynamic_cast<Kind*>(Window::FromHandle(window));
    EXPECT_NE(dialog, nullptr);
    EXPECT_TRUE(gui::WaitUntil([&] { return dialog->CurrentFolder() == folder && window.IsEnabled(); }));
    gui::WaitForIdle();
    return *dialog;
}

StringList RowNames(const ListView& list) {
    StringList names;
    for (int row = 0; row < list.GetCount(); ++row) names.push_back(list.GetItemText(row));
    return names;
}

StringList ChildNames(const TreeView& tree, HTREEITEM parent) {
    StringList names;
    for (auto child = reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_CHILD, parent)); child;
         child = reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_NEXT, child))) {
        names.push_back(tree.GetItemText(child));
    }
    return names;
}

HTREEITEM RootItem(const TreeView& tree) {
    return reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_ROOT, 0));
}

// The root is listed at once and opened; each folder is listed when chosen, so one that has gone from the service
// leaves the tree when its parent is chosen again. Files sort naturally, and only a chosen file enables OK; Ctrl+A
// chooses them all, in the order of the list.
TEST(CloudFileDialogs, BrowseTheServiceAsItIsNow) {
    MemoryCloud cloud;
    cloud.folders = {{L"/", {L"lied 10.vnl", L"lied 2.vnl", L"noten.txt"}}, {L"/Koor", {L"mis.vnl"}}, {L"/Oud", {}}};
    gui::TestWindow owner;
    CloudDownloadDialog chooser(cloud);
    const gui::ExpectDialog user(L"Kies een partituur om te downloaden", [&](DialogItems window) {
        CloudDownloadDialog& dialog = Opened<CloudDownloadDialog>(window);
        const TreeView tree = window.Tree(CloudFileDialog::TreeId);
        const ListView list = window.List(CloudFileDialog::ListId);
        const HTREEITEM root = RootItem(tree);
        EXPECT_EQ(tree.Selection(), root);
        EXPECT_TRUE(tree.Send(TVM_GETITEMSTATE, root, TVIS_EXPANDED) & TVIS_EXPANDED);
        EXPECT_EQ(ChildNames(tree, root), StringList({L"Koor", L"Oud"}));
        EXPECT_EQ(RowNames(list), StringList({L"lied 2.vnl", L"lied 10.vnl", L"noten.txt"}));
        EXPECT_EQ(list.GetItemText(0, 1), L"2 kB");
        EXPECT_FALSE(window.Item(IDOK).IsEnabled());
        EXPECT_EQ(gui::FindLayoutFaults(window), StringList());
        gui::Screenshot(window, L"cloud_download_dialog");

        cloud.folders.erase(L"/Oud");
        tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_CHILD, root)));
        Opened<CloudDownloadDialog>(window, L"/Koor");
        EXPECT_EQ(RowNames(list), StringList{L"mis.vnl"});
        tree.Select(root);
        Opened<CloudDownloadDialog>(window);
        EXPECT_EQ(ChildNames(tree, root), StringList{L"Koor"});

        gui::Click(list, list.CellRect(1, 0).Centre());
        EXPECT_TRUE(window.Item(IDOK).IsEnabled());
        EXPECT_EQ(dialog.GetSelectedEntry()->name, L"lied 10.vnl");
        gui::PressKey(CtrlKey | 'A');
        window.Item(IDOK).Send(BM_CLICK);
    });
    ASSERT_TRUE(chooser.Run(owner, L"Settings"));
    StringList chosen;
    for (const CloudFileEntry& entry : chooser.SelectedEntries()) chosen.push_back(entry.name);
    EXPECT_EQ(chosen, StringList({L"lied 2.vnl", L"lied 10.vnl", L"noten.txt"}));
    EXPECT_EQ(cloud.listed, StringList({L"/", L"/Koor", L"/"}));
}

// A name shows without the mark that would turn it round ("a<RLO>lnv.exe" would read "aexe.vnl"), and a folder so
// named is still listed under its own name; a size that the service did not tell shows as unknown.
TEST(CloudFileDialogs, ShowNamesAsTheyAreAndUnknownSizesAsUnknown) {
    MemoryCloud cloud;
    cloud.folders = {{L"/", {L"a\u202elnv.exe", L"b.vnl"}}, {L"/map\u202e1", {L"c.vnl"}}};
    cloud.unknownSizes = {L"b.vnl"};
    gui::TestWindow owner;
    CloudDownloadDialog chooser(cloud);
    const gui::ExpectDialog user(L"Kies een partituur om te downloaden", [&](DialogItems window) {
        Opened<CloudDownloadDialog>(window);
        const TreeView tree = window.Tree(CloudFileDialog::TreeId);
        const ListView list = window.List(CloudFileDialog::ListId);
        EXPECT_EQ(RowNames(list), StringList({L"alnv.exe", L"b.vnl"}));
        EXPECT_EQ(list.GetItemText(0, 1), L"2 kB");
        EXPECT_EQ(list.GetItemText(1, 1), L"onbekend");
        const HTREEITEM root = RootItem(tree);
        EXPECT_EQ(ChildNames(tree, root), StringList{L"map1"});
        gui::Screenshot(window, L"cloud_dialog_odd_names");
        tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_CHILD, root)));
        Opened<CloudDownloadDialog>(window, L"/map\u202e1");
        EXPECT_EQ(RowNames(list), StringList{L"c.vnl"});
        window.Item(IDCANCEL).Send(BM_CLICK);
    });
    EXPECT_FALSE(chooser.Run(owner, L"Settings"));
    EXPECT_EQ(cloud.listed, StringList({L"/", L"/map\u202e1"}));
}

// The name that the user types is cleaned before it is joined to the folder, and the chosen format is added unless
// the name already ends in it, in whatever letters.
TEST(CloudFileDialogs, UploadNamesAreCleanedAndGetTheChosenFormat) {
    const struct {
        std::wstring_view typed;
        std::wstring_view remote;
    } cases[] = {
        {L"wat?.vnl", L"/Koor/wat.vnl"},
        {L"Mis.VNL", L"/Koor/Mis.VNL"},
        {L"mis.txt", L"/Koor/mis.txt.vnl"},
        {L"..\\..\\mis", L"/Koor/....mis.vnl"},
    };
    MemoryCloud cloud;
    cloud.folders = {{L"/", {}}, {L"/Koor", {L"oud.vnl"}}};
    gui::TestWindow owner;
    for (const auto& [typed, remote] : cases) {
        CloudUploadDialog chooser(cloud, {L".vnl", L".mid"}, L"lied.vnl");
        const gui::ExpectDialog user(L"Kies een locatie om naar te uploaden", [&](DialogItems window) {
            Opened<CloudUploadDialog>(window);
            EXPECT_EQ(window.GetDlgItemString(CloudUploadDialog::NameId), L"lied.vnl");
            const TreeView tree = window.Tree(CloudFileDialog::TreeId);
            tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_CHILD, RootItem(tree))));
            Opened<CloudUploadDialog>(window, L"/Koor");
            gui::ReplaceText(window.Item(CloudUploadDialog::NameId), typed);
            window.Item(IDOK).Send(BM_CLICK);
        });
        ASSERT_TRUE(chooser.Run(owner, L"Settings")) << WideToUtf8(typed);
        EXPECT_EQ(chooser.RemotePath(), remote);
    }
    EXPECT_EQ(ReadSettingString(L"Cloud", L"FileFormat"), L".vnl");
}

// A name of dots and blanks is refused and the dialog stays; choosing a file of the list takes its name, and choosing
// the format again leaves a name that ends in it as it is. The stored format is chosen the next time.
TEST(CloudFileDialogs, UploadRefusesANameWithoutLettersAndFollowsTheFormat) {
    ASSERT_TRUE(WriteSettingString(L"Cloud", L"FileFormat", L".mid"));
    MemoryCloud cloud;
    cloud.folders = {{L"/", {L"oud.vnl"}}};
    gui::TestWindow owner;
    CloudUploadDialog chooser(cloud, {L".vnl", L".mid"}, L"lied.mid");
    bool refused = false;
    const gui::ExpectDialog user(L"Kies een locatie om naar te uploaden", [&](DialogItems window) {
        Opened<CloudUploadDialog>(window);
        const ComboBox format = window.Combo(CloudUploadDialog::FormatId);
        EXPECT_EQ(format.SelectedText(), L".mid");
        EXPECT_EQ(gui::FindLayoutFaults(window), StringList());
        gui::Screenshot(window, L"cloud_upload_dialog");

        gui::ReplaceText(window.Item(CloudUploadDialog::NameId), L". . ..");
        const gui::ExpectDialog warning(L"Geen geldige bestandsnaam voorzien.", [&](DialogItems box) {
            refused = gui::FindChild(box, L"Vul een geldige naam in voor het bestand dat u opslaat.").Exists();
            gui::PressButton(gui::FindChild(box, L"OK"));
        });
        window.Item(IDOK).Send(BM_CLICK);
        EXPECT_TRUE(window.IsVisible());
        EXPECT_FALSE(window.Item(IDOK).IsEnabled()) << "the refused name was emptied";

        const ListView list = window.List(CloudFileDialog::ListId);
        gui::Click(list, list.CellRect(0, 0).Centre());
        EXPECT_EQ(window.GetDlgItemString(CloudUploadDialog::NameId), L"oud");
        gui::Choose(format, 0);
        EXPECT_EQ(window.GetDlgItemString(CloudUploadDialog::NameId), L"oud.vnl");
        gui::Choose(format, 0);
        EXPECT_EQ(window.GetDlgItemString(CloudUploadDialog::NameId), L"oud.vnl");
        window.Item(IDOK).Send(BM_CLICK);
    });
    ASSERT_TRUE(chooser.Run(owner, L"Settings"));
    EXPECT_TRUE(refused);
    EXPECT_EQ(chooser.RemotePath(), L"/oud.vnl");
}

}  // namespace
}  // namespace varnelo
