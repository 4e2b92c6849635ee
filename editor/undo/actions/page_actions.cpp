/*
 * Builds the undoable actions for the page setup, the systems and the score-wide styles. A single
 * setting goes through SetSetting, which makes a whole action around one SwapSetting; actions that
 * change several values call SwapSetting more than once in their own script, so that one undo
 * brings all of them back. SwapSetting marks the whole score dirty, while the headings go through
 * SwapHeading, which marks only the heading's layout in full. Only the page format, the watermark
 * and what passes through SetSetting send the SetupChanged notice.
 */
#include "editor/undo/actions/page_actions.h"

#include <algorithm>
#include "editor/undo/journal/records.h"

namespace varnelo {
namespace {

// Works on any value held by the score, not just on its direct fields: the margins and staff list
// of a system pass through here too. The score comes from the journal, so callers need not hand it
// over.
template <class T>
void SwapSetting(Journal& journal, T& setting, const std::type_identity_t<T>& value) {
    journal.Swap(setting, value, [&score = journal.GetScore()] { score.MarkAllDirty(); });
}

// The setting is held by reference and the value by copy, so the setting has to stay at the same
// address for as long as the action may run.
template <class T>
Action SetSetting(std::wstring_view name, Score& score, T& setting, std::type_identity_t<T> value) {
    const auto script = [&setting, value](Journal& journal) { SwapSetting(journal, setting, value); };
    return NewAction(name, score, script, Notice::SetupChanged);
}

template <class... Fields>
Action SetWatermarkFields(std::wstring_view name, Score& score, const Watermark& source, Fields... fields) {
    const auto script = [=, &score](Journal& journal) {
        // Starts from the watermark as it is when the script runs and overwrites only the listed
        // fields, then swaps the whole in one go. Setting the text thus leaves an image path that
        // was set before.
        Watermark watermark = score.watermark;
        ((watermark.*fields = source.*fields), ...);
        SwapSetting(journal, score.watermark, watermark);
    };
    return NewAction(name, score, script, Notice::SetupChanged);
}

// The field is a member pointer, so the text, font and colour of each kind of heading share this
// one function. The callback looks the heading up again by its kind.
template <class T>
void SwapHeading(Journal& journal, HeadingKind kind, T ScoreHeading::*field, const T& value) {
    Score& score = journal.GetScore();
    journal.Swap(score.Heading(kind).*field, value, [&score, kind] {
        score.Heading(kind).layout.MarkAll();
        score.MarkDirty();
    });
}

// Works on a copy and returns it, so that the caller can journal the exchange; the system itself
// is not changed. An index of 0 or more must be that of an existing staff.
std::vector<SystemStaff> WithStavesHidden(const System& system, bool hide, int staffIndex) {
    std::vector<SystemStaff> staves = system.staves;
    for (int staff = 0; staff < std::ssize(staves); ++staff) {
        // With hide set, the flag follows whether the staff is empty, so a staff that has music
        // again is shown as well. For staves empty, filled, empty and index -1 the flags become
        // true, false, true. Without hide they all become false.
        if (staffIndex < 0 || staff == staffIndex) staves[staff].hidden = hide && system.IsStaffEmpty(staff);
    }
    // Reads the flags from the new list and not from the system, because the question is what
    // would still show after the change.
    const auto isShown = [&](const Staff& staff) { return staff.IsVisible() && !staves[staff.index].hidden; };
    if (std::ranges::none_of(system.score->staves, isShown)) {
        // Brings one staff back when nothing would be left to see: the one asked for, or with a
        // negative index the first visible part staff.
        staves[staffIndex < 0 ? system.score->FirstVisiblePartStaff() : staffIndex].hidden = false;
    }
    return staves;
}

}  // namespace

Action NewSetPageFormatAction(Score& score, int paperId, float width, float height) {
    const auto script = [=, &score](Journal& journal) {
        // The three values go through a getter and a setter, since they have to change together by
        // SetLayoutSize. The order in the tuple must match the order of its parameters, because
        // std::apply unpacks it in place.
        journal.SwapThrough(
            [&score] { return std::tuple(score.paperId, score.pageWidth, score.pageHeight); },
            [&score](const auto& format) { std::apply(std::bind_front(&Score::SetLayoutSize, &score), format); },
            {paperId, width, height});
    };
    return NewAction(L"Stel Paginaformaat in", score, script, Notice::SetupChanged);
}

Action NewSetPageArrangementAction(Score& score, PageArrangement arrangement) {
    return SetSetting(L"Stel Paginarangschikking in", score, score.pageArrangement, arrangement);
}

Action NewSetStaffHeightAction(Score& score, float staffSize) {
    return SetSetting(L"Stel Notenbalkhoogte in", score, score.staffSize, staffSize);
}

Action NewSetSystemSpacingAction(Score& score, float systemSpacing) {
    return SetSetting(L"Stel Systeemafstand in", score, score.systemSpacing, systemSpacing);
}

Action NewSetGlobalStaffSpacingAction(Score& score, float staffSpacing) {
    return SetSetting(L"Stel globale notenbalkafstand in", score, score.staffSpacing, staffSpacing);
}

Action NewSetStaffExtraSpaceAction(Score& score, System& system, int staffIndex, float deviation) {
    return NewAction(L"Stel Notenbalk Extra Leegte in", score, [=, &system](Journal& journal) {
        std::vector<SystemStaff> staves = system.staves;
        for (int staff = 0; staff < std::ssize(staves); ++staff) {
            // In a system of four staves, -1 sets staves 1, 2 and 3, and 2 sets only staff 2.
            if (staffIndex < 0 ? staff > 0 : staff == staffIndex) staves[staff].deviation = deviation;
        }
        SwapSetting(journal, system.staves, staves);
    });
}

Action NewSetCellSpacingAction(Score& score, const StaffMeasure& staffMeasure, float left, float right) {
    // The system is looked up when the action is made, and the script keeps that pointer. A
    // staff-measure outside the score, or one without a system, gives no action.
    System* system = staffMeasure.IsInScore() ? staffMeasure.measure->system : nullptr;
    if (!system) return nullptr;
    return NewAction(L"Celafstand", score, [=](Journal& journal) {
        SwapSetting(journal, system->left, left);
        SwapSetting(journal, system->right, right);
    });
}

Action NewHideEmptyStaffAction(Score& score, int firstSystem, int lastSystem, bool hide, int staffIndex) {
    // WithStavesHidden uses the index to reach into the list of staves, so one past the last staff
    // is refused here. A negative one passes, as it stands for all.
    if (staffIndex >= score.StaffCount()) return nullptr;
    return NewAction(L"Verberg lege notenbalk", score, [=, &score](Journal& journal) {
        for (System& system : score.Systems()) {
            // Both ends belong to the range: 2 and 4 change systems 2, 3 and 4. Each system is
            // judged by itself, so a staff can be hidden on one and shown on the next.
            if (system.index < firstSystem || system.index > lastSystem) continue;
            SwapSetting(journal, system.staves, WithStavesHidden(system, hide, staffIndex));
        }
    });
}

Action NewSetClefRepeatAction(Score& score, RepeatMode mode) {
    return SetSetting(L"Stel Sleutelherhaling in", score, score.clefRepeat, mode);
}

Action NewSetKeySignatureRepeatAction(Score& score, RepeatMode mode) {
    return SetSetting(L"Stel Toonsoortherhaling in", score, score.keyRepeat, mode);
}

Action NewSetTimeSignatureRepeatAction(Score& score, RepeatMode mode) {
    return SetSetting(L"Stel Maatsoortherhaling in", score, score.timeRepeat, mode);
}

Action NewSetVoiceLabelRepeatAction(Score& score, LabelRepeat mode) {
    return SetSetting(L"Stel Stemlabelherhaling in", score, score.partLabelRepeat, mode);
}

Action NewSetFullVoiceLabelRepeatAction(Score& score, LabelRepeat mode) {
    return SetSetting(L"Stel Volledige Stemlabel Herhaling in", score, score.fullPartLabelRepeat, mode);
}

Action NewSetBarNumberModeAction(Score& score, BarNumberMode mode) {
    return SetSetting(L"Stel weergavemodus van maatwaarde", score, score.barNumberMode, mode);
}

Action NewSetPageNumberModeAction(Score& score, PageNumberMode mode) {
    return SetSetting(L"Stel paginanummermodus in", score, score.pageNumberMode, mode);
}

Action NewSetTextWatermarkAction(Score& score, const Watermark& watermark) {
    // A field is taken over only when it is listed here, so a new text field of Watermark has to
    // be added to this list.
    return SetWatermarkFields(L"Step Watermerktekstoptie in", score, watermark, &Watermark::textEnabled,
                              &Watermark::text, &Watermark::textColor, &Watermark::textFont, &Watermark::textHAlign,
                              &Watermark::textVAlign, &Watermark::textOpacity, &Watermark::diagonal);
}

Action NewSetImageWatermarkAction(Score& score, const Watermark& watermark) {
    // The image fields share none with the text list above, so either action can be undone without
    // disturbing the other's settings.
    return SetWatermarkFields(L"Stel Watermerkoptie in", score, watermark, &Watermark::imageEnabled,
                              &Watermark::imagePath, &Watermark::imageHAlign, &Watermark::imageVAlign,
                              &Watermark::imageOpacity, &Watermark::imageScale);
}

Action NewShowWatermarkAction(Score& score, bool showOnScore) {
    // This flag stands in neither of the two lists, so setting the text or the image leaves it
    // alone.
    return SetSetting(L"Stel watermerkweergave in", score, score.watermark.showOnScore, showOnScore);
}

Action NewSetTitleAction(Score& score, const WideString& title) {
    // Changes only the text; the font and colour of the title stay as they are.
    return NewAction(L"Stel Titel in", score,
                     [=](Journal& journal) { SwapHeading(journal, HeadingKind::Title, &ScoreHeading::text, title); });
}

Action NewSetScoreTextAction(Score& score, HeadingKind kind, const WideString& text, const FontSpec& font,
                             Color color) {
    return NewAction(L"Stel partituurtekst in", score, [=](Journal& journal) {
        SwapHeading(journal, kind, &ScoreHeading::text, text);
        SwapHeading(journal, kind, &ScoreHeading::font, font);
        SwapHeading(journal, kind, &ScoreHeading::color, color);
    });
}

Action NewSetDefaultLyricStyleAction(Score& score, const FontSpec& font, Color color) {
    return NewAction(L"Stel standaard lyrische stijl in", score, [=, &score](Journal& journal) {
        SwapSetting(journal, score.textStyles.fallbackFont, font);
        SwapSetting(journal, score.textStyles.defaultColor, color);
    });
}

Action NewSetVerseStyleAction(Score& score, int verse, const TextStyles::Style& style) {
    // MaxVerse itself is a valid index here, unlike VoiceCount in the voice colours, which is one
    // past the last. The test has to come first, since the next line already binds a reference to
    // the element.
    if (verse < 0 || verse > MaxVerse) return nullptr;
    return SetSetting(L"Stel partituurteksteigenschappen in", score, score.textStyles.numbered[verse], style);
}

Action NewSetSpeechColourAction(Score& score, int voiceNumber, Color color) {
    if (voiceNumber < 0 || voiceNumber >= VoiceCount) return nullptr;
    return SetSetting(L"Stel Spraakkleur in", score, score.voiceColors[voiceNumber], color);
}

Action NewSetDefaultChordNameStyleAction(Score& score, const FontSpec& font, Color color) {
    // Changes the defaults only and visits no existing chord symbol.
    return NewAction(L"Stel standaard akkoordnaamstijl in", score, [=, &score](Journal& journal) {
        SwapSetting(journal, score.chordSymbolFont, font);
        SwapSetting(journal, score.chordSymbolColor, color);
    });
}

Action NewSetDefaultNoteNameDisplayAction(Score& score, bool show) {
    return SetSetting(L"Stel standaardnootnaamweergave in", score, score.showNoteNames, show);
}

}  // namespace varnelo
