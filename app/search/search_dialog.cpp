/*
 * Shows a search window and hands back the entry the user picks in it. A change in the text field
 * runs Search, which refills results_ and the list view together, so a row number in the list is
 * also an index into results_. OnOK relies on that when it copies the selected entry into chosen_,
 * which ChooseFeature returns after the dialog has run.
 */
#include "app/search/search_dialog.h"

#include <algorithm>

#include "vesk/controls/list_columns.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/window/dialog.h"

namespace varnelo {
namespace {

constexpr ListColumn Columns[] = {{L"Functie", 40, LVCFMT_LEFT, true}, {L"Locatie", 48, LVCFMT_LEFT, true}};
constexpr CharSize ListSize = {90, 20};
/// Of the client area, in characters of the dialog font: 400 by 240 dialog units.
constexpr CharSize DialogSize = {100, 30};

class SearchDialog final : public Dialog, private KeyHandler {
public:
    SearchDialog(const FeatureList& index, WideString query) : index_(index), query_(std::move(query)) {}

    const std::optional<FeatureEntry>& Chosen() const { return chosen_; }

private:
    enum Control { LabelId = 100, QueryId, ResultsId };

    void OnInit() override {
        SetText(Format(L"Zoek %s", ProductName));
        CreateLabel(LabelId, L"&Zoek naar:");
        CreateEdit(QueryId, query_);
        ListViewAddColumns(CreateListView(ResultsId), Columns);
        CreateButton(IDOK, L"OK", BS_DEFPUSHBUTTON);
        CreateButton(IDCANCEL, L"Annuleer");
        Layout().AddLabel(LabelId).AddColumnGap().AddEdit(QueryId, 30);
        Layout().AddRowGap();
        Layout().AddArea(ResultsId, ListSize).Span(3);
        FitToLayout();
        ResizeClientArea(DialogSize);
        UpdateLayout();
        CentreOnParent();

        OnControl(QueryId, EN_CHANGE, [this] { Search(); });
        OnListSelect(ResultsId, [] {});
        OnNotify(ResultsId, NM_DBLCLK, [this] { PostCommand(IDOK); });
        SetKeyHandler(this);
        // The first search needs its own call, because the field got its text before the EN_CHANGE
        // handler was attached.
        Search();
        FocusDlgItem(QueryId);
    }

    void Search() {
        query_ = GetDlgItemString(QueryId);
        results_ = SearchCommands(index_, query_);
        const ListView list = List(ResultsId);
        list.Send(WM_SETREDRAW, FALSE);
        list.Clear();
        for (const FeatureEntry& entry : results_) list.AppendRow({entry.label, entry.path});
        // With no results no row is selected, and UpdateControls then disables OK.
        if (!results_.empty()) list.SelectOnly(0);
        list.Send(WM_SETREDRAW, TRUE);
    }

    /// The arrows move through the results while the user goes on typing.
    bool OnKeyDown(KeyCode key) override {
        if ((key != VK_UP && key != VK_DOWN) || results_.empty() || !Item(QueryId).HasFocus()) return false;
        const int row = List(ResultsId).FirstSelected() + (key == VK_DOWN ? 1 : -1);
        // With 5 rows, down from row 4 gives 5 and is held at 4; up from row 0 gives -1 and is
        // held at 0. The clamp needs at least one row, which the test on results_ ensures.
        List(ResultsId).SelectOnly(std::clamp(row, 0, List(ResultsId).GetCount() - 1));
        return true;
    }

    bool OnKeyRepeat(KeyCode key) override { return OnKeyDown(key); }

    void UpdateControls() override { EnableDlgItem(IDOK, List(ResultsId).FirstSelected() != NoSelection); }

    bool OnOK() override {
        const int row = List(ResultsId).FirstSelected();
        // A double-click posts IDOK without looking at the selection, so it is tested here too.
        if (row == NoSelection) return false;
        chosen_ = results_[row];
        RememberSearch(query_, true);
        return true;
    }

    // Held by reference, so the caller's list must outlive the dialog.
    const FeatureList& index_;
    WideString query_;
    FeatureList results_;
    // Stays empty unless OnOK accepts a row, which is how a cancelled dialog answers nothing.
    std::optional<FeatureEntry> chosen_;
};

}  // namespace

std::optional<FeatureEntry> ChooseFeature(HWND owner, const FeatureList& index, const WideString& query) {
    SearchDialog dialog(index, query);
    dialog.RunModelessAsModal(owner, DialogSize);
    return dialog.Chosen();
}

}  // namespace varnelo
