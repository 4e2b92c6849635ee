#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "score/model/namespace.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/graphics/picture_id.h"
#include "vesk/window/painted_control.h"

namespace varnelo {

/// What a palette button shows and does.
struct PaletteItem {
    /// A tool's command, or any other command of the main window.
    int command;
    /// A tool's button chooses it rather than sending the command.
    bool isTool = true;
    /// Without one the caption is drawn.
    Picture picture = Picture::None;
    WideString caption;
    WideString tooltip;
};

/// A square button that shows a picture or a short caption, and stays pressed while it is checked.
class PaletteButton final : public PaintedControl {
public:
    explicit PaletteButton(PaletteItem item) : item_(std::move(item)) {}

    const PaletteItem& Item() const { return item_; }
    bool IsChecked() const { return checked_; }
    void SetChecked(bool checked);
    /// A caption in bold.
    void SetEmphasised(bool emphasised);
    bool IsEmphasised() const { return emphasised_; }

    std::function<void(const PaletteItem&)> onClick;

private:
    void OnAttached() override { boldFont_ = CreateDialogFontOffset(Parent(), 0, true); }
    void Draw(DeviceContext& dc) override;
    void OnMouseEnter() override { InvalidateAll(); }
    void OnMouseLeave() override { InvalidateAll(); }
    void OnLButtonDown(POINT) override;
    void OnLButtonDoubleClick(POINT point) override { OnLButtonDown(point); }
    void OnLButtonUp(POINT point) override;
    void OnCaptureLost() override;

    PaletteItem item_;
    bool checked_ = false;
    bool emphasised_ = false;
    UniqueFont boldFont_;
    bool pressed_ = false;
};

/// Palette buttons in rows, in a window of their own.
class PaletteGrid {
public:
    /// The buttons get the ids from `firstId` on; their tips name their shortcuts.
    void Create(Window& owner, std::span<const PaletteItem> items, Shortcuts shortcuts, ItemId firstId,
                std::function<void(const PaletteItem&)> onClick);
    /// With `columns` buttons in a row; zero fits as many as there is room for.
    int Height(int width) const;
    void LayOut(const ItemRect& area) const;
    /// Presses the buttons of the command and releases the others.
    void Check(int command) const;
    void SetColumns(int columns) { columns_ = columns; }
    const std::vector<std::unique_ptr<PaletteButton>>& Buttons() const { return buttons_; }

private:
    int ColumnCount(int width) const;

    std::vector<std::unique_ptr<PaletteButton>> buttons_;
    int size_ = 0;
    int gap_ = 0;
    int columns_ = 0;
};

}  // namespace varnelo
