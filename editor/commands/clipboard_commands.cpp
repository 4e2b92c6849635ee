#include "editor/commands/clipboard_commands.h"

#include <algorithm>
#include <unordered_set>

#include "editor/commands/command_row.h"
#include "editor/commands/command_targets.h"
#include "editor/commands/edit_commands.h"
#include "editor/dialogs/objects/bars/bar_dialogs.h"
#include "score/engrave/objects/lines/bracket_objects.h"
#include "score/engrave/objects/lines/range_objects.h"
#include "score/engrave/objects/measure/measure_mark_objects.h"
#include "score/engrave/objects/texts/chord_diagram_object.h"
#include "score/engrave/objects/texts/lyric_object.h"
#include "score/engrave/objects/texts/text_objects.h"
#include "score/format/clipboard_blobs.h"
#include "vesk/controls/message_box.h"
#include "vesk/window/clipboard.h"

namespace varnelo {
namespace {

constexpr wchar_t PasteCaption[] = L"Plak";
constexpr wchar_t SelectBarsText[] = L"Selecteer maten om op te plakken.";

// Copying

/// A marking that runs over several systems is selected once for each of them.
template <class Record>
std::vector<Record*> Distinct(std::vector<Record*> records) {
    std::unordered_set<Record*> seen;
    std::erase_if(records, [&](Record* record) { return !record || !seen.insert(record).second; });
    return records;
}

std::vector<Chord*> SelectedChords(const Selection& selection) {
    std::vector<Chord*> chords;
    for (Event* event : WithoutCounterparts(EventsOf(selection.CollectSelectedNotes()))) {
        if (event->AsChord()) chords.push_back(event->AsChord());
    }
    std::ranges::stable_sort(chords, {}, [](const Chord* chord) {
        return std::tuple(chord->MeasureIndex(), chord->StaffIndex(), chord->VoiceIndex());
    });
    return chords;
}

/// Also those whose bracket is not selected: without them the copied notes would change their lengths.
std::vector<Tuplet*> TupletsWithin(const std::vector<Chord*>& chords) {
    const std::unordered_set<const Chord*> copied(chords.begin(), chords.end());
    std::vector<Tuplet*> tuplets;
    for (const Chord* chord : chords) {
        std::ranges::copy_if(chord->TupletsStartingHere(), std::back_inserter(tuplets),
                             [&](const Tuplet* tuplet) { return copied.contains(tuplet->last); });
    }
    return tuplets;
}

CopiedObjects CollectCopiedObjects(const Selection& selection) {
    CopiedObjects copied;
    copied.chords = SelectedChords(selection);
    copied.tuplets = TupletsWithin(copied.chords);
    copied.texts = selection.Records<StaffTextObject>();
    copied.dynamics = selection.Records<DynamicObject>();
    copied.chordSymbols = selection.Records<ChordDiagramObject>();
    copied.tempoChanges = selection.Records<BarTextObject>();
    copied.lyrics = Distinct(selection.Records<LyricObject>());
    for (ElementObject* object : selection.Objects()) {
        copied.rangeMarkings.push_back(RangeMarkingOf(*object));
        if (auto* mark = object->As<NavigationObject>()) copied.jumpMarkMeasures.push_back(&mark->Element());
    }
    copied.rangeMarkings = Distinct(std::move(copied.rangeMarkings));
    return copied;
}

bool IsOneOfSeveralStaves(const Score& score, const BarRange& bars) {
    return bars.staff != BarRange::AllStaves && score.StaffCount() > 1;
}

/// The clipboard is emptied first, so that it never holds something older than the selection. False when the
/// selection could not be put there; a selection of nothing that the clipboard carries leaves it empty, and counts as
/// copied.
bool Copy(const CommandCall& call) {
    const auto put = [&](const wchar_t* format, const std::optional<ByteBuffer>& blob) {
        if (blob) return SetClipboardBytes(call.view.GetWindow(), format, *blob);
        std::ignore = Clipboard(call.view.GetWindow()).Empty();  // It is a failure either way.
        return false;
    };
    if (call.selection.ObjectCount() > 0) {
        const CopiedObjects objects = CollectCopiedObjects(call.selection);
        if (objects.IsEmpty()) return Clipboard(call.view.GetWindow()).Empty();
        return put(SelectionClipboardFormat, WriteSelectionBlob(objects));
    }
    const BarRange bars = *call.selection.Bars();
    if (IsOneOfSeveralStaves(call.score, bars)) {
        return put(StaffClipboardFormat, WriteStaffBlob(call.score, bars.staff, bars.first, bars.count));
    }
    return put(BarsClipboardFormat, WriteBarsBlob(call.score, bars.first, bars.count));
}

void Cut(const CommandCall& call) {
    // Nothing is taken from the score that the clipboard should have had and did not get.
    if (!Copy(call)) return;
    const std::optional<BarRange> bars = call.selection.Bars();
    if (call.selection.ObjectCount() > 0 || IsOneOfSeveralStaves(call.score, *bars)) return DeleteSelection(call.view);
    // Only the objects are let go: the range goes on to the bars that move up.
    call.view.GetSelection().SelectBarRange(*bars);
    call.Execute(NewExchangeBarsAction(call.score, bars->first, bars->count, 0));
}

// Pasting

std::optional<ClipboardContents> ReadClipboard(HWND owner, const wchar_t* format) {
    const std::optional<ByteBuffer> bytes = GetClipboardBytes(owner, format);
    return bytes ? ReadClipboardBlob(*bytes) : std::nullopt;
}

std::vector<LyricRecord> ReadSelectionBlobTexts(HWND owner) {
    auto contents = ReadClipboard(owner, SelectionClipboardFormat);
    return contents ? contents->block.LooseLyrics() : std::vector<LyricRecord>();
}

/// -1 when the range does not name one.
int TargetStaffIndex(const Score& score, const BarRange& target) {
    return score.StaffCount() == 1 ? 0 : target.staff;
}

// A paste function answers whether it tried to paste, which it does once it has a place and reads the clipboard: the
// boxes that ask for a place, and a paste that strict formatting forbids, change nothing at all.

bool PasteBars(const CommandCall& call, const std::optional<BarRange>& target) {
    if (!target) {
        ShowInfoMessage(call.Owner(), SelectBarsText, PasteCaption);
        return false;
    }
    auto contents = ReadClipboard(call.view.GetWindow(), BarsClipboardFormat);
    if (!contents || contents->measures.empty()) return true;
    call.view.GetSelection().SelectBarRange(*target);
    call.Execute(NewPasteBarsAction(call.score, target->first, target->count, std::move(*contents)));
    return true;
}

/// Settles how many bars are taken and how many replaced; false when the user gives up.
bool AskPastedLength(const CommandCall& call, StaffPaste& paste) {
    if (paste.pastedCount <= paste.targetCount) return true;
    const auto choice = RunPasteStaffOptionsDialog(call.Owner(), paste.pastedCount, paste.targetCount);
    if (choice == PasteStaffChoice::OnlySelection) paste.pastedCount = paste.targetCount;
    if (choice == PasteStaffChoice::OverwriteFollowing) {
        // Bars the bound leaves out go in after the last one overwritten.
        paste.targetCount =
            std::min(paste.pastedCount, call.score.MeasureCount() - paste.firstMeasure - paste.targetCount + 1);
    }
    return choice.has_value();
}

void AskAboutClef(HWND owner, StaffPaste& paste) {
    paste.overwriteClef = AskWithCheckBox(
        owner,
        L"De clef van de klembordbalk verschilt van die van de doelbalk. Normaal zal een andere sleutel de noten "
        L"transponeren om dezelfde toonhoogte te behouden. Wilt u de sleutel van de doelbalk overschrijven?",
        L"Verschillende sleutels", L"Houd dezelfde toonhoogte wanneer sleutel is gewijzigd", paste.keepPitch,
        L"Overschrijven");
}

/// Into the staff of the range and every staff linked to it.
bool PasteStaffIntoLinkedStaves(const CommandCall& call, const std::optional<BarRange>& target) {
    if (!target) {
        ShowInfoMessage(call.Owner(), SelectBarsText, PasteCaption);
        return false;
    }
    const int staff = TargetStaffIndex(call.score, *target);
    if (staff < 0) {
        ShowInfoMessage(call.Owner(), L"Selecteer slechts één notenbalk of een stem om in te plakken.", PasteCaption);
        return false;
    }
    if (!call.score.GetStaffMeasureAt(target->first, staff)) return false;
    auto contents = ReadClipboard(call.view.GetWindow(), StaffClipboardFormat);
    if (!contents || contents->measures.empty()) return true;

    StaffPaste paste{staff, target->first, target->count, static_cast<int>(contents->measures.size())};
    if (!AskPastedLength(call, paste)) return true;
    if (PasteChangesClef(call.score, paste, *contents)) AskAboutClef(call.Owner(), paste);
    call.view.GetSelection().SelectBarRange(*target);
    call.Execute(NewPasteStaffAction(call.score, paste, std::move(*contents)));
    return true;
}

/// Into the staff-measure and its counterparts on the linked staves. False only when the objects do not fit there; a
/// clipboard that cannot be read ends the paste silently.
bool PasteObjectsIntoLinkedStaves(const CommandCall& call, StaffMeasure& place) {
    auto contents = ReadClipboard(call.view.GetWindow(), SelectionClipboardFormat);
    if (!contents) return true;
    const Note* selected = call.selection.SingleNote();
    Chord* after = selected && selected->GetStaffMeasure() == &place ? selected->event->MainEvent() : nullptr;
    Action paste =
        NewPasteObjectsAction(call.score, place, after, std::move(contents->block), call.view.GetEntryOptions());
    if (!paste) return false;
    call.view.GetSelection().SelectBarRange(*call.selection.Bars());
    call.Execute(std::move(paste));
    return true;
}

/// The staff of the range; of a range over all staves, that of the object picked out last in it. -1 when there is
/// none.
int ObjectsTargetStaffIndex(const CommandCall& call, const BarRange& target) {
    const ElementObject* picked = call.selection.CurrentObject();
    const StaffMeasure* place = picked ? picked->GetStaffMeasure() : nullptr;
    const int staff = TargetStaffIndex(call.score, target);
    return staff < 0 && place ? place->StaffIndex() : staff;
}

bool PasteSelectedObjects(const CommandCall& call, const std::optional<BarRange>& target) {
    if (!target) {
        ShowInfoMessage(call.Owner(), L"Klik op een maat of noot voordat u plakt.", PasteCaption);
        return false;
    }
    StaffMeasure* place = call.score.GetStaffMeasureAt(target->first, ObjectsTargetStaffIndex(call, *target));
    if (!place || call.view.IsAutoFormatActive()) return false;
    if (PasteObjectsIntoLinkedStaves(call, *place)) return true;
    call.view.Notices().ShowTipBanner(
        L"Onvoldoende ruimte om in het geselecteerde gebied te plakken. Verplaats noten en maatstrepen om meer "
        L"ruimte te maken.");
    return true;
}

bool PasteWhatTheClipboardHolds(const CommandCall& call, const std::optional<BarRange>& target) {
    if (ClipboardHasFormat(BarsClipboardFormat)) return PasteBars(call, target);
    if (ClipboardHasFormat(SelectionClipboardFormat)) return PasteSelectedObjects(call, target);
    // The state of the command has made sure that one of them is there, unless another program has just changed it.
    return ClipboardHasFormat(StaffClipboardFormat) && PasteStaffIntoLinkedStaves(call, target);
}

void Paste(const CommandCall& call) {
    call.view.Frame().SelectTool(Tool::Select);
    call.view.GetSelection().SelectBarOfObject();
    if (!PasteWhatTheClipboardHolds(call, call.selection.Bars())) return;
    // Whether or not anything was pasted, the objects are let go, and nothing plays on.
    Selection& selection = call.view.GetSelection();
    if (const std::optional<BarRange> bars = selection.Bars()) {
        selection.SelectBarRange(*bars);
    } else {
        selection.Clear();
    }
    call.view.Sound().StopPlayback();
}

// States

Refusal RefuseWithoutContent(const CommandQuery& query) {
    return RefuseUnless(query.selection.HasContent(), Refusal::NothingToDo);
}

Refusal RefuseEmptyClipboard(const CommandQuery&) {
    constexpr const wchar_t* Formats[] = {BarsClipboardFormat, SelectionClipboardFormat, StaffClipboardFormat};
    return RefuseUnless(std::ranges::any_of(Formats, ClipboardHasFormat), Refusal::NothingToDo);
}

/// Whole bars go into the given range; loose objects also into the bar of a lone selected object.
bool CanPasteInto(const CommandQuery& query, const std::optional<BarRange>& bars) {
    // Read at one moment, with the clipboard held. While another program holds it, nothing counts as there.
    const Clipboard clipboard(query.frame, 1);
    const bool barsPaste = bars && clipboard.HasFormat(BarsClipboardFormat);
    const bool staffPaste =
        bars && TargetStaffIndex(query.score, *bars) >= 0 && clipboard.HasFormat(StaffClipboardFormat);
    // Strict formatting places the notes itself, so it takes no loose objects.
    if (IsAutoFormatActive(query.score)) return staffPaste || barsPaste;
    return barsPaste || staffPaste ||
           (query.selection.BarsOrBarOfObject() && clipboard.HasFormat(SelectionClipboardFormat));
}

/// The paste itself turns a lone selected object into the bar that holds it, so the menus of the view count that bar
/// as selected.
bool CanPaste(const CommandQuery& query) {
    return CanPasteInto(query, query.selection.BarsOrBarOfObject());
}

/// The main menu and the toolbar offer bars only for a bar range that is selected.
bool CanPasteInMainMenu(const CommandQuery& query) {
    return CanPasteInto(query, query.selection.Bars());
}

constexpr CommandRow Rows[] = {
    {.first = Command::Cut, .refusal = RefuseWithoutContent, .run = Cut},
    {.first = Command::Copy, .refusal = RefuseWithoutContent, .run = [](const CommandCall& call) { Copy(call); }},
    {.first = Command::Paste,
     .refusal = RefuseEmptyClipboard,
     .enabled = CanPaste,
     .enabledInMainMenu = CanPasteInMainMenu,
     .run = Paste},
};

}  // namespace

std::span<const CommandRow> ClipboardCommandRows() {
    return Rows;
}

bool ClipboardHasAttachedTexts(HWND owner) {
    return !ReadSelectionBlobTexts(owner).empty();
}

void PasteAttachedTexts(ScoreEditorView& view, Chord& first) {
    view.ExecuteAction(NewPasteLyricsAction(view.GetScore(), first, ReadSelectionBlobTexts(view.GetWindow())));
}

}  // namespace varnelo
