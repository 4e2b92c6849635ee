#include "app/sharing/cloud_file_dialog.h"

#include <algorithm>
#include <array>

#include "pictures/app.h"
#include "vesk/controls/item_images.h"
#include "vesk/controls/list_columns.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/scope.h"
#include "vesk/core/settings.h"
#include "vesk/window/layout/dialog_button_row.h"

namespace varnelo {
namespace {

constexpr wchar_t RootFolder[] = L"/";
constexpr wchar_t FormatSection[] = L"Cloud";
constexpr wchar_t FormatValue[] = L"FileFormat";

// In characters of the dialog's font.
constexpr CharSize DefaultSize = {100, 25};
constexpr CharSize MinimumSize = {85, 25};
constexpr CharSize LeastTreeSize = {12, 5};
constexpr CharSize LeastListSize = {20, 5};
constexpr float LabelColumns = 16;

// Dialog units.
constexpr int LabelHeight = 10;
constexpr int NameHeight = 12;
constexpr int FormatHeight = 14;

WideString SizeText(const std::optional<uint64_t>& bytes) {
    return bytes ? Format(L"%llu kB", static_cast<unsigned long long>(*bytes / 1024)) : WideString(L"onbekend");
}

bool IsControlDown() {
    return GetKeyState(VK_CONTROL) < 0;
}

}  // namespace

CloudFileDialog::CloudFileDialog(CloudStorageProvider& provider, WideString prompt)
    : provider_(provider), prompt_(std::move(prompt)) {}

bool CloudFileDialog::Run(HWND owner, const WideString& section) {
    return RunModelessModally(owner, section, DefaultSize, MinimumSize);
}

const CloudFileEntry* CloudFileDialog::GetSelectedEntry() const {
    const int row = Files().FirstSelected();
    return row < 0 ? nullptr : entries_.FindSerial(static_cast<uint32_t>(Files().GetItemParam(row)));
}

void CloudFileDialog::OnInit() {
    grip_.Create(*this);
    SetText(prompt_);
    CreateTree();
    CreateFileList();
    LayOutBrowser();
    AddExtraControls();
    CreateButton(IDOK, OkText(), BS_DEFPUSHBUTTON);
    CreateButton(IDCANCEL, L"Annuleer");
    CreateLabel(SeparatorId, {}, SS_ETCHEDHORZ);
    WindowLayoutBox& layout = Layout();
    layout.NewRow().AddVerticalSpace(DluToPixelsY(dlu::Margin));
    layout.NewRow().AddControlWith(SeparatorId, 0, 1, Stretch, 0);
    AddDialogButtonRow(layout);
}

void CloudFileDialog::CreateTree() {
    constexpr DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_TRACKSELECT |
                            TVS_FULLROWSELECT | WS_TABSTOP;
    const TreeView tree = CreateTreeView(TreeId, style);
    SetWindowLongPtrW(tree, GWL_EXSTYLE, GetWindowLongPtrW(tree, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    TreeViewSetIcons(tree, std::array{picture::CloudFolder});
    OnNotify(TreeId, TVN_SELCHANGEDW, [this] { Post(Posted::FolderChosen); });
}

void CloudFileDialog::CreateFileList() {
    DWORD style = LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;
    if (!AllowsMultipleSelection()) style |= LVS_SINGLESEL;
    const ListView list = CreateListView(ListId, style);
    // Both fit beside the tree in the smallest dialog, and share what a wider one has to spare.
    static constexpr ListColumn Columns[] = {
        {L"Bestandsnaam", 34, LVCFMT_LEFT, true},
        {L"Grootte", 12, LVCFMT_RIGHT, true},
    };
    ListViewAddColumns(list, Columns);
    list.AddListStyle(LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    ListViewSetSmallIcons(list, std::array{picture::CloudFile});
    AddTooltip(ListId, L"Bestanden al op Cloud");
    sorter_.Attach(*this, ListId);
    OnNotify(ListId, NM_DBLCLK, [this] { Post(Posted::Confirm); });
    OnListSelect(ListId, [this] { OnListSelectionChanged(); });
    OnNotify<NMLVKEYDOWN>(ListId, LVN_KEYDOWN, [this](NMLVKEYDOWN& key) {
        if (key.wVKey == 'A' && IsControlDown() && AllowsMultipleSelection()) Files().SelectAll();
        return NotHandled;
    });
}

void CloudFileDialog::LayOutBrowser() {
    LayoutBox& browser = Layout().AddBox();
    const SIZE tree = CharsToPixels(LeastTreeSize);
    const SIZE list = CharsToPixels(LeastListSize);
    // The tree takes three fifths of the room that the list takes.
    browser.AddControlWith(TreeId, tree.cx, tree.cy, 60, Stretch)
        .AddHorizontalSpace(DluToPixelsX(dlu::Gap))
        .AddControlWith(ListId, list.cx, list.cy, Stretch, Stretch);
}

void CloudFileDialog::LayoutAt(const ItemRect& area) {
    const int margin = DluToPixelsX(dlu::Margin);
    // The grip sits in the corner below the buttons, not on them.
    const int bottom = std::max(DluToPixelsY(dlu::Margin), GetSystemMetrics(SM_CYHSCROLL) + 2);
    Window::LayoutAt({area.x + margin, area.y + DluToPixelsY(dlu::Margin), area.width - 2 * margin,
                      area.height - DluToPixelsY(dlu::Margin) - bottom});
    grip_.Place({area.Right(), area.Bottom()});
}

void CloudFileDialog::OnAfterInit() {
    Tree(TreeId).Clear();
    Tree(TreeId).InsertItem({.text = RootFolder, .param = 0});
    sorter_.SortBy(0, true);
    Post(Posted::Start);
}

void CloudFileDialog::Post(Posted command) const {
    PostMessageW(Handle(), WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void CloudFileDialog::OnCommand(int id, int) {
    switch (static_cast<Posted>(id)) {
        case Posted::Start:
            OpenStartFolder();
            break;
        case Posted::FolderChosen:
            // Listing keeps messages moving, among them another choice of folder that was already on its way.
            if (loading_) {
                reloadWanted_ = true;
                break;
            }
            do {
                const ScopedValue loading(loading_, true);
                reloadWanted_ = false;
                LoadFolder(SelectedFolderPath());
                RefreshViews();
            } while (reloadWanted_ && Exists());
            break;
        case Posted::Confirm:
            OnDoubleClick();
            break;
        default:
            break;
    }
}

void CloudFileDialog::OpenStartFolder() {
    const TreeView tree = Tree(TreeId);
    const auto root = reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_ROOT, 0));
    if (!root) return;
    // Selecting lists the folder; an item that is selected already is not selected again.
    if (tree.Selection() == root) {
        Post(Posted::FolderChosen);
    } else {
        tree.Select(root);
    }
    tree.Send(TVM_ENSUREVISIBLE, 0, root);
}

WideString CloudFileDialog::SelectedFolderPath() const {
    const TreeView tree = Tree(TreeId);
    StringList names;
    for (HTREEITEM item = tree.Selection(); item;) {
        const auto parent = reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_PARENT, item));
        if (!parent) break;  // The root, whose text is the separator itself.
        names.push_back(FolderName(item));
        item = parent;
    }
    WideString path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) path += L"/" + *name;
    return path.empty() ? WideString(RootFolder) : path;
}

void CloudFileDialog::LoadFolder(const WideString& path) {
    entries_.Clear();
    const size_t slash = path.find_last_of(L'/');
    const WideString name = path == RootFolder || slash == path.npos ? path : path.substr(slash + 1);
    CloudFileList listed;
    {
        ScopedProgressWindow progress(L"Bestandsinformatie ophalen...", Handle());
        progress.SetStatusText(name, 0);
        // A failure has been shown through the window; what was listed before it still shows.
        std::ignore = provider_.ListFolder(progress, path, listed);
    }
    entries_.Swap(listed);
    currentFolder_ = path;
}

void CloudFileDialog::RefreshViews() {
    const ListView list = Files();
    const TreeView tree = Tree(TreeId);
    list.Clear();
    auto root = reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_ROOT, 0));
    if (!root) root = tree.InsertItem({.text = RootFolder, .param = 0});
    HTREEITEM folder = tree.Selection();
    if (!folder) folder = root;

    DropVanishedFolders(folder);
    for (const CloudFileEntry& entry : entries_) {
        if (entry.isFolder) {
            AddFolderItem(folder, entry);
        } else {
            const int row = list.InsertItem(ShownCloudName(entry.name), 0, static_cast<LPARAM>(entry.serial));
            list.SetItemText(row, 1, SizeText(entry.size));
        }
    }
    sorter_.Sort();
    list.SelectOnly(-1);
    if (tree.Send(TVM_GETNEXTITEM, TVGN_CHILD, folder)) tree.Send(TVM_EXPAND, TVE_EXPAND, folder);
}

void CloudFileDialog::DropVanishedFolders(HTREEITEM parent) const {
    const TreeView tree = Tree(TreeId);
    for (auto child = reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_CHILD, parent)); child;) {
        const auto next = reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_NEXT, child));
        const WideString name = FolderName(child);
        const bool listed = std::ranges::any_of(
            entries_, [&](const CloudFileEntry& entry) { return entry.isFolder && entry.name == name; });
        if (!listed) tree.Send(TVM_DELETEITEM, 0, child);
        child = next;
    }
}

void CloudFileDialog::AddFolderItem(HTREEITEM parent, const CloudFileEntry& entry) {
    const TreeView tree = Tree(TreeId);
    folderNames_[entry.serial] = entry.name;
    for (auto child = reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_CHILD, parent)); child;
         child = reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_NEXT, child))) {
        if (FolderName(child) == entry.name) {
            TVITEMW item = {.mask = TVIF_PARAM, .hItem = child, .lParam = static_cast<LPARAM>(entry.serial)};
            tree.Send(TVM_SETITEMW, 0, &item);
            return;
        }
    }
    tree.InsertItem({.text = ShownCloudName(entry.name),
                     .param = static_cast<LPARAM>(entry.serial),
                     .parent = parent,
                     .after = TVI_SORT});
}

WideString CloudFileDialog::FolderName(HTREEITEM item) const {
    const TreeView tree = Tree(TreeId);
    const auto known = folderNames_.find(static_cast<uint32_t>(tree.GetItemParam(item)));
    return known == folderNames_.end() ? tree.GetItemText(item) : known->second;
}

void CloudFileDialog::EnableOk(bool enable) const {
    const NativeWindow ok = Item(IDOK);
    if (!enable && GetFocus() == ok.Handle()) SendMessageW(Handle(), WM_NEXTDLGCTL, 0, FALSE);
    ok.Enable(enable);
}

// Downloading

CloudDownloadDialog::CloudDownloadDialog(CloudStorageProvider& provider)
    : CloudFileDialog(provider, L"Kies een partituur om te downloaden") {}

std::vector<CloudFileEntry> CloudDownloadDialog::SelectedEntries() const {
    std::vector<CloudFileEntry> chosen;
    for (const uint32_t serial : selected_) {
        if (const CloudFileEntry* entry = Entries().FindSerial(serial)) chosen.push_back(*entry);
    }
    return chosen;
}

void CloudDownloadDialog::UpdateControls() {
    // The list holds files only.
    EnableOk(Files().FirstSelected() >= 0);
}

void CloudDownloadDialog::OnDoubleClick() {
    if (GetSelectedEntry() && OnOK()) End(IDOK);
}

bool CloudDownloadDialog::OnOK() {
    selected_.clear();
    for (const int row : Files().SelectedRows()) {
        selected_.push_back(static_cast<uint32_t>(Files().GetItemParam(row)));
    }
    return !selected_.empty();
}

// Uploading

CloudUploadDialog::CloudUploadDialog(CloudStorageProvider& provider, StringList formats, WideString initialName)
    : CloudFileDialog(provider, L"Kies een locatie om naar te uploaden"),
      formats_(std::move(formats)),
      initialName_(std::move(initialName)) {}

void CloudUploadDialog::AddExtraControls() {
    EditBox name = CreateEdit(NameId, initialName_, ES_AUTOHSCROLL);
    SetWindowLongPtrW(name, GWL_EXSTYLE, GetWindowLongPtrW(name, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    AddTooltip(NameId, L"Geef een bestandsnaam op die u wilt uploaden.");
    const ComboBox format = CreateComboBox(FormatId, CBS_DROPDOWNLIST | WS_VSCROLL);
    CreateLabel(NameLabelId, L"Bestandsnaam:");
    CreateLabel(FormatLabelId, L"Bewaar als:");

    const WideString stored = ReadSettingString(FormatSection, FormatValue);
    int chosen = 0;
    for (size_t i = 0; i < formats_.size(); ++i) {
        format.AddString(formats_[i]);
        if (!stored.empty() && formats_[i] == stored) chosen = static_cast<int>(i);
    }
    format.SetSel(chosen);
    OnComboSelect(FormatId, [this] { Post(Posted::FormatChanged); });

    const auto addRow = [&](ItemId label, ItemId field, int fieldHeight) {
        // The labels end where their fields begin.
        const int labelWidth = MeasureDlgItemTextWidth(label) + DluToPixelsX(1);
        Layout().NewRow().AddVerticalSpace(DluToPixelsY(dlu::Gap));
        Layout()
            .NewRow()
            .AddBox()
            .AddHorizontalSpace(DluToPixelsX(dlu::Gap) + std::max(ColumnsToPixels(LabelColumns) - labelWidth, 0))
            .AddItem(label, {labelWidth, DluToPixelsY(LabelHeight)})
            .AddHorizontalSpace(DluToPixelsX(dlu::Gap))
            .AddControlWith(field, 0, DluToPixelsY(fieldHeight), Stretch, 0);
    };
    addRow(NameLabelId, NameId, NameHeight);
    addRow(FormatLabelId, FormatId, FormatHeight);
    FocusDlgItem(NameId);
}

void CloudUploadDialog::OnCommand(int id, int notification) {
    switch (static_cast<Posted>(id)) {
        case Posted::ListSelection:
            if (const CloudFileEntry* entry = GetSelectedEntry(); entry && !entry->isFolder) {
                SetDlgItemString(NameId, GetFileTitle(entry->name));
            }
            break;
        case Posted::FormatChanged:
            ApplyChosenFormat();
            break;
        default:
            CloudFileDialog::OnCommand(id, notification);
            break;
    }
}

void CloudUploadDialog::UpdateControls() {
    EnableOk(!GetDlgItemString(NameId).empty());
}

void CloudUploadDialog::OnListSelectionChanged() {
    Post(Posted::ListSelection);
}

void CloudUploadDialog::OnDoubleClick() {
    const CloudFileEntry* entry = GetSelectedEntry();
    if (!entry || entry->isFolder) return;
    SetDlgItemString(NameId, GetFileTitle(entry->name));
    if (OnOK()) End(IDOK);
}

WideString CloudUploadDialog::ChosenFormat() const {
    const int chosen = Combo(FormatId).GetSel();
    return chosen >= 0 && static_cast<size_t>(chosen) < formats_.size() ? formats_[chosen] : WideString();
}

bool CloudUploadDialog::EndsInFormat(const WideString& name) const {
    const WideString extension = GetExtensionPart(name);
    return !extension.empty() &&
           std::ranges::any_of(formats_, [&](const WideString& format) { return EqualsNoCase(format, extension); });
}

WideString CloudUploadDialog::WithoutFormatExtension(const WideString& name) const {
    return EndsInFormat(name) ? name.substr(0, name.size() - GetExtensionPart(name).size()) : name;
}

void CloudUploadDialog::ApplyChosenFormat() {
    const WideString name = SanitizeFileName(GetDlgItemString(NameId)).value_or(WideString());
    SetDlgItemString(NameId, WithoutFormatExtension(name) + ChosenFormat());
}

bool CloudUploadDialog::OnOK() {
    const std::optional<WideString> cleaned = SanitizeFileName(GetDlgItemString(NameId));
    SetDlgItemString(NameId, cleaned.value_or(WideString()));
    if (!cleaned) {
        ShowErrorMessage(Handle(), L"Vul een geldige naam in voor het bestand dat u opslaat.",
                         L"Geen geldige bestandsnaam voorzien.");
        FocusDlgItem(NameId);
        return false;
    }
    const WideString format = ChosenFormat();
    const WideString name = EndsInFormat(*cleaned) ? *cleaned : *cleaned + format;
    remotePath_ = JoinPath(CurrentFolder(), name);
    std::ranges::replace(remotePath_, L'\\', L'/');
    WriteSettingString(FormatSection, FormatValue, format);
    return true;
}

}  // namespace varnelo
