/*
 * Turns tempo words into numbers: a kind supplies preset words and a value, Amount and TargetTempo
 * derive the tempo aimed at, and Interpolate gives the tempo along the way. Tempos with different
 * beats are compared through their ticks per minute.
 */
#include "score/model/markings/tempo_change.h"

#include <array>

#include "score/model/score.h"

namespace varnelo {

namespace {

struct Preset {
    const wchar_t* text;
    bool relative;
    int value;
};

/// In the order of `TempoChangeKind`.
constexpr std::array<Preset, 12> Presets{{
    {L"", false, 120},
    {L"A Tempo", false, 0},
    {L"Tempo Primo", false, 0},
    {L"rit.", true, 75},
    {L"rall.", true, 75},
    {L"accel.", true, 133},
    {L"poco rit.", true, 90},
    {L"poco rall.", true, 90},
    {L"poco accel.", true, 110},
    {L"molto rit.", true, 50},
    {L"molto rall.", true, 50},
    {L"molto accel.", true, 150},
}};

int64_t TicksPerMinute(Tempo tempo) {
    // Widened before multiplying, so that the product cannot overflow an int.
    return int64_t{tempo.bpm} * tempo.beat;
}

}  // namespace

TempoChangeText TempoChangeText::ForKind(TempoChangeKind kind) {
    const auto index = static_cast<size_t>(kind);
    // A negative kind becomes a huge index here, so it too gets the default text: no words, 100
    // percent.
    if (index >= Presets.size()) return {};
    return {.text = Presets[index].text, .relative = Presets[index].relative, .value = Presets[index].value};
}

bool TempoChange::IsGradual() const {
    return kind >= TempoChangeKind::Ritardando && kind <= TempoChangeKind::MoltoAccelerando;
}

bool TempoChange::SpeedsUp() const {
    using enum TempoChangeKind;
    return kind == Accelerando || kind == PocoAccelerando || kind == MoltoAccelerando;
}

int TempoChange::Amount(int bpm) const {
    if (!IsGradual()) return 0;
    // A relative 75 at 120 beats per minute gives 90; an absolute value ignores the current tempo.
    return relative ? RoundDouble(static_cast<double>(value) * bpm / 100) : value;
}

Tempo TempoChange::TargetTempo(Tempo before, Tempo current) const {
    if (IsGradual()) return {Amount(current.bpm), current.beat};
    if (kind == TempoChangeKind::ATempo) return before;
    if (kind != TempoChangeKind::TempoPrimo) return {0, 0};
    // A change whose measure is out of the score cannot look up the first measure's tempo and
    // falls back to the last mark.
    return measure && measure->IsInScore() ? measure->score->measures.front().tempo : before;
}

bool TempoChange::TargetIsPlausible(Tempo before, Tempo targetTempo) const {
    if (!IsGradual()) return true;
    const int64_t gain = TicksPerMinute(targetTempo) - TicksPerMinute(before);
    return SpeedsUp() ? gain > 0 : gain < 0;
}

int TempoChange::Interpolate(Tempo start, Tempo end, double span, double elapsed) {
    const bool convertible = start.beat != 0 && end.beat != 0;
    // An end of 60 with a beat twice as long as the start's becomes 120.
    const double endBpm = convertible ? static_cast<double>(TicksPerMinute(end)) / start.beat : end.bpm;
    // A zero span jumps straight to the end tempo and avoids dividing by zero.
    if (span == 0) return RoundDouble(endBpm);
    const int bpm = RoundDouble(start.bpm + (endBpm - start.bpm) * elapsed / span);
    return bpm > 0 ? bpm : start.bpm;
}

void TempoChange::UnglueFromEvent(const Event& event, std::vector<UngluedObject>& unglued) {
    Measure* measure = event.GetMeasure();
    if (!measure) return;
    for (TempoChange& change : measure->tempoChanges) {
        if (change.target != &event) continue;
        // The position is saved before SetPosition drops the target, so the glue can be put back.
        unglued.push_back({&change, change.GetPosition()});
        change.SetPosition(change.Unglued());
    }
}

}  // namespace varnelo
