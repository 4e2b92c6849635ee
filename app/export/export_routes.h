#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "score/engrave/build/pdf_export.h"

// The ways from a score to a file of another type. Each asks what it needs, works under a progress window and tells the
// user how it went. A file that is there already stays as it is unless its successor is complete.

namespace varnelo {

class Notices;
class ScoreEditorView;
class SoundService;

/// What the ways to other files use of the program: the owner of their dialogs, the banner that tells where a file
/// went, and the sound that performs a score.
struct ExportServices {
    HWND owner;
    Notices& notices;
    SoundService& sound;
};

/// Whether the extension, dot included and in the same case, occurs in the entries of the MIDI and audio filters. So
/// ".MP3" is no sound target, and a part of an extension such as ".mi" is let through for the export itself to refuse.
bool IsMidiOrAudioExportExtension(const WideString& path);
bool IsExportType(const WideString& path);

/// What a route did: nothing when the user gave up in one of its questions (the options, the chord-and-text mode, a
/// lost watermark, a full disk, a file to overwrite). A task that was cancelled, or failed and said why, was handled.
using ExportResult = std::optional<TaskResult>;

/// The path must be of an export type.
ExportResult ExportToPathByType(const ExportServices& services, ScoreEditorView& view, const WideString& path);

/// MIDI, WAV or MP3.
ExportResult ExportAudioToPath(const ExportServices& services, const Score& score, const WideString& path);
/// For handing a score back to the mixer program: only that very path will do.
TaskResult ExportMidiToPath(const ExportServices& services, const Score& score, const WideString& path);
/// One file for each page; with several, "Name (1).png" and so on.
ExportResult ExportImagesToPath(const ExportServices& services, ScoreEditorView& view, const WideString& path);
/// On a full disk the user may choose another place; `written` then learns where the file went.
ExportResult ExportPdfToPath(const ExportServices& services, ScoreEditorView& view, const WideString& path,
                             WideString* written = nullptr);
ExportResult ExportPdfFromPreview(const ExportServices& services, HWND owner, const ScorePages& pages,
                                  const PdfPaper& paper, const WideString& path);

/// What EnsureZlibComponent reports.
enum class ZlibComponentOutcome { Failed = 0, Succeeded = 1, Unavailable = 2 };

/// Runs `continuation` when the compression component of PDF files is installed, or can be installed now with the
/// task's progress, and reports whether it succeeded; when the component cannot be had it reports Unavailable and
/// runs nothing.
ZlibComponentOutcome EnsureZlibComponent(TaskContext& task, const std::function<bool()>& continuation);

/// Of the image type that was exported last, with its dot.
WideString DefaultImageExtension();
/// With a button that opens the file's folder.
void ShowExportDoneBanner(Notices& notices, const WideString& path, const WideString& text);

}  // namespace varnelo
