#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "score/model/score.h"

namespace varnelo {

/// The order in which a range of measures is played, through repeats, endings and jumps. Those may lead back to
/// measures before the range. Each repeat and jump is used up, so the walk always ends.
class MeasureWalk {
public:
    MeasureWalk(const Score& score, int first, int last, bool playRepeats);

    /// Null at the end.
    const Measure* Next();

private:
    struct Ending {
        int first = 0;
        int last = 0;
        VoltaPasses passes;
        bool openEnd = false;
        /// The first measure of the first of the endings that are each other's alternatives.
        int group = 0;
        /// The last of several alternatives, and not repeated itself.
        bool leadsOn = false;
    };

    void FindEndings();
    void FindSigns();
    int SkipUnplayedEndings(int index);
    int After(const Measure& measure);
    std::optional<int> Repeat(const Measure& measure);
    std::optional<int> Jump(const Measure& measure);
    int GoBackTo(int index, const Measure& from);
    int SectionStartAt(int index) const;

    const Score& score_;
    const int first_;
    const int last_;
    const bool playRepeats_;
    /// By their first measure.
    std::map<int, Ending> endings_;
    std::optional<int> segno_;
    /// The measure that leads to the coda, and the one after whose sign the coda starts.
    std::optional<int> toCoda_;
    std::optional<int> coda_;

    const Measure* current_ = nullptr;
    int sectionStart_ = 0;
    const Ending* latestEnding_ = nullptr;
    /// How often each group of endings has sent the walk back, and each end repeat has been reached.
    std::map<int, int> repeatsOfGroup_;
    std::map<int, int> visits_;
    /// The first measures of the endings the walk has come to: the first time, an ending is always played.
    std::set<int> reachedEndings_;
    std::set<int> takenJumps_;
    JumpMark latestJump_ = JumpMark::None;
};

}  // namespace varnelo
