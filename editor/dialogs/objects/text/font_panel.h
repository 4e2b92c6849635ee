#pragma once

#include <functional>

#include "score/model/namespace.h"
#include "vesk/controls/color_button.h"
#include "vesk/core/font_spec.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/modeless_dialog.h"
#include "vesk/window/timer.h"

namespace varnelo {

/// A child panel that edits a font, sized in millimetres and shown in points, and its colour:
///
///     panel_.CreateIn(*this);   // at its place in the tab order
///     panel_.AddTo(Layout());
class FontPanel final : public ModelessDialog {
public:
    /// A row for each property, or two dense rows.
    enum class Arrangement { Rows, Compact };

    explicit FontPanel(Arrangement arrangement = Arrangement::Rows) : arrangement_(arrangement) {}
    ~FontPanel() override { DestroyHwnd(); }

    bool CreateIn(const Window& parent) { return Create(parent); }
    /// Adds the panel to the current row of its parent's layout, at the size that it needs.
    LayoutBox& AddTo(LayoutBox& box);

    // Neither is reported as a change.
    void SetFont(const FontSpec& font);
    void SetColor(Color color);
    /// What the user left alone is exactly as it was set.
    FontSpec GetFont() const;
    Color GetColor() const { return Color::FromColorRef(colorButton_.Colour()); }

    /// Points a balloon at a size that is out of range.
    bool ValidateSize();

    /// Validating also puts the last valid size back.
    bool resetsInvalidSize = false;
    std::function<void()> onFontChanged;
    std::function<void()> onColorChanged;

private:
    void OnInit() override;
    void CreateControls();
    void CreateStyleButtons();
    void Arrange();
    void Listen();
    bool HasValidSize() const;
    void WarnAboutSize();
    void ReportFont();
    void ReportColour();

    Arrangement arrangement_;
    FontSpec font_;
    /// As last set or reported; the colour button reports a choice of the same colour too.
    Color colour_;
    ColorButton colorButton_;
    std::vector<UniqueFont> styleFonts_;
    Timer sizeTimer_;
    int lastValidPoints_ = 0;
    bool updating_ = false;
};

}  // namespace varnelo
