/*
 * Puts syllables under chords. A click leads through OpenAt or OpenOn to OpenSyllable, which notes
 * chord, verse and base line for the open box. Whatever closes the box, WriteSyllable then stores
 * the text with those three, so they must still describe the box at that moment. A space, hyphen
 * or underscore also opens the next sung chord in the same verse, which lets a whole line be typed
 * without the mouse.
 */
#include "editor/view/tools/lyric_tool.h"

#include "editor/undo/actions/object_actions.h"
#include "editor/view/score_editor_view.h"
#include "score/engrave/objects/texts/lyric_object.h"
#include "vesk/graphics/fonts.h"

namespace varnelo {
namespace {

constexpr int FirstVerse = 1;
// In sizes of the font.
constexpr float LineSpacing = 1.2f;
constexpr float Descent = 0.25f;

/// In staff units.
float FontSizeOf(const TextItem& lyric, const Score& score) {
    // The style gives its size in the measure of the staff size, so the quotient can be set
    // against `y` of a lyric.
    return lyric.ResolveStyle(score).size / score.staffSize;
}

/// The syllable that tells where a verse runs at a chord: its own, else the last one before it.
const TextItem* VerseAt(const Chord& chord, int verse) {
    const TextItem* own = chord.FindLyric(verse);
    return own ? own : chord.FindPreviousLyric(verse);
}

// Each verse takes a band around its base line: with a size of 0.5 and a base line at 2, it runs
// from above 2.125 up to 1.525, that end excluded. Where bands overlap, the lowest verse number
// wins.
const TextItem* VerseAtHeight(const Chord& chord, float y) {
    for (int verse = 0; verse <= MaxVerse; ++verse) {
        const TextItem* lyric = VerseAt(chord, verse);
        if (!lyric) continue;
        const float size = FontSizeOf(*lyric, *chord.GetScore());
        const float bottom = lyric->y + Descent * size;
        if (y <= bottom && y > bottom - LineSpacing * size) return lyric;
    }
    return nullptr;
}

// The usual line of the verse, pushed down until it clears each syllable of this chord. With the
// usual line at 1.8 and a syllable of size 0.5 at 2, the answer is 2.6.
float HeightBelowVerses(const Chord& chord, int verse) {
    float y = LyricLineOffset(*chord.GetScore(), *chord.GetStaff(), verse);
    for (const TextItem& lyric : chord.lyrics) {
        y = std::max(y, lyric.y + LineSpacing * FontSizeOf(lyric, *chord.GetScore()));
    }
    return y;
}

/// Rests and notes that are only held on are not sung.
Chord* NextSungChord(const Chord& chord) {
    Chord* next = chord.NextOnStaff();
    // A chord counts as held only when all its notes are tied; one newly struck note makes it
    // sung.
    const auto isHeld = [](const Note& note) { return note.IsTiedFromPrevious(); };
    while (next && (next->IsRest() || std::ranges::all_of(next->notes, isHeld))) next = next->NextOnStaff();
    return next;
}

}  // namespace

std::optional<SpanAnchor> LyricTool::NewTextPlace() const {
    std::optional<SpanAnchor> place = TextPlaceAtMouse();
    // OpenAt and OpenOn dereference the target unchecked, so a place without a chord must be
    // refused here.
    if (!place || !place->target || place->target->IsRest()) return std::nullopt;
    place->dx = 0;
    return place;
}

void LyricTool::OpenAt(const SpanAnchor& place) {
    Chord& chord = *place.target->MainEvent();
    if (const TextItem* line = VerseAtHeight(chord, place.y)) return OpenSyllable(chord, line->verse, line->y);
    // A click within the staff says which chord is meant but not how high the text should be, so
    // the height is left to OpenFreeVerse.
    const bool onStaff = place.y >= 0 && place.y <= chord.GetStaff()->HeightFactor();
    OpenFreeVerse(chord, onStaff ? std::nullopt : std::optional(place.y));
}

void LyricTool::OpenOn(ElementObject& object) {
    if (const auto* shown = object.As<LyricObject>()) {
        // A note that is sung to the hyphens or the extender of another can get a syllable too.
        const TextItem& lyric = shown->Element();
        // On the text itself the click means that syllable. Elsewhere on the object it means the
        // chord under the mouse, in the same verse and on the same line, or the syllable's own
        // chord if there is none.
        const bool onText = Moved(shown->TextRect(), shown->Position()).Contains(View().Mouse());
        const std::optional<SpanAnchor> place = onText ? std::nullopt : NewTextPlace();
        OpenSyllable(place ? *place->target->MainEvent() : *lyric.GetChord(), lyric.verse, lyric.y);
    } else if (const Event* event = object.GetEvent(); event && !event->IsRest()) {
        OpenFreeVerse(*event->MainEvent(), std::nullopt);
    }
}

void LyricTool::OpenFreeVerse(Chord& chord, std::optional<float> y) {
    // The search stops at MaxVerse even if that is taken, and then its existing syllable is
    // opened.
    int verse = FirstVerse;
    while (verse < MaxVerse && chord.FindLyric(verse)) ++verse;
    const TextItem* line = VerseAt(chord, verse);
    // The line that the verse already follows comes before the clicked height, so that the verse
    // stays level.
    OpenSyllable(chord, verse, line ? line->y : y.value_or(HeightBelowVerses(chord, verse)));
}

void LyricTool::OpenSyllable(Chord& chord, int verse, float y) {
    TextItem* original = chord.FindLyric(verse);
    const TextItem blank(verse);
    const TextItem& lyric = original ? *original : blank;
    chord_ = &chord;
    verse_ = verse;
    y_ = original ? original->y : y;
    const FontSpec font = lyric.ResolveStyle(GetScore());
    const PointF baseLine = StaffToScene(*chord.GetStaffMeasure(), {chord.x + lyric.dx, y_});
    // The box is placed by its top and the lyric by its base line, hence the ascent. A new
    // syllable has nothing to hide.
    OpenEditor(baseLine - PointF{0, FontAscent(font)}, lyric.text, font, lyric.ResolveColor(GetScore()),
               original ? NewHideLyricTextAction(GetScore(), *original) : nullptr);
}

HandleResult LyricTool::OnKeyDown(KeyCode key) {
    // Escape must be caught here, because the base class would discard the text.
    if (!IsEditing() || (key != VK_RETURN && key != VK_TAB && key != VK_ESCAPE)) return InPlaceTextTool::OnKeyDown(key);
    Finish();
    // A syllable is never typed in vain: Escape keeps it too, and leaves the tool.
    return key == VK_ESCAPE ? HandleResult::End : HandleResult::Keep;
}

HandleResult LyricTool::OnCharacter(wchar_t character) {
    const bool hyphen = character == L'-';
    const bool extender = character == L'_';
    if (!IsEditing() || !(hyphen || extender || character == L' ')) return InPlaceTextTool::OnCharacter(character);
    CloseEditor();
    // Spaces alone walk along a verse without changing it.
    if (WasEdited() || hyphen || extender) WriteSyllable(hyphen, extender);
    // `y_` is that of the last box: after a syllable that sits at 2.5, a new one on the next chord
    // starts at 2.5 too. After the last chord the box just stays closed.
    if (Chord* next = NextSungChord(*chord_)) OpenSyllable(*next, verse_, y_);
    return HandleResult::Keep;
}

void LyricTool::Commit() {
    // Keeps the hyphen or extender of a syllable whose text was changed; emptied text passes
    // neither on.
    const TextItem* original = TypedText().empty() ? nullptr : chord_->FindLyric(verse_);
    WriteSyllable(original && original->hyphen, original && original->extender);
}

void LyricTool::WriteSyllable(bool hyphen, bool extender) {
    const WideString text = ReplaceAll(TypedText(), L"\n", L" ");
    TextItem* original = chord_->FindLyric(verse_);
    View().ExecuteAction(original ? NewSetFreeTextAction(GetScore(), *original, text, hyphen, extender)
                                  : NewAddLyricAction(GetScore(), *chord_, {text, verse_, hyphen, extender, {}}, y_));
}

}  // namespace varnelo
