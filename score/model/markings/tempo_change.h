#pragma once

#include <cstdint>
#include <vector>

#include "score/model/markings/attached_object.h"
#include "score/model/theory/duration.h"

namespace varnelo {

struct Tempo {
    int bpm = 120;
    int beat = QuarterTicks;  ///< The length of a beat in ticks.

    bool operator==(const Tempo&) const = default;
};

enum class TempoChangeKind : int32_t {
    Custom = 0,
    ATempo,
    TempoPrimo,
    Ritardando,
    Rallentando,
    Accelerando,
    PocoRitardando,
    PocoRallentando,
    PocoAccelerando,
    MoltoRitardando,
    MoltoRallentando,
    MoltoAccelerando
};

struct TempoChangeText {
    /// The usual words and value of a kind.
    static TempoChangeText ForKind(TempoChangeKind kind);

    WideString text;
    FontSpec font = DefaultTextFont(0.5f);  ///< Sized in staff units.
    /// The value is a percentage of the tempo in force rather than beats per minute.
    bool relative = true;
    int value = 100;

    bool operator==(const TempoChangeText&) const = default;
};

/// Words such as "rit." above a measure. The measure owns it; `owner` is that measure's first staff-measure.
class TempoChange : public AttachedObject, public TempoChangeText {
public:
    explicit TempoChange(TempoChangeKind changeKind) : TempoChange(changeKind, ForKind(changeKind)) {}
    TempoChange(TempoChangeKind changeKind, TempoChangeText words)
        : TempoChangeText(std::move(words)), kind(changeKind) {}

    bool IsGradual() const;
    bool SpeedsUp() const;
    /// The beats per minute that a gradual change leads to from `bpm`; 0 for the other kinds.
    int Amount(int bpm) const;
    /// `before` is the tempo of the last metronome mark, `current` the one in force. Zeros for a custom text.
    Tempo TargetTempo(Tempo before, Tempo current) const;
    /// Whether the target lies in the direction that the words ask for.
    bool TargetIsPlausible(Tempo before, Tempo target) const;
    /// Beats per minute, in the beat of `start`, when `elapsed` of `span` has passed.
    static int Interpolate(Tempo start, Tempo target, double span, double elapsed);
    /// Leaves the changes of the event's measure that are glued to the event where they stand, unglued, and appends
    /// each with its old position to `unglued`.
    static void UnglueFromEvent(const Event& event, std::vector<UngluedObject>& unglued);

    TempoChangeKind kind;
    Measure* measure = nullptr;
};

}  // namespace varnelo
