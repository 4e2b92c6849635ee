/*
 * Runs the print preview: the score's pages on a chosen paper at the left, and at the right the
 * paper, the scale, the selection and some edits that make the score fit. Choosing a paper or a
 * scale alters only the view and the output, while the buttons and the line limit edit the score
 * itself through undoable actions. After an edit or a new selection RefreshPages rebuilds the
 * pages and shows one of them. The undo step found on opening is remembered, and closing rolls
 * back to it unless the user agreed, after printing or exporting, to keep the edits.
 */
#include "editor/dialogs/preview/print_preview.h"

#include "editor/dialogs/form_rows.h"
#include "editor/dialogs/preview/advanced_print_panel.h"
#include "editor/dialogs/preview/page_fitting.h"
#include "editor/dialogs/preview/preview_page_view.h"
#include "editor/dialogs/setup/distance_dialogs.h"
#include "pictures/setup.h"
#include "score/engrave/build/pdf_export.h"
#include "vesk/controls/file_pickers.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/number_text.h"
#include "vesk/core/path.h"
#include "vesk/window/tooltips.h"
#include "vesk/window/window_placement.h"

namespace varnelo {
namespace {

// PortraitId and LandscapeId must stay neighbours, as ShowPaper hands them to CheckRadioButton as
// a range.
enum Control {
    PageViewId = 1000,
    FirstPageId = 1001,
    PreviousPageId = 1002,
    NextPageId = 1003,
    LastPageId = 1004,
    PageNumberId = 1005,
    DividerId = 1010,
    PaperGroupId = 1011,
    PaperLabelId = 1012,
    PaperListId = 1013,
    DirectionLabelId = 1014,
    PortraitId = 1015,
    LandscapeId = 1016,
    ApplyPaperId = 1017,
    BarsPerLineId = 1018,
    ScaleGroupId = 1030,
    TrueSizeId = 1031,
    FitToPaperId = 1032,
    CustomScaleId = 1033,
    PercentId = 1034,
    PercentSignId = 1035,
    PdfId = 1050,
    ScoreSetupId = 1051,
    AdvancedId = 1054,
    LinesLabelId = 1055,
    LinesId = 1056,
    LinesEditId = 1057
};

// The bounds for a typed scale; the entries offered in the list, 25 to 200, lie within them.
constexpr int MinPercent = 10;
constexpr int MaxPercent = 600;
constexpr int MaxLines = 99;
// The settings column keeps this width, and the page view takes whatever is left of the window.
constexpr int SettingsWidthDlu = 276;
/// The labels of the paper group take its left half: the column less its margins, and the group's sides.
constexpr int PaperLabelWidthDlu = (SettingsWidthDlu - 4 * dlu::Margin) / 2 - dlu::Gap;

/// The pages on a sheet of paper at the left, and what decides how they come out at the right.
class PrintPreviewWindow final : public Dialog {
public:
    // The history's position at this moment separates earlier edits from those made in the
    // preview, and only the latter can be rolled back. A square page starts as landscape, since
    // equal sides satisfy the test for it.
    explicit PrintPreviewWindow(ScoreEditor& editor)
        : editor_(editor),
          score_(editor.GetScore()),
          keptStep_(editor.History().CurrentIndex()),
          savedAtKeptStep_(!editor.IsModified()),
          paper_(PageFormat::Of(score_)),
          landscape_(score_.pageHeight <= score_.pageWidth) {}
    // The window has to go while this object is still whole: OnDestroy uses the editor, the timers
    // and the panel, and a call from the base class's destructor would no longer reach the
    // override.
    ~PrintPreviewWindow() override { DestroyHwnd(); }

private:
    // Building

    void OnInit() override {
        SetText(L"Afdrukvoorbeeld");
        pageView_.Create(*this, PageViewId);
        CreateNavigation();
        CreateLabel(DividerId, {}, SS_ETCHEDVERT);

        Layout().SetResponsive(false);
        FormRows form(*this, PaperLabelWidthDlu, {.rowGap = 4});
        CreatePaperGroup(form.Group(PaperGroupId, L"Papier"));
        CreateScaleGroup(form.Group(ScaleGroupId, L"Schaal"));
        advanced_.Create(Handle());
        // The cell is remembered because LayoutAt sets its height again at each layout, as the
        // panel folds and unfolds.
        advancedCell_ = &form.WideRow().Add<WindowLayoutItem>(advanced_, LayoutSizing{0, 0, Stretch, Indifferent});
        OnClick(AdvancedId, [this] { UpdateLayout(); });
        AddPushButton(*this, form.WideRow(), ScoreSetupId, L"Partituurinstellingen...", L"Open partituurinstellingen");
        OnClick(ScoreSetupId, [this] { OpenScoreSetup(); });

        CreateButton(PdfId, L"PDF...");
        AddTooltip(PdfId, L"Maak een PDF-bestand van de huidige partituur");
        OnClick(PdfId, [this] { ExportPdf(); });
        AddCancelHelpButtons(L"Afdrukken...");
        grip_.Create(*this);
        ShowPaper();
        // Needs all the controls in place: it reads the scale buttons, writes the page number and
        // enables or disables the print and PDF buttons.
        RefreshPages();
        FocusDlgItem(IDOK);
    }

    void CreateNavigation() {
        // Three tenths of a dialog unit between neighbours.
        const int gap = (DluToPixelsX(30) + 50) / 100;
        // The target is a function rather than a number, so that the current page and page count
        // are read at the click and not when the button is made. GoToPage brings the result within
        // range.
        const auto addButton = [this, gap](ItemId id, Picture shown, const wchar_t* tooltip,
                                           std::function<int()> target) {
            constexpr int ButtonWidthDlu = 16;
            if (id != FirstPageId) navigation_.AddHorizontalSpace(gap);
            AddPictureButton(*this, navigation_, id, shown, tooltip, true);
            navigation_.Last().sizing.minWidth = DluToPixelsX(ButtonWidthDlu);
            OnClick(id, [this, target = std::move(target)] { GoToPage(target()); });
        };
        navigation_.AddStretch();
        addButton(FirstPageId, picture::PreviewFirstPage, L"Ga naar de eerste pagina", [] { return 0; });
        addButton(PreviousPageId, picture::PreviewPreviousPage, L"Ga naar de vorige pagina",
                  [this] { return page_ - 1; });
        CreateLabel(PageNumberId, {}, SS_CENTER | SS_CENTERIMAGE);
        navigation_.AddHorizontalSpace(gap).AddEdit(PageNumberId, 16, 0);
        addButton(NextPageId, picture::PreviewNextPage, L"Ga naar de volgende pagina", [this] { return page_ + 1; });
        addButton(LastPageId, picture::PreviewLastPage, L"Ga naar de laatste pagina",
                  [this] { return pageCount_ - 1; });
        navigation_.AddStretch();
    }

    void CreatePaperGroup(FormRows group) {
        FillPaperCombo(group.Choice(PaperListId, L"Grootte:", {}, PaperLabelId), false);
        // The new size keeps the chosen direction, as the format is turned by landscape_ before it
        // is shown.
        OnComboSelect(PaperListId,
                      [this] { SetPaper(paper_.OnPaper(SelectedPaper(Combo(PaperListId))).Turned(landscape_)); });

        // "Liggend" stands under "Staand", in the column of the controls.
        AddRadioButton(*this, group.Row(PortraitId, L"Richting:", DirectionLabelId), PortraitId, L"Staand", true);
        AddRadioButton(*this, group.Row(LandscapeId, {}), LandscapeId, L"Liggend");
        for (const Control id : {PortraitId, LandscapeId}) {
            // One handler serves both buttons, since it asks which of them is checked.
            OnClick(id, [this] {
                landscape_ = IsDlgItemChecked(LandscapeId);
                SetPaper(paper_.Turned(landscape_));
            });
        }

        // Each in its half of the group.
        LayoutBox& buttons = group.WideRow();
        AddPushButton(*this, buttons, ApplyPaperId, L"Toepassen",
                      L"Pas papierformaat en -oriëntatie toe op partituurpaginagrootte en -oriëntatie");
        buttons.Last().sizing.horizontalWeight = Stretch;
        AddPushButton(*this, buttons.AddColumnGap(), BarsPerLineId, L"Maximale Maten...",
                      L"Voer maximale maten per lijn in en werk de partituurlayout bij");
        buttons.Last().sizing.horizontalWeight = Stretch;
        // Until this button is pressed the chosen paper changes only the sheet in the view. Here
        // the score takes the format over, so its pages have to be rebuilt.
        OnClick(ApplyPaperId, [this] {
            FitScoreToPaper(editor_, paper_);
            RefreshPages();
        });
        OnClick(BarsPerLineId, [this] { SetMaximumBarsPerLine(); });

        // Without the feature the row is there but takes no room, nor a place in the tab order.
        if (IsFeatureOn(Feature::MaximumLinesPerPage)) {
            group.Number(LinesId, L"Maximale Regels per Pagina:", 1, MaxLines, MaxLines, LinesLabelId);
        } else {
            CreateLabel(LinesLabelId, L"Maximale Regels per Pagina:");
            CreateUpDown(LinesId, 1, MaxLines, MaxLines);
            for (const int id : {LinesLabelId, LinesId, LinesEditId}) {
                Item(id).Show(false);
                SetDlgItemPos(id, {});
            }
        }
        // Connected after the field has received its starting value, so that filling it in is not
        // taken for a limit set by the user.
        OnControl(LinesEditId, EN_CHANGE, [this] { OnLinesTyped(); });
    }

    void CreateScaleGroup(FormRows group) {
        LayoutBox& fixed = group.WideRow();
        AddRadioButton(*this, fixed, TrueSizeId, L"Ware Grootte", true);
        AddRadioButton(*this, fixed.AddColumnGap().AddColumnGap(), FitToPaperId, L"Aanpassen op Papier");
        LayoutBox& custom = group.WideRow();
        AddRadioButton(*this, custom, CustomScaleId, L"Aangepaste Toonladder:");
        // Checked before the first RefreshPages, which asks Scale which kind is chosen.
        CheckDlgItem(TrueSizeId, true);

        // CBS_DROPDOWN allows typing besides the list, and WS_GROUP ends the group of the three
        // scale buttons.
        const ComboBox percent = CreateComboBox(PercentId, CBS_DROPDOWN | WS_GROUP);
        percent.Fill({L"200", L"175", L"150", L"125", L"100", L"75", L"50", L"25"});
        // Must agree with the starting value of percent_.
        percent.SelectString(L"100");
        CreateLabel(PercentSignId, L"%");
        // 32 dialog units.
        custom.AddColumnGap().AddComboBox(PercentId, 8, 0).AddColumnGap().AddLabel(PercentSignId).AddStretch();

        for (const Control id : {TrueSizeId, FitToPaperId, CustomScaleId}) OnClick(id, [this] { OnScaleKindChosen(); });
        // This notification comes for text that the user edits, not for a pick from the list,
        // which is why the latter has its own handler below.
        OnControl(PercentId, CBN_EDITCHANGE, [this] { OnPercentTyped(); });
        // The box shows a chosen entry only after telling of the choice.
        OnComboSelect(PercentId, [this] {
            SetDlgItemString(PercentId, Combo(PercentId).SelectedText());
            OnPercentTyped();
        });
        // Leaving the box settles what was typed: a good value is taken over, a bad one gives way
        // to the last good one.
        OnControl(PercentId, CBN_KILLFOCUS, [this] { CommitPercent(); });
    }

    void LayoutAt(const ItemRect& area) override {
        constexpr int DividerGapDlu = 2;
        // Drawn once, when every control stands in its place.
        const RedrawPause pause(*this);
        const int gap = DluToPixelsX(dlu::Gap);
        const int margin = DluToPixelsY(dlu::Margin);
        const int column = area.Right() - DluToPixelsX(SettingsWidthDlu);
        const int divider = column - DluToPixelsX(DividerGapDlu);
        // The buttons head the column, "PDF..." before them.
        static_cast<void>(LayoutDialogButtons({column, area.y, area.Right() - column, 2 * margin + ButtonRowHeight()}));
        // Read after the dialog buttons have been laid out, as "PDF..." takes its place and size
        // from the print button. With a width of 80, a gap of 5 and the print button at 500, it
        // goes to 415.
        const ItemRect print = GetDlgItemRect(IDOK);
        SetDlgItemPos(PdfId, print.Moved(-print.width - gap, 0));

        const ItemRect settings =
            ItemRect::From({column + DluToPixelsX(dlu::Margin), print.Bottom() + DluToPixelsY(dlu::Gap),
                            area.Right() - DluToPixelsX(dlu::Margin), area.Bottom() - margin});
        // The height depends on the width and on whether the panel is unfolded, so it must be
        // known before the column is laid out.
        advancedCell_->sizing.minHeight = advanced_.PanelHeight(settings.width);
        Layout().LayOut(settings);

        // The navigation row lies along the bottom, left of the divider. The page view gets the
        // space above it, less a margin.
        const ItemRect pages = {area.x, area.Bottom() - margin - ButtonRowHeight(), divider - area.x,
                                ButtonRowHeight()};
        SetDlgItemPos(DividerId, {divider, area.y, 2, area.height});
        pageView_.Move({area.x, area.y, divider - area.x, pages.y - margin - area.y});
        navigation_.LayOut(pages);
        grip_.Place({area.Right(), area.Bottom()});
        if (!pause.IsPaused()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }

    void UpdateControls() override {
        EnableDlgItems({FirstPageId, PreviousPageId}, page_ > 0);
        // Without pages page_ is 0 and the test reads 1 < 0, so both buttons are disabled, as are
        // the two above.
        EnableDlgItems({NextPageId, LastPageId}, page_ + 1 < pageCount_);
        EnableDlgItem(PercentId, IsDlgItemChecked(CustomScaleId));
        EnableDlgItems({PdfId, IDOK}, pageCount_ > 0);
    }

    void OnHelp() override { OpenHelpTopic(L"printpreview"); }

    // Pages and paper

    void RefreshPages() {
        pages_.Update();
        // Stores the new page count and compares it with the old one. An equal count keeps the
        // current page, as after a change that moved no page ends; any other goes back to the
        // first, so going from 5 pages to 4 shows page 0.
        GoToPage(std::exchange(pageCount_, pages_.PageCount()) == pages_.PageCount() ? page_ : 0);
    }

    void GoToPage(int index) {
        // The order of the two bounds matters for a score without pages: min(0, -1) gives -1,
        // which max then raises to 0. With five pages, index 7 becomes 4.
        page_ = std::max(std::min(index, pageCount_ - 1), 0);
        SetDlgItemString(PageNumberId, Format(L"Pagina %d / %d", page_ + 1, pageCount_));
        // Done for each page shown, as an edit may have changed the size of the score's page, on
        // which the fitted scale depends.
        ShowSheet();
        pageView_.ShowPage(page_);
        UpdateControls();
    }

    void ShowSheet() { pageView_.SetSheet({paper_.width, paper_.height}, Scale()); }

    void ShowPaper() const {
        SelectPaper(Combo(PaperListId), paper_.paper);
        CheckRadioButton(Handle(), PortraitId, LandscapeId, landscape_ ? LandscapeId : PortraitId);
    }

    // Changes the view and later output only; the score keeps its own page format.
    void SetPaper(const PageFormat& paper) {
        paper_ = paper;
        ShowSheet();
    }

    // Scale

    float Scale() const {
        // A custom scale comes first, then fitting to the paper; otherwise the page keeps its true
        // size.
        if (IsDlgItemChecked(CustomScaleId)) return static_cast<float>(percent_) / 100;
        if (!IsDlgItemChecked(FitToPaperId)) return 1;
        // The smaller ratio lets the whole page fit both ways. A page of 210 by 297 on paper of
        // 148 by 210 gives 0.705 and 0.707, so 0.705 is used. On larger paper the result is above
        // 1 and the page grows.
        return std::min(paper_.width / score_.pageWidth, paper_.height / score_.pageHeight);
    }

    std::optional<int> TypedPercent() const {
        // Only digits: a sign or a blank makes no scale.
        const WideString text = GetDlgItemString(PercentId);
        const std::optional<int> percent = IsAllDigits(text) ? TryParseInt(text) : std::nullopt;
        // An empty optional compares as less than a number, so text that is not a number fails the
        // first test. "7" fails it too, and "601" fails the second.
        return percent >= MinPercent && percent <= MaxPercent ? percent : std::nullopt;
    }

    void OnScaleKindChosen() {
        GetBalloon().Hide();
        // Enables the percentage box before it is given the focus below, as a disabled control
        // cannot take it.
        UpdateControls();
        // The box's own scale, once it is chosen.
        if (IsDlgItemChecked(CustomScaleId)) {
            FocusDlgItem(PercentId);
            static_cast<void>(CommitPercent());
        }
        ShowSheet();
    }

    void OnPercentTyped() {
        // Each change starts the wait afresh, so a complaint comes only after a real pause.
        scaleTimer_.Stop();
        // An unusable text leaves percent_ and the view alone. It may be half typed: "1" on the
        // way to "150" is below the minimum, and should not be complained about at once.
        if (!TypedPercent()) {
            return scaleTimer_.StartOnce(TypingPause, [this] {
                if (!TypedPercent()) ComplainAboutPercent();
            });
        }
        GetBalloon().Hide();
        // From here the typed value is the last good one, to which CommitPercent can return.
        percent_ = *TypedPercent();
        ShowSheet();
    }

    /// False when the box had to go back to the last good value.
    bool CommitPercent() {
        if (const std::optional<int> typed = TypedPercent()) {
            GetBalloon().Hide();
            percent_ = *typed;
            ShowSheet();
            return true;
        }
        // The complaint is made right away here, so the one still waiting on the timer is dropped.
        scaleTimer_.Stop();
        // Puts back the scale that the view already shows, so that box and view agree again.
        SetDlgItemString(PercentId, Format(L"%d", percent_));
        ComplainAboutPercent();
        return false;
    }

    /// Leaves the focus and the selection of the text alone: the user may be typing, or on the way elsewhere.
    void ComplainAboutPercent() {
        GetBalloon().Show(Item(PercentId),
                          {Format(L"Voer een geldige toonladder in tussen %d en %d.", MinPercent, MaxPercent)});
    }

    // Edits

    /// The same limit again on a page of the same size changes nothing.
    void SetMaximumBarsPerLine() {
        const std::optional<int> bars = AskBarsPerLine(Handle(), score_);
        // Taken before the edit, and kept in lastPage_ to recognise the same request on the same
        // page size.
        const PageFormat page = PageFormat::Of(score_);
        if (!bars || (*bars == lastBarsPerLine_ && NearlyEqual(page.width, lastPage_.width) &&
                      NearlyEqual(page.height, lastPage_.height))) {
            return;
        }
        // Only a limit that gets this far becomes the last one; a cancelled question leaves the
        // remembered values alone.
        LimitBarsPerLine(editor_, *bars);
        lastBarsPerLine_ = *bars;
        lastPage_ = page;
        RefreshPages();
    }

    /// Every change of the box applies at once; a value out of bounds is pointed out once the typing pauses.
    void OnLinesTyped() {
        // The text has changed, so a complaint about the earlier text no longer applies.
        linesTimer_.Stop();
        if (const std::optional<int> lines = ReadNumberField(Spin(LinesId))) {
            SetMaximumLinesPerPage(editor_, *lines);
            return RefreshPages();
        }
        linesTimer_.StartOnce(TypingPause, [this] {
            // The field is read again when the timer fires, and nothing is said if it holds a good
            // value by then.
            if (ReadNumberField(Spin(LinesId))) return;
            ShowBalloonTip(LinesId, Format(L"Voer het maximale aantal regels in tussen %d en %d.", 1, MaxLines));
        });
    }

    /// The paper to print on stays as chosen here, whatever page format the score is given.
    void OpenScoreSetup() {
        // Opens the setup over the settings column, 220 dialog units in from the right edge of
        // this window and just below its top.
        const ItemRect window = ScreenRect();
        editor_.Windows().OpenScoreSetupAt(Handle(), {window.Right() - DluToPixelsX(220), window.y + DluToPixelsY(2)});
        RefreshPages();
    }

    // Leaving

    PdfPaper OutputPaper() const { return {paper_.paper, landscape_, Scale()}; }
    // Compares positions in the history: opened at step 12, two edits bring it to 14 and there is
    // something to keep or roll back. Undoing both brings it back to 12, and nothing is left.
    bool HasEdits() const { return editor_.History().CurrentIndex() > keptStep_; }

    /// A scale still being typed that is out of bounds leaves the last good one, which the page shows.
    bool OnOK() override {
        // Done before printing, so it happens even when PrintScore answers false and the preview
        // stays open.
        editor_.Output().KeepPrintPaper(pages_, OutputPaper());
        if (!editor_.Output().PrintScore(Handle(), pages_, OutputPaper())) return false;
        // The question must come before the window closes, because OnDestroy rolls back whatever
        // has not been kept by then.
        OfferToKeepEdits(L"Verwijder");
        return true;
    }

    void ExportPdf() {
        const FilePicker picker = {.owner = Handle(),
                                   .title = L"Exporteer PDF",
                                   .filters = {{L"PDF-bestand (.pdf)", L"*.pdf"}},
                                   .defaultExtension = L"pdf"};
        editor_.Output().KeepPrintPaper(pages_, OutputPaper());
        // The title is the proposed name, with a general one in its place when no file name can be
        // made from it.
        WideString file = SanitizeFileName(score_.Title()).value_or(L"Bestandsnaam");
        WideString folder;
        // Cancelling the choice of a file, or a failed export below, returns to the preview with
        // its edits untouched.
        if (!ChooseSaveFile(picker, file, folder)) return;
        if (!editor_.Output().ExportPdf(Handle(), pages_, OutputPaper(), file)) return;
        OfferToKeepEdits(L"Nee");
        // A finished export closes the preview, as printing does. The request is posted, so this
        // click handler can end first.
        PostCancel();
    }

    void OfferToKeepEdits(const WideString& refusal) {
        // Without edits the question is not asked.
        if (HasEdits() && AskYesNo(Handle(), L"Wilt u de wijzigingen in de afdrukvoorbeeld behouden",
                                   L"Behoud wijzigingen", L"Behouden", refusal)) {
            // Moving the mark up to the present step makes HasEdits false, which is how OnDestroy
            // knows to leave the edits in place.
            keptStep_ = editor_.History().CurrentIndex();
            // The kept edits are not in the saved file, so the score must not be marked as saved
            // afterwards.
            savedAtKeptStep_ = false;
        }
    }

    /// However the window closes, the edits that were not kept go.
    void OnDestroy() override {
        // The timers and the panel go first, as their handlers reach for controls and members of
        // this window.
        scaleTimer_.Stop();
        linesTimer_.Stop();
        advanced_.DestroyHwnd();
        if (!HasEdits()) return;
        editor_.RollBackActions(keptStep_);
        // The rollback returns the score to how it stood at keptStep_. If it had no unsaved
        // changes then, it has none now.
        if (savedAtKeptStep_) editor_.MarkSaved();
        // The editor's window still shows the edits that were just taken back, so it is told of
        // the change.
        editor_.Frame().OnScoreEdited();
    }

    ScoreEditor& editor_;
    Score& score_;
    /// The newest undo step that stays when the window closes.
    int keptStep_;
    // Whether the score was without unsaved changes at keptStep_.
    bool savedAtKeptStep_;
    // The paper to print on, which may differ from the score's own page format until it is
    // applied.
    PageFormat paper_;
    /// Kept apart from the paper's sides, as a square page may be printed either way up.
    bool landscape_;
    // The last good custom scale. It is kept while the box holds unusable text or another kind of
    // scale is chosen.
    int percent_ = 100;
    // 0 until a limit has been applied from this window.
    int lastBarsPerLine_ = 0;
    PageFormat lastPage_{};
    // Counted from 0; the label adds one.
    int page_ = 0;
    int pageCount_ = 0;

    // The order of these members matters. The pages refer to the selection, the view to the pages
    // and the panel to the selection, so each is built after what it refers to and destroyed
    // before it.
    PrintSelection selection_{editor_};
    ScorePages pages_{score_, &selection_};
    PreviewPageView pageView_{pages_};
    AdvancedPrintSettingsPanel advanced_{AdvancedId, score_, selection_, [this] { RefreshPages(); }};
    // Set in OnInit, and needed by LayoutAt from the first layout on.
    WindowLayoutItem* advancedCell_ = nullptr;
    WindowLayoutBox navigation_{*this, LayoutBox::Arrangement::Row};
    SizeGrip grip_;
    Timer scaleTimer_;
    Timer linesTimer_;
};

}  // namespace

void ShowPrintPreview(HWND owner, ScoreEditor& editor) {
    constexpr CharSize DefaultSize = {120, 49};
    constexpr CharSize MinimumSize = {112, 46};
    // These three come before the window is constructed, since its constructor records the
    // position in the history and whether the score is modified. A tool that ended later could add
    // a step that would then count as an edit of the preview.
    editor.EndActiveTool();
    editor.ClearSelection();
    editor.TakeBackPreview();
    PrintPreviewWindow(editor).RunModelessModally(owner, L"PrintPreviewDialog", DefaultSize, MinimumSize);
}

}  // namespace varnelo
