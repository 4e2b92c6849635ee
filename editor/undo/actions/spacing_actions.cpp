/*
 * Changes bar widths, breaks and the places of attached objects as undoable actions. Scripts that
 * read systems, left-over width or page positions go through NewLayoutAction, which lays the score
 * out before they start. Widths are in staff units, so distances on the page are divided by the
 * staff size before they are compared. Narrowing and dragging go through StretchBar with an old
 * and a new width, while the spacing actions hand RespaceBar one width to space the events in.
 * Where widths decide which bars share a line, LayOutBars lays out again between its passes.
 */
#include "editor/undo/actions/spacing_actions.h"

#include <algorithm>
#include "editor/undo/edits/bar_spacing.h"
#include "score/engrave/layout/spacing.h"
#include "score/engrave/symbols/score_text.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

/// Left of every bar that is made to fill a line, so that rounding cannot push the last one off it.
constexpr float LineSlack = 0.001f;

/// An action that goes by the systems, which an earlier action of the same step may have changed.
Action NewLayoutAction(std::wstring_view name, Score& score, EditScript script) {
    return NewAction(name, score, [script = std::move(script)](Journal& journal) {
        // Comes before the script, which may follow pointers from bars to their systems.
        journal.LayOut();
        script(journal);
    });
}

// System width is in page units. A line of 180 with a staff size of 1.5 is 120 staff units wide.
float LineWidth(const System& system) {
    return system.Width() / system.score->staffSize;
}

// Even a bar without contents keeps room for both margins and one gap.
float LeastWidth(const Measure& measure) {
    return std::max(PackedWidth(measure), 2 * MeasureMargin + EventGap);
}

// A bar that has this kind already is not touched, so it adds nothing to undo. Touch comes before
// the change, while the old state is still there.
void SetBreak(Journal& journal, Measure& measure, BreakKind kind) {
    if (measure.breakKind == kind) return;
    journal.Touch(measure);
    measure.SetBreakKind(kind);
}

/// Narrows the bars from the start of a system up to `last` until they fit on that line.
void PullOntoSystem(Journal& journal, const System& system, const Measure& last) {
    const auto bars = journal.GetScore().measures.Slice(system.firstMeasure, last.index - system.firstMeasure + 1);
    // Starts as minus the line, so that after the loop it is what the bars have too much. A line
    // of 100 with 110 of bars gives 10.
    float excess = -LineWidth(system);
    float spare = 0;
    for (Measure& measure : bars) {
        // The break on the first bar is what starts the system, so it stays.
        if (measure.index != system.firstMeasure) SetBreak(journal, measure, BreakKind::None);
        // The header takes up room on the line but is no part of what a bar can give away.
        excess += measure.HeaderWidth() + measure.width + LineSlack;
        spare += std::max(measure.width - LeastWidth(measure), 0.0f);
    }
    // Bars are narrowed only if together they can give enough. Past this line `spare` is at least
    // `excess` and so above zero, which the division below needs.
    if (excess <= 0 || excess > spare) return;
    for (Measure& measure : bars) {
        // Each bar gives in proportion to what it can spare. With an excess of 10 and 40 to spare
        // in all, a bar that can spare 8 gives 2, and none goes below its least width.
        const float given = std::max(measure.width - LeastWidth(measure), 0.0f) * excess / spare;
        StretchBar(journal, measure, measure.width, measure.width - given);
    }
}

// Works in passes, each of which needs the layout that follows from the one before: ideal widths
// first, then the rest of each line shared out, then the heights of chord symbols over the final
// spacing.
void LayOutBars(Journal& journal, int firstMeasure, int measureCount) {
    Score& score = journal.GetScore();
    const auto bars = score.measures.Slice(firstMeasure, measureCount);
    for (Measure& measure : bars) RespaceBar(journal, measure, std::max(measure.IdealWidth(), PackedWidth(measure)));
    journal.LayOut();

    for (const System& system : score.Systems()) {
        // From here to `count` it is the part of the system that lies in the range. For 8 bars
        // from index 3 and a system of 5 bars from index 8, that is 3 bars from index 8. A system
        // outside the range comes to zero or less and is skipped.
        const int first = std::max(system.firstMeasure, firstMeasure);
        const int count =
            std::min(system.firstMeasure + system.measureCount - first, measureCount - (first - firstMeasure));
        if (count <= 0) continue;
        // Only bars of the range share what the line has left: 9 units over 3 bars make 3 each,
        // less the slack. A remainder smaller than the slack gives zero instead of narrowing a
        // bar.
        const float share = std::max(system.LastMeasure()->extraWidth / static_cast<float>(count) - LineSlack, 0.0f);
        for (Measure& measure : score.measures.Slice(first, count)) RespaceBar(journal, measure, measure.width + share);
    }
    journal.LayOut();

    for (Measure& measure : bars) {
        journal.Touch(measure);
        for (const auto& [symbol, position] : PlanChordSymbolHeights(measure)) symbol->SetPosition(position);
    }
}

/// The place nearest to the given one where something of that size, in millimetres, lies inside the page.
Attachment InsidePage(Attachment place, const StaffMeasure& staffMeasure, SizeF size) {
    const Score& score = *staffMeasure.GetScore();
    // To page units and, below, back again; the place is counted from behind the header of the
    // bar.
    const float x = staffMeasure.originX + (staffMeasure.measure->HeaderWidth() + place.DrawX()) * score.staffSize;
    const float y = staffMeasure.originY + place.y * score.staffSize;
    // The lower limit is applied last, so something wider than the page starts at its left edge.
    // On a page 210 wide, a text of 30 at 190 goes to 180, which is -5 staff units at a size of 2.
    // A place that fits gets zero added and comes back equal.
    place.dx += (std::max(std::min(x, score.pageWidth - size.width), 0.0f) - x) / score.staffSize;
    place.y += (std::max(std::min(y, score.pageHeight - size.height), 0.0f) - y) / score.staffSize;
    return place;
}

void PullInsidePage(Journal& journal, const StaffMeasure& staffMeasure) {
    const float unit = journal.GetScore().staffSize;
    const auto pull = [&](auto& object, SizeF size) {
        const Attachment place = InsidePage(object, staffMeasure, size);
        // Leaves objects that fit alone, and a staff-measure with nothing to pull is never
        // touched.
        if (place == static_cast<const Attachment&>(object)) return;
        journal.Touch(staffMeasure);
        object.SetPosition(place);
    };
    // Staff texts are measured; everything else counts as a square of half the staff size.
    const SizeF symbolSize{unit / 2, unit / 2};
    for (AttachedObject* object : staffMeasure.AllObjects()) {
        const auto* text = dynamic_cast<const StaffText*>(object);
        pull(*object, text ? MeasureText(text->text, text->font) : symbolSize);
    }
    ForEachChord(staffMeasure, [&](const Chord& chord) {
        // Lyrics hang on the chords, so they are reached through these.
        for (TextItem& lyric : chord.lyrics) pull(lyric, symbolSize);
    });
}

}  // namespace

Action NewSetBarWidthAction(Score& score, Measure& measure, float width) {
    const std::wstring_view name = measure.IsLastOnSystem() ? L"Wijzig Formaat" : L"Stel maatbreedte in";
    return NewLayoutAction(name, score, [&measure, width](Journal& journal) {
        if (!measure.IsInScore()) return;
        // What the user sees includes the width that layout added to fill the line, so the stretch
        // starts from that sum.
        const float shown = measure.width + measure.extraWidth;
        const float room = LineWidth(*measure.system) - measure.startOffset - measure.HeaderWidth();
        // With 40 of room and a least width of 12, a drag to 50 ends at 40 and one to 5 at 12.
        const float wanted = std::max(std::min(width, room), LeastWidth(measure));
        if (!NearlyEqual(wanted, shown)) StretchBar(journal, measure, shown, wanted);
    });
}

Action NewMoveBarAction(Score& score, int measureIndex, bool toNextSystem) {
    return NewLayoutAction(L"Verplaats Maat", score, [=, &score](Journal& journal) {
        // Looked up by index at run time; a bar that is not there leaves the score alone.
        Measure* measure = score.GetMeasure(measureIndex);
        if (!measure) return;
        if (toNextSystem) {
            // A bar that opens its system has nowhere further to go by a break on itself.
            if (!measure->IsFirstOnSystem()) SetBreak(journal, *measure, BreakKind::System);
        } else if (const System* previous = score.GetSystem(measure->system->index - 1)) {
            // All bars up to this one move along, also those before it on its own system. On the
            // first system there is no previous one, and nothing happens.
            PullOntoSystem(journal, *previous, *measure);
        }
    });
}

Action NewTidyBarWidthAction(Score& score, int barsPerLine) {
    return NewLayoutAction(L"Nette Maatbreedte", score, [&score, barsPerLine](Journal& journal) {
        const std::vector<float> widths = PlanMeasureWidths(score, barsPerLine);
        // The plan counts from the first bar of the score, so its indexes are those of the bars.
        for (size_t i = 0; i < widths.size(); ++i) RespaceBar(journal, score.measures[i], widths[i] - LineSlack);
    });
}

Action AutoLayoutBarBeats(Score& score, int firstMeasure, int measureCount) {
    if (!score.RangeHasEvents({firstMeasure, measureCount})) return nullptr;
    return NewLayoutAction(L"Autolayout bar beats", score, [=, &score](Journal& journal) {
        // The width goes in as it was; only the events inside the bar are placed anew.
        for (Measure& measure : score.measures.Slice(firstMeasure, measureCount))
            RespaceBar(journal, measure, measure.width);
    });
}

Action NewAutoLayoutScoreAction(Score& score, int firstMeasure, int measureCount) {
    return NewLayoutAction(L"Automatische layoutpartituur", score,
                           [=](Journal& journal) { LayOutBars(journal, firstMeasure, measureCount); });
}

// Needs no layout first, since it looks at no system. Bars without a break are skipped by
// SetBreak.
Action NewFreeFlowScoreAction(Score& score) {
    return NewAction(L"Gratis Stroompartituur", score, [&score](Journal& journal) {
        for (Measure& measure : score.measures) SetBreak(journal, measure, BreakKind::None);
    });
}

Action NewAdjustScoreAction(Score& score) {
    return NewLayoutAction(L"Partituur Aanpassen", score, [&score](Journal& journal) {
        // Layout has cut such a bar down to its line already, and left its events crowded at the end.
        for (const System& system : score.Systems()) {
            Measure& measure = *system.FirstMeasure();
            // Leaves the systems of one bar where layout had no width to add.
            if (system.measureCount > 1 || !IsNearZero(measure.extraWidth)) continue;
            // On a line of 100 with a header of 12, a bar of 95 comes down to 88. A bar that is
            // narrower than that keeps its width, but its events are spaced again.
            RespaceBar(journal, measure, std::min(measure.width, LineWidth(system) - measure.HeaderWidth()));
        }
    });
}

Action NewMovePageAttachmentsAction(Score& score) {
    return NewLayoutAction(L"Verplaats bijlagen op pagina", score, [&score](Journal& journal) {
        ForEachStaffMeasure(score, [&](const StaffMeasure& staffMeasure) {
            // A staff that the system does not show is passed over.
            if (staffMeasure.measure->system->ShowsStaff(staffMeasure.StaffIndex()))
                PullInsidePage(journal, staffMeasure);
        });
    });
}

}  // namespace varnelo
