#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "score/model/markings/attached_object.h"
#include "score/model/markings/range_marking.h"

namespace varnelo {

/// The verse is also the number of the score's text style that a lyric uses.
inline constexpr int MaxVerse = 5;

/// What a lyric sets itself rather than taking it from the style of its verse.
struct TextOverrides {
    std::optional<WideString> face;
    std::optional<float> size;
    std::optional<FontStyle> style;
    std::optional<Color> color;

    bool ChangesFont() const { return face || size || style; }
    bool operator==(const TextOverrides&) const = default;
};

struct TextItemProperties {
    WideString text;
    int verse = 0;
    bool hyphen = false;
    bool extender = false;
    TextOverrides overrides;

    bool operator==(const TextItemProperties&) const = default;
};

/// A lyric syllable, owned by the chord that is its `target`. The segments are the pieces of its line after the first.
class TextItem : public Attachment, public TextItemProperties, public SegmentedLayout, Pinned {
public:
    explicit TextItem(int verseNumber) { verse = verseNumber; }

    Chord* GetChord() const;
    StaffMeasure* GetStaffMeasure() const;

    // Each of these marks the lyric only when the value changes.
    void SetProperties(const TextItemProperties& properties);
    void SetText(WideString newText);
    void SetDisplayFlags(bool withHyphen, bool withExtender);
    /// The lyric stays with its chord whatever the position's target is.
    void SetPosition(const Attachment& position);
    /// An empty face, a size that is not positive and no style each leave that part as it is.
    void SetFontOverrides(std::wstring_view face, float size, std::optional<FontStyle> style);

    FontSpec ResolveStyle(const Score& score) const;
    Color ResolveColor(const Score& score) const;

    void MarkDirty();
    void FreeLayout();

    LayoutObjectList layout;
    /// Where the hyphens or the extender break and end; filled by layout.
    std::vector<SpanAnchor> linePoints;
    /// The syllable is drawn without its text, but with its hyphens or extender: while it is edited where it stands.
    /// Neither stored nor copied.
    bool textHidden = false;
};

/// The lyrics of the same verse, staff and voice, from this one on or from the start of the score.
std::vector<TextItem*> VerseLyrics(const TextItem& lyric, bool fromStart);
/// Puts them all at one height and answers how far each one moved.
std::vector<float> AlignVerse(const TextItem& lyric, float y, bool fromStart);
/// Undoes `AlignVerse`.
void RestoreVerse(const TextItem& lyric, const std::vector<float>& offsets, bool fromStart);

}  // namespace varnelo
