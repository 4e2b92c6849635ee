#pragma once

#include <map>
#include <utility>
#include <vector>

#include "interchange/musicxml/note_reading.h"
#include "score/model/score.h"

namespace varnelo::musicxml {

/// The slurs, tuplets and glissandos of one part that have started and not stopped yet. A stop ends the latest start
/// with its number; a stop without a start, and what never stops, is dropped.
class OpenSpanners {
public:
    explicit OpenSpanners(Score& score) : score_(score) {}

    void ResolveSlurs(const MusicXmlNote& record, Chord& chord);
    /// For a note that cannot take a slur (a grace note, a chord note, a rest): those that stop on it must not be ended
    /// by a later note. Left open, such a slur would be closed by the next stop of its number, for instance that of a
    /// slur whose start lay on a chord note and was not taken, and would run to the wrong note.
    void AbandonSlurs(const MusicXmlNote& record);
    void ResolveTuplets(const MusicXmlNote& record, Chord& chord);
    void ResolveGlissandos(const MusicXmlNote& record, Note& note);

private:
    struct OpenSlur {
        Chord* start;
        Placement placement;
    };
    struct OpenTuplet {
        Chord* start;
        TupletRatio ratio;
        /// Counts the tuplets started in the part.
        int64_t opened = 0;
    };

    /// `startsAlone` when the start is the note's only one.
    TupletRatio RatioOf(const TupletEnd& start, bool startsAlone, const MusicXmlNote& record, const Chord& chord) const;
    void StartTuplet(int number, Chord& start, TupletRatio ratio);

    Score& score_;
    std::map<int, std::vector<OpenSlur>> slurs_;
    std::map<int, std::vector<OpenTuplet>> tuplets_;
    int64_t tupletsOpened_ = 0;
    std::map<std::pair<int, LinkKind>, std::vector<Note*>> glissandos_;
};

}  // namespace varnelo::musicxml
