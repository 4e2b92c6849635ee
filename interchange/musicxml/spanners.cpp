#include "interchange/musicxml/spanners.h"

#include <algorithm>
#include <numeric>

namespace varnelo::musicxml {
namespace {

template <class Key, class Open>
std::optional<Open> TakeLatest(std::map<Key, std::vector<Open>>& open, const Key& key) {
    const auto found = open.find(key);
    if (found == open.end()) return std::nullopt;
    const Open latest = found->second.back();
    found->second.pop_back();
    if (found->second.empty()) open.erase(found);
    return latest;
}

constexpr int MostNotes = 999;

bool IsUsable(TupletRatio ratio) {
    return std::min(ratio.actual, ratio.normal) >= 1 && std::max(ratio.actual, ratio.normal) <= MostNotes;
}

/// What is left of a note's ratio for a tuplet inside the outer one; an unusable ratio when the counts that remain
/// pass what a tuplet can hold. Both ratios are usable, so the products fit in 64 bits.
TupletRatio Within(TupletRatio ratio, TupletRatio outer) {
    const int64_t actual = int64_t{ratio.actual} * outer.normal;
    const int64_t normal = int64_t{ratio.normal} * outer.actual;
    const int64_t divisor = std::gcd(actual, normal);
    if (actual / divisor > MostNotes || normal / divisor > MostNotes) return {};
    return {static_cast<int>(actual / divisor), static_cast<int>(normal / divisor)};
}

}  // namespace

void OpenSpanners::ResolveSlurs(const MusicXmlNote& record, Chord& chord) {
    const auto connect = [&](Chord& start, Chord& end, Placement placement) {
        Slur& slur = score_.NewSlur();
        slur.SetDirection(placement);
        slur.Attach(start, end);
    };
    // The stops go first: one slur may end where the next, with the same number, begins. Taken in the file's order, a
    // start written before that stop would be ended at once on its own note, and the slur before it left open.
    for (const SlurEnd& end : record.slurs) {
        if (end.type != TypeCode::Stop) continue;
        if (const std::optional<OpenSlur> open = TakeLatest(slurs_, end.number)) {
            connect(*open->start, chord, open->placement);
        }
    }
    for (const SlurEnd& end : record.slurs) {
        if (end.type == TypeCode::Start) slurs_[end.number].push_back({&chord, end.placement});
    }
}

void OpenSpanners::AbandonSlurs(const MusicXmlNote& record) {
    for (const SlurEnd& end : record.slurs) {
        const auto found = slurs_.find(end.number);
        if (end.type == TypeCode::Stop && found != slurs_.end() &&
            found->second.back().start->VoiceIndex() == record.voice) {
            TakeLatest(slurs_, end.number);
        }
    }
}

/// The note's own timing decides, because a bracket may show other numbers than are played. That timing cannot be
/// shared out among several tuplets that start together.
TupletRatio OpenSpanners::RatioOf(const TupletEnd& start, bool startsAlone, const MusicXmlNote& record,
                                  const Chord& chord) const {
    TupletRatio played = record.timeModification;
    if (IsUsable(start.shown) && (!startsAlone || !IsUsable(played))) return start.shown;
    if (!IsUsable(played))
        return {start.shown.actual > 0 ? start.shown.actual : played.actual, TupletProperties().normal};

    for (const auto& [number, open] : tuplets_) {
        const OpenTuplet& outer = open.back();
        if (number != start.number && outer.start->voice == chord.voice && IsUsable(played)) {
            played = Within(played, outer.ratio);
        }
    }
    // Usable ratios only, so that the products stay far inside an int.
    const bool agrees = IsUsable(start.shown) && IsUsable(played) &&
                        start.shown.actual * played.normal == played.actual * start.shown.normal;
    return agrees ? start.shown : played;
}

void OpenSpanners::ResolveTuplets(const MusicXmlNote& record, Chord& chord) {
    // Counted once for the note, not for each of its starts.
    const bool startsAlone = std::ranges::count(record.tuplets, true, &TupletEnd::starts) == 1;
    for (const TupletEnd& end : record.tuplets) {
        if (end.starts) {
            const TupletRatio ratio = RatioOf(end, startsAlone, record, chord);
            if (IsUsable(ratio)) StartTuplet(end.number, chord, ratio);
            continue;
        }
        const std::optional<OpenTuplet> open = TakeLatest(tuplets_, end.number);
        const std::optional<TupletRange> range = open ? Tuplet::FitRange(*open->start, chord) : std::nullopt;
        if (!range) continue;
        auto tuplet =
            Tuplet::Create(DurationToTicks(open->start->GetDuration()), open->ratio.actual, open->ratio.normal);
        Tuplet::Attach(std::move(tuplet), *range).SetNumberMode(TupletNumber::Count);
    }
}

void OpenSpanners::StartTuplet(int number, Chord& start, TupletRatio ratio) {
    // Every start looks through the latest tuplet of each number for those it lies in, so a file of starts with ever
    // new numbers that never stop would take time with the square of its length. The format numbers no more than 16.
    constexpr size_t MostOpenNumbers = 64;
    if (tuplets_.size() == MostOpenNumbers && !tuplets_.contains(number)) {
        tuplets_.erase(
            std::ranges::min_element(tuplets_, {}, [](const auto& open) { return open.second.back().opened; }));
    }
    tuplets_[number].push_back({&start, ratio, tupletsOpened_++});
}

void OpenSpanners::ResolveGlissandos(const MusicXmlNote& record, Note& note) {
    for (const GlissandoEnd& end : record.glissandos) {
        if (end.starts) continue;
        LinkKind kind = end.kind;
        std::optional<Note*> start = TakeLatest(glissandos_, std::pair(end.number, kind));
        if (!start && end.endsEither) {
            kind = LinkKind::WavyGlissando;
            start = TakeLatest(glissandos_, std::pair(end.number, kind));
        }
        if (start && (*start)->event != note.event) score_.NewLink(kind).Attach(**start, note);
    }
    for (const GlissandoEnd& end : record.glissandos) {
        if (end.starts) glissandos_[{end.number, end.kind}].push_back(&note);
    }
}

}  // namespace varnelo::musicxml
