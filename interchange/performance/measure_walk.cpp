/*
 * Yields the measures of a range one by one in playing order. The constructor looks up endings and
 * signs over the whole score, but only when repeats are to be played; otherwise the walk just
 * counts upwards. Each step first asks whether a repeat leads back, then whether a jump leads
 * away, and then passes over endings that are not due. The counts of visits, repeats and taken
 * jumps are not reset, so an object serves for one walk.
 */
#include "interchange/performance/measure_walk.h"

#include <algorithm>

namespace varnelo {

MeasureWalk::MeasureWalk(const Score& score, int first, int last, bool playRepeats)
    : score_(score), first_(first), last_(last), playRepeats_(playRepeats), sectionStart_(SectionStartAt(first)) {
    if (!playRepeats) return;
    FindEndings();
    FindSigns();
}

// Stop at the first null: the current measure stays as it was, so with repeats on, a further call
// could count its visit again.
const Measure* MeasureWalk::Next() {
    int index = first_;
    if (current_) {
        index = playRepeats_ ? SkipUnplayedEndings(After(*current_)) : current_->index + 1;
    } else if (const auto ending = endings_.find(index); ending != endings_.end()) {
        latestEnding_ = &ending->second;
        reachedEndings_.insert(index);
    }
    if (index > last_) return nullptr;
    current_ = score_.GetMeasure(index);
    return current_;
}

void MeasureWalk::FindEndings() {
    Ending* previous = nullptr;
    for (const Measure& measure : score_.measures) {
        const EndingFlags flags = measure.GetEndingFlags();
        if (!HasFlag(flags, EndingFlags::Present) || measure.GetEndingPasses().IsEmpty()) continue;
        if (HasFlag(flags, EndingFlags::Starts)) {
            const VoltaPasses passes = measure.GetEndingPasses();
            // An ending for pass 1 opens a new group. Endings 1 and 2 at measures 4 and 5 both get
            // group 4, and the second leads on unless a third follows it or it closes with an end
            // repeat.
            const bool startsGroup = !previous || passes.Contains(1);
            if (!startsGroup) previous->leadsOn = false;
            const int group = startsGroup ? measure.index : previous->group;
            previous = &(endings_[measure.index] = {measure.index, measure.index, passes, false, group, !startsGroup});
        }
        if (!previous) continue;
        previous->last = measure.index;
        previous->openEnd = HasFlag(flags, EndingFlags::OpenEnd);
        if (EndsRepeat(measure.barlineStyle)) previous->leadsOn = false;
    }
}

void MeasureWalk::FindSigns() {
    const auto find = [&](JumpMark mark, std::optional<int> from) -> std::optional<int> {
        for (const Measure& measure : score_.measures.Slice(from.value_or(AtEnd), AtEnd)) {
            if (measure.jumpMark == mark) return measure.index;
        }
        return std::nullopt;
    };
    segno_ = find(JumpMark::Segno, 0);
    toCoda_ = find(JumpMark::ToCoda, 0);
    if (toCoda_) {
        coda_ = find(JumpMark::Coda, toCoda_);
    } else if (const std::optional<int> firstSign = find(JumpMark::Coda, 0)) {
        // Without the words, the first of two coda signs leads to the second.
        coda_ = find(JumpMark::Coda, *firstSign + 1);
        if (coda_) toCoda_ = firstSign;
    }
}

int MeasureWalk::SkipUnplayedEndings(int index) {
    for (auto found = endings_.find(index); found != endings_.end() && index <= last_; found = endings_.find(index)) {
        const Ending& ending = found->second;
        latestEnding_ = &ending;
        // Once the end repeat of a group has sent the walk back, its count is 1 and pass 2 is due,
        // so the ending for pass 1 is skipped. The count still stands after a jump back, which
        // skips that ending again.
        const bool isFirstVisit = reachedEndings_.insert(index).second;
        if (isFirstVisit || ending.leadsOn || ending.passes.Contains(repeatsOfGroup_[ending.group] + 1)) break;
        index = ending.last + 1;
        // An open bracket stands for everything up to the repeat sign or the next ending.
        while (ending.openEnd && index <= last_ && !EndsRepeat(score_.measures[index - 1].barlineStyle) &&
               !endings_.contains(index)) {
            ++index;
        }
    }
    return index;
}

int MeasureWalk::After(const Measure& measure) {
    if (const std::optional<int> start = Repeat(measure)) return *start;
    // Only after the repeat has been decided: a measure that ends one section and begins the next
    // must still lead back to the old start.
    if (BeginsRepeat(measure.barlineStyle)) sectionStart_ = measure.index + 1;
    // A mark is acted on only where the walk goes on inside the played range: a repeat that leads back before the
    // range plays those bars without their jumps.
    if (measure.index + 1 < first_) return measure.index + 1;
    return Jump(measure).value_or(measure.index + 1);
}

std::optional<int> MeasureWalk::Repeat(const Measure& measure) {
    if (!EndsRepeat(measure.barlineStyle)) return std::nullopt;
    const bool closesEnding = latestEnding_ && !latestEnding_->leadsOn && latestEnding_->first >= sectionStart_ &&
                              latestEnding_->first <= measure.index;
    // An ending for passes 1 and 2 needs three plays, so its repeat leads back twice. Later
    // visits, such as after a jump, find the plays used up and go on.
    const int plays = std::max(measure.repeatCount, closesEnding ? latestEnding_->passes.HighestPass() + 1 : 0);
    if (++visits_[measure.index] >= plays) return std::nullopt;
    if (closesEnding) ++repeatsOfGroup_[latestEnding_->group];
    return sectionStart_;
}

std::optional<int> MeasureWalk::Jump(const Measure& measure) {
    using enum JumpMark;
    const int end = score_.MeasureCount();
    if (measure.index == toCoda_ && (latestJump_ == DalSegnoAlCoda || latestJump_ == DaCapoAlCoda)) {
        const int target = coda_ ? *coda_ + 1 : end;
        sectionStart_ = SectionStartAt(target);
        return target;
    }
    if (takenJumps_.contains(measure.index)) return std::nullopt;
    switch (measure.jumpMark) {
        case DalSegno:
        case DalSegnoAlCoda:
        case DalSegnoAlFine:
            return segno_ && *segno_ <= measure.index ? std::optional(GoBackTo(*segno_, measure)) : std::nullopt;
        case DaCapo:
        case DaCapoAlCoda:
        case DaCapoAlFine:
            return GoBackTo(0, measure);
        case Fine:
            // The end lies past the range, which stops the walk.
            return latestJump_ == DalSegnoAlFine || latestJump_ == DaCapoAlFine ? std::optional(end) : std::nullopt;
        default:
            return std::nullopt;
    }
}

int MeasureWalk::GoBackTo(int index, const Measure& from) {
    takenJumps_.insert(from.index);
    latestJump_ = from.jumpMark;
    // The next end repeat must lead to the section landed in, not to the one left.
    sectionStart_ = SectionStartAt(index);
    return index;
}

// A section starts after the bar line that begins a repeat, or at measure 0: with the nearest such
// bar line on measure 3, index 6 gives 4.
int MeasureWalk::SectionStartAt(int index) const {
    while (index > 0 && !BeginsRepeat(score_.measures[index - 1].barlineStyle)) --index;
    return index;
}

}  // namespace varnelo
