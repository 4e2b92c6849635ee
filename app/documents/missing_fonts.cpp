#include "app/documents/missing_fonts.h"

#include <algorithm>
#include <set>

#include "score/model/traversal.h"
#include "vesk/graphics/fonts.h"

namespace varnelo {
namespace {

constexpr int FirstVerse = 1;

std::set<WideString> FacesUsed(const Score& score) {
    std::set<WideString> faces{score.GetTextStyle(FirstVerse).face};
    for (const ScoreHeading& heading : score.headings) faces.insert(heading.font.face);
    ForEachStaffMeasure(score, [&](const StaffMeasure& staffMeasure) {
        for (const StaffText& text : staffMeasure.texts) faces.insert(text.font.face);
    });
    ForEachChord(score, [&](const Chord& chord) {
        for (const TextItem& lyric : chord.lyrics) {
            if (lyric.overrides.ChangesFont()) faces.insert(lyric.ResolveStyle(score).face);
        }
    });
    return faces;
}

}  // namespace

bool ScoreUsesMissingFont(const Score& score) {
    const StringList installed = EnumerateFontFamilies();
    return std::ranges::any_of(FacesUsed(score), [&](const WideString& face) {
        return std::ranges::find(installed, face) == installed.end();
    });
}

}  // namespace varnelo
