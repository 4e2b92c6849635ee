/*
 * Runs the dialogs for a heading, a staff text, a lyric and a part's name, and turns an accepted
 * answer into a change of the score. Headings and staff texts share EditWithPreview, which shows
 * the intermediate states and takes them back before the final action is executed. A lyric goes
 * through the same dialog without a preview, and a name through a small form of its own. All four
 * compare the answer with what the dialog started from, so pressing OK on unchanged values makes
 * no undo step and gives false.
 */
#include "editor/dialogs/objects/text/text_dialogs.h"

#include "editor/dialogs/objects/text/last_text_font.h"
#include "editor/dialogs/objects/text/text_edit_dialog.h"
#include "editor/dialogs/staves/part_commands.h"
#include "editor/undo/actions.h"
#include "editor/undo/editor_host.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

// The verse number that LyricCaption shows as the chorus; other numbers are printed as they are.
constexpr int ChorusVerse = 0;

/// Shows what `makeAction` gives for each state of the dialog, and makes the last one an undo step.
bool EditWithPreview(ScoreEditor& editor, const StyledText& initial, TextEditOptions options,
                     const std::function<Action(const StyledText&)>& makeAction) {
    // Holding `makeAction` and `editor` by reference works because the dialog runs to its end
    // inside this call.
    options.preview = [&](const StyledText& value) { editor.ShowPreview(makeAction(value)); };
    const auto edited = TextEditDialog(initial, std::move(options)).Run(editor.Frame().OwnerWindow());
    // Comes before the answer is looked at, so a cancelled dialog leaves no preview behind and the
    // final action is built on the score without one.
    editor.TakeBackPreview();
    return edited && *edited != initial && editor.ExecuteAction(makeAction(*edited));
}

// A kind without a case of its own gets the wording for a title.
WideString HeadingPlaceholder(HeadingKind kind) {
    switch (kind) {
        case HeadingKind::Right:
            return L"(Voer componist hier in)";
        case HeadingKind::Left:
            return L"(Voer tekstschrijver hier in)";
        case HeadingKind::Footer:
            return L"(Voer auteursrecht hier in)";
        default:
            return L"(Voer hier titeltekst in)";
    }
}

// With the feature on, verse 0 gives "(Refrein)" and verse 2 gives "(Vers 2)". With it off, all
// verses share the plain caption.
WideString LyricCaption(int verse) {
    if (!IsFeatureOn(Feature::Versecap)) return L"Bewerk Teksten";
    return verse == ChorusVerse ? WideString(L"Bewerk Teksten (Refrein)") : Format(L"Bewerk Teksten (Vers %u)", verse);
}

/// What the user did not touch goes on following the style of the verse.
TextOverrides WithChanges(TextOverrides overrides, const TextLook& before, const TextLook& after) {
    // `before` is the look the dialog opened with. If just the size goes from 4 to 5, `size` is
    // set and the other overrides stay as they were, whether empty or set earlier. A value changed
    // and then put back counts as untouched.
    if (after.font.face != before.font.face) overrides.face = after.font.face;
    if (after.font.size != before.font.size) overrides.size = after.font.size;
    if (after.font.style != before.font.style) overrides.style = after.font.style;
    if (after.color != before.color) overrides.color = after.color;
    return overrides;
}

// `name` is both input and answer: Build fills the edit from it and OnOK overwrites it. After a
// cancel it still holds the initial name, so the caller has to look at the result of DoModal
// first.
class VoiceNameDialog final : public FormDialog {
public:
    explicit VoiceNameDialog(WideString initial) : FormDialog({L"Voer Stemnaam in"}), name(std::move(initial)) {}

    WideString name;

private:
    static constexpr int LabelId = 101;
    static constexpr int NameId = 102;

    void Build() override {
        LayoutBox& row = AddRow(L"Stemnaam:", LabelId);
        CreateEdit(NameId, name);
        row.AddEdit(NameId, 40);
    }

    bool OnOK() override {
        name = GetDlgItemString(NameId);
        return true;
    }
};

}  // namespace

bool EditHeadingText(ScoreEditor& editor, HeadingKind kind) {
    Score& score = editor.GetScore();
    const ScoreHeading& heading = score.Heading(kind);
    return EditWithPreview(editor, {heading.text, {heading.font, heading.color}},
                           {.placeholder = HeadingPlaceholder(kind)}, [&](const StyledText& value) {
                               return NewSetScoreTextAction(score, kind, value.text, value.look.font, value.look.color);
                           });
}

bool EditStaffText(ScoreEditor& editor, StaffText& text) {
    Score& score = editor.GetScore();
    // Copies from before the dialog opens. Both previews and the final action measure from them,
    // so the shifts of successive previews do not add up.
    const StyledText initial{text.text, {text.font, text.color}};
    const Attachment initialPosition = text.GetPosition();
    const bool changed = EditWithPreview(editor, initial, {}, [&](const StyledText& value) -> Action {
        Action setText = NewSetNoteTextAction(score, text, value.text, value.look.font, value.look.color);
        // With the same font there is nothing to compensate, and the text's position is left out
        // of the action.
        if (value.look.font == initial.look.font) return setText;

        Attachment position = initialPosition;
        // The size difference is divided by the staff size because positions count in staff sizes.
        // With a staff size of 8, going from size 4 to 6 takes 0.25 off y. A change of face alone
        // gives a shift of 0.
        position.y -= (value.look.font.size - initial.look.font.size) / score.staffSize;
        auto both = std::make_unique<CompoundAction>(L"Wijzig Tekst op Standaardlijn");
        both->Add(std::move(setText));
        both->Add(NewMoveObjectAction(score, text, position));
        return both;
    });
    // Read from the text itself, after the executed action has given it the chosen font.
    if (changed) SaveLastTextFont(text.font);
    return changed;
}

bool EditLyric(ScoreEditor& editor, TextItem& lyric) {
    Score& score = editor.GetScore();
    // The dialog gets the look in effect, resolved against the score, and not the bare overrides,
    // which may leave parts of it open.
    const StyledText initial{lyric.text, {lyric.ResolveStyle(score), lyric.ResolveColor(score)}};
    TextEditDialog dialog(initial,
                          {.caption = LyricCaption(lyric.verse), .helpTopic = L"lyrics", .musicSymbols = false});
    const auto edited = dialog.Run(editor.Frame().OwnerWindow());
    if (!edited || *edited == initial) return false;

    // Look and text go into one compound, so a single undo reverts both. Hyphen and extender are
    // handed back as they are, since the dialog does not edit them.
    auto both = std::make_unique<CompoundAction>(L"Stel tekst en eigenschappen in");
    both->Add(NewSetScoreTextPropertiesAction(score, lyric, WithChanges(lyric.overrides, initial.look, edited->look)));
    both->Add(NewSetFreeTextAction(score, lyric, edited->text, lyric.hyphen, lyric.extender));
    return editor.ExecuteAction(std::move(both));
}

std::optional<WideString> RunVoiceNameDialog(HWND owner, const WideString& name) {
    VoiceNameDialog dialog(name);
    return dialog.DoModal(owner) ? std::optional(dialog.name) : std::nullopt;
}

bool EditVoiceName(ScoreEditor& editor, ScorePart& part) {
    // Both names are edited in one field with a backslash between them: "Sopraan" with short name
    // "S." shows as "Sopraan\S.". Without a short name the backslash is left out. The answer is
    // compared in this joined form and passed on whole.
    const WideString names = part.shortName.empty() ? part.name : part.name + L'\\' + part.shortName;
    const auto edited = RunVoiceNameDialog(editor.Frame().OwnerWindow(), names);
    return edited && *edited != names && SetVoiceName(*edited, editor, part);
}

}  // namespace varnelo
