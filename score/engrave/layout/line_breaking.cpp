/*
 * Walks the measures once and settles one system at a time. For each, `Open` finds the page and
 * the top, `Fill` gathers the measures that fit, `MeasureStaffTops` finds the staves, and `Settle`
 * writes the result into the measures and marks the changed ones dirty. The gathered line, the
 * staff tops and the leftover width are replaced for each system, while the page and the next free
 * height carry over.
 */
#include "score/engrave/layout/line_breaking.h"

#include "score/engrave/layout/layout_writer.h"
#include "score/engrave/layout/measure_header.h"
#include "score/engrave/layout/part_labels.h"

namespace varnelo {
namespace {

/// What the frame of a system and everything on it depend on, apart from the heights of the staves.
struct SystemPlace {
    explicit SystemPlace(const System& system)
        : page(system.page),
          y(system.y),
          firstMeasure(system.firstMeasure),
          measureCount(system.measureCount),
          labelMode(system.labelMode) {}

    // Heights are compared exactly, so the slightest shift counts as a change.
    bool operator==(const SystemPlace&) const = default;

    const Page* page;
    float y;
    int firstMeasure;
    int measureCount;
    LabelMode labelMode;
};

/// Scales the space above each staff but the first that is shown, so that the staves end no lower than `bottom`.
void CloseStaffDistances(System& system, float bottom) {
    const Score& score = *system.score;
    // In staff units, how far the staves reach past the bottom. With y 20, bottom 280, staff size
    // 8 and extents down to 35, it is -32.5 + 35 = 2.5.
    const float excess = (system.y - bottom) / score.staffSize + system.GetStaffExtents().bottom;
    if (excess <= PositionTolerance) return;
    float closable = 0;
    bool isFirst = true;
    for (const Staff& staff : score.staves) {
        // `ShowsStaff` is asked first, so a hidden staff does not use up the exemption of the
        // first shown one.
        if (!system.ShowsStaff(staff.index) || std::exchange(isFirst, false)) continue;
        closable += system.staves[staff.index].offset;
    }
    if (closable <= 0) return;
    // An excess of 2.5 out of 10 closable keeps 0.75 of each distance. An excess above the
    // closable sum would turn negative, hence the floor at 0.
    const float kept = std::max(1 - excess / closable, 0.0f);
    isFirst = true;
    for (const Staff& staff : score.staves) {
        if (!system.ShowsStaff(staff.index) || std::exchange(isFirst, false)) continue;
        system.staves[staff.index].offset *= kept;
    }
}

void KeepRoomForMusic(System& system) {
    constexpr float ShortestLine = 3;  // In staff units.
    const float spare = system.score->pageWidth - ShortestLine * system.score->staffSize;
    // The right side is served first and the left gets the rest. On a page 210 wide with staff
    // size 8, 186 is spare: a right of 120 stays, and a left of 100 drops to 66.
    system.right = std::min(system.right, spare);
    system.left = std::min(system.left, spare - system.right);
}

/// One run over the measures. Heights and the line's width are in millimetres.
class LineBreaker {
public:
    LineBreaker(Score& score, const BeforeAltering& beforeAltering) : score_(score), beforeAltering_(beforeAltering) {}

    void Run() {
        LayoutWriter writer(score_);
        const auto [oldSystemCount, oldPageCount] = writer.TakeSystemsAndPagesOutOfUse();
        for (int next = 0; next < score_.MeasureCount();) {
            System& system = score_.GetOrAddSystem(score_.SystemCount());
            // Taken before `Open` and `Fill` overwrite the record, which may still hold its place
            // from the previous layout.
            const SystemPlace before(system);
            Open(system, score_.measures[next]);
            Fill(system, next);
            // Must run before `Settle`, which overwrites the old staff positions that this
            // compares with.
            const bool stavesMoved = MeasureStaffTops(system);
            // A record that was out of use counts as changed even if its place happens to match.
            Settle(system, stavesMoved || SystemPlace(system) != before || system.index >= oldSystemCount);
            // `Fill` takes at least one measure, so the loop moves on.
            next += system.measureCount;
        }
        writer.FreeUnusedSystemsAndPages(oldSystemCount, oldPageCount);
    }

private:
    void Open(System& system, const Measure& first) {
        const float height = system.TotalHeight();
        const float spaceBelow = (score_.systemDistance * score_.staffSize + score_.systemSpacing) / 2;
        // There is no page yet for the first system, so that one opens a page whatever its height.
        const bool fits = page_ && nextTop_ + height + spaceBelow <= MusicBottom(score_, *page_);
        const bool opensPage = !fits || BeginsPage(first.breakKind);
        if (opensPage) {
            page_ = &score_.GetOrAddPage(score_.PageCount());
            page_->firstSystem = system.index;
            page_->systemCount = 0;
            nextTop_ = page_->index == 0 ? score_.HeadingHeight() : 0;
        }
        ++page_->systemCount;
        system.page = page_;
        system.y = nextTop_;
        system.labelMode = LabelModeForSystem(score_, system.IsFirstOnPage(), page_->index == 0);
        KeepRoomForMusic(system);
        // A system that has a page of its own and is still too tall can only be made shorter.
        if (opensPage) CloseStaffDistances(system, MusicBottom(score_, *page_));
        // Asked anew, since closing the staves may have made the system shorter than `height`.
        nextTop_ += system.TotalHeight();
    }

    /// A system takes its first measure however wide that is.
    void Fill(System& system, int firstMeasure) {
        line_.clear();
        float used = 0;
        LinePlace place = system.IsFirstOnPage() ? LinePlace::StartOfPage : LinePlace::StartOfSystem;
        for (const Measure& measure : score_.measures.Slice(firstMeasure, AtEnd)) {
            // Only the first measure gets the header for a start; the exchange leaves
            // `InsideSystem` for those after it.
            MeasureGeometry geometry = ComputeHeaderWidths(measure, std::exchange(place, LinePlace::InsideSystem));
            const float width = (geometry.HeaderWidth() + measure.width) * score_.staffSize;
            const bool fits = width <= system.Width() - used + PositionTolerance;
            // A break ends only a line that has measures already, so the measure that asks for it
            // opens the next system. With 180 of width, measures of 60 and 70 leave 50, and one of
            // 56 moves on.
            if (!line_.empty() && (!fits || measure.breakKind != BreakKind::None)) break;
            geometry.startOffset = used / score_.staffSize;
            geometry.layoutOrigin = {system.LeftEdge() + used, system.y};
            line_.push_back(geometry);
            used += width;
        }
        leftover_ = (system.Width() - used) / score_.staffSize;
        system.firstMeasure = firstMeasure;
        system.measureCount = static_cast<int>(line_.size());
    }

    /// Answers whether the system's first measure had its staves elsewhere.
    bool MeasureStaffTops(const System& system) {
        staffTops_.clear();
        bool moved = false;
        float y = 0;
        for (const StaffMeasure& staffMeasure : system.FirstMeasure()->staffMeasures) {
            const Staff& staff = *staffMeasure.staff;
            const bool shown = system.ShowsStaff(staff.index);
            if (shown) y += system.StaffOffset(staff.index);
            // A hidden staff gets an entry too, without adding height, because `Settle` looks the
            // tops up by staff index.
            staffTops_.push_back(system.y + y * score_.staffSize);
            if (shown) y += staff.HeightFactor();
            moved = moved || staffMeasure.originY != staffTops_.back();
        }
        return moved;
    }

    void Settle(System& system, bool systemChanged) {
        for (Measure& measure : system.Measures()) {
            const MeasureGeometry& geometry = line_[measure.index - system.firstMeasure];
            // Only the last measure is stretched, and never by a negative amount; a line that is
            // too wide is squeezed further down instead.
            const float extraWidth = &measure == system.LastMeasure() ? std::max(leftover_, 0.0f) : 0;
            const bool same = geometry == static_cast<const MeasureGeometry&>(measure) &&
                              extraWidth == measure.extraWidth && measure.system == &system;
            // A measure that is already dirty goes on even when its place is the same, so that its
            // contents are fitted again.
            if (same && !systemChanged && !measure.dirty) continue;

            static_cast<MeasureGeometry&>(measure) = geometry;
            measure.extraWidth = extraWidth;
            measure.system = &system;
            measure.dirty = true;
            const bool isTooWide = system.measureCount == 1 && leftover_ < -PositionTolerance;
            const bool losesOffset = !measure.showBarNumber && measure.barNumberOffset != PointF{};
            // Called while the width and the bar number's offset are still the stored ones; the
            // geometry and the system are new by now.
            if ((isTooWide || losesOffset) && beforeAltering_) beforeAltering_(measure);
            if (losesOffset) measure.barNumberOffset = {};
            for (StaffMeasure& staffMeasure : measure.staffMeasures) {
                staffMeasure.originX = geometry.layoutOrigin.x;
                staffMeasure.originY = staffTops_[staffMeasure.StaffIndex()];
            }
            // The leftover is negative here: a width of 30 and a leftover of -4 ask for 26. The
            // width stored is the one that the fitting answers.
            if (isTooWide) measure.width = measure.FitContentsToWidth(measure.width + leftover_);
        }
        // Without this the system's own layout would go stale when only its frame or staves moved.
        if (systemChanged) system.layout.MarkAll();
    }

    Score& score_;
    const BeforeAltering& beforeAltering_;
    Page* page_ = nullptr;
    float nextTop_ = 0;

    // The system at hand.
    std::vector<MeasureGeometry> line_;
    // Indexed by staff, in millimetres from the top of the page.
    std::vector<float> staffTops_;
    float leftover_ = 0;  // In staff units; negative when the only measure is too wide.
};

}  // namespace

void BreakIntoSystems(Score& score, const BeforeAltering& beforeAltering) {
    LineBreaker(score, beforeAltering).Run();
}

// Relies on the footer's height, which `Layout` measures before it breaks the lines.
float FooterTop(const Score& score) {
    constexpr float FooterMargin = 12.7f;
    return score.pageHeight - FooterMargin - score.Heading(HeadingKind::Footer).height;
}

float MusicBottom(const Score& score, const Page& page) {
    // Room for a note or two below the last staff.
    constexpr float FooterClearance = 0.5f;  // In staff units.
    const float bottom = score.pageHeight - score.verticalMargin;
    if (page.index > 0 || score.Heading(HeadingKind::Footer).text.empty()) return bottom;
    // With a page height of 297, a footer 5 high and staff size 8, the footer begins at 279.3 and
    // the staves end at 275.3, unless the margin stops them sooner.
    return std::min(bottom, FooterTop(score) - FooterClearance * score.staffSize);
}

}  // namespace varnelo
