/*
 * Builds the options page for the editor's background colour, the marking of notes out of range
 * and, where the feature is on, the start screen. The controls are filled from the stored
 * settings, and what the user changes, a reset to the default colour included, stays in the
 * controls until OnOK stores it. The two colours share ColourSettingRow, which joins a setting to
 * its swatch and its reset button.
 */
#include "editor/dialogs/form_rows.h"
#include "editor/dialogs/options/options_pages.h"
#include "editor/dialogs/options/program_settings.h"
#include "pictures/wizard.h"
#include "score/engrave/scene/range_warning_settings.h"
#include "vesk/controls/buttons.h"
#include "vesk/controls/color_button.h"
#include "vesk/core/features.h"
#include "vesk/graphics/picture.h"

namespace varnelo {
namespace {

/// A picture button that brings a default colour back has the id after the text button's.
enum Control {
    EditorGroupId = 158,
    EditorColourLabelId = 160,
    EditorColourId,
    EditorResetId = 163,
    RangeGroupId = 166,
    ShowRangeId,
    RangeColourLabelId = 169,
    RangeColourId,
    RangeResetId = 172,
    StartScreenId = 175
};

/// A swatch for a colour setting, with a button that brings the default back.
class ColourSettingRow {
public:
    explicit ColourSettingRow(const UserSetting<COLORREF>& stored) : setting_(stored) {}

    // Has to run before Store, which reads the colour from the swatch made here. The caller
    // supplies the ids, so that several rows can share a page.
    void Create(Window& page, FormRows form, ItemId labelId, ItemId swatchId, ItemId textResetId) {
        constexpr wchar_t ResetTooltip[] = L"Herstel kleur naar standaard";
        LayoutBox& cell = form.Row(swatchId, L"Kleur:", labelId);
        swatch_.Create(page, swatchId, WS_VISIBLE | WS_TABSTOP);
        swatch_.SetColour(setting_.Read());
        cell.AddEdit(swatchId, FormRows::NumberColumns, 0).AddColumnGap();
        const bool withPicture = IsFeatureOn(Feature::PictureDefaultButtons);
        // Gives 164 for EditorResetId (163) and 173 for RangeResetId (172). Those two numbers must
        // stay unused in the enum.
        const ItemId resetId = withPicture ? textResetId + 1 : int{textResetId};
        if (withPicture) {
            AddPictureButton(page, cell, resetId, picture::ResetColour, ResetTooltip);
            // The picture takes 10 dialog units each way.
            SetButtonImage(page.Item(resetId),
                           PictureImage(picture::ResetColour, page.DluToPixelsX(10), page.DluToPixelsY(10)));
        } else {
            AddPushButton(page, cell, resetId, L"Standaardwaarden", ResetTooltip);
        }
        cell.AddStretch();
        // Changes just the swatch, so cancelling the page still keeps the stored colour. The
        // handler holds a pointer to this row, which therefore has to stay in place for as long as
        // the page can be clicked.
        page.OnClick(resetId, [this] { swatch_.SetColour(setting_.fallback); });
    }

    void Store() const { setting_.WriteIfChanged(swatch_.Colour()); }

private:
    UserSetting<COLORREF> setting_;
    ColorButton swatch_;
};

class GeneralOptionsPage final : public OptionsSheetPage {
public:
    GeneralOptionsPage() : OptionsSheetPage(L"Algemeen", L"general") {}

private:
    void CreateControls() override {
        FormRows form(*this);
        editorColour_.Create(*this, form.Group(EditorGroupId, L"Bewerkerkleur"), EditorColourLabelId, EditorColourId,
                             EditorResetId);
        FormRows range = form.Group(RangeGroupId, L"Noten Buiten Bereik");
        range.CheckBox(ShowRangeId, L"Toon noten buiten bereik", setting::ShowOutOfRange.Read());
        rangeColour_.Create(*this, range, RangeColourLabelId, RangeColourId, RangeResetId);
        if (IsFeatureOn(Feature::StartScreenOption))
            form.CheckBox(StartScreenId, L"Toon startscherm", setting::ShowStartScreen.Read());
    }

    // Nothing on this page can hold an invalid value, so OK is never refused here.
    bool OnOK() override {
        editorColour_.Store();
        rangeColour_.Store();
        setting::ShowOutOfRange.Write(IsDlgItemChecked(ShowRangeId));
        // Asks for the box itself and not for the feature: without a box there is no answer to
        // read, and the stored choice stays as it is.
        if (Item(StartScreenId).Exists()) setting::ShowStartScreen.Write(IsDlgItemChecked(StartScreenId));
        return true;
    }

    // Members of the page and not locals of CreateControls, because their click handlers and OnOK
    // use them after it has returned.
    ColourSettingRow editorColour_{setting::EditorBackground};
    ColourSettingRow rangeColour_{setting::OutOfRangeColour};
};

}  // namespace

std::unique_ptr<OptionsSheetPage> NewGeneralOptionsPage() {
    return std::make_unique<GeneralOptionsPage>();
}

}  // namespace varnelo
