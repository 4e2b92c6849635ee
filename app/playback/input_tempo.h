#pragma once

#include <optional>

namespace varnelo {

/// Finds the tempo at which someone is playing notes in: two steady measurements that agree lock it, and one that
/// strays lets it go again. It starts as it is with no source of notes.
class TempoFollower {
public:
    bool IsLocked() const { return locked_; }
    void SetLocked(bool locked) { locked_ = locked; }
    /// Measures anew from a known tempo, in quarter notes per minute; the lock stays as it is.
    void SetTempos(double tempo) { lastMeasured_ = lockedTempo_ = tempo; }
    /// With no source of notes: a first measurement agrees with nothing, and a lock holds at 120.
    void ResetUnconnected() { *this = TempoFollower(); }

    /// Takes a measured tempo in beats of `beatTicks`. Answers the quarter notes per minute when it has just locked.
    std::optional<double> Follow(double beatsPerMinute, int beatTicks);

private:
    bool locked_ = false;
    double lastMeasured_ = 5;
    double lockedTempo_ = 120;
};

}  // namespace varnelo
