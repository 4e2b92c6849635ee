#include "interchange/musicxml/musicxml_import.h"

#include <algorithm>
#include <new>

#include "interchange/import_status.h"
#include "interchange/musicxml/barlines.h"
#include "interchange/musicxml/event_spacing.h"
#include "interchange/musicxml/marking_placement.h"
#include "interchange/musicxml/measure_attributes.h"
#include "interchange/musicxml/note_placement.h"
#include "interchange/musicxml/score_header.h"
#include "interchange/musicxml/written_pitch.h"
#include "score/engrave/layout/accidentals.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/engrave/layout/note_geometry.h"
#include "score/model/traversal.h"
#include "vesk/core/components.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/process.h"
#include "vesk/core/product.h"
#include "vesk/core/zip.h"
#include "vesk/core/zip_tool.h"

namespace varnelo {
namespace musicxml {
namespace {

// The shares of the progress bar.
constexpr double UnpackingShare = 0.2;
constexpr double LoadingShare = 0.2;
constexpr double PartsShare = 0.3;
constexpr double AccidentalsShare = 0.2;
/// Staff units; the spacing pass gives every measure its own width later.
constexpr float NewMeasureWidth = 0.325f;

/// Keeps the unpacker's messages from the user, who is told only why the import failed.
class QuietTaskContext : public ForwardingTaskContext {
public:
    using ForwardingTaskContext::ForwardingTaskContext;
    void ReportError(std::wstring_view /*text*/) override {}
};

/// Unpacks the archives; started as a tool, with the archive and the folder.
constexpr wchar_t UnzipComponent[] = L"infozip3";

/// In the user's temporary folder. It is left behind after an import and emptied by the next.
constexpr wchar_t UnpackingFolderName[] = L"vn_compressed";

constexpr DWORD LockPollMilliseconds = 50;

/// Empties the folder when it is there, else creates it. False when it cannot be had.
bool PrepareUnpackingFolder(const WideString& folder, TaskContext& emptying) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // What a link leads to is not ours to empty: the link goes instead.
        if (!DeleteFolderTree(folder)) return false;
    }
    if (FolderExists(folder)) {
        // What could not be deleted might be taken for the archive's score.
        return DeleteOldFiles(emptying, folder, 0) == TaskResult::Done && ListFolder(folder).empty();
    }
    return CreateFolderPath(folder);
}

/// An archive whose members claim more than this is not unpacked: no score comes near it.
bool IsUnpackableSize(const WideString& archivePath) {
    constexpr uint64_t LargestContents = 512 << 20;
    BufferedFile archive(archivePath);
    const auto entries = archive.IsOpen() ? ListZipEntries(archive) : std::nullopt;
    if (!entries) return false;
    uint64_t total = 0;
    for (const ZipEntry& entry : *entries) total += entry.size;
    return total <= LargestContents;
}

/// The first file directly in the folder, in the order the system lists it, that is a MusicXML document.
WideString FindUnpackedScore(const WideString& folder) {
    for (const FolderEntry& entry : ListFolder(folder)) {
        if (!entry.IsFolder() && (HasExtension(entry.name, L".musicxml") || HasExtension(entry.name, L".xml"))) {
            return entry.path.size() < MAX_PATH ? entry.path : WideString();
        }
    }
    return {};
}

/// An installed copy is brought up to date first; a missing one is installed. Null when neither can be had.
std::optional<WideString> FindUnzipComponent(TaskContext& installing) {
    if (GetComponentPath(UnzipComponent)) std::ignore = UpdateComponent(installing, UnzipComponent);
    return EnsureComponent(installing, UnzipComponent);
}

void ReadLayoutBreak(const XmlNode& print, Measure& measure) {
    if (const WideString* newSystem = print.FindAttribute(L"new-system")) {
        if (*newSystem == L"yes") measure.SetBreakKind(BreakKind::System);
    } else if (print.GetAttribute(L"new-page") == L"yes") {
        measure.SetBreakKind(BreakKind::Page);
    }
}

/// Gives the measures without a tempo of their own the one in force.
void CarryTempos(Score& score) {
    Tempo inForce = score.tempo;
    for (Measure& measure : score.measures) {
        if (measure.hasTempoMark) inForce = measure.tempo;
        measure.tempo = inForce;
    }
}

/// What lives as long as the reading of one part.
struct PartState {
    ScorePart& part;
    NotePlacer notes;
    BarlineReader barlines;
};

class MusicXmlImporter {
public:
    MusicXmlImporter(Score& score, TaskContext& task) : score_(score), task_(task) {}

    MusicXmlImportResult Import(const WideString& path) {
        task_.SetProgress(0);
        task_.SetStatusText(L"Bestand laden...", HeadingLine);
        constexpr unsigned LongestPath = 49;
        ShowImportedPath(task_, path, LongestPath);
        if (const MusicXmlImportResult read = ReadDocument(path); read.result != TaskResult::Done) return read;
        task_.SetProgress(progress_);
        if (score_.MeasureCount() == 0) return {TaskResult::Failed, MusicXmlFailure::NoMeasures};
        task_.SetStatusText(L"Bestandsimport voltooien", DetailLine);
        Engrave();
        task_.SetProgress(1);
        return {};
    }

private:
    ForwardingTaskContext NextShare(double share) {
        task_.SetProgress(progress_);
        return {task_, std::exchange(progress_, progress_ + share), share, 1};
    }

    XmlDocument LoadPlain(const WideString& path) {
        ForwardingTaskContext loading = NextShare(LoadingShare);
        return LoadXmlFile(path, loading);
    }

    /// Unpacks the archive and loads the first score at its top level.
    XmlDocument LoadArchive(const WideString& path) {
        const double start = progress_;
        task_.SetProgress(start);
        progress_ += UnpackingShare;
        // The installer and the unpacker share the first part of the bar.
        ForwardingTaskContext installing(task_, start, UnpackingShare, 1);
        const std::optional<WideString> unzip = FindUnzipComponent(installing);
        if (!unzip) return {TaskResult::Failed};
        if (task_.IsCancelled()) return {TaskResult::Cancelled};

        const WideString folder = JoinPath(UserTempFolder(), UnpackingFolderName);
        QuietTaskContext unpacking(task_, start, UnpackingShare, 1);
        // Emptying the folder tells the upper line, while the bar stands still.
        ForwardingTaskContext emptying(task_, start, 0);
        // Another import, in this program or another, empties the folder first: it waits until this score is read.
        NamedMutex folderInUse(Format(L"Local\\%s %s", ProductName, UnpackingFolderName));
        while (!folderInUse.Acquire(LockPollMilliseconds)) {
            if (task_.IsCancelled()) return {TaskResult::Cancelled};
        }
        if (!PrepareUnpackingFolder(folder, emptying)) {
            return {task_.IsCancelled() ? TaskResult::Cancelled : TaskResult::Failed};
        }
        if (!IsUnpackableSize(path)) return {TaskResult::Failed};
        const TaskResult unpacked = ExtractZipInChildProcess(unpacking, *unzip, path, folder);
        if (unpacked == TaskResult::Failed) return {TaskResult::Failed};
        if (unpacked == TaskResult::Cancelled || task_.IsCancelled()) return {TaskResult::Cancelled};
        return LoadPlain(FindUnpackedScore(folder));
    }

    MusicXmlImportResult ReadDocument(const WideString& path) {
        // The import holds a path of at most 259 characters; a longer one names no file that it can load.
        if (path.size() >= MAX_PATH) return {TaskResult::Failed, MusicXmlFailure::Unloadable};
        XmlDocument document = HasExtension(path, L".mxl") ? LoadArchive(path) : LoadPlain(path);
        if (document.result != TaskResult::Done) return {document.result, MusicXmlFailure::Unloadable};
        const auto root = std::ranges::find(document.root.children, L"score-partwise", &XmlNode::name);
        if (root == document.root.children.end()) return {TaskResult::Failed, MusicXmlFailure::NotPartwise};

        ForwardingTaskContext reading = NextShare(PartsShare);
        task_.SetStatusText(L"Partituur verwerken...", HeadingLine);
        task_.SetStatusText(L"Stemmen toevoegen", DetailLine);
        ReadCredits(score_, *root);
        fonts_ = ReadDefaults(score_, *root);
        directions_.emplace(markings_, fonts_.word);
        PartList partList(*root);
        for (size_t index = 0; index < root->children.size(); ++index) {
            XmlNode& element = root->children[index];
            if (element.name != L"part") continue;
            const XmlNode& scorePart = partList.Find(element.GetAttribute(L"id"));
            const TaskResult result = ReadPart(element, scorePart, partList.Instruments(scorePart));
            if (result != TaskResult::Done) return {result};
            reading.SetProgress(static_cast<double>(index + 1) / static_cast<double>(root->children.size()));
        }
        return {};
    }

    /// Empties each measure element that it has read: the tree is larger than the score that it becomes.
    TaskResult ReadPart(XmlNode& element, const XmlNode& scorePart, const PercussionInstruments& percussion) {
        ScorePart& part = score_.InsertPart(std::make_unique<ScorePart>());
        score_.InsertStaff(std::make_unique<Staff>(), part);
        const bool holdsFirstStaff = part.staves.front()->index == 0;
        const int measuresBefore = score_.MeasureCount();
        ReadScorePart(scorePart, part);

        PartState state{part, {part, percussion, *directions_, forwardRests_}};
        int index = 0;
        for (XmlNode& child : element.children) {
            if (child.name != L"measure") continue;
            Measure& measure = index < measuresBefore ? *score_.GetMeasure(index) : NewMeasure();
            // Only the part of the first staff carries clef, key and time on into the measures that it adds; a later
            // part carries its clefs and keys through the measures that were there before it.
            if (holdsFirstStaff && measure.index > 0) {
                CarryAttributes(part, measure);
            } else if (index > 0 && index < measuresBefore) {
                CarryStaffAttributes(part, measure);
            }
            ReadMeasure(child, state, measure);
            child = {};
            ++index;
            if (task_.IsCancelled()) return TaskResult::Cancelled;
            if (!IsImportableSize(score_.StaffCount(), score_.MeasureCount())) return TaskResult::Failed;
        }
        // The measures that were there before the part and that it leaves out hold its last clefs and keys.
        for (int rest = std::max(index, 1); rest < measuresBefore; ++rest) {
            CarryStaffAttributes(part, *score_.GetMeasure(rest));
        }
        // The measure that was last when the part began ends the score's first parts.
        if (measuresBefore > 0) score_.GetMeasure(measuresBefore - 1)->SetBarlineStyle(BarlineStyle::Final);
        directions_->EndPart();
        if (task_.IsCancelled()) return TaskResult::Cancelled;
        return IsImportableSize(score_.StaffCount(), score_.MeasureCount()) ? TaskResult::Done : TaskResult::Failed;
    }

    Measure& NewMeasure() { return score_.InsertMeasure(score_.NewMeasure(NewMeasureWidth)); }

    static void CarryAttributes(const ScorePart& part, Measure& measure) {
        CarryStaffAttributes(part, measure);
        const Measure& previous = *measure.Previous();
        if (measure.timeSignature != previous.timeSignature) measure.SetTimeSignature(previous.timeSignature);
    }

    /// The clefs and keys of the part's staves, from the measure before.
    static void CarryStaffAttributes(const ScorePart& part, Measure& measure) {
        const Measure& previous = *measure.Previous();
        for (const Staff* staff : part.staves) {
            const StaffMeasure& before = previous.staffMeasures[staff->index];
            StaffMeasure& staffMeasure = measure.staffMeasures[staff->index];
            if (staffMeasure.clef != before.clef) staffMeasure.SetClef(before.clef, false);
            if (staffMeasure.key != before.key) staffMeasure.SetKey(before.key);
        }
    }

    void ReadMeasure(const XmlNode& element, PartState& state, Measure& measure) {
        state.notes.BeginMeasure(measure);
        for (const XmlNode& child : element.children) {
            // A "backup" moves nothing: a note follows the events of the voice that it names.
            const std::wstring_view name = child.name;
            if (name == L"note") {
                state.notes.PlaceMusicXmlNote(ReadMusicXmlNote(child, divisions_));
            } else if (name == L"attributes") {
                ReadAttributes(child, state.part, measure);
                divisions_ = ChildReal(child, L"divisions").value_or(divisions_);
            } else if (name == L"direction") {
                directions_->ReadDirection(child, state.part, measure);
            } else if (name == L"barline") {
                state.barlines.ReadBarline(child, measure);
            } else if (name == L"forward") {
                state.notes.PlaceForward(child, divisions_);
            } else if (name == L"print") {
                ReadLayoutBreak(child, measure);
            } else if (name == L"sound") {
                ReadSound(child, measure);
            }
        }
    }

    /// Accidentals, then the passes that need all parts: spacing, the spacer rests, and the markings.
    void Engrave() {
        NextShare(AccidentalsShare);
        CarryTempos(score_);
        MakeVoltaBrackets(score_);
        RelayoutIfDirty(score_);
        if (std::ranges::count(markings_.lines, RangeKind::OctaveLine, &PendingLine::kind) > 0) {
            // An octave line holds over the notes of every voice that stand under it, which is where the spacing puts
            // them: so they are spaced as they will be before the line takes them, as it does when they are played.
            SpaceEvents(score_);
            AttachOctaveLines(score_, markings_.lines, markings_.unshiftedNotes);
        }
        WriteAccidentals(score_);
        ForEachEvent(score_, [](Event& event) {
            if (event.notes.empty() || !event.notes.front().IsRest()) PlaceAccidentals(event);
        });
        RelayoutIfDirty(score_);

        task_.SetProgress(progress_);
        SpaceEvents(score_);
        RemoveForwardRests(score_, forwardRests_);
        RelayoutIfDirty(score_);
        PlaceMarkings(score_, markings_, fonts_.lyric);
    }

    Score& score_;
    TaskContext& task_;
    double progress_ = 0;
    double divisions_ = 1;
    DocumentFonts fonts_;
    PendingMarkings markings_;
    ForwardRests forwardRests_;
    std::optional<Directions> directions_;
};

}  // namespace
}  // namespace musicxml

MusicXmlImportResult ImportMusicXml(const WideString& path, Score& score, TaskContext& task) {
    try {
        return musicxml::MusicXmlImporter(score, task).Import(path);
    } catch (const std::bad_alloc&) {
        return {TaskResult::Failed};
    }
}

std::wstring_view MusicXmlFailureText(MusicXmlFailure failure) {
    switch (failure) {
        case MusicXmlFailure::NoMeasures:
            return L"Geen geldige maten gevonden";
        case MusicXmlFailure::NotPartwise:
            return L"Bestand ongeldig";
        case MusicXmlFailure::Unloadable:
            return L"Kan bestand niet laden";
        default:
            return L"Onbekende fout opgetreden";
    }
}

}  // namespace varnelo
