#pragma once

#include <windows.h>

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

/// The path must be of an export type.
TaskResult ExportToPathByType(const ExportServices& services, ScoreEditorView& view, const WideString& path);

/// MIDI, WAV or MP3.
TaskResult ExportAudioToPath(const ExportServices& services, const Score& score, const WideString& path);
/// For handing a score back to the mixer program: only that very path will do.
TaskResult ExportMidiToPath(const ExportServices& services, const Score& score, const WideString& path);
/// One file for each page; with several, "Name (1).png" and so on.
TaskResult ExportImagesToPath(const ExportServices& services, ScoreEditorView& view, const WideString& path);
/// On a full disk the user may choose another place; `written` then learns where the file went.
TaskResult ExportPdfToPath(const ExportServices& services, ScoreEditorView& view, const WideString& path,
                           WideString* written = nullptr);
TaskResult ExportPdfFromPreview(const ExportServices& services, HWND owner, const ScorePages& pages,
                                const PdfPaper& paper, const WideString& path);

/// Of the image type that was exported last, with its dot.
WideString DefaultImageExtension();
/// With a button that opens the file's folder.
void ShowExportDoneBanner(Notices& notices, const WideString& path, const WideString& text);

}  // namespace varnelo
