/*
 * Builds the constexpr table that binds the bar commands to their refusal tests, menu states and
 * run functions, and hands it out as a span. The tests read a CommandQuery; the run functions take
 * a CommandCall and change the score through actions. Those that act on selected bars dereference
 * the range or the bar unchecked, so the refusal of their row has to pass before they run. The two
 * free functions at the end switch strict formatting for a view.
 */
#include "editor/commands/command_row.h"
#include "editor/commands/command_targets.h"
#include "editor/dialogs/setup/distance_dialogs.h"
#include "vesk/core/features.h"

// Adding, removing and moving bars, and formatting them.

namespace varnelo {
namespace {

Refusal RefuseWithoutBars(const CommandQuery& query) {
    return RefuseUnless(query.selection.Bars().has_value(), Refusal::NoBar);
}

/// Of a range, the commands that act on one bar take its first.
Measure* FirstSelectedBar(const CommandQuery& query) {
    const auto& bars = query.selection.Bars();
    return bars ? query.score.GetMeasure(bars->first) : nullptr;
}

/// The main menu offers the commands that act on one bar only while exactly one is selected.
bool IsOneBarSelected(const CommandQuery& query) {
    const auto& bars = query.selection.Bars();
    return bars && bars->count == 1 && query.score.GetMeasure(bars->first);
}

// The new bar goes in before or directly after the first selected bar, whatever the length of the
// range. With bar 4 selected, inserting before puts the new bar at 4 and the old one moves to 5;
// inserting after puts the new bar at 5.
template <bool after>
void InsertBar(const CommandCall& call) {
    BarRange bars = *call.selection.Bars();
    if (!call.Execute(NewExchangeBarsAction(call.score, bars.first + (after ? 1 : 0), 0, 1, after))) return;
    // One step is right for both cases: after an insertion before, the same bars stay selected,
    // and after an insertion behind, the selection starts at the new bar.
    ++bars.first;
    call.view.GetSelection().SelectBarRange(bars);
}

void DeleteBars(const CommandCall& call) {
    // Copied out first, because the next line empties the selection that holds the range.
    const BarRange bars = *call.selection.Bars();
    call.view.ClearSelection();
    call.Execute(NewExchangeBarsAction(call.score, bars.first, bars.count, 0));
}

// One row serves both move commands, so the index within that row tells the direction.
bool MovesToNextSystem(const CommandQuery& query) {
    return CommandAt(Command::MoveBarToPreviousSystem, query.index) == Command::MoveBarToNextSystem;
}

// A bar moves only across the edge of its system. If a system holds bars 4 to 7, bar 7 can go to
// the next and bar 4 to the previous, but 5 and 6 can do neither. A bar alone on its system cannot
// go to the next, and bar 0 has no previous system to go to.
Refusal RefuseMoveBar(const CommandQuery& query) {
    const Measure* bar = FirstSelectedBar(query);
    if (!bar) return Refusal::NotApplicable;
    return RefuseUnless(MovesToNextSystem(query) ? bar->IsLastOnSystem() && !bar->IsFirstOnSystem()
                                                 : bar->IsFirstOnSystem() && bar->index > 0);
}

void MoveBar(const CommandCall& call) {
    BarRange bars = *call.selection.Bars();
    if (!call.Execute(NewMoveBarAction(call.score, bars.first, MovesToNextSystem(call)))) return;
    // Only the first bar of the range was moved, so the selection shrinks to it.
    bars.count = 1;
    call.view.GetSelection().SelectBarRange(bars);
}

template <BreakKind kind>
constexpr CommandRow BreakRow(Command command) {
    return {.first = command,
            .refusal = [](const CommandQuery& query) { return RefuseUnless(FirstSelectedBar(query) != nullptr); },
            .enabledInMainMenu = IsOneBarSelected,
            .checked =
                [](const CommandQuery& query) {
                    const BreakKind present = FirstSelectedBar(query)->breakKind;
                    // A command for a page break is checked by any break that begins a page; other
                    // kinds need an exact match.
                    return BeginsPage(kind) ? BeginsPage(present) : present == kind;
                },
            .run =
                [](const CommandCall& call) {
                    call.Execute(NewSetBarLayoutControlAction(call.score, *FirstSelectedBar(call), kind));
                }};
}

void AutoLayoutScore(const CommandCall& call, BarRange bars) {
    call.view.Frame().SelectTool(Tool::Select);
    call.Execute(NewAutoLayoutScoreAction(call.score, bars.first, bars.count));
}

void AutoFormatScore(const CommandCall& call) {
    // The whole score as a range: 32 bars give first 0 and count 32.
    AutoLayoutScore(call, {0, call.score.MeasureCount()});
}

void AskAndTidyBarWidths(const CommandCall& call) {
    // Without an answer from the dialog the bar widths stay as they are.
    if (const auto barsPerLine = AskBarsPerLine(call.Owner(), call.score)) TidyBarWidths(call.view, *barsPerLine);
}

constexpr CommandRow Rows[] = {
    {.first = Command::InsertBar, .refusal = RefuseWithoutBars, .run = InsertBar<false>},
    {.first = Command::InsertBarAfter, .refusal = RefuseWithoutBars, .run = InsertBar<true>},
    {.first = Command::AddBar, .run = [](const CommandCall& call) { call.Execute(NewAddBarAction(call.score)); }},
    {.first = Command::DeleteBars,
     .refusal =
         [](const CommandQuery& query) {
             // A score keeps at least one bar.
             if (const Refusal refusal = RefuseWithoutBars(query); refusal != Refusal::None) return refusal;
             return RefuseUnless(query.score.MeasureCount() > 1);
         },
     .run = DeleteBars},
    {.first = Command::MoveBarToPreviousSystem,
     .last = Command::MoveBarToNextSystem,
     .refusal = RefuseMoveBar,
     .enabledInMainMenu =
         [](const CommandQuery& query) { return IsOneBarSelected(query) && RefuseMoveBar(query) == Refusal::None; },
     .run = MoveBar},
    BreakRow<BreakKind::System>(Command::BarOnNewSystem),
    BreakRow<BreakKind::Page>(Command::BarOnNewPage),
    {.first = Command::AutoFormat, .run = AutoFormatScore},
    {.first = Command::AutoFormatButton, .run = AutoFormatScore},
    {.first = Command::AutoFormatBars,
     .refusal = RefuseWithoutBars,
     .run = [](const CommandCall& call) { AutoLayoutScore(call, *call.selection.Bars()); }},
    {.first = Command::AutoLayout, .run = AskAndTidyBarWidths},
    {.first = Command::StrictAutoFormat,
     .refusal = [](const CommandQuery&) { return RefuseUnless(IsFeatureOn(Feature::Strictautoformat)); },
     .checked = [](const CommandQuery& query) { return query.score.autoFormat; },
     .run = [](const CommandCall& call) { SetStrictAutoFormat(call.view, !call.view.IsAutoFormatActive()); }},
};

}  // namespace

std::span<const CommandRow> BarCommandRows() {
    return Rows;
}

void SetStrictAutoFormat(ScoreEditorView& view, bool on) {
    if (on) view.Frame().SelectTool(Tool::Select);
    view.ExecuteAction(NewSetStrictAutoFormatAction(view.GetScore(), on));
}

// Strict formatting is switched off before the single layout pass, and the group spans both
// actions because it lives until the function returns.
void FormatNewNotesOnce(ScoreEditorView& view) {
    const ActionGroup group(view, L"Automatische layoutpartituur");
    view.ExecuteAction(NewSetStrictAutoFormatAction(view.GetScore(), false));
    view.ExecuteAction(NewAutoLayoutScoreAction(view.GetScore()));
}

}  // namespace varnelo
