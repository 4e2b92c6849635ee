/*
 * Asks for the resolution of an image export and remembers the answer as a setting. The stored
 * value, or the default when there is none, goes into the dialog as the start value. It is
 * replaced there, and afterwards in the settings, only when the user confirms a valid number, so
 * cancelling leaves the setting alone.
 */
#include "editor/dialogs/objects/files/export_image_dialog.h"

#include "editor/dialogs/objects/form_dialog.h"
#include "vesk/controls/slider_number_box.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

constexpr wchar_t ResolutionSetting[] = L"ImageExportDPI";
constexpr int DefaultResolution = 72;
constexpr int LowestResolution = 10;
constexpr int HighestResolution = 400;

class ExportImageDialog final : public FormDialog {
public:
    explicit ExportImageDialog(int initial)
        : FormDialog({.caption = L"Exporteer Afbeelding", .helpTopic = L"exportimagedlg", .lineId = 103}),
          resolution(initial) {}
    ~ExportImageDialog() override { DestroyHwnd(); }

    int resolution;

private:
    static constexpr int ResolutionId = 101;
    static constexpr int LabelId = 102;

    void Build() override {
        AddRow(L"Resolutie (DPI):", LabelId)
            .AddControlWith(ResolutionId, DluToPixelsX(160), DluToPixelsY(18), Stretch, 0);
        // The row has laid out a place under this id, and the box is then created in it.
        box_.CreateInPlaceOf(*this, ResolutionId);
        box_.SetValue(resolution);
    }

    bool OnOK() override {
        if (!box_.IsValid()) {
            return Refuse(ResolutionId, Format(L"Voer waarden in van %d tot %d.", LowestResolution, HighestResolution));
        }
        resolution = box_.Value();
        return true;
    }

    // Takes the same limits that the message in OnOK names.
    SliderNumberBox box_{LowestResolution, HighestResolution};
};

}  // namespace

std::optional<int> RunExportImageDialog(HWND owner) {
    ExportImageDialog dialog(ReadSettingInt(sections::Settings, ResolutionSetting, DefaultResolution));
    if (!dialog.DoModal(owner)) return std::nullopt;
    WriteSettingInt(sections::Settings, ResolutionSetting, dialog.resolution);
    return dialog.resolution;
}

}  // namespace varnelo
