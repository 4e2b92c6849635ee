#pragma once

#include <functional>
#include <random>
#include <span>

#include "editor/undo/score_editor.h"

namespace varnelo {

/// Chooses records and values of a score at random.
class Picker {
public:
    /// Thrown when the score has no record of the kind that is asked for.
    struct NothingToPick {};

    Picker(ScoreEditor& scoreEditor, std::mt19937& random)
        : editor(scoreEditor), score(editor.GetScore()), random_(random) {}

    /// Both ends are included.
    int Number(int lowest, int highest) { return lowest + static_cast<int>(random_() % (highest - lowest + 1)); }
    float Length(int highest) { return static_cast<float>(Number(1, 8 * highest)) / 8; }
    bool Flag() { return Number(0, 1) == 1; }

    template <class Enumeration>
    Enumeration UpTo(Enumeration highest, int lowest = 0) {
        return static_cast<Enumeration>(Number(lowest, static_cast<int>(highest)));
    }

    template <class Record>
    Record& OneOf(const std::vector<Record*>& records) {
        if (records.empty()) throw NothingToPick();
        return *records[Number(0, static_cast<int>(records.size()) - 1)];
    }

    /// Any record of that class that is in the score.
    template <class Record>
    Record& Any();

    ScoreEditor& editor;
    Score& score;

private:
    std::mt19937& random_;
};

struct RandomEdit {
    const char* name;
    /// Null from an edit that executes itself.
    std::function<Action(Picker&)> make;
};

/// Every action, with arguments chosen at random.
std::span<const RandomEdit> RandomEdits();

}  // namespace varnelo
