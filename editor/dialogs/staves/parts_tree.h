#pragma once

#include <vector>

#include "score/model/score.h"
#include "vesk/window/window.h"

namespace varnelo {

/// A part, or one staff of a part; neither when nothing is selected.
struct PartsTreeEntry {
    ScorePart* part = nullptr;
    Staff* staff = nullptr;

    /// The staff, or all those of the part.
    std::vector<Staff*> Staves() const;
    Staff* FirstStaff() const;
    bool IsStaffOfType(StaffType type) const { return staff && staff->type == type; }
    /// Its place among the parts of the score or the staves of its part, and how many those are.
    int Position() const;
    int SiblingCount() const;

    /// As it is typed: a part's short name follows a backslash.
    WideString Name() const;
    /// What stands in for a blank name.
    const wchar_t* Placeholder() const;

    bool operator==(const PartsTreeEntry&) const = default;
};

/// The tree view of a score's parts with their staves.
class PartsTree {
public:
    void Create(Window& window, ItemId id, bool withCheckBoxes);

    /// Follows the score. The selection stays on its part or staff, or else at its place.
    void Show(const Score& score);
    PartsTreeEntry Selected() const { return EntryOf(tree_.Selection()); }
    PartsTreeEntry EntryOf(HTREEITEM item) const;
    void EditSelectedLabel() const;
    /// A part whose check box the user has set to differ from the score.
    ScorePart* FindToggledPart() const;

private:
    void Rebuild(std::vector<PartsTreeEntry> entries);
    bool HasCheckBox(const PartsTreeEntry& entry) const;

    TreeView tree_{nullptr};
    bool withCheckBoxes_ = false;
    /// These two run parallel, and are empty while the tree is being rebuilt.
    std::vector<PartsTreeEntry> entries_;
    std::vector<HTREEITEM> items_;
};

}  // namespace varnelo
