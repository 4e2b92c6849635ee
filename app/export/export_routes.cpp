/*
 * Sends an export to the PDF, sound or image route by the extension of its path. PDF is tested
 * first, then sound, and images take whatever is left, so IsExportType has to hold before
 * ExportToPathByType is called.
 */
#include "app/export/export_routes.h"

#include <algorithm>

#include "app/export/file_choice.h"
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
    const WideString extension = GetExtensionPart(path);
    // An empty string is found in any text, so without the first test a path that has no extension
    // would count as a sound file.
    return !extension.empty() && std::ranges::any_of(MidiAndAudioFileFilters(), [&](const FileFilter& filter) {
        return filter.description.find(extension) != WideString::npos ||
               filter.patterns.find(extension) != WideString::npos;
    });
}

bool IsExportType(const WideString& path) {
    return HasExtension(path, PdfExtension) || IsMidiOrAudioExportExtension(path) || IsImageExportExtension(path);
}

ExportResult ExportToPathByType(const ExportServices& services, ScoreEditorView& view, const WideString& path) {
    if (HasExtension(path, PdfExtension)) return ExportPdfToPath(services, view, path);
    if (IsMidiOrAudioExportExtension(path)) return ExportAudioToPath(services, view.GetScore(), path);
    return ExportImagesToPath(services, view, path);
}

void ShowExportDoneBanner(Notices& notices, const WideString& path, const WideString& text) {
    // Set before the banner appears, as its button carries only a command and no path.
    notices.bannerFile = path;
    notices.ShowBanner(text, {{L"Open Map", Command::OpenBannerFolder}});
}

}  // namespace varnelo
