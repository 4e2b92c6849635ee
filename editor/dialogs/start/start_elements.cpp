/*
 * Paints the clickable elements of the start screen. PaintElement fills a rounded face, draws the
 * picture at the left and leaves the rest of the row to the text, which PaintTextWithDescription
 * lays out when there is a description. The enabled, hovered and pressed states are read afresh at
 * each paint to choose the face colour and the picture.
 */
#include "editor/dialogs/start/start_elements.h"

namespace varnelo {

StartButton::StartButton(WideString text, StartButtonColours colours, Picture picture, WideString description)
    : PaintedControlBase(std::move(text)), colours_(colours), image_(picture), description_(std::move(description)) {
    SetHandCursor(true);
}

void StartButton::PaintElement(GraphicsContext& context) {
    const float padding = CharWidthsToPixels(1.5f);
    const bool lit = IsEnabled() && (IsHovered() || IsPressed());
    if (lit || colours_.ground) {
        GraphicsPath face;
        face.AddRoundedRectangle(LocalBounds(), padding / 2, padding / 2);
        // At rest this line is reached only when ground holds a value, so the dereference is
        // valid. Pressed wins where the button is hovered as well.
        context.FillPath(!lit ? *colours_.ground : IsPressed() ? colours_.pressed : colours_.hovered, face);
    }

    RectF area = LocalBounds().Inflated(-padding, 0);
    if (!image_.IsEmpty()) {
        const SizeF size = image_.Size();
        const RectF place =
            RectF::FromSize(area.left, std::floor(area.Centre().y - size.height / 2), size.width, size.height);
        (lit && !hotImage_.IsEmpty() ? hotImage_ : image_).Draw(context, place);
        area.left += size.width + padding;
    }
    if (description_.empty()) {
        PaintText(context, area);
    } else {
        PaintTextWithDescription(context, area);
    }
}

void StartButton::PaintTextWithDescription(GraphicsContext& context, const RectF& area) {
    FontSpec font = Font();
    font.size = CharHeightsToPixels(0.9f);
    font.style = FontStyle::Regular;
    const float titleHeight = MeasureTextHeight(UnlimitedWidth) + CharHeightsToPixels(0.2f);
    const float height = titleHeight + MeasureString(description_, font, TextSpacing::Typographic, area.Width()).height;
    // Text taller than the row starts at the top edge: in a row of 40 with 50 of text, 20 - 25
    // gives -5, which becomes 0, so the title stays in view.
    const float top = std::max(std::floor(area.Centre().y - height / 2), 0.0f);

    PaintText(context, {area.left, top, area.right, top + titleHeight});
    context.SetFont(font);
    context.DrawTextTypographic({area.left, top + titleHeight, area.right, area.bottom}, {}, description_,
                                colours_.description);
}

StartCheckBox::StartCheckBox(WideString text) : PaintedCheckBox(std::move(text)) {
    SetTextColor(colors::White);
    SetBorderColor(colors::White);
    SetBackgroundColor({85, 115, 175});
    SetHoverColor({110, 140, 200});
}

}  // namespace varnelo
