#include "app/export/export_routes.h"

#include <algorithm>

#include "app/export/file_choice.h"
#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "editor/view/score_editor_view.h"
#include "vesk/core/path.h"
#include "vesk/image/image_type.h"

namespace varnelo {
namespace {

bool IsImageExportExtension(const WideString& path) {
    const std::optional<ImageType> type = ImageTypeFromExtension(path);
    return type && DefaultImageTypeFilter(*type, ImageAccess::Save);
}

}  // namespace

bool IsMidiOrAudioExportExtension(const WideString& path) {
    const WideString pattern = L"*" + GetExtensionPart(path);
    return std::ranges::any_of(MidiAndAudioFileFilters(),
                               [&](const FileFilter& filter) { return EqualsNoCase(filter.patterns, pattern); });
}

bool IsExportType(const WideString& path) {
    return HasExtension(path, PdfExtension) || IsMidiOrAudioExportExtension(path) || IsImageExportExtension(path);
}

TaskResult ExportToPathByType(MainScoreWindow& window, ScoreEditorView& view, const WideString& path) {
    if (HasExtension(path, PdfExtension)) return ExportPdfToPath(window, view, path);
    if (IsMidiOrAudioExportExtension(path)) return ExportAudioToPath(window, view.GetScore(), path);
    return ExportImagesToPath(window, view, path);
}

void ShowExportDoneBanner(MainScoreWindow& window, const WideString& path, const WideString& text) {
    window.GetNotices().bannerFile = path;
    window.GetNotices().ShowBanner(text, {{L"Open Map", Command::OpenBannerFolder}});
}

}  // namespace varnelo
