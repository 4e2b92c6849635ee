#pragma once

#include <windows.h>

#include "app/export/video_export.h"

namespace varnelo {

/// "Exporteer naar Video": the name, folder and format of the film and how it looks. Fills the settings' choices and
/// output path and remembers them for the next time; true when the user chose to export.
[[nodiscard]] bool ShowExportVideoDialog(HWND owner, VideoExportSettings& settings);

/// The formats of the dialog, in the order in which their index is stored.
std::span<const wchar_t* const> VideoExportFormats();
/// Where films go unless the user chose a folder: the user's video folder, else the documents folder.
WideString DefaultVideoFolder();

}  // namespace varnelo
