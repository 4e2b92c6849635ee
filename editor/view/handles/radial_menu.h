#pragma once

#include <optional>

#include "editor/view/handles/edit_handle.h"
#include "editor/view/view_commands.h"

namespace varnelo {

/// A ring of groups around the point where it was opened. The group under the mouse, or the one that was clicked,
/// opens an outer ring of its items. A click on an item, or the key of the number over it, runs it and closes the
/// menu; Alt with a number opens that group. Escape, a click beside the rings or any other key closes it, and such a
/// key goes on to whatever is under the menu.
class RadialMenu final : public EditHandle {
public:
    /// `centre` is in client pixels. Separators among the items are left out.
    RadialMenu(ScoreEditorView& view, POINT centre, MenuItems groups);

    void Begin() override { Invalidate(); }
    void Cancel() override { Invalidate(); }

    HandleResult OnMouseMove() override;
    HandleResult OnLeftDown() override;
    HandleResult OnLeftUp() override { return HandleResult::Keep; }
    HandleResult OnRightDown() override { return HandleResult::End; }
    HandleResult OnRightUp() override { return HandleResult::Keep; }
    HandleResult OnWheel(int) override { return HandleResult::Keep; }
    HandleResult OnKeyDown(KeyCode key) override;
    HandleResult OnKeyUp(KeyCode) override { return HandleResult::Keep; }
    HandleResult OnCharacter(wchar_t) override { return HandleResult::Keep; }
    void Paint(GdiPlusCanvas& canvas) const override;

    /// Where an item stands, for the tests: in the inner ring without a group, else in that group's ring.
    PointF ItemCentre(std::optional<int> group, int item) const;
    std::optional<int> OpenGroup() const { return open_; }

private:
    struct Slot {
        /// Null for a group in the inner ring.
        std::optional<int> group;
        int item;
    };

    float Scale() const;
    float ItemRadius() const { return 20 * Scale(); }
    const MenuItem& ItemAt(const Slot& slot) const;
    std::optional<Slot> SlotAt(PointF pixel) const;
    /// Runs an item, or opens a group; answers how the menu goes on.
    HandleResult Choose(const Slot& slot);
    void Open(std::optional<int> group);
    void Invalidate() const;
    void PaintItem(GdiPlusCanvas& canvas, const Slot& slot, int number) const;

    PointF centre_;
    MenuItems groups_;
    std::optional<int> open_;
    std::optional<Slot> hot_;
};

}  // namespace varnelo
