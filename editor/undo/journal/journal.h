#pragma once

#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "editor/undo/edit_action.h"
#include "editor/undo/journal/exchange.h"
#include "editor/undo/journal/measure_state.h"
#include "score/model/score.h"

namespace varnelo {

/// Keeps account of an edit while it is made, so that it can be undone and redone without being worked out again.
///
/// It does so in two ways. The plain values in a measure (see `MeasureState`) are simply changed, after a call of
/// `Touch`. Everything else goes through an `Exchange`. Exchanges are replayed before the values are put back, so they
/// must not depend on those values; in particular they go by index, never by x.
class Journal {
public:
    explicit Journal(Score& score) : score_(score) {}
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    ~Journal();

    Score& GetScore() const { return score_; }

    // Call before anything in the measure changes.
    void Touch(Measure& measure);
    void Touch(const StaffMeasure& staffMeasure);
    void Touch(const Event& event);
    void Touch(const Note& note);
    void TouchRange(const ScoreRange& range = {});

    /// Lays the score out, and touches the measures that this alters.
    void LayOut();

    /// Calls the exchange and keeps it.
    void Apply(Exchange exchange) { steps_.emplace_back(std::move(exchange))(); }
    /// Keeps an exchange whose first call would undo a change that has been made.
    void Record(Exchange exchange) { steps_.push_back(std::move(exchange)); }

    /// Sets a value that is read and written through functions.
    template <class Get, class Set>
    void SwapThrough(Get get, Set set, std::decay_t<std::invoke_result_t<Get>> value) {
        if (get() == value) return;
        Apply([get, set, value = std::move(value)]() mutable {
            auto previous = get();
            set(value);
            value = std::move(previous);
        });
    }

    /// Sets a field of a record; `changed` tells layout about it.
    template <class T, class Changed>
    void Swap(T& field, std::type_identity_t<T> value, Changed changed) {
        if (field == value) return;
        Apply([&field, changed, value = std::move(value)]() mutable {
            std::swap(field, value);
            changed();
        });
    }

    /// Ends the edit. Answers whether it changed anything.
    [[nodiscard]] bool Close();
    void Undo();
    void Redo();

private:
    Score& score_;
    std::vector<Exchange> steps_;
    std::unordered_set<const Measure*> touched_;
    std::vector<MeasureState> before_;
    std::vector<MeasureState> after_;  // Only while the edit is undone.
};

/// Makes an edit. It runs once, when its action is first done, and so sees what earlier actions of a compound did.
using EditScript = std::function<void(Journal&)>;

/// What an action tells the main window.
enum class Notice { None, SetupChanged, ScoreChanged };

Action NewAction(std::wstring_view name, Score& score, EditScript script, Notice notice = Notice::None);

}  // namespace varnelo
