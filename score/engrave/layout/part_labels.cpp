#include "score/engrave/layout/part_labels.h"

#include "score/engrave/layout/layout_writer.h"
#include "score/engrave/objects/page/system_frame_object.h"
#include "score/engrave/scene/curve_geometry.h"
#include "score/engrave/symbols/score_text.h"

namespace varnelo {
namespace {

/// No label takes more than half of the line, in millimetres.
float WidestLabel(const Score& score) {
    return std::max((score.pageWidth - score.leftMargin - score.rightMargin) / 2, 0.0f);
}

/// A name wider than any label can be is measured only as far as a label shows it.
void MeasureNames(ScorePart& part, const Score& score) {
    const float widest = WidestLabel(score);
    bool isCut = false;
    const auto widthOf = [&](const WideString& name) {
        const float width = MeasureTextWidthUpTo(name, score.partLabelFont, widest / score.staffSize) * score.staffSize;
        isCut = isCut || width > widest;
        return width;
    };
    part.nameWidth = part.name.empty() ? 0 : widthOf(part.name);
    part.shortNameWidth = part.name.empty() || part.shortName.empty() ? part.nameWidth : widthOf(part.shortName);
    part.namesMeasuredUpTo = isCut ? widest : 0;
    part.dirty = false;
}

/// A name that was measured only in part is measured again when the labels may now be wider.
bool NeedsMeasuring(const ScorePart& part, const Score& score) {
    return part.dirty || score.needsFullLayout ||
           (part.namesMeasuredUpTo > 0 && WidestLabel(score) > part.namesMeasuredUpTo);
}

float LabelColumnWidth(float widestLabel, const Score& score) {
    constexpr float Slack = 0.1f;
    return widestLabel > PositionTolerance ? std::min(widestLabel + Slack, WidestLabel(score)) : 0;
}

}  // namespace

void MeasurePartLabels(Score& score) {
    float widestName = 0;
    float widestShortName = 0;
    float braceRoom = 0;
    for (ScorePart& part : score.parts) {
        if (NeedsMeasuring(part, score)) MeasureNames(part, score);
        widestName = std::max(widestName, part.nameWidth);
        widestShortName = std::max(widestShortName, part.shortNameWidth);
        if (part.StaffCount() > 1) braceRoom = BraceRoom * score.staffSize;
    }
    LayoutWriter(score).SetLabelRoom(braceRoom, LabelColumnWidth(widestName, score),
                                     LabelColumnWidth(widestShortName, score));
}

LabelMode LabelModeForSystem(const Score& score, bool firstOnPage, bool onFirstPage) {
    const auto appliesHere = [&](LabelRepeat repeat) {
        return repeat == LabelRepeat::EverySystem || (firstOnPage && (onFirstPage || repeat == LabelRepeat::EveryPage));
    };
    if (!appliesHere(score.partLabelRepeat)) return LabelMode::None;
    return appliesHere(score.fullPartLabelRepeat) ? LabelMode::Full : LabelMode::Short;
}

}  // namespace varnelo
