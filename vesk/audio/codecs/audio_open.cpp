#include "vesk/audio/audio_open.h"

#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

#include "decoder_workers.h"
#include "sound_signature.h"
#include "vesk/audio/audio_file_readers.h"
#include "vesk/audio/flac_file.h"
#include "vesk/audio/headerless_audio.h"
#include "vesk/audio/midi_rendering.h"
#include "vesk/audio/mp3_file.h"
#include "vesk/audio/output_device.h"
#include "vesk/audio/sound_cache.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"

namespace vesk {
namespace {

using namespace std::string_view_literals;
using Extensions = std::span<const std::wstring_view>;

constexpr std::array ExtensionsWithRows = {
    L".wav"sv,  L".mp3"sv, L".aif"sv, L".aiff"sv, L".aifc"sv, L".au"sv,  L".aup"sv, L".gsm"sv,
    L".flac"sv, L".vox"sv, L".qcp"sv, L".voc"sv,  L".raw"sv,  L".snd"sv, L".moh"sv, L".mid"sv,
    L".midi"sv, L".smf"sv, L".aud"sv, L".dct"sv,  L".dart"sv, L".amr"sv, L".ds2"sv,
};
/// What the decoder programs of the media formats read.
constexpr std::array<std::wstring_view, 17> MediaExtensions = {
    L".spx", L".aac", L".oga", L".ogg", L".m4a", L".m4b", L".m4r", L".mp4",  L".rec",
    L".rcd", L".mpc", L".sd2", L".caf", L".act", L".shn", L".ape", L".opus",
};
constexpr std::array<std::wstring_view, 5> UndecodedExtensions = {L".ra", L".ram", L".rm", L".rmj", L".ac3"};
constexpr std::array<std::wstring_view, 7> OtherDecoderExtensions = {L".dss", L".dvs", L".cda", L".wv",
                                                                     L".wma", L".msv", L".dvf"};
/// Formats whose failure is most often the decoder's, which writes a WAV file first.
constexpr std::array<std::wstring_view, 13> DecompressedExtensions = {
    L".oga", L".ogg", L".flac", L".aac", L".m4a", L".m4b", L".mp4",
    L".caf", L".act", L".rec",  L".rcd", L".shn", L".mpc",
};
constexpr int AmrRate = 8000;

bool IsOneOf(std::wstring_view extension, Extensions list) {
    return std::ranges::find(list, extension) != list.end();
}

/// From the last dot of the file name, in lower case.
WideString LowerExtension(const WideString& path) {
    WideString extension = GetExtensionPart(path);
    for (wchar_t& unit : extension) {
        if (unit >= L'A' && unit <= L'Z') unit = static_cast<wchar_t>(unit - L'A' + L'a');
    }
    return extension;
}

// The pages of the maker's web site that the messages point to; none when the program knows no web site.
WideString WebPage(std::wstring_view page) {
    return Hosts().web.empty() ? WideString() : Format(L"https://%s/%s", Hosts().web, page);
}

/// The address in double quotes, between the two texts; nothing without an address.
WideString ReferTo(std::wstring_view before, const WideString& address, std::wstring_view after) {
    return address.empty() ? WideString() : Format(L"%s\"%s\"%s", before, address, after);
}

WideString MissingCodecMessage(const WideString& path, const WideString& codec) {
    return Format(L"Kan bestand \"%s\" niet openen omdat de vereiste codec (\"%s\") niet is geïnstalleerd.", path,
                  codec) +
           ReferTo(L" Ga naar ", WebPage(L"codecs.html"), L" voor meer informatie.");
}

WideString DescribeWavFailure(const WideString& path, const WideString& baseMessage, StreamStatus status) {
    if (status != StreamStatus::NoDecoder) return baseMessage;
    const WideString codec = GetWaveFormatName(path);
    const std::optional<WaveFormat> format = ReadWaveFormat(path);
    if (format && format->bitsPerSample > 16) {
        return L"Varnelo Dovevirorazedozerivid ondesteunt 24 of 32 bit samples in wave-bestanden niet. Om dit bestand "
               L"te gebruiken, converteer het naar 16 bit samples en probeer het opnieuw.";
    }
    if (codec == GetWaveFormatName(WaveTag::Unknown)) {
        return Format(
            L"Kan bestand \"%s\" niet openen omdat het een onbekende codec gebruikt of omdat het mogelijk "
            L"geen echt wave-bestand is.",
            path);
    }
    return MissingCodecMessage(path, codec);
}

WideString DescribeFailure(const WideString& path, StreamStatus status, const WideString& decodedPath) {
    WideString base;
    if (status == StreamStatus::BadFormat) {
        base = Format(L"Kan bestand \"%s\" niet openen omdat het corrupt is.", path);
    } else if (status == StreamStatus::CannotRead) {
        base = Format(L"Kan bestand \"%s\" niet openen. Controleer of het bestaat en of u leestoegang hebt.", path);
    } else {
        base = Format(
                   L"Kan het bestand \"%s\" niet openen. Het is mogelijk dat dit bestandsformaat niet wordt "
                   L"ondersteund door Varnelo.",
                   path) +
               ReferTo(L" Zie ", WebPage(L"formats.html"), L" voor meer informatie.");
    }
    const WideString extension = LowerExtension(path);
    if (extension == L".wav") return DescribeWavFailure(path, base, status);
    if (extension == L".mp3") {
        return Format(
            L"Kan het bestand \"%s\" niet openen. Het is mogelijk dat het corrupt is of dat het niet een "
            L"echt layer-3 MPEG-bestand is.",
            path);
    }
    if (extension == L".mid" || extension == L".midi" || extension == L".smf") {
        return L"Kan MIDI-bestand niet decoderen - het is mogelijk dat u een oudere versie van DirectX gebuikt. Ga "
               L"naar "
               L"Start -> Run -> type \"dxdiag\" om te controleren welke versie u hebt. Versie 9.0 of nieuwer is "
               L"vereist.\r\n\r\nGa naar \"https://www.microsoft.com/download/details.aspx?id=35\" om de nieuwste "
               L"versie te downloaden.";
    }
    if (extension == L".dct") {
        if (status == StreamStatus::NoDecoder) return MissingCodecMessage(path, GetWaveFormatName(decodedPath));
        if (status == StreamStatus::Encrypted) {
            // This one address stands without quotes.
            const WideString player = WebPage(L"dictalyn.html");
            return Format(L"Kan bestand \"%s\" niet openen omdat het versleuteld is.", path) +
                   (player.empty()
                        ? WideString()
                        : Format(L"\r\n\r\nDownload Dictalyn van %s om versleutelde bestanden te openen.", player));
        }
        return base;
    }
    // Without a temporary output (a file that the program's own reader found corrupt goes to no decoder) there is
    // no folder to name.
    if (IsOneOf(extension, DecompressedExtensions) && !decodedPath.empty()) {
        if (status == StreamStatus::NoDecoder) return MissingCodecMessage(path, GetWaveFormatName(decodedPath));
        return Format(
            L"Het decoderingsproces is mislukt tijdens het decomprimeren van het bestand \"%s\" naar een "
            L"wave-formaat. Het is mogelijk dat uw login-account geen schrijftoegang tot de map \"%s\" heeft.",
            path, GetFolderPart(decodedPath));
    }
    if (extension == L".wma") {
        return Format(
            L"Kan bestand \"%s\" niet openen. Het is mogelijk dat het bestand beschermd is met Digital "
            L"Rights Management (DRM), wat limiteert waar het audiobestand gebruikt kan worden.",
            path);
    }
    if (extension == L".msv" || extension == L".dvf") {
        return Format(
                   L"Kan bestand \"%s\" niet openen. Het is mogelijk dat u de Sony plug-in niet hebt geïnstalleerd "
                   L"of dat uw recorder niet ondersteund wordt.",
                   path) +
               ReferTo(L" Als u de plug-in niet hebt, kun u het downloaden van ", WebPage(L"sony-plugin.html"), L".");
    }
    return base;
}

/// The DSS library decodes only where some device can play sound.
bool HasPlaybackDevice() {
    return waveOutGetNumDevs() > 0 || !ListOutputDevices(OutputDeviceKind::DirectSound).empty();
}

/// A name in the temporary folder that no other open, in this process or another, is using; its lock goes with it.
class TemporaryOutput {
public:
    TemporaryOutput() {
        const WideString folder = UserTempFolder();
        for (int number = 1; number < 10'000; ++number) {
            const WideString candidate = JoinPath(folder, Format(L"Temp%d.wav", number));
            // The decoders take paths of at most 259 characters; a longer name would be cut.
            if (candidate.size() >= MAX_PATH) break;
            if (!lock_.Acquire(candidate)) continue;
            if (IsFree(candidate)) {
                path_ = candidate;
                return;
            }
        }
        lock_.Release();
    }

    const WideString& Path() const { return path_; }

private:
    /// A leftover of an earlier run is deleted; one that another program holds is passed by.
    static bool IsFree(const WideString& path) {
        if (!FileExists(path)) return true;
        {
            const UniqueKernelHandle open(
                CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
            if (!open && GetLastError() == ERROR_SHARING_VIOLATION) return false;
        }
        // Closed first: a file cannot be deleted while this program holds it open without delete sharing.
        return DeleteFileW(path.c_str()) != 0;
    }

    FileLock lock_;
    WideString path_;
};

/// The steps of one open, which share the path, the output stream and the context.
class AudioOpening {
public:
    AudioOpening(const WideString& path, SoundStreamRef& stream, AudioOpenContext& context)
        : path_(path), extension_(LowerExtension(path)), stream_(stream), context_(context) {}

    /// What the stream held before has nothing to say about this file.
    TaskResult Run() {
        stream_.Reset();
        if (const std::optional<TaskResult> result = TryOwnReaders()) return *result;
        const TemporaryOutput output;
        if (const std::optional<TaskResult> result = TryDecoders(output.Path())) return *result;
        return Fail(output.Path());
    }

private:
    bool Is(std::wstring_view extension) const { return extension_ == extension; }
    bool Good() const { return stream_->IsGood(); }

    /// Nothing when the next step is to be tried.
    std::optional<TaskResult> Keep(SoundStreamRef stream) {
        stream_ = std::move(stream);
        return Good() ? std::optional(TaskResult::Done) : std::nullopt;
    }

    /// A reader of the program's own that found the file corrupt has the last word: the media framework would only
    /// make noise of its bytes. `isOwnFormat` is false for a reader that did not know the file for one of its own.
    std::optional<TaskResult> KeepOwn(SoundStreamRef stream, bool isOwnFormat = true) {
        if (const std::optional<TaskResult> result = Keep(std::move(stream))) return result;
        if (isOwnFormat && stream_->Status() == StreamStatus::BadFormat) return Fail(WideString());
        return std::nullopt;
    }

    using RecognisingReader = SoundStreamRef (*)(const WideString&, bool*);

    /// Files that are not of the reader's own kind go on to the decoders.
    std::optional<TaskResult> KeepRecognised(RecognisingReader reader) {
        bool isOwnFormat = false;
        SoundStreamRef stream = reader(path_, &isOwnFormat);
        return KeepOwn(std::move(stream), isOwnFormat);
    }

    std::optional<TaskResult> TryOwnReaders() {
        if (Is(L".wav")) return KeepOwn(OpenWavFile(path_));
        if (Is(L".mp3")) {
            if (const std::optional<TaskResult> result = KeepRecognised(OpenMp3File)) return result;
            // Bytes that hold no sound of a kind the media framework knows go no further: its search through them
            // can take minutes before it fails.
            if (!MayHoldSoundOfAnotherKind(path_)) return Fail(WideString());
            return std::nullopt;
        }
        if (Is(L".aif") || Is(L".aiff") || Is(L".aifc")) return KeepOwn(OpenAiffFile(path_));
        if (Is(L".au")) return KeepOwn(OpenSunAudioFile(path_));
        if (Is(L".aup")) return Keep(ImportAudioProject(path_, context_));
        if (Is(L".gsm")) return Keep(OpenGsmFile(path_));
        // A damaged FLAC file still goes to the converter, which may read past what this reader could not.
        if (Is(L".flac")) return Keep(OpenFlacFile(path_));
        if (Is(L".vox")) return OpenHeaderless(VoxAudioSection, ReadVoxAudioSettings());
        if (Is(L".raw") || Is(L".snd")) return OpenHeaderless(RawAudioSection, ReadRawAudioSettings());
        if (Is(L".qcp")) return DecodeToNamedWav(L"QCP-bestand Laden", DecodeQcp);
        if (Is(L".voc")) {
            if (const std::optional<TaskResult> result = KeepOwn(OpenVocFile(path_))) return result;
            if (stream_->Status() == StreamStatus::NoDecoder)
                return DecodeToNamedWav(L"VOC-bestand laden", DecodeRcaVoc);
            return std::nullopt;
        }
        if (Is(L".mid") || Is(L".midi") || Is(L".smf")) return Keep(OpenMidiFileAsStream(path_, context_));
        if (Is(L".moh")) return Keep(OpenMohFile(path_));
        if (Is(L".aud")) return Keep(OpenCachedAudFile(path_));
        return std::nullopt;
    }

    std::optional<TaskResult> OpenHeaderless(std::wstring_view section, AudioFormatSettings settings) {
        if (context_.TakeInteraction() && !context_.AskFormat(settings, section)) return TaskResult::Cancelled;
        return Keep(OpenHeaderlessAudio(path_, settings));
    }

    using NamedDecoder = TaskResult (*)(TaskContext&, const WideString&, WideString&);

    /// A decoder that names its own output. Its failure lets the decoders of the second pass try.
    std::optional<TaskResult> DecodeToNamedWav(std::wstring_view title, NamedDecoder decoder) {
        WideString decoded;
        const TaskResult result =
            context_.RunTask(title, [&](TaskContext& task) { return decoder(task, path_, decoded); });
        if (result == TaskResult::Cancelled) return result;
        if (result == TaskResult::Done) return Keep(OpenTemporaryWavFile(decoded));
        return std::nullopt;
    }

    using Decoder = TaskResult (*)(TaskContext&, const WideString&, const WideString&);

    TaskResult Decode(std::wstring_view title, Decoder decoder, const WideString& output) {
        return context_.RunTask(title, [&](TaskContext& task) { return decoder(task, path_, output); });
    }

    /// The decoders that write the temporary output: an answer, or nothing to go on with the media framework, or the
    /// failure message straight away.
    std::optional<TaskResult> TryDecoders(const WideString& output) {
        if (output.empty()) return std::nullopt;
        if (Is(L".dct") && Keep(OpenDctFile(path_, context_))) return TaskResult::Done;
        if (Is(L".dart")) {
            const TaskResult result = Decode(L"PC Dart-bestand laden", ConvertDartFile, output);
            if (result != TaskResult::Done) return result;
            if (Keep(OpenTemporaryWavFile(output))) return TaskResult::Done;
        }
        // A RIFF file with this extension is not for the media decoders.
        if (IsOneOf(extension_, MediaExtensions) && !(Is(L".act") && StartsWithRiff())) {
            if (context_.IsCancelled()) return TaskResult::Cancelled;
            const TaskResult result = Decode(L"Bestand laden", DecodeWithComponent, output);
            if (result == TaskResult::Cancelled || (result == TaskResult::Done && context_.IsCancelled())) {
                return TaskResult::Cancelled;
            }
            if (result == TaskResult::Done && Keep(OpenTemporaryWavFile(output))) return TaskResult::Done;
            return TryMediaFramework(output);
        }
        if (Is(L".amr")) {
            const TaskResult result = Decode(L"AMR-bestand laden", DecodeAmr, output);
            if (result != TaskResult::Done) return result;
            if (FileSizeByName(output) > 0 && Keep(OpenDecodedPcm(output, AmrRate))) return TaskResult::Done;
            std::ignore = DeleteFileRetrying(output);  // The next decoder writes the same file anew.
            return TryMediaFramework(output);
        }
        if (Is(L".ds2")) return DecodeDs2(output);
        if (Is(L".dss")) {
            const TaskResult result = Decode(L"DSS-bestand laden", DecodeDssInChild, output);
            if (result == TaskResult::Cancelled) return result;
            if (result == TaskResult::Failed && !HasPlaybackDevice()) {
                context_.ReportError(
                    L"Het DSS decoderingsproces vereist een apparaat voor het afspelen van audio. "
                    L"Installeer of schakel een afspeelapparaat in en probeer het opnieuw.");
                return TaskResult::Failed;
            }
            return result == TaskResult::Done ? Keep(OpenTemporaryWavFile(output)) : std::nullopt;
        }
        if (Is(L".dvs")) return DecodeThenOpen(L"DVS-bestand laden", DecodeDvsFile, output, false);
        if (IsOneOf(extension_, UndecodedExtensions)) return std::nullopt;
        if (Is(L".cda")) return DecodeThenOpen(L"CD-Track Laden", LoadCdTrack, output, false);
        if (Is(L".wv")) return DecodeThenOpen(L"WavPack-bestand laden", DecodeWavPack, output, false);
        if (IsSoxExtension(extension_)) return DecodeThenOpen(L"SOX-bestand laden", DecodeWithSox, output, true);
        return TryMediaFramework(output);
    }

    std::optional<TaskResult> DecodeThenOpen(std::wstring_view title, Decoder decoder, const WideString& output,
                                             bool thenMediaFramework) {
        const TaskResult result = Decode(title, decoder, output);
        if (result == TaskResult::Cancelled) return result;
        if (result == TaskResult::Done && Keep(OpenTemporaryWavFile(output))) return TaskResult::Done;
        return thenMediaFramework ? TryMediaFramework(output) : std::nullopt;
    }

    std::optional<TaskResult> DecodeDs2(const WideString& output) {
        Ds2DecodeRequest request{path_, output, 0};
        const TaskResult result =
            context_.RunTask(L"DS2-bestand laden", [&](TaskContext& task) { return DecodeDs2File(task, request); });
        if (result == TaskResult::Cancelled) return result;
        if (result == TaskResult::Done && Keep(OpenDecodedPcm(request.output, request.sampleRate))) {
            return TaskResult::Done;
        }
        // The next decoder writes a file of its own; this one only takes room.
        if (!request.output.empty()) std::ignore = DeleteFileRetrying(request.output);
        return TryMediaFramework(output);
    }

    /// Headerless 16-bit mono from a decoder, read with its own settings, so that the user's stay as they are; the
    /// file goes with the stream.
    static SoundStreamRef OpenDecodedPcm(const WideString& file, int sampleRate) {
        AudioFormatSettings settings;
        settings.sampleRate = sampleRate;
        settings.channels = 1;
        settings.codec = static_cast<int32_t>(HeaderlessCodec::Pcm16Little);
        const SoundStreamRef stream = OpenHeaderlessAudio(file, settings);
        return stream->IsGood() ? DeleteFileWithStream(file, stream) : stream;
    }

    bool StartsWithRiff() const {
        const UniqueKernelHandle file(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  nullptr, OPEN_EXISTING, 0, nullptr));
        std::array<char, 4> start{};
        DWORD got = 0;
        return file && ReadFile(file.get(), start.data(), 4, &got, nullptr) && got == 4 &&
               std::string_view(start.data(), 4) == "RIFF";
    }

    std::optional<TaskResult> TryMediaFramework(const WideString& output) {
        GuardCodecFolder(path_);
        const TaskResult result = DecodeWithDirectShowInChild(context_, path_, output);
        if (result == TaskResult::Cancelled) return result;
        if (result == TaskResult::Done && Keep(OpenTemporaryWavFile(output))) return TaskResult::Done;
        return std::nullopt;
    }

    /// Whatever a decoder left goes; the stream keeps the status that the message names.
    TaskResult Fail(const WideString& output) {
        if (!Good()) ReportAudioOpenError(context_, path_, stream_, output);
        context_.ReportError(Format(L"Kan bestand van het formaat '%s' niet openen.", extension_));
        stream_ = MakeStatusStream(Good() ? StreamStatus::Nothing : stream_->Status());
        // Unfinished, and the failure has been reported.
        if (!output.empty() && FileExists(output)) std::ignore = DeleteFileRetrying(output);
        return TaskResult::Failed;
    }

    const WideString& path_;
    WideString extension_;
    SoundStreamRef& stream_;
    AudioOpenContext& context_;
};

}  // namespace

bool AudioOpenContext::TakeInteraction() {
    if (!MayInteract()) return false;
    *mayInteract_ = false;
    return true;
}

void AudioOpenContext::ReportError(std::wstring_view text) {
    if (TakeInteraction()) ShowError(text);
}

void AudioOpenContext::ShowError(std::wstring_view text) {
    MessageBoxW(owner_, WideString(text).c_str(), nullptr, MB_OK | MB_ICONERROR);
}

TaskResult OpenAudioFile(const WideString& path, SoundStreamRef& stream, AudioOpenContext& context) {
    return AudioOpening(path, stream, context).Run();
}

void ReportAudioOpenError(AudioOpenContext& context, const WideString& path, const SoundStreamRef& stream,
                          const WideString& decodedPath) {
    context.ReportError(DescribeFailure(path, stream->Status(), decodedPath));
}

std::span<const std::wstring_view> GetAudioFileExtensions() {
    static const std::vector<std::wstring_view> all = [] {
        std::vector<std::wstring_view> list(ExtensionsWithRows.begin(), ExtensionsWithRows.end());
        list.insert(list.end(), MediaExtensions.begin(), MediaExtensions.end());
        list.insert(list.end(), OtherDecoderExtensions.begin(), OtherDecoderExtensions.end());
        list.insert(list.end(), UndecodedExtensions.begin(), UndecodedExtensions.end());
        return list;
    }();
    return all;
}

}  // namespace vesk
