/*
 * Spreads the measures of one laid-out system over its full width. The chords of a measure are
 * first gathered into columns by starting tick; a search then finds one looseness for the whole
 * line, and the same width calculation that served the search gives the final positions. Because
 * one value serves all measures, equal durations get the same room along the line wherever signs
 * and syllables do not need more. Lengths are in staff sizes, and the syllables must already have
 * their offsets.
 */
#include "tools/make_scores/line_spacing.h"

#include <map>

#include "score/engrave/layout/note_geometry.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

// In staff units.
constexpr float SignGap = 0.12f;
constexpr float SyllableGap = 0.22f;
constexpr float RoomAfterBarline = 0.35f;
constexpr float RoundingMargin = 0.01f;

/// How far something reaches to either side of its notehead's centre.
struct Reach {
    float left = 0;
    float right = 0;

    void Include(float toLeft, float toRight) { *this = {std::max(left, toLeft), std::max(right, toRight)}; }
};

/// The chords that start at one moment.
struct Column {
    std::vector<Chord*> chords;
    Reach signs;
    Reach syllables;
};

/// By tick; the last one, without chords, is the end of the measure.
using Columns = std::map<int, Column>;

Columns ColumnsOf(const Measure& measure) {
    Columns columns{{0, {}}};
    // An empty measure is as long as its time signature says; otherwise the longest voice decides.
    float end = measure.HasEvents() ? 0 : measure.timeSignature.MeasureTicks();
    ForEachVoice(measure, [&](const Voice& voice) {
        float tick = 0;
        for (Chord& chord : voice.events) {
            // Ticks can be fractions, and rounding lets voices that meet after different sums
            // share one column.
            Column& column = columns[RoundFloat(tick)];
            column.chords.push_back(&chord);
            column.signs.Include(LeftExtent(chord) + NoteheadWidth / 2, RightExtent(chord) + NoteheadWidth / 2);
            // A syllable is centred by an offset of minus half its width, so the negated offset is
            // its reach to both sides.
            for (const TextItem& lyric : chord.lyrics) column.syllables.Include(-lyric.dx, -lyric.dx);
            tick += chord.Ticks();
        }
        end = std::max(end, tick);
    });
    // Looking up the key is enough to create the column that marks the end.
    columns[RoundFloat(end)];
    return columns;
}

/// The x of every column when a quarter note gets `looseness`.
std::vector<float> Positions(const Columns& columns, float looseness) {
    constexpr float Exponent = 0.6f;
    std::vector<float> positions;
    // Chosen so that adding SignGap for the first column gives exactly RoomAfterBarline.
    float signsEnd = RoomAfterBarline - SignGap;
    // Half a gap is kept at either end of a measure, so syllables on both sides of a barline stand
    // a whole gap apart.
    float syllablesEnd = -SyllableGap / 2;
    int previousTick = 0;
    for (const auto& [tick, column] : columns) {
        // With the power 0.6, a half note gets about 1.52 times the room of a quarter, and an
        // eighth about 0.66 times.
        const float forTime = looseness * std::pow(static_cast<float>(tick - previousTick) / QuarterTicks, Exponent);
        float x =
            std::max((positions.empty() ? 0 : positions.back()) + forTime, signsEnd + SignGap + column.signs.left);
        // Chords without a syllable are passed over, so a long syllable may reach beneath them;
        // the next syllable or the end of the measure must still clear it.
        if (column.syllables.left > 0 || column.chords.empty()) {
            x = std::max(
                x, syllablesEnd + (column.chords.empty() ? SyllableGap / 2 : SyllableGap) + column.syllables.left);
            syllablesEnd = x + column.syllables.right;
        }
        signsEnd = x + column.signs.right;
        previousTick = tick;
        positions.push_back(x);
    }
    return positions;
}

/// The greatest looseness at which the measures fit the room.
float LoosenessFor(const std::vector<Columns>& measures, float room) {
    float fits = 0;
    // Halving works because the total never shrinks as looseness grows. When the signs and
    // syllables alone are too wide, no step is taken and the result is 0.
    for (float step = room; step > PositionTolerance; step /= 2) {
        float total = 0;
        for (const Columns& columns : measures) total += Positions(columns, fits + step).back();
        if (total <= room) fits += step;
    }
    return fits;
}

}  // namespace

void SpaceLine(const System& system) {
    std::vector<Columns> measures;
    float room = system.Width() / system.score->staffSize - RoundingMargin;
    for (const Measure& measure : system.Measures()) {
        measures.push_back(ColumnsOf(measure));
        room -= measure.HeaderWidth();
    }
    const float looseness = LoosenessFor(measures, room);
    auto columns = measures.begin();
    for (Measure& measure : system.Measures()) {
        const std::vector<float> positions = Positions(*columns, looseness);
        measure.width = positions.back();
        measure.extraWidth = 0;
        auto x = positions.begin();
        for (const auto& [tick, column] : *columns++) {
            // A whole rest alone in its voice stands in the middle of the measure, whatever its
            // column.
            for (Chord* chord : column.chords) chord->x = chord->voice->IsLoneWholeRest() ? measure.width / 2 : *x;
            ++x;
        }
    }
}

}  // namespace varnelo
