/*
 * Edits the text and the image that stand behind a score's music, as one page of the score setup.
 * Refresh copies the score's watermark into the controls, and Apply reads them back over a copy of
 * the stored one, so that settings without a control survive. Check looks only at the parts that
 * are switched on, so the reading code has to cope with unfinished input in a part that is off.
 * The image path lives in imagePath_, as its box may show a shortened form.
 */
#include <windows.h>

#include <shlobj.h>

#include "editor/dialogs/form_rows.h"
#include "editor/dialogs/setup/picture_choice.h"
#include "editor/dialogs/setup/score_setup_page.h"
#include "editor/undo/actions/page_actions.h"
#include "pictures/setup.h"
#include "vesk/controls/color_button.h"
#include "vesk/controls/file_pickers.h"
#include "vesk/controls/font_combo.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/image/image_type.h"

namespace varnelo {
namespace {

// The numbering carries meaning: EnableDlgItemRange switches runs of ids, a label sits one below
// its control, and each pair of alignment rows takes six ids in a row. A new control has to fit in
// with this: one numbered between TextId and TextOpacityId, for example, is switched with the text
// part.
enum Control {
    TextGroupId = 11054,
    TextEnabledId = 11055,
    TextId = 11056,
    FontId = 11058,
    BoldId = 11060,
    ItalicId = 11061,
    UnderlineId = 11062,
    // The edit box beside it is the next.
    SizeId = 11064,
    SizeEditId = 11065,
    ColourId = 11067,
    TextOpacityId = 11069,
    // Six buttons each: left, middle, right, top, middle, bottom.
    TextAlignmentId = 11072,
    ImageGroupId = 11078,
    ImageEnabledId = 11079,
    PathId = 11080,
    BrowseId = 11081,
    ScaleId = 11083,
    ImageOpacityId = 11086,
    ImageAlignmentId = 11090,
    ImageAlignmentEndId = 11095,
    ShowOnScoreId = 11099,
    HorizontalId = 11101,
    DiagonalId = 11102
};

/// Each row's label has the id just before its control's.
constexpr ItemId LabelOfRow(ItemId control) {
    // The size row, for example, has its control at 11064 and its label at 11063.
    return control - 1;
}

constexpr int MinPoints = 2;
constexpr int MaxPoints = 200;
// A point is 1/72 inch, so 12 points are about 4.23 mm.
constexpr float MillimetresPerPoint = 25.4f / 72;

struct StyleButton {
    Control id;
    const wchar_t* text;
    const wchar_t* tooltip;
    FontStyle style;
};

constexpr StyleButton StyleButtons[] = {{BoldId, L"B", L"Vetgedrukt", FontStyle::Bold},
                                        {ItalicId, L"I", L"Cursief", FontStyle::Italic},
                                        {UnderlineId, L"U", L"Onderstreep", FontStyle::Underline}};

// Ties a slider to the Watermark field that it edits; the member pointer lets one loop load or
// store them all. The label is a format string: with 40, "Dekking (%i%%):" becomes "Dekking
// (40%):".
struct PercentSlider {
    Control id;
    const wchar_t* label;
    int minimum;
    int Watermark::*value;
};

constexpr PercentSlider TextOpacity = {TextOpacityId, L"Dekking (%i%%):", 0, &Watermark::textOpacity};
// Starts at 1, so the slider cannot bring the image down to nothing.
constexpr PercentSlider ImageScale = {ScaleId, L"Aanpassen (%i%%):", 1, &Watermark::imageScale};
constexpr PercentSlider ImageOpacity = {ImageOpacityId, L"Dekking (%i%%):", 0, &Watermark::imageOpacity};
// Refresh and ReadWatermark go through this list; a slider left out of it would be shown but
// neither loaded nor stored.
constexpr PercentSlider Sliders[] = {TextOpacity, ImageScale, ImageOpacity};

/// Where on the page something stands.
class AlignmentRow {
public:
    // The order of the options is the link to WatermarkAlignment: Show and Read convert between
    // the enum's number and the button's index.
    void Create(Window& window, FormRows& form, ItemId firstId) {
        static constexpr PictureChoice::Option Across[] = {{picture::WatermarkLeft, L"Links"},
                                                           {picture::WatermarkCentre, L"Midden"},
                                                           {picture::WatermarkRight, L"Rechts"}};
        static constexpr PictureChoice::Option Down[] = {{picture::WatermarkTop, L"Top"},
                                                         {picture::WatermarkMiddle, L"Midden"},
                                                         {picture::WatermarkBottom, L"Bodem"}};
        LayoutBox& cell = form.Row(firstId, L"Uitlijning:", LabelOfRow(firstId));
        label_ = window.Item(LabelOfRow(firstId));
        across_.Create(window, cell, firstId, Across);
        // The second three continue the numbering: with firstId 11072 they are 11075 to 11077.
        down_.Create(window, cell.AddColumnGap(), firstId + static_cast<int>(std::size(Across)), Down);
        cell.AddStretch();
    }

    // A number outside the options is passed on as it is, which latches no button and makes
    // IsMarked false.
    void Show(WatermarkAlignment across, WatermarkAlignment down) {
        across_.Select(static_cast<int>(across));
        down_.Select(static_cast<int>(down));
    }

    /// A row without a marked button gives the near side: left, or top.
    void Read(WatermarkAlignment& across, WatermarkAlignment& down) const {
        across = across_.HasSelection() ? WatermarkAlignment{across_.Selected()} : WatermarkAlignment::Near;
        down = down_.HasSelection() ? WatermarkAlignment{down_.Selected()} : WatermarkAlignment::Near;
    }

    /// A stored alignment that names no place marks no button.
    bool IsMarked() const { return across_.HasSelection() && down_.HasSelection(); }

    void Enable(bool enable) const {
        // The text row's label, 11071, lies outside the id ranges that UpdateControls switches, so
        // the row switches it itself.
        label_.Enable(enable);
        across_.Enable(enable);
        down_.Enable(enable);
    }

private:
    NativeWindow label_;
    PictureChoice across_;
    PictureChoice down_;
};

// Rounded to whole points for the number field, which is why ReadFont compares in points before it
// replaces a size.
int SizeInPoints(const FontSpec& font) {
    return RoundFloat(font.size / MillimetresPerPoint);
}

// Falls back in steps: the image's own folder while the file exists, then the user's pictures
// folder, then the documents folder.
WideString StartFolderFor(const WideString& imagePath) {
    if (FileExists(imagePath)) return GetFolderPart(imagePath);
    const WideString pictures = ShellFolder(CSIDL_MYPICTURES);
    return FolderExists(pictures) ? pictures : ShellFolder(CSIDL_PERSONAL);
}

/// A text and an image behind the music.
class ScoreSetupWatermarkPage final : public ScoreSetupPage {
public:
    const wchar_t* Title() const override { return L"Watermerk"; }

    void Refresh() override {
        const Watermark& watermark = GetScore().watermark;
        CheckDlgItem(TextEnabledId, watermark.textEnabled);
        SetDlgItemString(TextId, watermark.text);
        ShowFont(watermark.textFont);
        colour_.SetColour(watermark.textColor.ColorRef());
        CheckRadioButton(Handle(), HorizontalId, DiagonalId, watermark.diagonal ? DiagonalId : HorizontalId);
        textAlignment_.Show(watermark.textHAlign, watermark.textVAlign);

        CheckDlgItem(ImageEnabledId, watermark.imageEnabled);
        // Kept in full, since ShowImagePath may shorten what the box shows.
        imagePath_ = watermark.imagePath;
        ShowImagePath();
        imageAlignment_.Show(watermark.imageHAlign, watermark.imageVAlign);

        for (const PercentSlider& slider : Sliders) {
            Slider(slider.id).SetPos(watermark.*slider.value);
            // Setting the position from code sends no scroll message, so the label has to be
            // brought up to date here.
            ShowPercentage(slider);
        }
        CheckDlgItem(ShowOnScoreId, watermark.showOnScore);
    }

    std::optional<SetupComplaint> Check() override {
        if (IsDlgItemChecked(TextEnabledId)) {
            if (GetDlgItemString(TextId).empty()) {
                return SetupComplaint{TextId, L"Tekstwatermerk ingeschakeld, maar er is geen tekst ingesteld"};
            }
            if (!ReadNumberField(Spin(SizeId))) {
                return SetupComplaint{SizeId, Format(L"Geef waarden op van %d tot %d", MinPoints, MaxPoints)};
            }
        }
        if (IsDlgItemChecked(ImageEnabledId) && imagePath_.empty()) {
            return SetupComplaint{BrowseId, L"Watermerk is ingeschakeld, maar er is geen afbeelding geselecteerd"};
        }
        return std::nullopt;
    }

    void Apply() override {
        Score& score = GetScore();
        // Read once before the actions run, so that all of them work from the same choices.
        const Watermark chosen = ReadWatermark();
        Editor().ExecuteAction(NewSetTextWatermarkAction(score, chosen));
        // Without a marked place the image keeps its settings.
        if (imageAlignment_.IsMarked()) Editor().ExecuteAction(NewSetImageWatermarkAction(score, chosen));
        Editor().ExecuteAction(NewShowWatermarkAction(score, chosen.showOnScore));
    }

private:
    void OnInit() override {
        FormRows form(*this, LabelWidth, {.rowGap = 2});
        CreateTextGroup(form.Group(TextGroupId, L"Tekst"));
        CreateImageGroup(form.Group(ImageGroupId, L"Afbeelding"));
        form.CheckBox(ShowOnScoreId, L"Toon watermerk op partituur");
        CreateDirectionRow(form);
        // Comes last, since it fills the controls that the lines above create.
        Refresh();
    }

    void CreateTextGroup(FormRows group) {
        group.CheckBox(TextEnabledId, L"Inschakelen");
        CreateEdit(TextId).LimitText(MaxShortTextLength);
        group.WideRow().AddEdit(TextId, 20);

        LayoutBox& font = group.Row(FontId, L"Lettertype:", LabelOfRow(FontId));
        CreateFontCombo(*this, FontId, {});
        font.AddComboBox(FontId, 14).AddColumnGap();
        for (const StyleButton& button : StyleButtons) CreateStyleButton(font, button);

        LayoutBox& size = group.Row(SizeId, L"Grootte:", LabelOfRow(SizeId));
        CreateUpDown(SizeId, MinPoints, MaxPoints, MinPoints);
        // ES_NUMBER limits typing to digits but not to the range, so Check still has to read the
        // number.
        Item(SizeEditId).ChangeStyle(0, ES_NUMBER);
        size.AddUpDown(SizeId, FormRows::NumberColumns).AddStretch();

        LayoutBox& colour = group.Row(ColourId, L"Kleur:", LabelOfRow(ColourId));
        colour_.Create(*this, ColourId, WS_VISIBLE | WS_TABSTOP);
        colour.AddEdit(ColourId, FormRows::NumberColumns, 0).AddStretch();
        CreateSlider(group, TextOpacity);
        textAlignment_.Create(*this, group, TextAlignmentId);
    }

    /// How the text runs, under everything else.
    void CreateDirectionRow(FormRows& form) {
        LayoutBox& direction = form.Row(HorizontalId, L"Indeling:", LabelOfRow(HorizontalId));
        AddRadioButton(*this, direction, HorizontalId, L"Horizontaal", true);
        AddRadioButton(*this, direction.AddColumnGap(), DiagonalId, L"Diagonaal");
        direction.AddStretch();
    }

    void CreateImageGroup(FormRows group) {
        group.CheckBox(ImageEnabledId, L"Inschakelen");
        // Read-only, because the box may hold a shortened text that is no usable path; a new path
        // comes from the browse button.
        CreateEdit(PathId, {}, ES_AUTOHSCROLL | ES_READONLY);
        AddPushButton(*this, group.WideRow().AddEdit(PathId, 20).AddColumnGap(), BrowseId, L"Bladeren...",
                      L"Bladeren door Afbeelding");
        OnClick(BrowseId, [this] { BrowseForImage(); });
        CreateSlider(group, ImageScale);
        CreateSlider(group, ImageOpacity);
        imageAlignment_.Create(*this, group, ImageAlignmentId);
    }

    // Makes a square toggle that shows its own effect: its font is the dialog's with one style
    // switched on. The control draws with the font but does not own it, so styleFonts_ has to keep
    // it alive.
    void CreateStyleButton(LayoutBox& row, const StyleButton& button) {
        const LOGFONTW plain = FontDescription();
        const UniqueFont& font = styleFonts_.emplace_back(
            CreateGdiFont(plain.lfFaceName, plain.lfHeight, button.style == FontStyle::Bold,
                          button.style == FontStyle::Italic, button.style == FontStyle::Underline));
        CreateCheckBox(button.id, button.text, false, BS_PUSHLIKE).SetFont(font.get());
        AddTooltip(button.id, button.tooltip);
        row.AddControlWith(button.id, ButtonRowHeight(), ButtonRowHeight(), Indifferent, Indifferent);
    }

    void CreateSlider(FormRows& group, const PercentSlider& slider) {
        constexpr int Full = 100;
        // Made with 100, the longest number that this label has to show.
        LayoutBox& cell = group.Row(slider.id, Format(slider.label, Full), LabelOfRow(slider.id));
        const Trackbar bar = CreateTrackbar(slider.id, TBS_FIXEDLENGTH);
        bar.SetRange(slider.minimum, Full);
        bar.Send(TBM_SETTIC, 0, Full / 2);
        cell.AddControlWith(slider.id, 0, DluToPixelsY(18), Stretch, Indifferent);
        // The handler outlives this call, so it keeps its own copy of the slider's description.
        OnScroll(slider.id, [this, slider] { ShowPercentage(slider); });
    }

    void UpdateControls() override {
        const bool text = IsDlgItemChecked(TextEnabledId);
        const bool image = IsDlgItemChecked(ImageEnabledId);
        // Each part's own "Inschakelen" box stays, so that it can be switched on again.
        EnableDlgItem(TextGroupId, text);
        EnableDlgItemRange(TextId, TextOpacityId, text);
        EnableDlgItemRange(LabelOfRow(HorizontalId), DiagonalId, text);
        // The alignment buttons need both the text part and "Horizontaal". With "Diagonaal" they
        // are disabled but keep their marks, which ReadWatermark still reads.
        textAlignment_.Enable(text && IsDlgItemChecked(HorizontalId));
        EnableDlgItem(ImageGroupId, image);
        EnableDlgItemRange(PathId, ImageAlignmentEndId, image);
        EnableDlgItem(ShowOnScoreId, text || image);
    }

    void LayoutAt(const ItemRect& area) override {
        ScoreSetupPage::LayoutAt(area);
        // The shortened path depends on the width of the box, so it is made anew after a layout.
        ShowImagePath();
    }

    void ShowPercentage(const PercentSlider& slider) const {
        SetDlgItemString(LabelOfRow(slider.id), Format(slider.label, Slider(slider.id).GetPos()));
    }

    void ShowImagePath() const {
        // Measured against one dialog unit less than the box's width, which leaves some room at
        // the edge.
        SetDlgItemString(PathId, CompactPathToWidth(imagePath_, Item(PathId).ClientRect().width - DialogUnitWidth()));
    }

    void ShowFont(const FontSpec& font) const {
        const ComboBox faces = Combo(FontId);
        // A face that this computer lacks must survive the dialog.
        if (faces.FindString(font.face) == NoSelection) faces.AddString(font.face);
        faces.SelectString(font.face);
        Spin(SizeId).SetPos(SizeInPoints(font));
        for (const StyleButton& button : StyleButtons) CheckDlgItem(button.id, font.Has(button.style));
    }

    void ReadFont(FontSpec& font) const {
        // With no face selected the stored one stays.
        if (const WideString face = Combo(FontId).SelectedText(); !face.empty()) font.face = face;
        for (const StyleButton& button : StyleButtons) font.Set(button.style, IsDlgItemChecked(button.id));
        const std::optional<int> points = ReadNumberField(Spin(SizeId));
        // Keeps a size that the field merely rounds: a stored 4.3 mm is 12.19 points and shows as
        // 12. While the field says 12 the size stays 4.3; entering 14 makes it about 4.94. There
        // may be no number at all when the text part is off, as Check skips it then.
        if (!points || *points == SizeInPoints(font)) return;
        font.size = static_cast<float>(*points) * MillimetresPerPoint;
        font.sizeUnit = FontSizeUnit::DrawingUnits;
    }

    Watermark ReadWatermark() const {
        Watermark watermark = GetScore().watermark;
        watermark.textEnabled = IsDlgItemChecked(TextEnabledId);
        // The box may be empty while the text part is off; the stored text then stays, ready for
        // when the part is switched on again.
        if (const WideString text = GetDlgItemString(TextId); !text.empty()) watermark.text = text;
        ReadFont(watermark.textFont);
        // A COLORREF carries no alpha, so the stored one is put back.
        watermark.textColor = Color::FromColorRef(colour_.Colour()).WithAlpha(watermark.textColor.alpha);
        watermark.diagonal = IsDlgItemChecked(DiagonalId);
        textAlignment_.Read(watermark.textHAlign, watermark.textVAlign);

        watermark.imageEnabled = IsDlgItemChecked(ImageEnabledId);
        watermark.imagePath = imagePath_;
        imageAlignment_.Read(watermark.imageHAlign, watermark.imageVAlign);

        for (const PercentSlider& slider : Sliders) watermark.*slider.value = Slider(slider.id).GetPos();
        watermark.showOnScore = IsDlgItemChecked(ShowOnScoreId);
        return watermark;
    }

    void BrowseForImage() {
        const FilePicker picker = {.owner = Root(),
                                   .title = L"Selecteer Watermerk",
                                   .filters = ParseFilterText(BuildImageFileFilter(ImageAccess::Open).text)};
        WideString file;
        // The score's own picture, not one chosen since, gives the folder to start in.
        WideString folder = StartFolderFor(GetScore().watermark.imagePath);
        // Cancelling leaves imagePath_ as it was, and a new choice reaches the score only with
        // Apply.
        if (!ChooseOpenFile(picker, file, folder)) return;
        imagePath_ = file;
        ShowImagePath();
    }

    ColorButton colour_;
    AlignmentRow textAlignment_;
    AlignmentRow imageAlignment_;
    std::vector<UniqueFont> styleFonts_;
    WideString imagePath_;
};

}  // namespace

std::unique_ptr<ScoreSetupPage> NewWatermarkPage() {
    return std::make_unique<ScoreSetupWatermarkPage>();
}

}  // namespace varnelo
