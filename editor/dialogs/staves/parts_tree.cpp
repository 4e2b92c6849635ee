/*
 * Keeps a tree view in step with the parts and staves of a score, and tells which of them a tree
 * item stands for. Show lists each part followed by its staves and rebuilds the items only when
 * that list differs from the present one; texts, pictures and check boxes are set anew each time.
 * An entry and its item share one index, and every lookup between them rests on that. Create has
 * to come first, as it makes the tree. The entries hold plain pointers into the score, so Show
 * must follow a change of parts or staves before they are used again.
 */
#include "editor/dialogs/staves/parts_tree.h"

#include <algorithm>

#include "editor/dialogs/staves/part_names.h"
#include "pictures/setup.h"
#include "vesk/controls/item_images.h"

namespace varnelo {
namespace {

// The values are indexes into Images, so both must keep the same order.
enum Image { PartImage, StaffImage, LinkedStaffImage };
constexpr Picture Images[] = {picture::TreePart, picture::TreeStaff, picture::TreeLinkedStaff};

// An element that is not found gives the size of the list, not -1; callers test for that.
template <class Element>
int IndexIn(const std::vector<Element>& elements, const Element& element) {
    return static_cast<int>(std::ranges::find(elements, element) - elements.begin());
}

void ShowTextAndImage(const TreeView& tree, HTREEITEM item, const PartsTreeEntry& entry) {
    // Only a part's long name counts: one with just the short name "Vl" shows the placeholder, not
    // "\Vl".
    const bool blank = Trim(entry.staff ? entry.staff->title : entry.part->name).empty();
    WideString text = blank ? WideString(entry.Placeholder()) : entry.Name();
    const int image = !entry.staff ? PartImage : entry.staff->HasLinkedStaves() ? LinkedStaffImage : StaffImage;
    const TVITEMW change = {.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE,
                            .hItem = item,
                            .pszText = text.data(),
                            .iImage = image,
                            .iSelectedImage = image};
    tree.Send(TVM_SETITEMW, 0, &change);
}

}  // namespace

std::vector<Staff*> PartsTreeEntry::Staves() const {
    if (staff) return {staff};
    return part ? part->staves : std::vector<Staff*>();
}

Staff* PartsTreeEntry::FirstStaff() const {
    const std::vector<Staff*> staves = Staves();
    return staves.empty() ? nullptr : staves.front();
}

// Gives 0 when nothing is selected or the part has no score. SiblingCount is 0 then too, so a
// position counts only when it is below that.
int PartsTreeEntry::Position() const {
    if (staff) return IndexIn(part->staves, staff);
    return part && part->score ? part->score->parts.IndexOf(*part) : 0;
}

int PartsTreeEntry::SiblingCount() const {
    if (staff) return part->StaffCount();
    return part && part->score ? part->score->PartCount() : 0;
}

WideString PartsTreeEntry::Name() const {
    if (staff) return staff->title;
    if (!part) return {};
    // The form that SetVoiceName takes apart again: "Viool" with short name "Vl" gives "Viool\Vl".
    return part->shortName.empty() ? part->name : part->name + L'\\' + part->shortName;
}

const wchar_t* PartsTreeEntry::Placeholder() const {
    if (!staff) return NamelessPart;
    return staff->HasLinkedStaves() ? L"(naamloos gekoppelde notenbalk)" : L"(naamloze notenbalk)";
}

void PartsTree::Create(Window& window, ItemId id, bool withCheckBoxes) {
    constexpr DWORD Style =
        TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS | TVS_TRACKSELECT;
    entries_.clear();
    items_.clear();
    withCheckBoxes_ = withCheckBoxes;
    tree_ = window.CreateTreeView(id, Style | (withCheckBoxes ? TVS_INFOTIP : 0));
    TreeViewSetIcons(tree_, Images);
    if (!withCheckBoxes) return;

    // The boxes only work when they are asked for after the tree has been made.
    tree_.ChangeStyle(0, TVS_CHECKBOXES);
    window.OnNotify<NMTVGETINFOTIPW>(id, TVN_GETINFOTIPW, [this](NMTVGETINFOTIPW& tip) {
        if (HasCheckBox(EntryOf(tip.hItem))) {
            CopyToBuffer(std::span(tip.pszText, tip.cchTextMax),
                         L"Schakel selectievakje om de stem op de partituur te tonen of te verbergen");
        }
        return Handled;
    });
}

// A sole part gets no box, as the last part shown cannot be hidden.
bool PartsTree::HasCheckBox(const PartsTreeEntry& entry) const {
    return withCheckBoxes_ && !entry.staff && entry.SiblingCount() > 1;
}

void PartsTree::Show(const Score& score) {
    std::vector<PartsTreeEntry> entries;
    for (ScorePart& part : score.parts) {
        entries.push_back({&part});
        for (Staff* staff : part.staves) entries.push_back({&part, staff});
    }
    // Entries compare by pointer, so a new name or visibility keeps the items and what the user
    // has folded open.
    if (entries != entries_) Rebuild(std::move(entries));

    for (size_t i = 0; i < entries_.size(); ++i) {
        using enum TreeView::Check;
        ShowTextAndImage(tree_, items_[i], entries_[i]);
        tree_.SetCheck(items_[i], !HasCheckBox(entries_[i]) ? None : entries_[i].part->visible ? Checked : Unchecked);
    }
}

void PartsTree::Rebuild(std::vector<PartsTreeEntry> entries) {
    // The old entries may point at records that are gone: they are only compared.
    const int oldIndex = tree_.Selection() ? IndexIn(items_, tree_.Selection()) : 0;
    // Reads entries_ and items_, so it has to come before they are cleared.
    int selection = IndexIn(entries, Selected());
    // A selection that is gone passes to the entry now at its place, or to the last. If the last
    // of 4 entries is removed, old index 3 becomes min(3, 2) = 2. An empty list gives -1, which
    // selects nothing; a tree without a selection gets its first item.
    if (selection == std::ssize(entries)) selection = std::min(oldIndex, selection - 1);
    // Notifications sent during the rebuild now find no entry, instead of one that may be gone.
    entries_.clear();
    items_.clear();

    tree_.Send(WM_SETREDRAW, FALSE);
    tree_.Clear();
    std::vector<HTREEITEM> items;
    HTREEITEM partItem = nullptr;
    for (const PartsTreeEntry& entry : entries) {
        // Relies on each part coming before its own staves in the list.
        items.push_back(tree_.InsertItem({.text = entry.Name(), .parent = entry.staff ? partItem : TVI_ROOT}));
        if (!entry.staff) partItem = items.back();
    }
    tree_.Send(WM_SETREDRAW, TRUE);
    if (selection >= 0) {
        tree_.Select(items[selection]);
        tree_.Send(TVM_ENSUREVISIBLE, 0, items[selection]);
    }
    entries_ = std::move(entries);
    items_ = std::move(items);
}

PartsTreeEntry PartsTree::EntryOf(HTREEITEM item) const {
    // An unknown or null item gives the size of the list, and so an empty entry.
    const int index = IndexIn(items_, item);
    return index < std::ssize(entries_) ? entries_[index] : PartsTreeEntry();
}

void PartsTree::EditSelectedLabel() const {
    tree_.Send(TVM_EDITLABELW, 0, tree_.Selection());
}

ScorePart* PartsTree::FindToggledPart() const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        const bool checked = tree_.GetCheck(items_[i]) == TreeView::Check::Checked;
        // Staves and a sole part are passed over, as they have no box to compare. The first part
        // that differs is returned, and null when all boxes agree with the score.
        if (HasCheckBox(entries_[i]) && checked != entries_[i].part->visible) return entries_[i].part;
    }
    return nullptr;
}

}  // namespace varnelo
