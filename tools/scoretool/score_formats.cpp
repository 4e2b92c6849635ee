/*
 * Reads and writes scores through two tables that pair a file extension with a function. Transfer
 * picks the row, calls its function and puts the file's name before any message that comes back,
 * so those functions return only the rest of the sentence. Sound goes through several stages: the
 * score becomes a MIDI sequence, then a temporary MIDI file, then a temporary WAV file, which is
 * moved into place or encoded as MP3.
 */
#include "tools/scoretool/score_formats.h"

#include <tuple>

#include "interchange/midi/midi_import.h"
#include "interchange/musicxml/musicxml_import.h"
#include "interchange/performance/performance_builder.h"
#include "score/engrave/build/pdf_export.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/format/score_file.h"
#include "vesk/audio/midi_file.h"
#include "vesk/audio/midi_rendering.h"
#include "vesk/audio/mp3_encoder.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/components.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/image/image_saving.h"

namespace varnelo {
namespace {

// Readers and writers share one signature so that Transfer can serve both tables; this is why the
// writers too take a score that is not const.
struct ScoreFormat {
    std::wstring_view extension;
    VerbError (*transfer)(Score& score, const WideString& path);
};

// An empty VerbError means success, so the message is given only when the flag is false.
VerbError CannotWriteUnless(bool written) {
    return written ? VerbError() : L"cannot be written";
}

VerbError OpenNative(Score& score, const WideString& path) {
    const LoadStatus status = ReadScoreFile(score, path, {.layOut = [](Score& read) { Layout(read); }});
    if (status == LoadStatus::Loaded) return std::nullopt;
    // Every status other than Loaded and Unreadable is told as damage, including one that is added
    // later.
    return status == LoadStatus::Unreadable ? L"cannot be opened as a score" : L"is damaged";
}

VerbError OpenMusicXml(Score& score, const WideString& path) {
    PlainTaskContext task;
    const auto [result, failure] = ImportMusicXml(path, score, task);
    return result == TaskResult::Done ? VerbError() : WideString(MusicXmlFailureText(failure));
}

VerbError OpenMidi(Score& score, const WideString& path) {
    MidiSequence sequence;
    if (!ReadMidiFile(path, sequence)) {
        return L"MIDI-bestand kan niet worden geladen. Het bestand is mogelijk geen geldig MIDI-bestand.";
    }
    PlainTaskContext task;
    // The options are derived from the sequence just read, so the file must be parsed before they
    // are asked for.
    const MidiImportResult import =
        ImportMidiIntoScore(sequence, DefaultMidiImportOptions(sequence), GetFileTitle(path), score, task);
    // Tested before the general result because it has a message of its own; any other failure gets
    // the plain one.
    if (import.failure == MidiImportFailure::TooManyTracks) return L"Import Mislukt: Te veel MIDI Tracks";
    return import.result == TaskResult::Done ? VerbError() : L"Import Mislukt";
}

VerbError SaveNative(Score& score, const WideString& path) {
    return CannotWriteUnless(WriteScoreFile(score, path));
}

// Fills the sequence for the MIDI and sound writers. The link table is needed by the builder but
// dropped on return. Any result but Done is told as a score without notes.
VerbError BuildPerformance(Score& score, MidiSequence& sequence) {
    PlainTaskContext task;
    NoteLinkTable noteLinks;
    return PerformanceBuilder(sequence, score, noteLinks).Build(task) == TaskResult::Done ? VerbError()
                                                                                          : L"has no notes to play";
}

VerbError SaveMidi(Score& score, const WideString& path) {
    MidiSequence sequence;
    if (VerbError error = BuildPerformance(score, sequence)) return error;
    return CannotWriteUnless(WriteMidiFile(path, sequence));
}

/// The performance as a temporary WAV file, which the caller deletes.
VerbError RenderScore(Score& score, WideString& rendered) {
    // Holds only the intermediate MIDI file and must live until the rendering has read it.
    const UniqueTempFolder folder;
    if (folder.Path().empty()) return CannotWriteUnless(false);
    const WideString midiPath = JoinPath(folder.Path(), L"score.mid");
    MidiSequence sequence;
    if (VerbError error = BuildPerformance(score, sequence)) return error;
    // Must come after the building and before the writing, or the file to be rendered would lack
    // it. SaveMidi leaves this step out, so an exported MIDI file holds the performance as built.
    LetTheLastNotesRingOut(sequence);
    if (!WriteMidiFile(midiPath, sequence)) return CannotWriteUnless(false);
    PlainTaskContext task;
    return RenderMidiFile(midiPath, task, rendered) == TaskResult::Done ? VerbError() : L"cannot be rendered";
}

VerbError SaveWave(Score& score, const WideString& path) {
    WideString rendered;
    if (VerbError error = RenderScore(score, rendered)) return error;
    // The rendering is a WAV file already, so it needs no conversion, only its final name.
    const bool moved = MoveFileReplacingRetrying(rendered, path);
    if (!moved) std::ignore = DeleteFileRetrying(rendered);  // Temporary; the failure told is the move's.
    return CannotWriteUnless(moved);
}

VerbError SaveMp3(Score& score, const WideString& path) {
    // Asked first, so that a missing encoder is told at once and not after a whole rendering.
    if (!GetComponentPath(Mp3EncoderComponent)) return L"needs the MP3 encoder, which is not installed";
    WideString rendered;
    if (VerbError error = RenderScore(score, rendered)) return error;
    PlainTaskContext task;
    return CannotWriteUnless(EncodeMp3File(task, OpenTemporaryWavFile(rendered), path, ReadMp3EncoderSettings()) ==
                             TaskResult::Done);
}

VerbError SavePdf(Score& score, const WideString& path) {
    PlainTaskContext task;
    return CannotWriteUnless(ExportScorePdf(score, path, task) == TaskResult::Done);
}

VerbError SaveFirstPage(Score& score, const WideString& path) {
    constexpr float DotsPerInch = 150;
    PlainTaskContext task;
    // Only the first page, index 0, is written. At 150 dots per inch a page 210 mm wide becomes
    // about 1240 pixels wide.
    const RasterImage page = ScorePages(score).RenderPage(0, DotsPerInch);
    return CannotWriteUnless(page.IsValid() && SaveImageFile(task, page, path) == TaskResult::Done);
}

constexpr ScoreFormat Readers[]{
    {ScoreExtension, OpenNative}, {L".xml", OpenMusicXml}, {L".musicxml", OpenMusicXml},
    {L".mxl", OpenMusicXml},      {L".mid", OpenMidi},
};

// A type that stands in one table only goes one way: a .pdf can be written but not opened, and a
// .xml opened but not written.
constexpr ScoreFormat Writers[]{
    {ScoreExtension, SaveNative}, {L".mid", SaveMidi},      {L".wav", SaveWave},   {L".mp3", SaveMp3},
    {L".pdf", SavePdf},           {L".png", SaveFirstPage}, {L".mp4", SaveVideo},  {L".mov", SaveVideo},
    {L".avi", SaveVideo},         {L".mkv", SaveVideo},     {L".m2ts", SaveVideo}, {L".gif", SaveVideo},
    {L".wmv", SaveVideo},         {L".flv", SaveVideo},     {L".swf", SaveVideo},  {L".rm", SaveVideo},
    {L".ogv", SaveVideo},         {L".webm", SaveVideo},
};

VerbError Transfer(std::span<const ScoreFormat> formats, Score& score, const WideString& path) {
    // The first matching row wins, so a second row for the same extension would never be reached.
    const auto format =
        std::ranges::find_if(formats, [&](const ScoreFormat& row) { return HasExtension(path, row.extension); });
    const VerbError error = format == formats.end() ? L"is of an unknown type" : format->transfer(score, path);
    // Opening C:\music\song.abc gives "song.abc: is of an unknown type"; the folder is left out.
    return error ? GetFileNamePart(path) + L": " + *error : error;
}

}  // namespace

VerbError OpenScore(Score& score, const WideString& path) {
    return Transfer(Readers, score, path);
}

VerbError ExportScore(Score& score, const WideString& path) {
    return Transfer(Writers, score, path);
}

}  // namespace varnelo
