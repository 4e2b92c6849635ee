/*
 * Edits lyric syllables and resolves their look. The setters funnel into SetProperties or
 * SetPosition, which compare first and mark the lyric when something differs. Font and colour come
 * from the style of the verse, with the lyric's own overrides on top. AlignVerse and RestoreVerse
 * work as a pair on the lyrics that VerseLyrics collects.
 */
#include "score/model/markings/text_item.h"

#include <algorithm>

#include "score/model/score.h"

namespace varnelo {

namespace {

void MoveToHeight(TextItem& lyric, float y) {
    lyric.SetPosition({lyric.x, y, lyric.dx});
}

}  // namespace

Chord* TextItem::GetChord() const {
    return target ? target->AsChord() : nullptr;
}

StaffMeasure* TextItem::GetStaffMeasure() const {
    return GetChord() ? target->GetStaffMeasure() : nullptr;
}

void TextItem::SetProperties(const TextItemProperties& properties) {
    // Binding to the base class makes the comparison and the assignment cover the properties
    // alone, leaving position and layout untouched.
    TextItemProperties& current = *this;
    if (current == properties) return;
    current = properties;
    MarkDirty();
}

void TextItem::SetText(WideString newText) {
    SetProperties({std::move(newText), verse, hyphen, extender, overrides});
}

void TextItem::SetDisplayFlags(bool withHyphen, bool withExtender) {
    SetProperties({text, verse, withHyphen, withExtender, overrides});
}

void TextItem::SetPosition(const Attachment& position) {
    Attachment& current = *this;
    // Keeps the present target, since the target is the chord that the lyric belongs to.
    const Attachment moved{position.x, position.y, position.dx, target};
    if (current == moved) return;
    current = moved;
    MarkDirty();
}

void TextItem::SetFontOverrides(std::wstring_view face, float size, std::optional<FontStyle> style) {
    TextItemProperties changed = *this;
    // A long face name is cut to MaxShortTextLength characters.
    if (!face.empty()) changed.overrides.face = face.substr(0, MaxShortTextLength);
    if (size > 0) changed.overrides.size = size;
    if (style) changed.overrides.style = style;
    SetProperties(changed);
}

FontSpec TextItem::ResolveStyle(const Score& score) const {
    FontSpec font = score.GetTextStyle(verse);
    if (overrides.face) font.face = *overrides.face;
    if (overrides.style) font.style = *overrides.style;
    if (overrides.size) {
        // The unit changes along with the size, because an override is not measured in the unit of
        // the verse's style.
        font.size = *overrides.size;
        font.sizeUnit = FontSizeUnit::DrawingUnits;
    }
    return font;
}

Color TextItem::ResolveColor(const Score& score) const {
    return overrides.color.value_or(score.GetTextColor(verse));
}

void TextItem::MarkDirty() {
    layout.MarkAll();
    MarkLayout();
    if (StaffMeasure* staffMeasure = GetStaffMeasure()) staffMeasure->MarkDirty();
}

void TextItem::FreeLayout() {
    layout.Free();
    SegmentedLayout::FreeLayout();
}

std::vector<TextItem*> VerseLyrics(const TextItem& lyric, bool fromStart) {
    Chord* chord = lyric.GetChord();
    if (chord && fromStart && chord->IsInScore()) {
        // Starts at the first chord of this staff and voice, which may lie in a later measure than
        // the first.
        chord = chord->GetScore()->FirstEventFrom(0, chord->StaffIndex(), chord->VoiceIndex());
    }
    std::vector<TextItem*> verse;
    for (; chord; chord = chord->NextOnStaff()) {
        for (TextItem& candidate : chord->lyrics) {
            if (candidate.verse == lyric.verse) verse.push_back(&candidate);
        }
    }
    return verse;
}

std::vector<float> AlignVerse(const TextItem& lyric, float y, bool fromStart) {
    std::vector<float> offsets;
    for (TextItem* syllable : VerseLyrics(lyric, fromStart)) {
        // Taken before the move: aligning a syllable from 3 to 5 records 2, and RestoreVerse
        // subtracts it to reach 3 again.
        offsets.push_back(y - syllable->y);
        MoveToHeight(*syllable, y);
    }
    return offsets;
}

void RestoreVerse(const TextItem& lyric, const std::vector<float>& offsets, bool fromStart) {
    const std::vector<TextItem*> verse = VerseLyrics(lyric, fromStart);
    // Offsets are matched by index, so the verse must hold the same lyrics in the same order as
    // when it was aligned, with the same fromStart.
    for (size_t i = 0; i < std::min(verse.size(), offsets.size()); ++i) {
        MoveToHeight(*verse[i], verse[i]->y - offsets[i]);
    }
}

}  // namespace varnelo
