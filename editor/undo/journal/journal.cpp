/*
 * Runs an edit once as a script, and from then on undoes and redoes it from what was recorded.
 * While the script runs, touches capture the plain values of measures and exchanges pile up as
 * steps; `Close` then ends the recording and tells whether anything changed. Undo and redo run the
 * steps first and write the values back last, since a value may belong to a record that a step has
 * yet to bring back.
 */
#include "editor/undo/journal/journal.h"

#include <algorithm>
#include <optional>
#include "editor/undo/editor_host.h"
#include "score/engrave/layout/layout_pass.h"

namespace varnelo {
namespace {

class ScriptedAction final : public EditAction {
public:
    ScriptedAction(std::wstring_view name, Score& score, EditScript script, Notice notice)
        : EditAction(name), journal_(score), script_(std::move(script)), notice_(notice) {}

    void Do() override {
        // The first call empties `script_`, which frees what the script captured and sends later
        // calls to `Redo`.
        if (script_) {
            std::exchange(script_, nullptr)(journal_);
            changesScore_ = journal_.Close();
        } else {
            journal_.Redo();
        }
    }

    void Undo() override { journal_.Undo(); }

    void AfterApply(EditorFrame& host) override {
        if (changesScore_ && notice_ == Notice::SetupChanged) host.AfterSetupChanged();
        if (changesScore_ && notice_ == Notice::ScoreChanged) host.AfterScoreChanged();
    }

    bool ChangesScore() const override { return changesScore_; }

private:
    Journal journal_;
    EditScript script_;
    Notice notice_;
    bool changesScore_ = false;
};

}  // namespace

Journal::~Journal() {
    // A later step may point at what an earlier one holds.
    while (!steps_.empty()) steps_.pop_back();
}

void Journal::Touch(Measure& measure) {
    // Only the first touch captures, as a later one would store values that the edit has already
    // altered.
    if (touched_.insert(&measure).second) before_.emplace_back(measure);
}

void Journal::Touch(const StaffMeasure& staffMeasure) {
    if (staffMeasure.measure) Touch(*staffMeasure.measure);
}

void Journal::Touch(const Event& event) {
    if (Measure* measure = event.GetMeasure()) Touch(*measure);
}

void Journal::Touch(const Note& note) {
    if (note.event) Touch(*note.event);
}

void Journal::TouchRange(const ScoreRange& range) {
    for (Measure& measure : score_.measures.Slice(range.firstMeasure, range.measureCount)) Touch(measure);
}

void Journal::LayOut() {
    RelayoutIfDirty(score_, [this](Measure& altered) { Touch(altered); });
}

bool Journal::Close() {
    touched_ = {};
    const auto hasChanged = [](const MeasureState& state) { return state != MeasureState(state.GetMeasure()); };
    // Any exchange counts as a change. Values that were touched but ended as they began do not,
    // and their states are dropped.
    if (!steps_.empty() || std::ranges::any_of(before_, hasChanged)) return true;
    before_ = {};
    return false;
}

void Journal::Undo() {
    // The final values are taken before any step runs, while the records still stand where the
    // edit left them; `Redo` has no other source for them.
    for (const MeasureState& state : before_) after_.emplace_back(state.GetMeasure());
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) (*step)();
    // Backwards, so that the earliest state wins for a record that went from one measure to another.
    for (auto state = before_.rbegin(); state != before_.rend(); ++state) state->Restore();
}

void Journal::Redo() {
    for (Exchange& step : steps_) step();
    for (const MeasureState& state : after_) state.Restore();
    after_.clear();
}

Action NewAction(std::wstring_view name, Score& score, EditScript script, Notice notice) {
    return std::make_unique<ScriptedAction>(name, score, std::move(script), notice);
}

}  // namespace varnelo
