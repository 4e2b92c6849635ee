#pragma once

#include <map>
#include <utility>
#include <vector>

#include "interchange/musicxml/event_spacing.h"
#include "interchange/musicxml/note_reading.h"
#include "score/model/score.h"

namespace varnelo::musicxml {

/// The slurs, tuplets and glissandos of one part that have started and not stopped yet. A stop ends the latest start
/// with its number; what never stops is dropped. After a backup a slur's stop can come before its start in the same
/// measure, as when one hand ends a slur that the other, written after it, begins.
class OpenSpanners {
public:
    OpenSpanners(Score& score, const SkippedTime& skipped) : score_(score), skipped_(skipped) {}

    /// A stop that waits for its start holds only within its measure.
    void BeginMeasure() { earlyStops_.clear(); }
    void ResolveSlurs(const MusicXmlNote& record, Chord& chord);
    /// For a note that cannot take a slur: those that stop on it must not be ended by a later note.
    void AbandonSlurs(const MusicXmlNote& record);
    void ResolveTuplets(const MusicXmlNote& record, Chord& chord);
    void ResolveGlissandos(const MusicXmlNote& record, Note& note);

private:
    struct OpenSlur {
        Chord* start;
        Placement placement;
    };
    /// A slur's stop that no start came before.
    struct EarlyStop {
        Chord* end;
        int number;
    };
    struct OpenTuplet {
        Chord* start;
        TupletRatio ratio;
    };

    TupletRatio RatioOf(const TupletEnd& start, const MusicXmlNote& record, const Chord& chord) const;
    /// Takes the first stop of the number that was read earlier in the measure but comes later in time.
    Chord* TakeEarlyStop(int number, const Chord& start);

    Score& score_;
    const SkippedTime& skipped_;
    std::map<int, std::vector<OpenSlur>> slurs_;
    std::vector<EarlyStop> earlyStops_;
    std::map<int, std::vector<OpenTuplet>> tuplets_;
    std::map<std::pair<int, LinkKind>, std::vector<Note*>> glissandos_;
};

}  // namespace varnelo::musicxml
