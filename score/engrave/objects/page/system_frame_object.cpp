/*
 * Paints what frames a system: staff lines, opening line, braces and part labels, and finds the
 * part whose label is under a point. Painting and hit testing both take their staves from
 * ShownStaves and ShownParts and their label column from LabelColumnOf, so a label is found where
 * it is written. Lengths are in staff units from the system's top left, which puts the labels at
 * negative x.
 */
#include "score/engrave/objects/page/system_frame_object.h"

#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/symbols/score_text.h"

namespace varnelo {
namespace {

constexpr Color GuideLineColour{200, 200, 200};
constexpr float LabelGap = 0.15f;
constexpr float BarNumberRoom = 0.5f;
constexpr int MaxStaffLines = 64;

/// The column that the labels of this system share, in staff units from the system's left.
struct LabelColumn {
    float left;
    float right;
};

// The widest label of the score sets the width, not the widest of this system, so systems with the
// same label mode line up. With a brace reserve the right edge is at -0.15 - 0.25 = -0.4.
LabelColumn LabelColumnOf(const System& system) {
    const Score& score = *system.score;
    const float widest = system.labelMode == LabelMode::Full ? score.FullLabelWidth() : score.ShortLabelWidth();
    const float right = -LabelGap - (score.LineWidthReserve() > 0 ? BraceRoom : 0);
    return {right - widest / score.staffSize, right};
}

}  // namespace

// The rectangle spans the page's whole width from the sheet's left edge, and so takes in the
// labels beside the staves. Above, it leaves room for bar numbers only as far as the extents do
// not already: a top of 0.2 adds 0.3, and one of 0.5 or more adds nothing.
void SystemFrameObject::Layout() {
    const Score& score = *system_->score;
    const StaffExtents extents = system_->GetStaffExtents();
    const float overhang = score.barNumberMode == BarNumberMode::None ? 0 : std::max(BarNumberRoom - extents.top, 0.0f);
    const float left = -system_->LeftEdge() / score.staffSize;
    SetRect({left, -ThinLineWidth - overhang, left + score.pageWidth / score.staffSize, extents.bottom + ThinLineWidth},
            score.staffSize);
}

void SystemFrameObject::Paint(const Painter& painter) const {
    const std::vector<ShownStaff> staves = ShownStaves(system_);
    for (const ShownStaff& shown : staves) {
        PaintStaff(painter, shown);
    }
    if (staves.size() > 1) {
        // Half a line's width is added at both ends, so that the line reaches the outer edges of
        // the outermost staff lines.
        painter.Line({0, staves.front().top - ThinLineWidth / 2}, {0, staves.back().Bottom() + ThinLineWidth / 2},
                     ThinLineWidth);
    }
    for (const ShownPart& shown : ShownParts(staves)) {
        if (shown.staffCount > 1) {
            painter.At({0, shown.top}).Scaled(1, shown.bottom - shown.top).Fill(Glyph::Brace);
        }
        PaintLabel(painter, shown);
    }
}

// The lines of numbered notation are only guides: they are grey and are left out of output.
void SystemFrameObject::PaintStaff(const Painter& painter, const ShownStaff& shown) const {
    const bool isGuide = shown.staff->type == StaffType::Numbered;
    if (isGuide && painter.ForOutput()) {
        return;
    }
    const Painter lines = isGuide ? painter.Coloured(GuideLineColour) : painter;
    const float width = system_->Width() / system_->score->staffSize;
    const int count = std::min(shown.staff->lines, MaxStaffLines);
    for (int line = 0; line < count; ++line) {
        // Five lines stand at 0, 0.25, 0.5, 0.75 and 1 of the height. A single line goes in the
        // middle, which also avoids dividing by zero.
        const float share = count == 1 ? 0.5f : static_cast<float>(line) / static_cast<float>(count - 1);
        const float lineY = shown.top + share * shown.height;
        lines.Line({0, lineY}, {width, lineY}, ThinLineWidth);
    }
}

void SystemFrameObject::PaintLabel(const Painter& painter, const ShownPart& shown) const {
    const FontSpec& font = system_->score->partLabelFont;
    const std::wstring_view text = shown.part->LabelText(*system_);
    const LabelColumn column = LabelColumnOf(*system_);
    const float width = column.right - column.left;
    // An empty result means that the text is written as it stands.
    const std::optional<WideString> shortened = TruncateTextToWidth(text, font, width + font.size * TextPadding);
    painter.Text(shortened ? *shortened : text, font, {column.left, shown.top, column.right, shown.bottom},
                 TextAlign::Far, TextAlign::Centre);
}

RectF PartLabelBox(const System& system, const ShownPart& shown) {
    const std::wstring_view text = shown.part->LabelText(system);
    if (text.empty()) return {};
    const LabelColumn column = LabelColumnOf(system);
    // The text stands against the right of the column; a shorter one leaves the rest of the column free.
    const float written = MeasureTextWidthUpTo(text, system.score->partLabelFont, column.right - column.left);
    return {std::max(column.left, column.right - written), shown.top, column.right, shown.bottom};
}

// Systems are tried in page order and the first label that contains the point wins. The point is
// converted anew for each system, because the boxes are relative to the system and in staff units.
ScorePart* PartLabelAt(Score& score, PointF scenePoint) {
    for (const Page& page : score.Pages()) {
        for (const System& system : page.Systems()) {
            const PointF point = (scenePoint - PagePosition(system)) / score.staffSize;
            for (const ShownPart& shown : ShownParts(ShownStaves(&system))) {
                const RectF box = PartLabelBox(system, shown);
                if (box.IsEmpty() || !box.Contains(point)) continue;
                // The shown part is const, so its address is looked up among the score's own parts
                // to return one that can be changed.
                for (ScorePart& part : score.parts) {
                    if (&part == shown.part) return &part;
                }
            }
        }
    }
    return nullptr;
}

}  // namespace varnelo
