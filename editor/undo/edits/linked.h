#pragma once

#include <unordered_set>
#include <vector>
#include "score/model/score.h"

namespace varnelo {

// A record followed by its counterparts on the linked staves. Nothing for one that is not in the score.

std::vector<Staff*> WithLinked(Staff& staff);
std::vector<StaffMeasure*> WithLinked(StaffMeasure& staffMeasure);
std::vector<Voice*> WithLinked(Voice& voice);
std::vector<Event*> WithLinked(Event& event);
std::vector<Chord*> WithLinked(Chord& chord);
std::vector<Note*> WithLinked(Note& note);
std::vector<Tuplet*> WithLinked(Tuplet& tuplet);
std::vector<Slur*> WithLinked(Slur& slur);
/// A copy counts as long as it is of the same kind and at the same place in the music.
std::vector<RangeMarking*> WithLinked(RangeMarking& marking);
std::vector<Dynamic*> WithLinked(Dynamic& dynamic);

/// Several records with their counterparts, each once.
template <class Record>
std::vector<Record*> AllWithLinked(const std::vector<Record*>& records) {
    std::vector<Record*> all;
    std::unordered_set<Record*> seen;
    for (Record* record : records) {
        for (Record* each : WithLinked(*record)) {
            if (seen.insert(each).second) all.push_back(each);
        }
    }
    return all;
}

/// The staves of a range and those that are linked to them.
std::vector<Staff*> StavesWithLinked(const Score& score, const ScoreRange& range);

/// The same place on a linked staff. What hangs below the top line keeps its distance from the bottom one.
Attachment LinkedPlace(const Attachment& place, const StaffMeasure& own, const StaffMeasure& linked);

}  // namespace varnelo
