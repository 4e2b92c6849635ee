#include "app/export/export_routes.h"
#include "app/export/file_choice.h"
#include "app/frame/job.h"
#include "app/frame/notices.h"
#include "app/services/optional_services.h"
#include "interchange/performance/performance_builder.h"
#include "vesk/audio/midi_file.h"
#include "vesk/audio/mp3_encoder.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/components.h"
#include "vesk/core/features.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

constexpr wchar_t SuccessText[] = L"Exporteren succesvol.";

/// Writes the performance of a whole score as a MIDI or a sound file.
class SoundExport {
public:
    SoundExport(const ExportServices& services, const Score& score, WideString title)
        : services_(services), score_(score), title_(std::move(title)) {}

    TaskResult Run(const WideString& path) {
        bytesLacking_ = 0;
        return RunProgressTask(services_.owner, title_, [&](TaskContext& task) { return Export(path, task); });
    }

    // The two failures that are left for the caller to explain.
    bool WasSilent() const { return silent_; }
    /// The size that did not fit on the disk, or 0.
    uint64_t BytesLacking() const { return bytesLacking_; }

private:
    // Of the progress bar: the encoder of an MP3 is fetched in the first tenth, the performance built in the next half.
    static constexpr double InstallShare = 0.1;
    static constexpr double BuildShare = 0.5;

    /// Two channels of 32 bits at 44.1 kHz, a second of decay and a header.
    static uint64_t AudioBytes(const MidiSequence& performance) {
        constexpr uint64_t BytesPerSecond = 352'800;
        constexpr uint64_t HeaderBytes = 2048;
        return (performance.GetLength() / 1000 + 1) * BytesPerSecond + HeaderBytes;
    }

    TaskResult Export(const WideString& path, TaskContext& task) {
        const bool mp3 = HasExtension(path, Mp3Extension);
        if (!mp3 && !HasExtension(path, MidiExtension) && !HasExtension(path, WavExtension)) {
            task.ReportError(Format(L"Het formaat (%s) wordt niet ondersteund.", GetExtensionPart(path)));
            return TaskResult::Failed;
        }
        // Before anything is built: without its encoder an MP3 cannot be written at all.
        const double installed = mp3 ? InstallShare : 0;
        if (mp3) {
            ForwardingTaskContext installing(task, 0, InstallShare);
            if (!EnsureComponent(installing, Mp3EncoderComponent)) {
                if (task.IsCancelled()) return TaskResult::Cancelled;
                task.ReportError(L"Kan MP3 coderingscomponent niet downloaden / installeren");
                return TaskResult::Failed;
            }
        }

        MidiSequence performance;
        NoteLinkTable noteLinks;
        ForwardingTaskContext building(task, installed, BuildShare);
        const TaskResult built = PerformanceBuilder(performance, score_, noteLinks).Build(building);
        silent_ = built == TaskResult::Failed;
        if (built != TaskResult::Done) return built;

        // Every target is measured as a recording, the largest file that this can write.
        if (!HasRoomAt(path, AudioBytes(performance))) {
            // A performance without length needs no room, so the user is not sent to clear any.
            if (performance.GetLength() > 0) bytesLacking_ = AudioBytes(performance);
            return TaskResult::Failed;
        }
        ForwardingTaskContext writing(task, installed + BuildShare, 1 - installed - BuildShare);
        if (HasExtension(path, MidiExtension)) return WriteMidi(performance, path, writing);
        return services_.sound.RenderAudio(score_, performance, path, writing, 1 - installed - BuildShare);
    }

    TaskResult WriteMidi(const MidiSequence& performance, const WideString& path, TaskContext& task) {
        const ByteBuffer bytes = WriteMidiStream(performance);
        if (task.IsCancelled()) return TaskResult::Cancelled;
        if (WriteWholeFile(path, bytes)) return TaskResult::Done;
        task.ReportError(L"Kan audiobestand niet converteren/bewaren.");
        return TaskResult::Failed;
    }

    const ExportServices& services_;
    const Score& score_;
    WideString title_;
    bool silent_ = false;
    uint64_t bytesLacking_ = 0;
};

void AnnounceExport(Notices& notices, const WideString& path) {
    ShowExportDoneBanner(notices, path, SuccessText);
    if (HasExtension(path, MidiExtension) && IsFeatureOn(Feature::Tmeditinfobar) &&
        Service<ProgramSuite>().IsAvailable()) {
        notices.ShowBanner(L"Uw MIDI-bestand is geëxporteerd. U kunt uw bestand bewerken met Trackmere",
                           {{L"Bewerk MIDI met Trackmere", Command::OpenExportInMixer},
                            {L"Annuleer", Command::ForgetBannerFile, false}});
    }
}

}  // namespace

ExportResult ExportAudioToPath(const ExportServices& services, const Score& score, const WideString& path) {
    constexpr wchar_t Title[] = L"Converteren naar audio";
    RememberFolderOf(path);
    SoundExport job(services, score, Title);
    WideString target = path;
    TaskResult result = job.Run(target);
    // Room that has come free since the task measured it is taken as the task's own failure, already reported.
    while (job.BytesLacking() > 0 && !HasRoomAt(target, job.BytesLacking())) {
        target = FindRoomFor(services.owner, target, job.BytesLacking());
        if (target.empty()) return std::nullopt;
        result = job.Run(target);
    }
    if (job.WasSilent()) {
        ShowErrorMessage(services.owner,
                         L"Kan geen MIDI-nummer van de partituur maken, mogelijk omdat er geen hoorbare noten zijn",
                         Title);
    }
    if (result == TaskResult::Done) AnnounceExport(services.notices, target);
    return result;
}

TaskResult ExportMidiToPath(const ExportServices& services, const Score& score, const WideString& path) {
    SoundExport job(services, score, L"Converteren naar MIDI...");
    const TaskResult result = job.Run(path);
    if (job.WasSilent())
        ShowErrorMessage(services.owner, L"Geen hoorbare noten, geen MIDI-liedje aangemaakt.", L"Exporteer MIDI");
    if (job.BytesLacking() > 0) ReportWriteFailure(services.owner, path, ERROR_DISK_FULL);
    if (result == TaskResult::Done) ShowExportDoneBanner(services.notices, path, SuccessText);
    return result;
}

}  // namespace varnelo
