/*
 * Shows the catalogues on the left and the pictures of the templates in one of them on the right.
 * Choosing a catalogue fills the right list with placeholders at once, while a worker renders the
 * real pictures and posts them back one by one. Each filling has a generation number, so that late
 * pictures of an earlier catalogue are dropped. OnOK stores the catalogue row in the settings and
 * passes the template to the shared record.
 */
#include "editor/dialogs/new_score/template_selection_page.h"

#include <algorithm>
#include <tuple>

#include "editor/dialogs/new_score/picture_list.h"
#include "editor/dialogs/new_score/template_thumbnail.h"
#include "pictures/wizard.h"
#include "vesk/controls/item_images.h"
#include "vesk/controls/list_columns.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

enum Control { CataloguesId = 103, TemplatesId = 3000 };

constexpr wchar_t CatalogueSetting[] = L"CurrentCatalogType";

// In dialog units.
constexpr int CatalogueListWidth = 124;
constexpr SIZE Thumbnail{164, 224};
constexpr SIZE ThumbnailCell{Thumbnail.cx + 8, Thumbnail.cy + 16};

}  // namespace

// In dialog units. Three pictures across make 124 + 3 * 172 + 44 = 684 wide, two make 512; the
// height is 240 + 42 = 282.
SIZE TemplateSelectionPage::WantedSize() {
    constexpr int WideScreen = 1200;  // At 96 dpi.
    constexpr SIZE Frame{44, 42};     // Margins, borders, the scroll bar and a glimpse of the next row.
    const int across =
        GetSystemMetrics(SM_CXSCREEN) >= NativeWindow(GetDesktopWindow()).ScaleForDpi(WideScreen) ? 3 : 2;
    return {CatalogueListWidth + across * ThumbnailCell.cx + Frame.cx, ThumbnailCell.cy + Frame.cy};
}

void TemplateSelectionPage::OnInit() {
    catalogues_ = ListTemplateCatalogues();
    CreateCatalogueList();
    CreateTemplateList();
    Layout().AddControlWith(CataloguesId, DluToPixelsX(CatalogueListWidth), 0, 0, Stretch);
    Layout().AddColumnGap().AddArea(TemplatesId, {});
    UpdateLayout();

    // A row past the examples falls back to the blank scores; no row at all shows them too, with nothing selected.
    const int stored = ReadSettingInt(sections::Settings, CatalogueSetting, 0);
    // The signed size matters: compared with an unsigned one, a stored -1 would count as a huge
    // number and turn into row 0.
    catalogueRow_ = stored < std::ssize(catalogues_) ? stored : 0;
    ShowCatalogue(std::max(catalogueRow_, 0));
    // Selected after the catalogue is shown, so that the handler finds this row already on display
    // and does not fill the list twice.
    if (catalogueRow_ >= 0) List(CataloguesId).SelectOnly(catalogueRow_);
}

void TemplateSelectionPage::CreateCatalogueList() {
    const ListView list =
        CreateListView(CataloguesId, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER);
    list.AddListStyle(LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    SetExplorerTheme(list);
    // The list only borrows the font, so the page has to keep it.
    catalogueFont_ = CreateGdiFont(DialogFontFace, DluToPixelsY(10));
    list.SetFont(catalogueFont_.get());
    ListViewSetSmallIcons(list, std::array{picture::TemplateCatalogue});
    static constexpr ListColumn Column[] = {{L"Sjablonen en Voorbeelden", 1, LVCFMT_LEFT, true}};
    ListViewAddColumns(list, Column);
    for (const TemplateCatalogue& catalogue : catalogues_) list.InsertItem(catalogue.name, 0);

    OnListSelect(CataloguesId, [this] {
        catalogueRow_ = List(CataloguesId).FirstSelected();
        // When the selection goes away the pictures stay, so from then on the selected row and the
        // shown catalogue can differ.
        if (catalogueRow_ != NoSelection && catalogueRow_ != shownCatalogue_) ShowCatalogue(catalogueRow_);
    });
}

void TemplateSelectionPage::CreateTemplateList() {
    ListViewUseFullColourImages(CreatePictureList(*this, TemplatesId), ThumbnailSize());
    OnListSelect(TemplatesId, [this] { UpdateControls(); });
    OnNotify(TemplatesId, NM_DBLCLK, [this] {
        // Posted, not sent, so that this handler is finished before the sheet changes pages.
        if (List(TemplatesId).FirstSelected() != NoSelection) Parent().Post(PSM_PRESSBUTTON, PSBTN_NEXT);
    });
}

SIZE TemplateSelectionPage::ThumbnailSize() const {
    return {DluToPixelsX(Thumbnail.cx), DluToPixelsY(Thumbnail.cy)};
}

void TemplateSelectionPage::ShowCatalogue(int index) {
    // The old worker goes before the list is filled anew. Pictures that it has already posted can
    // still arrive, and are stopped by their generation.
    worker_.reset();
    shownCatalogue_ = index;

    const ListView list = List(TemplatesId);
    list.Clear();
    // Clearing the list does not empty its image list, where the old pictures would pile up.
    ImageList_RemoveAll(ListView_GetImageList(list, LVSIL_NORMAL));
    const RasterImage placeholder = DrawThumbnailPlaceholder(ThumbnailSize());
    for (const TemplateEntry& entry : catalogues_[index].entries) ListViewAddImage(list, entry.name, placeholder);
    ArrangePictureList(list, {DluToPixelsX(ThumbnailCell.cx), DluToPixelsY(ThumbnailCell.cy)});
    if (list.GetCount() > 0) list.SelectOnly(0);
    StartThumbnails();
}

void TemplateSelectionPage::StartThumbnails() {
    // The worker gets its own copy of the entries and the size, so it does not read members that
    // the page may change meanwhile.
    const auto render = [this, entries = catalogues_[shownCatalogue_].entries, size = ThumbnailSize(),
                         generation = ++generation_](TaskContext& task) {
        for (int row = 0; row < std::ssize(entries) && !task.IsCancelled(); ++row) {
            RasterImage image = RenderTemplateThumbnail(entries[row].source, size, task);
            // A template that gives no picture keeps its placeholder, and the loop goes on with
            // the next.
            if (!image.IsValid()) continue;
            notify_.Post([this, generation, row, thumbnail = std::move(image)] {
                // If catalogue A was filled as generation 1 and B as 2, a late picture for row 3
                // of A carries 1 and is dropped; otherwise it would land on row 3 of B. The page
                // may also be gone by then.
                if (generation == generation_ && Exists()) ListViewReplaceImage(List(TemplatesId), row, thumbnail);
            });
        }
    };
    // Without the worker the list only lacks its pictures.
    std::ignore = worker_.emplace("THMB", render).Start(THREAD_PRIORITY_LOWEST);
}

void TemplateSelectionPage::UpdateControls() {
    SetWizardButtons(List(TemplatesId).FirstSelected() != NoSelection ? PSWIZB_NEXT : 0);
}

bool TemplateSelectionPage::OnOK() {
    const int row = List(TemplatesId).FirstSelected();
    if (row == NoSelection) return false;
    WriteSettingInt(sections::Settings, CatalogueSetting, catalogueRow_);
    // Goes by the shown catalogue, not the selected row, which may be none while the pictures are
    // still there to choose from.
    record_.SetTemplate(catalogues_[shownCatalogue_].entries[row].source);
    return true;
}

void TemplateSelectionPage::OnHelp() {
    OpenHelpTopic(L"selecttemplatedlg");
}

}  // namespace varnelo
