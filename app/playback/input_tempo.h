#pragma once

#include <optional>

namespace varnelo {

/// Finds the tempo at which someone is playing notes in without a metronome: two steady measurements that agree lock
/// it, and one that strays lets it go again.
class TempoFollower {
public:
    bool IsLocked() const { return locked_; }
    void SetLocked(bool locked) { locked_ = locked; }
    /// Starts again from a known tempo, in quarter notes per minute.
    void Reset(double tempo) { *this = TempoFollower(tempo); }

    /// Takes a measured tempo in beats of `beatTicks`. Answers the quarter notes per minute when it has just locked.
    std::optional<double> Follow(double beatsPerMinute, int beatTicks);

    explicit TempoFollower(double tempo = 120) : lastMeasured_(tempo), lockedTempo_(tempo) {}

private:
    bool locked_ = false;
    double lastMeasured_;
    double lockedTempo_;
};

}  // namespace varnelo
