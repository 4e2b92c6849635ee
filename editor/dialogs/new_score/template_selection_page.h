#pragma once

#include <optional>

#include "editor/dialogs/new_score/new_score_record.h"
#include "vesk/core/notify_window.h"
#include "vesk/core/worker_thread.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/property_sheet.h"

namespace varnelo {

/// The wizard's first page: the catalogues, and beside them the thumbnails of one, which a thread draws one by one.
class TemplateSelectionPage final : public WizardPageDialog {
public:
    explicit TemplateSelectionPage(NewScoreRecord& record) : record_(record) {}
    ~TemplateSelectionPage() override { DestroyHwnd(); }

    /// With room for as many thumbnails side by side as suit the screen, in dialog units.
    static SIZE WantedSize();

private:
    void OnInit() override;
    void OnDestroy() override { worker_.reset(); }
    void UpdateControls() override;
    bool OnOK() override;
    void OnHelp() override;

    void CreateCatalogueList();
    void CreateTemplateList();
    void ShowCatalogue(int index);
    void StartThumbnails();
    SIZE ThumbnailSize() const;

    NewScoreRecord& record_;
    std::vector<TemplateCatalogue> catalogues_;
    /// The catalogue whose templates are listed, and the row selected in the catalogue list, which may be none.
    int shownCatalogue_ = NoSelection;
    int catalogueRow_ = NoSelection;
    /// Counts the lists that were shown, so that a thumbnail of an earlier one is dropped.
    int generation_ = 0;
    UniqueFont catalogueFont_;
    NotifyWindow notify_;
    std::optional<WorkerThread> worker_;
};

}  // namespace varnelo
