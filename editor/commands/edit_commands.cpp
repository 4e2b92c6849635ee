#include "editor/commands/edit_commands.h"

#include <algorithm>

#include "editor/commands/command_row.h"
#include "editor/commands/command_targets.h"
#include "editor/undo/actions/note_actions.h"
#include "editor/view/handles/object_handles.h"
#include "score/engrave/objects/lines/range_objects.h"
#include "score/engrave/objects/measure/barline_object.h"
#include "vesk/core/diagnostics.h"

namespace varnelo {
namespace {

/// Strict formatting needs every bar line, and bars are never joined across systems.
bool IsFixedBarline(const ElementObject* object) {
    const auto* barline = object->As<BarlineObject>();
    if (!barline) return false;
    const Measure& measure = barline->Element();
    if (IsAutoFormatActive(*measure.score)) return true;
    return barline->IsOpening() ? measure.index > 0 && measure.IsFirstOnSystem() : measure.IsLastOnSystem();
}

/// What clearing the cells of the range would take away. Unlike cutting, deleting never takes out the bars themselves,
/// so empty bars hold nothing to delete.
bool RangeHoldsClearableContent(const Score& score, const BarRange& bars) {
    if (!score.RangeIsEmpty(bars.ToScoreRange(), Content::EventsOrMarkings)) return true;
    if (bars.staff != BarRange::AllStaves && score.StaffCount() > 1) return false;
    return std::ranges::any_of(score.measures.Slice(bars.first, bars.count), [](const Measure& measure) {
        return !measure.tempoChanges.empty() || measure.jumpMark != JumpMark::None || measure.multiMeasureLength > 0;
    });
}

Refusal RefuseDelete(const CommandQuery& query) {
    const Selection& selection = query.selection;
    const std::optional<BarRange>& bars = selection.Bars();
    const bool deletable = selection.ObjectCount() > 0 ? std::ranges::none_of(selection.Objects(), IsFixedBarline)
                                                       : bars && RangeHoldsClearableContent(query.score, *bars);
    return RefuseUnless(deletable, Refusal::NothingToDo);
}

void SelectAllBars(const CommandCall& call) {
    call.view.Frame().SelectTool(Tool::Select);
    call.view.GetSelection().SelectBarRange({0, call.score.MeasureCount()});
}

void CollectObjects(LayoutObject& parent, ObjectKind kind, std::vector<ElementObject*>& found) {
    ElementObject* element = parent.AsElement();
    if (element && element->Kind() == kind && element->IsEditable()) found.push_back(element);
    for (LayoutObject& child : parent.Children()) CollectObjects(child, kind, found);
}

constexpr CommandRow Rows[] = {
    {.first = Command::Undo, .run = [](const CommandCall& call) { call.view.UndoLastAction(); }},
    {.first = Command::Redo, .run = [](const CommandCall& call) { call.view.RedoNextAction(); }},
    {.first = Command::Delete,
     .refusal = RefuseDelete,
     .run = [](const CommandCall& call) { DeleteSelection(call.view); }},
    {.first = Command::SelectAllBars, .run = SelectAllBars},
};

/// Marks of one kind on several events go as the command that sets that mark would take them away, in one step of its
/// name; null for any other selection.
Action DeleteMarksOfOneKind(ScoreEditorView& view, const std::vector<ElementObject*>& objects) {
    const ObjectKind kind = objects.front()->Kind();
    if (objects.size() < 2 || !std::ranges::all_of(objects, [&](const ElementObject* object) {
            return object->Kind() == kind && object->GetEvent();
        })) {
        return nullptr;
    }
    Score& score = view.GetScore();
    switch (kind) {
        case ObjectKind::BreathMark:
            return NewCompoundAction(L"Stel Kommateken/Caesura in", objects, [&](const ElementObject* object) {
                return NewSetBreathMarkAction(score, *object->GetEvent(), BreathMarkKind::None);
            });
        case ObjectKind::Arpeggio:
            return NewCompoundAction(L"Stel Arpeggio in", objects, [&](const ElementObject* object) {
                return NewSetArpeggioAction(score, *object->GetEvent(), ArpeggioKind::None);
            });
        case ObjectKind::Slide:
            return NewCompoundAction(L"Stel Onbepaalde Dia in", objects,
                                     [&](ElementObject* object) { return CreateCommandHandle(view, *object); });
        default:
            return nullptr;
    }
}

bool IsNoteMark(ObjectKind kind) {
    return kind == ObjectKind::BreathMark || kind == ObjectKind::Arpeggio || kind == ObjectKind::Slide ||
           kind == ObjectKind::Articulation;
}

/// A mark that hangs on one event goes in a step of its own name, "Verwijder Nootmarkering", even when it is all
/// that is selected; so does a hairpin or line, as "Verwijder Hairpin" or, with its copies on linked staves,
/// "Verwijder Bereikmarkering".
bool HasStepOfItsOwn(const ElementObject& object) {
    return IsNoteMark(object.Kind()) || RangeMarkingOf(object);
}

}  // namespace

std::span<const CommandRow> EditCommandRows() {
    return Rows;
}

void DeleteSelection(ScoreEditorView& view) {
    std::vector<ElementObject*> objects = view.GetSelection().Objects();
    if (objects.empty()) {
        const auto& bars = view.GetSelection().Bars();
        if (bars) view.ExecuteAction(NewClearCellAction(view.GetScore(), bars->ToScoreRange()));
        return;
    }
    if (Action marks = DeleteMarksOfOneKind(view, objects)) {
        view.ExecuteAction(std::move(marks));
        return;
    }
    if (objects.size() == 1 && HasStepOfItsOwn(*objects.front())) {
        view.ExecuteAction(CreateCommandHandle(view, *objects.front()));
        return;
    }
    // Joining two bars takes the second out of the score, so the bar lines go last, and from right to left.
    std::ranges::reverse(std::ranges::stable_partition(
        objects, [](const ElementObject* object) { return object->Kind() != ObjectKind::Barline; }));
    view.ExecuteAction(NewCompoundAction(L"Verwijder Selectie", objects,
                                         [&](ElementObject* object) { return CreateCommandHandle(view, *object); }));
}

void SelectSimilar(ScoreEditorView& view, const ElementObject& example) {
    std::vector<ElementObject*> similar;
    CollectObjects(*view.SceneRoot(), example.Kind(), similar);

    const StaffMeasure* examplePlace = StaffMeasureOf(example);
    const std::optional<BarRange> bars = view.GetSelection().Bars();
    std::erase_if(similar, [&](const ElementObject* object) {
        const StaffMeasure* place = StaffMeasureOf(*object);
        if (place && examplePlace && place->staff != examplePlace->staff) return true;
        const int bar = place ? place->MeasureIndex() : object->BarIndex();
        return bars && bar >= 0 && (bar < bars->first || bar > bars->Last());
    });
    view.GetSelection().Select(similar);
}

bool SetBreathMarkCommand(ScoreEditorView& view, const std::vector<Chord*>& chords, BreathMarkKind kind) {
    IncrementUsageCounter(L"PauseMark");
    return view.ExecuteAction(NewCompoundAction(L"Stel Kommateken/Caesura in", chords, [&](Chord* chord) {
        return NewSetBreathMarkAction(view.GetScore(), *chord, kind);
    }));
}

}  // namespace varnelo
