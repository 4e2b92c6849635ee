#include "tools/scoretool/score_formats.h"

#include "interchange/midi/midi_import.h"
#include "interchange/musicxml/musicxml_import.h"
#include "interchange/performance/performance_builder.h"
#include "score/engrave/build/pdf_export.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/format/score_file.h"
#include "vesk/audio/midi_file.h"
#include "vesk/audio/midi_rendering.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/image/image_saving.h"

namespace varnelo {
namespace {

struct ScoreFormat {
    std::wstring_view extension;
    Refusal (*transfer)(Score& score, const WideString& path);
};

Refusal CannotWriteUnless(bool written) {
    return written ? Refusal() : L"cannot be written";
}

Refusal OpenNative(Score& score, const WideString& path) {
    const LoadStatus status = ReadScoreFile(score, path, {.layOut = [](Score& read) { Layout(read); }});
    if (status == LoadStatus::Loaded) return std::nullopt;
    return status == LoadStatus::Unreadable ? L"cannot be opened as a score" : L"is damaged";
}

Refusal OpenMusicXml(Score& score, const WideString& path) {
    PlainTaskContext task;
    const auto [result, failure] = ImportMusicXml(path, score, task);
    return result == TaskResult::Done ? Refusal() : WideString(MusicXmlFailureText(failure));
}

Refusal OpenMidi(Score& score, const WideString& path) {
    MidiSequence sequence;
    if (!ReadMidiFile(path, sequence)) {
        return L"MIDI-bestand kan niet worden geladen. Het bestand is mogelijk geen geldig MIDI-bestand.";
    }
    PlainTaskContext task;
    const TaskResult result =
        ImportMidiIntoScore(sequence, DefaultMidiImportOptions(sequence), GetFileTitle(path), score, task);
    return result == TaskResult::Done ? Refusal() : L"Import Mislukt";
}

Refusal SaveNative(Score& score, const WideString& path) {
    return CannotWriteUnless(WriteScoreFile(score, path));
}

Refusal SaveMidi(Score& score, const WideString& path) {
    PlainTaskContext task;
    MidiSequence sequence;
    NoteLinkTable noteLinks;
    if (PerformanceBuilder(sequence, score, noteLinks).Build(task) != TaskResult::Done) return L"has no notes to play";
    return CannotWriteUnless(WriteMidiFile(path, sequence));
}

Refusal SaveWave(Score& score, const WideString& path) {
    const UniqueTempFolder folder;
    if (folder.Path().empty()) return CannotWriteUnless(false);
    const WideString midiPath = JoinPath(folder.Path(), L"score.mid");
    if (Refusal refusal = SaveMidi(score, midiPath)) return refusal;
    PlainTaskContext task;
    WideString rendered;
    if (RenderMidiFile(midiPath, task, rendered) != TaskResult::Done) return L"cannot be rendered";
    const bool moved = MoveFileReplacingRetrying(rendered, path);
    if (!moved) DeleteFileRetrying(rendered);
    return CannotWriteUnless(moved);
}

Refusal SavePdf(Score& score, const WideString& path) {
    PlainTaskContext task;
    return CannotWriteUnless(ExportScorePdf(score, path, task) == TaskResult::Done);
}

Refusal SaveFirstPage(Score& score, const WideString& path) {
    constexpr float DotsPerInch = 150;
    PlainTaskContext task;
    const RasterImage page = ScorePages(score).RenderPage(0, DotsPerInch);
    return CannotWriteUnless(page.IsValid() && SaveImageFile(task, page, path) == TaskResult::Done);
}

constexpr ScoreFormat Readers[]{
    {ScoreExtension, OpenNative}, {L".xml", OpenMusicXml}, {L".musicxml", OpenMusicXml},
    {L".mxl", OpenMusicXml},      {L".mid", OpenMidi},
};

constexpr ScoreFormat Writers[]{
    {ScoreExtension, SaveNative}, {L".mid", SaveMidi},      {L".wav", SaveWave},
    {L".pdf", SavePdf},           {L".png", SaveFirstPage},
};

Refusal Transfer(std::span<const ScoreFormat> formats, Score& score, const WideString& path) {
    const auto format =
        std::ranges::find_if(formats, [&](const ScoreFormat& row) { return HasExtension(path, row.extension); });
    const Refusal refusal = format == formats.end() ? L"is of an unknown type" : format->transfer(score, path);
    return refusal ? GetFileNamePart(path) + L": " + *refusal : refusal;
}

}  // namespace

Refusal OpenScore(Score& score, const WideString& path) {
    return Transfer(Readers, score, path);
}

Refusal ExportScore(Score& score, const WideString& path) {
    return Transfer(Writers, score, path);
}

}  // namespace varnelo
