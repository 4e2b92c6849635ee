/*
 * Asks for the colours of voices or notes and applies the answer to the score. One dialog serves
 * both cases: the caller passes rows with a label and a start colour, OnOK writes the picked
 * colours back into those rows, and the caller reads them from there. The two Run functions only
 * ask and return nothing when cancelled. The two Edit functions call them, compare the answer with
 * the score or the start colour, and build the undo actions.
 */
#include "editor/dialogs/objects/colour_dialogs.h"

#include "editor/dialogs/objects/form_dialog.h"
#include "editor/undo/actions.h"
#include "editor/undo/editor_host.h"
#include "pictures/wizard.h"
#include "vesk/controls/buttons.h"
#include "vesk/controls/color_button.h"
#include "vesk/core/format.h"
#include "vesk/graphics/picture.h"

namespace varnelo {
namespace {

struct ColourRow {
    WideString label;
    Color colour;
    ItemId labelId = NoItem;
};

class ColourDialog final : public FormDialog {
public:
    /// The size is in dialog units.
    ColourDialog(const WideString& caption, std::vector<ColourRow> initial, bool withReset, int width, int height,
                 ItemId separatorId = NoItem)
        : FormDialog({.caption = caption, .minimumWidth = width, .minimumHeight = height, .lineId = separatorId}),
          rows(std::move(initial)),
          buttons_(rows.size()),
          withReset_(withReset) {}
    // The window goes first, while the pickers in buttons_ still exist.
    ~ColourDialog() override { DestroyHwnd(); }

    // Must stay declared before buttons_, because the constructor takes the number of pickers from
    // it after the rows have been moved in.
    std::vector<ColourRow> rows;

private:
    static constexpr int FirstPickerId = 103;
    // A row's picker has the id after its label and the reset button the one after that. The
    // second row thus has 106, 107 and 108. The callers choose the label ids and must keep to the
    // same step.
    static constexpr int IdsPerRow = 4;
    /// In dialog units.
    static constexpr int ResetPictureSide = 10;
    /// In dialog units: a picker alone in its row is as tall as a text field, beside a reset button as tall as that.
    static constexpr int LonePickerHeight = 12;

    void Build() override {
        int id = FirstPickerId;
        for (size_t index = 0; index < rows.size(); ++index, id += IdsPerRow) {
            ColorButton& picker = buttons_[index];
            LayoutBox& row = AddRow(rows[index].label, rows[index].labelId).AddBox();
            picker.Create(*this, id, WS_VISIBLE | WS_TABSTOP);
            picker.SetColour(rows[index].colour.ColorRef());
            const int height = withReset_ ? ButtonRowHeight() : DluToPixelsY(LonePickerHeight);
            row.AddControlWith(id, DluToPixelsX(dlu::WideButtonWidth), height, Stretch, 0);
            if (withReset_) AddResetButton(row, id + 1, picker);
        }
    }

    void AddResetButton(LayoutBox& row, ItemId id, ColorButton& picker) {
        const int side = DluToPixelsY(ResetPictureSide);
        SetButtonImage(CreateButton(id, {}), PictureImage(picture::ResetColour, side, side));
        MakeBorderFrameButton(*this, id);
        AddTooltip(id, L"Herstel kleur naar standaard");
        // Only the picker changes here. The row takes the colour over in OnOK, so cancelling also
        // undoes a reset.
        OnClick(id, [&picker] { picker.SetColour(Color{}.ColorRef()); });
        row.AddColumnGap().AddFixedControl(id, DluToPixelsX(16), DluToPixelsY(15));
    }

    bool OnOK() override {
        for (size_t index = 0; index < rows.size(); ++index) {
            rows[index].colour = Color::FromColorRef(buttons_[index].Colour());
        }
        return true;
    }

    // Must not be resized once Build has run, since the click handlers of the reset buttons hold
    // references to its elements.
    std::vector<ColorButton> buttons_;
    bool withReset_;
};

// A note in the default colour is shown in the colour of its voice. Without an event it has no
// voice to ask, so its own colour is used as it is.
Color ShownColour(const Score& score, const Note& note) {
    return note.color != Color{} || !note.event ? note.color : score.VoiceColor(note.event->VoiceIndex());
}

}  // namespace

std::optional<VoiceColours> RunVoiceColourDialog(HWND owner, std::span<const Color> colours) {
    // Each voice has four ids, from its label to its reset button.
    enum Control { FirstLabelId = 102, IdsPerVoice = 4, SeparatorId = 117 };
    const bool given = colours.size() == VoiceCount;
    std::vector<ColourRow> rows;
    for (int voice = 0; voice < VoiceCount; ++voice) {
        rows.push_back(
            {Format(L"Spraak %d:", voice + 1), given ? colours[voice] : Color{}, FirstLabelId + IdsPerVoice * voice});
    }
    ColourDialog dialog(L"Spraaknotitiekleur", std::move(rows), true, 240, 134, SeparatorId);
    if (!dialog.DoModal(owner)) return std::nullopt;
    VoiceColours chosen;
    for (int voice = 0; voice < VoiceCount; ++voice) chosen[voice] = dialog.rows[voice].colour;
    return chosen;
}

std::optional<Color> RunNoteColourDialog(HWND owner, Color initial) {
    // The only row has no reset button, which leaves 104 free for the separator.
    enum Control { LabelId = 102, SeparatorId = 104 };
    ColourDialog dialog(L"Nootkleur", {{L"Kleur:", initial, LabelId}}, false, 240, 57, SeparatorId);
    return dialog.DoModal(owner) ? std::optional(dialog.rows.front().colour) : std::nullopt;
}

bool EditVoiceColours(ScoreEditor& editor) {
    Score& score = editor.GetScore();
    const auto colours = RunVoiceColourDialog(editor.Frame().OwnerWindow(), score.voiceColors);
    if (!colours) return false;

    auto changes = std::make_unique<CompoundAction>(L"Stel Spraakkleur in");
    for (int voice = 0; voice < VoiceCount; ++voice) {
        const Color colour = (*colours)[voice];
        // A voice that keeps its colour adds no action. If none is added, nothing is executed and
        // the function returns false.
        if (colour != score.VoiceColor(voice)) changes->Add(NewSetSpeechColourAction(score, voice, colour));
    }
    return !changes->IsEmpty() && editor.ExecuteAction(std::move(changes));
}

bool EditNoteColour(ScoreEditor& editor, const std::vector<Note*>& notes) {
    if (notes.empty()) return false;
    Score& score = editor.GetScore();
    const bool single = notes.size() == 1;
    // Several notes may differ in colour, so the dialog then starts from the default.
    const Color initial = single ? ShownColour(score, *notes.front()) : Color{};
    const auto chosen = RunNoteColourDialog(editor.Frame().OwnerWindow(), initial);
    if (!chosen) return false;

    const Color colour = *chosen;
    // The answer is compared with the colour shown, not with the note's own. If a note in the
    // default colour shows the red of its voice and the user confirms red, nothing is written and
    // the note goes on following its voice.
    if (single)
        return colour != initial && editor.ExecuteAction(NewSetPitchColourAction(score, *notes.front(), colour));
    // Several notes always make one step, also when every one of them keeps its colour.
    return editor.ExecuteRecordedAction(NewCompoundAction(
        L"Stel toonhoogtekleur in", notes, [&](Note* note) { return NewSetPitchColourAction(score, *note, colour); }));
}

}  // namespace varnelo
