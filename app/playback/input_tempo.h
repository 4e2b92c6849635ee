#pragma once

#include <optional>

namespace varnelo {

/// Finds the tempo at which someone is playing notes in without a metronome: two steady measurements that agree lock
/// it, and one that strays lets it go again.
class TempoFollower {
public:
    bool IsLocked() const { return locked_; }
    void SetLocked(bool locked) { locked_ = locked; }
    /// Measures anew from a known tempo, in quarter notes per minute; the lock stays as it is.
    void SetTempos(double tempo) { lastMeasured_ = lockedTempo_ = tempo; }
    /// With no source of notes: a first measurement agrees with nothing, and a lock holds at 120.
    void ResetUnconnected() { *this = TempoFollower(5, 120); }

    /// Takes a measured tempo in beats of `beatTicks`. Answers the quarter notes per minute when it has just locked.
    std::optional<double> Follow(double beatsPerMinute, int beatTicks);

    explicit TempoFollower(double tempo = 120) : TempoFollower(tempo, tempo) {}
    TempoFollower(double lastMeasured, double lockedTempo) : lastMeasured_(lastMeasured), lockedTempo_(lockedTempo) {}

private:
    bool locked_ = false;
    double lastMeasured_;
    double lockedTempo_;
};

}  // namespace varnelo
