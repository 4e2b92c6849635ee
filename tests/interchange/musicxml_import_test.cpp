#include "interchange/musicxml/musicxml_import.h"
#include "interchange/musicxml/event_spacing.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

#include "interchange/performance/note_keys.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "score/engrave/symbols/score_text.h"
#include "score/model/traversal.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/components.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/paper_size.h"
#include "vesk/core/process.h"
#include "vesk/core/unique_handle.h"
#include "vesk/core/web_encoding.h"

namespace varnelo {
namespace {

using Keys = std::vector<int>;

/// The pitch is such as "C4", "F#4" or "Bb3".
ByteString Pitched(std::string_view pitch, std::string_view type = "quarter", std::string_view more = "") {
    const int alter = pitch[1] == '#' ? 1 : pitch[1] == 'b' ? -1 : 0;
    return Format("<note><pitch><step>%s</step><alter>%d</alter><octave>%s</octave></pitch><type>%s</type>%s</note>",
                  pitch.substr(0, 1), alter, pitch.substr(pitch.size() - 1), type, more);
}

ByteString Notations(const ByteString& content) {
    return "<notations>" + content + "</notations>";
}

ByteString Direction(const ByteString& content, std::string_view side = "above") {
    return Format("<direction placement='%s'><direction-type>%s</direction-type></direction>", side, content);
}

ByteString Part(const std::vector<ByteString>& measures) {
    ByteString part = "<part id='P'>";
    for (const ByteString& measure : measures) part += "<measure>" + measure + "</measure>";
    return part + "</part>";
}

class MusicXmlImport : public testing::Test {
protected:
    MusicXmlImportResult Open(std::string_view bytes, std::wstring_view name = L"a.xml") {
        score_ = std::make_unique<Score>();
        return ImportMusicXml(folder_.Write(name, bytes), *score_, task_);
    }

    Score& Import(const ByteString& content) {
        EXPECT_EQ(Open("<score-partwise>" + content + "</score-partwise>").result, TaskResult::Done);
        EXPECT_TRUE(IsConsistent(*score_));
        return *score_;
    }

    Chord& At(int measure, int event, int voice = 0, int staff = 0) const {
        return *score_->FindEvent({measure, staff, voice, event});
    }

    Keys SoundingKeys() const {
        Keys keys;
        ForEachNote(*score_, [&](const Note& note) { keys.push_back(SoundingKey(note)); });
        return keys;
    }

    TempFolder folder_;
    RecordingTask task_;
    std::unique_ptr<Score> score_;
};

TEST_F(MusicXmlImport, GivesTheReasonOfAFailure) {
    EXPECT_EQ(Open("<score-timewise/>").failure, MusicXmlFailure::NotPartwise);
    EXPECT_EQ(Open("<score-partwise><part/></score-partwise>").failure, MusicXmlFailure::NoMeasures);
    EXPECT_EQ(Open("no archive", L"a.mxl").failure, MusicXmlFailure::Unloadable);
    using enum MusicXmlFailure;
    const std::pair<MusicXmlFailure, std::wstring_view> Texts[]{
        {NoMeasures, L"Geen geldige maten gevonden"},
        {NotPartwise, L"Bestand ongeldig"},
        {Unloadable, L"Kan bestand niet laden"},
        {Unknown, L"Onbekende fout opgetreden"},
        {static_cast<MusicXmlFailure>(4), L"Onbekende fout opgetreden"},
    };
    for (const auto& [failure, text] : Texts) EXPECT_EQ(MusicXmlFailureText(failure), text);
    // A file that is not there, a folder, and a path longer than the import holds, which cut to length would name
    // another file.
    const ByteString document = "<score-partwise>" + Part({Pitched("C4")}) + "</score-partwise>";
    const WideString longest = folder_.Write(WideString(MAX_PATH - 1 - folder_.Path(L"").size(), L'x'), document);
    ASSERT_EQ(longest.size(), MAX_PATH - 1);
    score_ = std::make_unique<Score>();
    EXPECT_EQ(ImportMusicXml(longest, *score_, task_).result, TaskResult::Done);
    for (const WideString& path : {folder_.Path(L"absent.xml"), folder_.Path(L""), longest + L"x"}) {
        score_ = std::make_unique<Score>();
        const MusicXmlImportResult imported = ImportMusicXml(path, *score_, task_);
        EXPECT_EQ(std::pair(imported.result, imported.failure),
                  std::pair(TaskResult::Failed, MusicXmlFailure::Unloadable))
            << path;
    }
    EXPECT_TRUE(task_.errors.empty());
    task_.cancelAtProgress = 0.2;
    EXPECT_EQ(Open("<score-partwise>" + Part({Pitched("C4")}) + "</score-partwise>").result, TaskResult::Cancelled);
    // Cancelled once the first of two parts is read: the next check, after a measure of the second, ends the import
    // with the first part in the score.
    task_.cancelled = false;
    task_.cancelAtProgress = 0.35;
    const ByteString three = Part({Pitched("C4"), Pitched("D4"), Pitched("E4")});
    EXPECT_EQ(Open("<score-partwise>" + three + three + "</score-partwise>").result, TaskResult::Cancelled);
    ASSERT_EQ(score_->StaffCount(), 2);
    for (int measure = 0; measure < 3; ++measure) {
        EXPECT_EQ(score_->GetVoiceAt(measure, 0, 0)->EventCount(), 1) << measure;
        EXPECT_EQ(score_->GetVoiceAt(measure, 1, 0)->EventCount(), measure == 0 ? 1 : 0) << measure;
    }
}

// A plain file: loading to 0.2, the parts to 0.5, the accidentals to 0.7, the passes after them to 1.
TEST_F(MusicXmlImport, ReportsItsStagesAndProgress) {
    const ByteString document =
        "<score-partwise>" + Part({Pitched("C4")}) + Part({Pitched("E4")}) + "</score-partwise>";
    ASSERT_EQ(Open(document, L"een map met een naam die te lang is om te tonen/a.xml").result, TaskResult::Done);
    const std::vector<std::wstring_view> stages{L"Bestand laden...", L"Partituur verwerken...", L"Stemmen toevoegen",
                                                L"Bestandsimport voltooien"};
    auto text = task_.statusTexts.begin();
    for (const std::wstring_view stage : stages) {
        text = std::find(text, task_.statusTexts.end(), stage);
        ASSERT_NE(text, task_.statusTexts.end()) << std::distance(stages.data(), &stage);
    }
    // The path is shortened to 49 characters, but keeps the file's name.
    EXPECT_TRUE(std::ranges::any_of(task_.statusTexts, [](const WideString& line) {
        return line.starts_with(L"Bestand: ") && line.ends_with(L"a.xml") && line.size() <= 9 + 49;
    }));
    ASSERT_FALSE(task_.progress.empty());
    EXPECT_EQ(task_.progress.front(), 0);
    EXPECT_EQ(task_.progress.back(), 1);
    EXPECT_TRUE(std::ranges::is_sorted(task_.progress));
    for (const double stage : {0.2, 0.5, 0.7}) {
        EXPECT_TRUE(std::ranges::any_of(task_.progress, [&](double at) { return std::abs(at - stage) < 1e-9; }))
            << stage;
    }
}

// Until the spacing pass, each event stands after the one before it in its voice, and the measure grows to hold it.
TEST_F(MusicXmlImport, PlacesEventsAfterEachOtherAndGrowsTheMeasureToHoldThem) {
    const ByteString sharp = "<accidental>sharp</accidental>";
    const ByteString grace = Pitched("D4", "eighth", "<grace/>");
    const struct {
        ByteString measure;
        float x;
    } cases[]{
        {Pitched("C4"), 0.65f},
        {Pitched("C#4", "quarter", sharp), 0.975f},
        {grace + grace + Pitched("C4"), 1.3f},
        // A sharp on a chord note moves the chord.
        {Pitched("C4") + Pitched("E4", "quarter", "<chord/>") + Pitched("G#4", "quarter", "<chord/>" + sharp), 0.975f},
    };
    std::vector<ByteString> measures;
    for (const auto& test : cases) measures.push_back(test.measure);
    measures.push_back(Pitched("C4") + Pitched("D4"));
    // Cancelled once the first of the two parts is read, before the events are spaced.
    task_.cancelAtProgress = 0.3;
    EXPECT_EQ(Open("<score-partwise>" + Part(measures) + Part({}) + "</score-partwise>").result, TaskResult::Cancelled);
    for (int index = 0; index < std::ssize(cases); ++index) {
        const Chord& chord = At(index, 0);
        EXPECT_FLOAT_EQ(chord.x, cases[index].x) << index;
        if (index < 3) {
            EXPECT_FLOAT_EQ(score_->measures[index].width, chord.x + LeftExtent(chord) + RightExtent(chord) + 0.65f)
                << index;
        }
    }
    EXPECT_FLOAT_EQ(At(4, 1).x, 0.65f + DefaultSpacing(DurationCode::Quarter) + NoteheadWidth);
}

// The archive is unpacked into one folder of the temporary folder, which the next import empties first.
TEST_F(MusicXmlImport, OpensAnArchiveOnlyWhenItsScoreIsAtTheTopAndNoNameLeadsOut) {
    const ScopedDataFolders roots({L"", L"", folder_.Path(L"temp")});
    folder_.Write(L"temp/vn_compressed/a.xml", "<score-timewise/>");
    folder_.Write(L"temp/vn_compressed/old/b.xml", "<score-timewise/>");
    // Holds "aa/b.txt" and "song.xml".
    const ByteString archive{AsText(
        Base64Decode("UEsDBBQAAAAAAFWTml35775xAQAAAAEAAAAIAAAAYWEvYi50eHRiUEsDBBQAAAAAAFWTml1HrNkkOAAAADgAAAAIAAAAc29u"
                     "Zy54bWw8c2NvcmUtcGFydHdpc2U+PHBhcnQ+PG1lYXN1cmUvPjwvcGFydD48L3Njb3JlLXBhcnR3aXNlPlBLAQIUAxQAAAAA"
                     "AFWTml35775xAQAAAAEAAAAIAAAAAAAAAAAAAACAAQAAAABhYS9iLnR4dFBLAQIUAxQAAAAAAFWTml1HrNkkOAAAADgAAAAI"
                     "AAAAAAAAAAAAAACAAScAAABzb25nLnhtbFBLBQYAAAAAAgACAGwAAACFAAAAAAA=")
            .value())};
    ASSERT_EQ(Open(archive, L"a.MXL").result, TaskResult::Done);
    EXPECT_EQ(score_->MeasureCount(), 1);
    // Unpacking to 0.2, loading to 0.4, the parts to 0.7, the accidentals to 0.9.
    for (const double stage : {0.2, 0.4, 0.7, 0.9}) {
        EXPECT_TRUE(std::ranges::any_of(task_.progress, [&](double at) { return std::abs(at - stage) < 1e-9; }))
            << stage;
    }
    EXPECT_EQ(task_.progress.back(), 1);
    const auto names = [&](std::wstring_view folder) {
        StringList found;
        for (const FolderEntry& entry : ListFolder(folder_.Path(folder))) found.push_back(entry.name);
        std::ranges::sort(found);
        return found;
    };
    EXPECT_EQ(names(L"temp/vn_compressed"), (StringList{L"aa", L"song.xml"}));
    EXPECT_EQ(names(L"temp/vn_compressed/aa"), (StringList{L"b.txt"}));
    task_.cancelled = true;
    EXPECT_EQ(Open(archive, L"a.mxl").result, TaskResult::Cancelled);
    task_.cancelled = false;
    {
        // A file left in the folder that cannot be deleted might be taken for the score.
        const WideString stale = folder_.Write(L"temp/vn_compressed/a.xml", "<score-timewise/>");
        const UniqueKernelHandle open(CreateFileW(stale.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_EQ(Open(archive, L"a.mxl").failure, MusicXmlFailure::Unloadable);
    }
    EXPECT_EQ(Open(ReplaceAll(archive, "song.xml", "s/ng.xml"), L"a.MXL").failure, MusicXmlFailure::Unloadable);
    for (const std::string_view outward : {"../b.txt", "/aa/b.tx", "C:/b.txt", "C:b.txtt", "a\\..\\..x"}) {
        EXPECT_EQ(Open(ReplaceAll(archive, "aa/b.txt", outward), L"a.MXL").failure, MusicXmlFailure::Unloadable)
            << outward;
    }
    EXPECT_TRUE(task_.errors.empty());

    // While another import unpacks, this one waits; cancelling ends the wait.
    const UniqueKernelHandle released(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const UniqueKernelHandle held(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread other([&] {
        NamedMutex folderInUse(L"Local\\Varnelo vn_compressed");
        EXPECT_TRUE(folderInUse.Acquire(INFINITE));
        SetEvent(held.get());
        WaitForSingleObject(released.get(), INFINITE);
    });
    WaitForSingleObject(held.get(), INFINITE);
    struct PatientTask : RecordingTask {
        int asked = 0;
        bool IsCancelled() override { return ++asked > 20; }
    } patient;
    score_ = std::make_unique<Score>();
    EXPECT_EQ(ImportMusicXml(folder_.Write(L"b.mxl", archive), *score_, patient).result, TaskResult::Cancelled);
    EXPECT_GT(patient.asked, 20);
    SetEvent(released.get());
    other.join();
    patient.asked = -1000;
    EXPECT_EQ(ImportMusicXml(folder_.Path(L"b.mxl"), *score_, patient).result, TaskResult::Done);

    // The unzip component is installed when it is missing. Without it nothing is unpacked, and the folder is left as
    // it is, also when the user cancelled the installation.
    struct Installer : ComponentProvider {
        TaskResult answer = TaskResult::Done;
        std::vector<std::wstring> asked;
        bool installed = false;
        std::optional<WideString> GetComponentPath(std::wstring_view id) override {
            return installed ? ComponentProvider::GetComponentPath(id) : std::nullopt;
        }
        TaskResult UpdateComponent(TaskContext&, std::wstring_view id, std::wstring_view) override {
            asked.emplace_back(id);
            installed = answer == TaskResult::Done;
            return answer;
        }
    };
    const WideString left = folder_.Write(L"temp/vn_compressed/left.txt", "");
    for (const TaskResult answer : {TaskResult::Failed, TaskResult::Cancelled, TaskResult::Done}) {
        Installer installer;
        installer.answer = answer;
        const ScopedService<ComponentProvider> provider(installer);
        const MusicXmlImportResult imported = Open(archive, L"a.mxl");
        EXPECT_EQ(installer.asked, std::vector<std::wstring>{L"infozip3"});
        if (answer == TaskResult::Done) {
            EXPECT_EQ(imported.result, TaskResult::Done);
            EXPECT_FALSE(FileExists(left));
        } else {
            EXPECT_EQ(std::pair(imported.result, imported.failure),
                      std::pair(TaskResult::Failed, MusicXmlFailure::Unloadable));
            EXPECT_TRUE(FileExists(left));
        }
    }
}

TEST_F(MusicXmlImport, WritesOnlyTheAccidentalsThatThePitchesNeed) {
    const ByteString tied = Notations("<tied type='stop'/><tied type='start'/>");
    Import(Part({"<attributes><key><fifths>1</fifths></key></attributes>" + Pitched("F#4") + Pitched("F4") +
                     Pitched("Bb4", "eighth", "<grace slash='no'/>") + Pitched("Bb4") + Pitched("C#5", "quarter", tied),
                 Pitched("C#5", "quarter", tied) + Pitched("C#5") + Pitched("C#5")}));
    EXPECT_EQ(SoundingKeys(), (Keys{66, 65, 70, 70, 73, 73, 73, 73}));
    std::vector<Accidental> written;
    ForEachNote(*score_, [&](const Note& note) { written.push_back(note.accidental); });
    using enum Accidental;
    EXPECT_EQ(written, (std::vector{None, Natural, Flat, None, Sharp, None, None, Sharp}));
    EXPECT_EQ(At(0, 2).graces.front().graceKind, GraceKind::Acciaccatura);
    // A grace note keeps its pitch, but not an accidental that the file shows and the pitch does not need.
    Import(Part({Pitched("F4", "eighth", "<grace/><accidental>natural</accidental>") +
                 Pitched("Bb4", "eighth", "<grace/><accidental>flat</accidental>") + Pitched("G4")}));
    EXPECT_EQ(SoundingKeys(), (Keys{65, 70, 67}));
    EXPECT_EQ(At(0, 0).graces[0].notes.front().accidental, Accidental::Flat);
    EXPECT_EQ(At(0, 0).graces[1].notes.front().accidental, Accidental::None);
}

TEST_F(MusicXmlImport, AnOctaveLineKeepsThePitchOfEveryVoiceAndStaff) {
    Import(Part({"<attributes><staves>2</staves></attributes>" + Pitched("C5", "half") +
                 Direction("<octave-shift type='down' size='8'/>") + Pitched("C6", "half") +
                 Pitched("C3", "whole", "<staff>2</staff>") + Direction("<octave-shift type='stop'/>") +
                 Pitched("E4", "half", "<voice>2</voice>") + Pitched("E5", "half", "<voice>2</voice>") +
                 Direction("<octave-shift type='up' size='15'/>")}) +
           Part({Pitched("D4")}));
    EXPECT_EQ(SoundingKeys(), (Keys{72, 84, 64, 76, 48, 62}));
    ASSERT_EQ(score_->rangeMarkings[RangeKind::OctaveLine].Count(), 1);
    EXPECT_EQ(At(0, 1).OctaveShift(), 1);
}

// Above the staff an octave line's sign stands on the music it clears; below, it hangs from it.
TEST_F(MusicXmlImport, AnOctaveLineStandsClearOfTheStaffBySide) {
    const float half = GetGlyphBounds(OctaveMarkGlyph(OctaveLineType::OctaveUp)).Height() / 2;
    for (const std::string_view side : {"above", "below"}) {
        Import(Part({Direction("<octave-shift type='down' size='8'/>", side) + Pitched("G4") + Pitched("G4") +
                     Direction("<octave-shift type='stop'/>", side)}));
        ASSERT_EQ(score_->rangeMarkings[RangeKind::OctaveLine].Count(), 1);
        const float y = score_->rangeMarkings[RangeKind::OctaveLine].front().Start().y;
        if (side == "above") {
            EXPECT_NEAR(y, -half, 1e-3);
        } else {
            EXPECT_GT(y, score_->staves[0].HeightFactor());
        }
    }
    // A line over no note at all is left out: drawn on to the bar line, it would move the notes after it an octave.
    Import(Part({Pitched("G4") + Direction("<octave-shift type='up' size='8'/>") +
                 Direction("<octave-shift type='stop'/>") + Pitched("G4")}));
    EXPECT_EQ(score_->rangeMarkings[RangeKind::OctaveLine].Count(), 0);
    EXPECT_EQ(SoundingKeys(), (Keys{67, 67}));
}

// Whether a note of another voice stands under an octave line is judged where the spacing puts it, as it is played.
TEST_F(MusicXmlImport, AnOctaveLineThatStartsInsideAMeasureShiftsWhatItIsPlayedOver) {
    const auto eighths = [](std::string_view pitch) {
        ByteString run;
        for (int index = 0; index < 4; ++index) run += Pitched(pitch, "eighth", "<voice>2</voice>");
        return run;
    };
    Import(Part({Pitched("C5") + Pitched("D5") + Direction("<octave-shift type='down' size='8'/>") + Pitched("E6") +
                     Pitched("F6") + "<backup><duration>4</duration></backup>" + eighths("A4") + eighths("A5"),
                 Pitched("G6", "whole") + Direction("<octave-shift type='stop'/>")}));
    Keys upper;
    Keys lower;
    for (const Chord& chord : score_->GetVoiceAt(0, 0, 0)->events) upper.push_back(SoundingKey(chord.notes.front()));
    for (const Chord& chord : score_->GetVoiceAt(0, 0, 1)->events) lower.push_back(SoundingKey(chord.notes.front()));
    EXPECT_EQ(upper, (Keys{72, 74, 88, 89}));
    EXPECT_EQ(lower, (Keys{69, 69, 69, 69, 81, 81, 81, 81}));
}

TEST_F(MusicXmlImport, TupletsAndMeasureRestsFillTheirMeasures) {
    const ByteString ratio =
        "<time-modification><actual-notes>5</actual-notes><normal-notes>4</normal-notes></time-modification>";
    const ByteString plain = Pitched("C4", "quarter", ratio);
    const auto rest = [](int quarters) {
        return Format("<note><rest measure='yes'/><duration>%d</duration></note>", quarters);
    };
    Import(Part({rest(1),
                 Pitched("C4", "quarter", ratio + Notations("<tuplet type='start'/>")) + plain + plain + plain +
                     Pitched("C4", "quarter", ratio + Notations("<tuplet type='stop'/>")),
                 "<attributes><time><beats>5</beats><beat-type>4</beat-type></time></attributes>" + rest(5),
                 "<attributes><time><beats>0</beats><beat-type>0</beat-type></time></attributes>" + rest(5),
                 // A measure rest that the file does not time cannot be written.
                 rest(0),
                 // A rest without a type that fills its measure is a measure rest, with the dot of its measure.
                 "<attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>"
                 "<note><rest/><duration>3</duration></note>"}));
    // A measure rest fills its measure by the time signature, also where the file gives it a shorter length.
    const std::vector<float> lengths{256, 256, 320, 320, 0, 192};
    for (int index = 0; index < std::ssize(lengths); ++index)
        EXPECT_NEAR(score_->GetVoiceAt(index, 0, 0)->TotalTicks(), lengths[index], 0.01);
}

// A part keeps the tuplets of at most 64 numbers open, and drops the one started longest ago for a new number: a file
// that starts ever new numbers and never stops them costs no more than that with each note.
TEST_F(MusicXmlImport, KeepsTheLatestTupletNumbersOpen) {
    const auto triplet = [](int number, std::string_view type, std::string_view voice) {
        return Format(
            "<note><pitch><step>C</step><octave>4</octave></pitch><voice>%s</voice><type>eighth</type>"
            "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>"
            "%s</note>",
            voice, type.empty() ? "" : Format("<notations><tuplet type='%s' number='%d'/></notations>", type, number));
    };
    for (const auto& [othersOpen, kept] : {std::pair(63, true), std::pair(64, false)}) {
        ByteString measure = triplet(1, "start", "1") + triplet(1, "", "1") + "<backup><duration>1</duration></backup>";
        for (int number = 2; number <= othersOpen + 1; ++number) measure += triplet(number, "start", "2");
        Import(Part({measure + triplet(1, "stop", "1")}));
        EXPECT_EQ(score_->GetVoiceAt(0, 0, 0)->tuplets.Count(), kept ? 1 : 0) << othersOpen;
    }
}

// A "backup" moves nothing: the notes after it follow the events of the voice that they name. A "forward" leaves a
// spacer rest that keeps its time while the voice is spaced, and then goes.
TEST_F(MusicXmlImport, ABackupMovesNothingAndAForwardOnlyLeavesRoom) {
    const auto note = [](std::string_view pitch, int voice, int staff) {
        return Format(
            "<note><pitch><step>%s</step><octave>%s</octave></pitch><duration>1</duration><voice>%d</voice>"
            "<type>quarter</type><staff>%d</staff></note>",
            pitch.substr(0, 1), pitch.substr(1), voice, staff);
    };
    const ByteString attributes = "<attributes><divisions>1</divisions><staves>2</staves></attributes>";
    const ByteString upper = note("C5", 1, 1) + note("D5", 1, 1) + note("E5", 1, 1) + note("F5", 1, 1);
    const ByteString lower = note("C4", 2, 1) + note("D4", 2, 1) + note("E3", 2, 2) + note("F3", 2, 2);
    const ByteString spacer = "<forward><duration>3</duration><voice>3</voice><staff>2</staff></forward>";
    const ByteString strayForward = "<forward><duration>1</duration><staff>3</staff></forward>";
    Import(Part({attributes + upper + "<backup><duration>4</duration></backup>" + lower,
                 upper + "<backup><duration>4</duration></backup>" + spacer + note("G3", 3, 2),
                 upper + "<backup><duration>4</duration></backup>" + strayForward + note("A3", 3, 2),
                 "<forward><duration>1</duration><staff>2</staff></forward>" + note("C5", 1, 1) +
                     ReplaceAll(note("C3", 1, 2), "<note>", "<note><chord/>")}));
    // Voice 2 holds C4 and D4 on the upper staff and E3 and F3 on the lower, each pair from the start.
    EXPECT_EQ(score_->GetVoiceAt(0, 0, 1)->EventCount(), 2);
    ASSERT_EQ(score_->GetVoiceAt(0, 1, 1)->EventCount(), 2);
    EXPECT_FLOAT_EQ(At(0, 0, 1, 1).x, At(0, 0, 1).x);
    EXPECT_EQ(SoundingKey(At(0, 0, 1, 1).notes.front()), 52);
    // After the spacer of three beats, beyond the third beat of the upper voice. A forward on a staff that the part
    // does not have leaves nothing.
    EXPECT_EQ(score_->GetVoiceAt(1, 1, 2)->EventCount(), 1);
    EXPECT_GT(At(1, 0, 2, 1).x, At(1, 2).x);
    EXPECT_FLOAT_EQ(At(2, 0, 2, 1).x, At(2, 0).x);
    // A chord note on the lower staff takes the place of the spacer rest there.
    ASSERT_EQ(score_->GetVoiceAt(3, 1, 0)->EventCount(), 1);
    EXPECT_EQ(SoundingKey(At(3, 0, 0, 1).notes.front()), 48);
    EXPECT_FLOAT_EQ(At(3, 0, 0, 1).x, At(3, 0).x);
    // A forward of no length still leaves its room, and goes.
    Import(Part({"<forward><duration>0</duration></forward>" + Pitched("C4")}));
    ASSERT_EQ(score_->GetVoiceAt(0, 0, 0)->EventCount(), 1);
    EXPECT_GT(At(0, 0).x, 0.65f + 0.325f);
}

// A chord note's dynamic joins the marks of the event it is added to, though another event's marks came after them.
TEST_F(MusicXmlImport, AChordNoteOnTheOtherStaffJoinsTheMarksOfItsEvent) {
    const auto onStaff = [](int staff, std::string_view pitch, std::string_view mark, std::string_view chord = "") {
        return Pitched(
            pitch, "quarter",
            Format("%s<staff>%d</staff>", chord, staff) + Notations(Format("<dynamics><%s/></dynamics>", mark)));
    };
    const Score& score = Import(Part({"<attributes><staves>2</staves></attributes>" + onStaff(2, "C3", "p") +
                                      onStaff(1, "C5", "f") + onStaff(2, "E3", "mf", "<chord/>")}));
    const StaffMeasure& lower = score.measures[0].staffMeasures[1];
    ASSERT_EQ(At(0, 0, 0, 1).notes.Count(), 2);
    std::vector<DynamicKind> kinds;
    for (const Dynamic& dynamic : lower.dynamics) kinds.push_back(dynamic.kind);
    EXPECT_EQ(kinds, (std::vector{DynamicKind::Mf, DynamicKind::P}));
    EXPECT_EQ(score.measures[0].staffMeasures[0].dynamics.Count(), 1);
}

// Each event takes 0.65 and its extents; the rest of the width is shared out in steps of the shortest value.
TEST(MusicXmlSpacing, SpacesEachVoiceOnItsOwnAndLeavesAMeasureWithoutRoomAsItWas) {
    const auto score = MakeScore(1, 3);
    const std::vector<Chord*> quarters = WriteMusic(*score, "C4:4 D4 E4 F4");
    for (Chord* quarter : quarters) {
        // Room of 0.3 on the left.
        quarter->slideIn = std::make_unique<Slide>(SlideKind{}, SlideStyle{});
        quarter->slideIn->offsetX = 0.19f;
    }
    const std::vector<Chord*> halves = WriteMusic(*score, "A4:2 B4", 0, 1);
    const std::vector<Chord*> narrow = WriteMusic(*score, "C4:2 D4", 0, 0, 1);
    // A slide out of the first half keeps 0.49 beyond its offset free after it.
    const std::vector<Chord*> sliding = WriteMusic(*score, "C4:2 D4", 0, 0, 2);
    sliding[0]->slideOut = std::make_unique<Slide>(SlideKind{}, SlideStyle{});
    sliding[0]->slideOut->offsetX = 0.01f;
    score->measures[0].width = 10;
    score->measures[1].width = 0.3f;
    score->measures[2].width = 10;
    const float before[]{narrow[0]->x, narrow[1]->x};
    musicxml::SpaceEvents(*score);
    EXPECT_NEAR(sliding[0]->x, 0.65f, 0.001);
    EXPECT_NEAR(sliding[1]->x, 0.65f + 0.5f + 2 * (9.6f - 1.8f) / 4 + 0.65f, 0.001);
    const float expected[]{0.95f, 3.35f, 5.75f, 8.15f};
    for (int index = 0; index < 4; ++index) EXPECT_NEAR(quarters[index]->x, expected[index], 0.001) << index;
    // The second half stands at 0.65 + 0.65 + 2 steps of (9.6 - 1.3) / 4, not beside the third quarter.
    EXPECT_NEAR(halves[0]->x, 0.65f, 0.001);
    EXPECT_NEAR(halves[1]->x, 5.45f, 0.001);
    EXPECT_FLOAT_EQ(narrow[0]->x, before[0]);
    EXPECT_FLOAT_EQ(narrow[1]->x, before[1]);
    EXPECT_FLOAT_EQ(score->measures[0].width, 10);
}

TEST(MusicXmlSpacing, AWholeRestAloneStandsInTheMiddleOfTheRoomForEvents) {
    const auto score = MakeScore(1, 2);
    const Chord& whole = *WriteMusic(*score, "r:1").front();
    WriteMusic(*score, "C4:2 D4", 0, 1);
    WriteMusic(*score, "r:1", 0, 0, 1);
    for (Measure& measure : score->measures) {
        measure.width = 10;
        measure.extraWidth = 2;
    }
    musicxml::SpaceEvents(*score);
    // Beside the notes of another voice too.
    EXPECT_NEAR(whole.x, (10 + 2 - MeasureMargin) / 2 + LeftExtent(whole), 0.001);
    EXPECT_NEAR(score->FindEvent({1, 0, 0, 0})->x, (10 + 2 - MeasureMargin) / 2 + LeftExtent(whole), 0.001);
}

// The last measure of a line takes the room left over on it, and its lone whole rest moves to the middle of that.
TEST_F(MusicXmlImport, AWholeRestAloneInTheLastMeasureStandsInTheMiddleOfItsRoom) {
    const Score& score = Import(Part({Pitched("C4"), "<note><rest/><duration>4</duration></note>"}));
    const Measure& last = score.measures[1];
    ASSERT_GT(last.extraWidth, 1);
    const Chord& rest = At(1, 0);
    EXPECT_NEAR(rest.x, (last.width + last.extraWidth - MeasureMargin) / 2 + LeftExtent(rest), 0.001);
}

// A "new-system" attribute decides on its own; only without one does "new-page" count.
TEST_F(MusicXmlImport, PrintBreaksTheSystemOrThePage) {
    using enum BreakKind;
    const std::pair<std::string_view, BreakKind> Cases[]{
        {"new-system='yes'", System},
        {"new-page='yes'", Page},
        {"new-system='no' new-page='yes'", None},
        {"new-system='yes' new-page='yes'", System},
        {"new-page='no'", None},
    };
    std::vector<ByteString> measures{Pitched("C4")};
    for (const auto& [attributes, kind] : Cases) measures.push_back(Format("<print %s/>", attributes) + Pitched("C4"));
    const Score& score = Import(Part(measures));
    for (size_t index = 0; index < std::size(Cases); ++index) {
        EXPECT_EQ(score.measures[static_cast<int>(index) + 1].breakKind, Cases[index].second) << Cases[index].first;
    }
}

TEST_F(MusicXmlImport, KeepsRepeatsEndingsAndADottedBeat) {
    const ByteString part = Part(
        {Direction("<metronome><beat-unit>quarter</beat-unit><beat-unit-dot/><per-minute>60</per-minute></metronome>"),
         "<barline location='left'><bar-style>heavy-light</bar-style><repeat direction='forward'/>"
         "<ending number='1, 2' type='start'/></barline>",
         "<barline><bar-style>light-heavy</bar-style><ending number='1, 2' type='stop'/>"
         "<repeat direction='backward'/></barline>"});
    const Score& score = Import(part + part);
    EXPECT_EQ(score.measures[2].tempo, (Tempo{60, 64})) << "the dot is not counted";
    EXPECT_EQ(score.measures[0].barlineStyle, BarlineStyle::BeginRepeat);
    // The second part gives the score's last measure a final barline, over its repeat.
    EXPECT_EQ(score.measures[2].barlineStyle, BarlineStyle::Final);
    ASSERT_EQ(score.measureSpans.Count(), 1);
    EXPECT_EQ(score.measureSpans.front().first->index, 1);
    EXPECT_EQ(score.measureSpans.front().last->index, 2);
    EXPECT_EQ(score.measureSpans.front().passes.HighestPass(), 2);
}

// An ending closes under the number it opened with; "discontinue" leaves its bracket open at the end.
TEST_F(MusicXmlImport, EndingsCloseByTheirNumber) {
    const auto ending = [](std::string_view number, std::string_view type) {
        return Format("<barline><ending number='%s' type='%s'/></barline>", number, type);
    };
    const auto others = [&](int count) {
        ByteString starts;
        for (int index = 0; index < count; ++index) starts += ending("2", "start");
        return starts;
    };
    const struct {
        ByteString second, third;
        std::string_view measures;  // first and last measure of the one bracket, or "" for none
        int highestPass;
        bool openEnd;
    } Cases[]{
        {ending("1-3", "start"), ending("1-3", "stop"), "12", 3, false},
        {ending("2", "start"), ending("2", "discontinue"), "12", 2, true},
        {ending("1", "start") + ending("1", "stop"), "", "11", 1, false},
        // A stop closes the latest ending of its number; the next closes the one before it.
        {ending("1", "start") + ending("1", "start") + ending("1", "stop"), ending("1", "stop"), "12", 1, false},
        {ending("1", "start"), ending("2", "stop"), "", 0, false},
        {ending("", "start"), ending("", "stop"), "", 0, false},
        {ending("1", "begin"), ending("1", "stop"), "", 0, false},
        // A part keeps 64 endings open; the one started first goes for a 65th.
        {ending("1", "start") + others(63), ending("1", "stop"), "12", 1, false},
        {ending("1", "start") + others(64), ending("1", "stop"), "", 0, false},
    };
    for (const auto& test : Cases) {
        const Score& score = Import(Part({"", test.second, test.third, ""}));
        SCOPED_TRACE(test.second + test.third);
        if (test.measures.empty()) {
            EXPECT_TRUE(score.measureSpans.empty());
            continue;
        }
        ASSERT_EQ(score.measureSpans.Count(), 1);
        const MeasureSpan& bracket = score.measureSpans.front();
        EXPECT_EQ(bracket.first->index, test.measures[0] - '0');
        EXPECT_EQ(bracket.last->index, test.measures[1] - '0');
        EXPECT_EQ(bracket.passes.HighestPass(), test.highestPass);
        EXPECT_EQ(bracket.openEnd, test.openEnd);
    }
}

// The first kind that a direction-type holds decides what it is, even a kind that is not read.
TEST_F(MusicXmlImport, ADirectionIsReadByItsFirstKind) {
    struct Case {
        std::string_view content;
        std::vector<DynamicKind> dynamics;
        int texts;
    };
    using enum DynamicKind;
    const Case Cases[]{
        {"<dynamics><f/></dynamics><words>x</words>", {F}, 0},
        {"<dashes type='start'/><words>x</words>", {}, 0},
        {"<rehearsal>A</rehearsal><words>x</words>", {}, 0},
        {"<words>x</words><segno/>", {}, 0},
        {"<words>x</words>", {}, 1},
        {"<dynamics><f/><p/></dynamics>", {P}, 0},
        {"<dynamics><sfp/></dynamics>", {}, 0},
        {"<dynamics><f/><other-dynamics>sfzp</other-dynamics></dynamics>", {}, 0},
    };
    for (const Case& test : Cases) {
        const Score& score = Import(Part({Direction(ByteString(test.content)) + Pitched("C4")}));
        const StaffMeasure& staffMeasure = score.measures[0].staffMeasures[0];
        std::vector<DynamicKind> dynamics;
        for (const Dynamic& dynamic : staffMeasure.dynamics) dynamics.push_back(dynamic.kind);
        EXPECT_EQ(dynamics, test.dynamics) << test.content;
        EXPECT_EQ(staffMeasure.texts.Count(), test.texts) << test.content;
    }
    // A sign marks its measure, unless it names a staff that the part does not have.
    const Score& score = Import(
        Part({Direction("<coda/>") + Pitched("C4"), Direction("<segno/>") + Pitched("C4"),
              "<direction><direction-type><coda/></direction-type><staff>2</staff></direction>" + Pitched("C4")}));
    EXPECT_EQ(score.measures[0].jumpMark, JumpMark::Coda);
    EXPECT_EQ(score.measures[1].jumpMark, JumpMark::Segno);
    EXPECT_EQ(score.measures[2].jumpMark, JumpMark::None);
}

// Dynamics and words wait for the next note: dynamics for one of any staff, words for one of their own staff.
TEST_F(MusicXmlImport, DynamicsAndWordsWaitForTheNextNote) {
    const ByteString dynamic = "<dynamics><f/></dynamics>";
    const Score& score = Import(Part({Direction(dynamic) + Direction("<dynamics><p/></dynamics>") + Pitched("C4") +
                                      Direction("<words>a</words>") + Direction("<words>b</words>") + Pitched("D4") +
                                      Direction("<dynamics><mf/></dynamics>")}) +
                                Part({Pitched("E4") + Direction("<words>lost</words>")}));
    const StaffMeasure& upper = score.measures[0].staffMeasures[0];
    ASSERT_EQ(upper.dynamics.Count(), 2);
    // The one read first stands at the note, the next one its own width further left; the newest heads the list.
    const Dynamic& nearer = upper.dynamics.back();
    const Dynamic& further = upper.dynamics.front();
    EXPECT_EQ(nearer.kind, DynamicKind::F);
    EXPECT_EQ(further.kind, DynamicKind::P);
    EXPECT_EQ(nearer.target, &At(0, 0));
    EXPECT_EQ(further.target, &At(0, 0));
    EXPECT_FLOAT_EQ(nearer.dx, -0.325f);
    EXPECT_FLOAT_EQ(further.dx, -(GetGlyphBounds(DynamicGlyph(DynamicKind::P)).Width() + 0.325f));
    // Above the staff and clear of the stem of its own event, the sign's bottom at the cleared height.
    const RectF f = GetGlyphBounds(DynamicGlyph(DynamicKind::F));
    const float cleared = std::min(-0.1f, At(0, 0).notes.back().LineOffset() - At(0, 0).stemLength - 0.125f);
    EXPECT_FLOAT_EQ(nearer.y + f.bottom, cleared);

    const StaffMeasure& lower = score.measures[0].staffMeasures[1];
    ASSERT_EQ(lower.dynamics.Count(), 1);
    EXPECT_EQ(lower.dynamics.front().kind, DynamicKind::Mf);
    EXPECT_EQ(lower.dynamics.front().target, &At(0, 0, 0, 1));
    EXPECT_TRUE(lower.texts.empty());

    // Two texts above one note stack upwards.
    ASSERT_EQ(upper.texts.Count(), 2);
    const StaffText& a = upper.texts.front().text == L"a" ? upper.texts.front() : upper.texts.back();
    const StaffText& b = &a == &upper.texts.front() ? upper.texts.back() : upper.texts.front();
    EXPECT_EQ(a.target, &At(0, 1));
    EXPECT_EQ(b.target, &At(0, 1));
    EXPECT_NEAR(b.y, a.y - (a.font.size / score.staffSize + 0.125f), 0.001);
    EXPECT_LE(b.y + MeasureText(b.text, b.font).height / score.staffSize, a.y + 0.001f);

    // Below, they stack downwards.
    const Score& below =
        Import(Part({Direction("<words>c</words>", "below") + Direction("<words>d</words>", "below") + Pitched("C4")}));
    const OwnedList<StaffText>& texts = below.measures[0].staffMeasures[0].texts;
    ASSERT_EQ(texts.Count(), 2);
    EXPECT_EQ(texts.front().text, L"d");
    EXPECT_NEAR(texts.front().y, texts.back().y + texts.back().font.size / below.staffSize + 0.125f, 0.001);
}

// A first text stands 1.5 above the staff, or a font height below 1.2, unless its own note reaches further.
TEST_F(MusicXmlImport, WordsStandAtTheirUsualHeightsOrClearOfTheirNote) {
    const ByteString rest = "<note><rest/><duration>4</duration></note>";
    const ByteString high = Pitched("E7", "quarter", "<stem>down</stem>");
    const ByteString low = Pitched("C4", "quarter", "<stem>down</stem>");
    const ByteString ratio =
        "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
    const auto triplet = [&](std::string_view type) {
        return Pitched("C6", "quarter", "<stem>up</stem>" + ratio + Notations(Format("<tuplet type='%s'/>", type)));
    };
    const ByteString inTriplet =
        triplet("start") + Pitched("C6", "quarter", "<stem>up</stem>" + ratio) + triplet("stop");
    // At the stem's end of a tuplet's note, half the height of the tuplet's number is kept free besides.
    const auto overTuplet = [](const Chord& note) {
        return note.notes.back().LineOffset() - note.stemLength - 0.125f - note.GetScore()->tupletFont.size / 2;
    };
    // Across the stem of the note the text keeps a quarter space from its head; at the stem's end an eighth more.
    const auto overHead = [](const Chord& note) { return note.notes.back().LineOffset() - 0.25f; };
    const auto underStem = [](const Chord& note) { return note.notes.front().LineOffset() + note.stemLength + 0.125f; };
    const struct {
        const ByteString& note;
        std::string_view side;
        std::function<float(const Chord&)> cleared;
    } cases[]{{rest, "above", nullptr},
              {rest, "below", nullptr},
              {high, "above", overHead},
              {low, "below", underStem},
              {inTriplet, "above", overTuplet}};
    for (const auto& [note, side, cleared] : cases) {
        const Score& score = Import(Part({Direction("<words font-size='10'>rit.</words>", side) + note}));
        const StaffText& text = At(0, 0).GetStaffMeasure()->texts.front();
        ASSERT_EQ(text.target, &At(0, 0));
        EXPECT_EQ(At(0, 0).tuplet != nullptr, &note == &inTriplet);
        const bool above = side == "above";
        const float usual = above ? -1.5f : 1.2f;
        float expected = usual;
        if (cleared) expected = above ? std::min(usual, cleared(At(0, 0))) : std::max(usual, cleared(At(0, 0)));
        if (cleared) {
            EXPECT_NE(expected, usual) << side << ": the note should reach beyond the usual height";
        }
        if (!above) expected += (25.4f / 72 * 10) / score.staffSize;
        EXPECT_NEAR(text.y, expected, 0.001) << side;
    }
}

TEST_F(MusicXmlImport, TakesTheTempoOfASoundOrAMetronome) {
    const std::pair<std::string_view, Tempo> Cases[]{
        {"<sound tempo='300'/>", Tempo()},
        {"<sound tempo='60.5'/>", {60, 64}},
        {"<direction-type><metronome><beat-unit>eighth</beat-unit><per-minute>120</per-minute></metronome>"
         "</direction-type>",
         {120, 32}},
        {"<direction-type><metronome><beat-unit>half</beat-unit><per-minute>50</per-minute></metronome>"
         "</direction-type><sound tempo='100'/>",
         {50, 128}},
        {"<direction-type><metronome><beat-unit>breve</beat-unit><per-minute>60</per-minute></metronome>"
         "</direction-type>",
         {60, 2}},
        {"<direction-type><metronome><per-minute>20000</per-minute></metronome></direction-type>", {20000, 64}},
        {"<direction-type><metronome><per-minute>100001</per-minute></metronome></direction-type>", Tempo()},
        {"<direction-type><metronome><beat-unit>half</beat-unit></metronome></direction-type>", {120, 128}},
    };
    for (const auto& [content, tempo] : Cases) {
        const Score& score =
            Import(Part({Pitched("C4"), Format("<direction>%s</direction>", content) + Pitched("C4")}));
        EXPECT_EQ(score.measures[1].tempo, tempo) << content;
    }
    Import(Part({"<direction><sound tempo='90'/></direction>" + Pitched("C4")}));
    EXPECT_EQ(score_->tempo, (Tempo{90, 64}));
}

TEST_F(MusicXmlImport, BarlinesGiveTheStyleOfTheMeasureTheyEnd) {
    using enum BarlineStyle;
    const auto right = [](std::string_view style, std::string_view repeat = "") {
        return Format("<barline><bar-style>%s</bar-style>%s</barline>", style, repeat);
    };
    const ByteString forward =
        "<barline location='left'><bar-style>heavy-light</bar-style>"
        "<repeat direction='forward'/></barline>";
    // The barlines of the first and the second of three measures, and the styles that the first two end with.
    const struct {
        ByteString first;
        ByteString second;
        std::pair<BarlineStyle, BarlineStyle> expected;
    } Cases[]{
        {right("light-light"), "", {Double, Normal}},
        {right("light-heavy"), "", {Final, Normal}},
        {right("light-heavy", "<repeat direction='backward'/>"), "", {EndRepeat, Normal}},
        {right("heavy-light", "<repeat direction='forward'/>"), "", {BeginRepeat, Normal}},
        {right("dashed"), right("regular"), {Normal, Normal}},
        // A barline in the middle of a measure gives its style to the end.
        {"<barline location='middle'><bar-style>light-light</bar-style></barline>", "", {Double, Normal}},
        // A repeat counts only under the style that draws it.
        {"<barline><repeat direction='backward'/></barline>", "", {Normal, Normal}},
        {right("light-heavy", "<repeat direction='forward'/>"), "", {Normal, Normal}},
        {right("heavy-light"), right("heavy", "<repeat direction='backward'/>"), {Normal, Normal}},
        {"", forward, {BeginRepeat, Normal}},
        {right("light-heavy", "<repeat direction='backward'/>"), forward, {DoubleRepeat, Normal}},
        {forward, "", {Normal, Normal}},
        {"", "<barline location='left'><bar-style>light-light</bar-style></barline>", {Normal, Normal}},
        // An ending that stops under another number than it started with is no ending.
        {"<barline location='left'><ending number='1' type='start'/></barline>",
         "<barline><ending number='1.' type='stop'/></barline>",
         {Normal, Normal}},
    };
    for (const auto& [first, second, expected] : Cases) {
        const Score& score = Import(Part({first, second, ""}));
        EXPECT_EQ(std::pair(score.measures[0].barlineStyle, score.measures[1].barlineStyle), expected)
            << first << second;
        EXPECT_TRUE(score.measureSpans.empty());
    }
    // The last part read wins.
    const Score& score = Import(Part({right("light-heavy"), "", ""}) + Part({right("regular"), "", ""}));
    EXPECT_EQ(score.measures[0].barlineStyle, Normal);
    // A score of several parts ends with a final barline, even where it ends a repeat; one part keeps its own. The
    // barline goes to the measure that was last when the part began.
    const ByteString backward = right("light-heavy", "<repeat direction='backward'/>");
    EXPECT_EQ(Import(Part({"", ""}) + Part({"", ""}) + Part({"", ""})).measures[1].barlineStyle, Final);
    EXPECT_EQ(Import(Part({"", backward}) + Part({"", backward})).measures[1].barlineStyle, Final);
    const Score& longer = Import(Part({"", ""}) + Part({"", "", ""}));
    EXPECT_EQ(std::pair(longer.measures[1].barlineStyle, longer.measures[2].barlineStyle), std::pair(Final, Normal));
    EXPECT_EQ(Import(Part({"", right("light-light")})).measures[1].barlineStyle, Double);
}

TEST_F(MusicXmlImport, GlissandosAndSlidesJoinTheirNotesByNumberAndLine) {
    // The notations of two notes, and the glissandos that join them: "w" wavy, "s" straight.
    const struct {
        ByteString first;
        ByteString second;
        std::string_view expected;
    } Cases[]{
        {"<glissando type='start' number='1' line-type='wavy'/>", "<glissando type='stop' number='1'/>", "w"},
        {"<glissando type='start' number='2' line-type='solid'/>",
         "<glissando type='stop' number='2' line-type='solid'/>", "s"},
        {"<glissando type='start' line-type='solid'/>", "<glissando type='stop'/>", ""},
        {"<glissando type='start' number='1' line-type='solid'/>", "<glissando type='stop' number='2'/>", ""},
        {"<slide type='start' number='1' line-type='solid'>gliss.</slide>", "<slide type='stop' number='1'/>", "s"},
        {"<slide type='start' number='1' line-type='solid'/>", "<slide type='stop' number='1'/>", ""},
        {"<glissando type='start' number='1' line-type='wavy'/>", "<slide type='stop' number='1'/>", "w"},
        {"<glissando type='start' number='1' line-type='wavy'/><slide type='start' number='1' line-type='solid'>"
         "gliss.</slide>",
         "<slide type='stop' number='1'/>", "s"},
    };
    for (const auto& [first, second, expected] : Cases) {
        const Score& score =
            Import(Part({Pitched("C4", "half", Notations(first)) + Pitched("G4", "half", Notations(second))}));
        ByteString found;
        for (const Link& link : score.links) {
            const bool joins = link.from && link.to && link.from->event == &At(0, 0) && link.to->event == &At(0, 1);
            if (joins) found += link.kind == LinkKind::WavyGlissando ? "w" : "s";
        }
        EXPECT_EQ(found, expected) << first << second;
    }
}

// Credits of every page take part, and a page number high up is as good a heading as any.
TEST_F(MusicXmlImport, ReadsTheHeadingsOfEveryPageAndTheScale) {
    const auto credit = [](int page, int x, int y, std::string_view text) {
        return Format("<credit page='%d'><credit-words default-x='%d' default-y='%d'>%s</credit-words></credit>", page,
                      x, y, text);
    };
    const Score& score = Import(
        "<defaults><scaling><millimeters>1.8</millimeters><tenths>10</tenths></scaling><page-layout><page-height>1552"
        "</page-height><page-width>1199</page-width></page-layout></defaults>" +
        credit(1, 600, 1400, "Lied") + credit(1, 1100, 1300, "Maker") + credit(1, 50, 1450, "1") +
        credit(2, 50, 1500, "Vervolg") + Part({""}));
    EXPECT_EQ(score.Title(), L"Vervolg");
    EXPECT_EQ(score.Heading(HeadingKind::Right).text, L"Maker");
    EXPECT_EQ(score.Heading(HeadingKind::Left).text, L"1");
    EXPECT_EQ(score.Heading(HeadingKind::Footer).text, L"");
    // The millimetres as they stand; the tenths scale the page, 1.8 mm for every 10 tenths.
    EXPECT_FLOAT_EQ(score.staffSize, 1.8f);
    EXPECT_NEAR(score.pageHeight, 279.4, 0.5);
}

TEST_F(MusicXmlImport, HeadingsComeFromTypedCreditsThenPositionsThenTheIdentification) {
    const auto credit = [](std::string_view type, int x, int y, std::string_view text, std::string_view font = "") {
        const ByteString typed = type.empty() ? ByteString() : Format("<credit-type>%s</credit-type>", type);
        return Format("<credit>%s<credit-words default-x='%d' default-y='%d' %s>%s</credit-words></credit>", typed, x,
                      y, font, text);
    };
    const ByteString page = "<defaults><page-layout><page-height>1700</page-height></page-layout></defaults>";
    struct Case {
        ByteString header;
        std::wstring_view title, composer, lyricist, rights;
    };
    const Case cases[]{
        {credit("title", 10, 10, "Lied") + credit("subtitle", 10, 10, "Deel") + credit("composer", 0, 0, "Maker"),
         L"Lied", L"Maker", L"", L""},
        {page + credit("", 300, 1500, "Lied") + credit("", 900, 1400, "Maker") + credit("", 100, 1450, "Dichter") +
             credit("", 600, 100, "Vrij"),
         L"Lied", L"Maker", L"Dichter", L"Vrij"},
        {page + credit("", 600, 100, "3 blad"), L"", L"", L"", L""},
        {credit("", 600, 1500, "Zonder pagina"), L"", L"", L"", L""},
        {"<movement-title>Beweging</movement-title><identification><creator type='composer'>Maker</creator>"
         "<creator type='lyricist'>Dichter</creator><rights>Vrij</rights></identification>",
         L"Beweging", L"Maker", L"", L"Vrij"},
        {credit("title", 0, 0, "Lied") + "<movement-title>Beweging</movement-title>", L"Lied", L"", L"", L""},
    };
    const WideString untitled = Score().Heading(HeadingKind::Title).text;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.header);
        const Score& score = Import(test.header + Part({""}));
        EXPECT_EQ(score.Heading(HeadingKind::Title).text, test.title.empty() ? untitled : test.title);
        EXPECT_EQ(score.Heading(HeadingKind::Right).text, test.composer);
        EXPECT_EQ(score.Heading(HeadingKind::Left).text, test.lyricist);
        EXPECT_EQ(score.Heading(HeadingKind::Footer).text, test.rights);
    }

    const FontSpec before = Score().Heading(HeadingKind::Title).font;
    const FontSpec& font = Import(credit("title", 0, 0, "Lied", "font-size='24' font-style='italic'") + Part({""}))
                               .Heading(HeadingKind::Title)
                               .font;
    EXPECT_EQ(font.face, before.face);
    EXPECT_NEAR(font.size, 8.4666, 1e-3);
    EXPECT_TRUE(font.Has(FontStyle::Italic));
    EXPECT_FALSE(font.Has(FontStyle::Bold));
    // A size below one point is taken as it stands.
    EXPECT_NEAR(
        Import(credit("title", 0, 0, "Lied", "font-size='0.5'") + Part({""})).Heading(HeadingKind::Title).font.size,
        0.17639, 1e-4);
}

TEST_F(MusicXmlImport, DefaultsSetTheStaffSizePaperAndSideMargins) {
    struct Case {
        ByteString defaults;
        float staffSize;
        int paperId;
        float leftMargin, rightMargin;
    };
    const Score fresh;
    const ByteString scale = "<scaling><millimeters>7.2</millimeters><tenths>40</tenths></scaling>";
    const auto layout = [&](const ByteString& content) { return scale + "<page-layout>" + content + "</page-layout>"; };
    const Case cases[]{
        {"", 8, fresh.paperId, fresh.leftMargin, fresh.rightMargin},
        {"<scaling><millimeters>40</millimeters></scaling>", 8, fresh.paperId, fresh.leftMargin, fresh.rightMargin},
        {layout("<page-width>1545</page-width><page-height>2000</page-height>"), 7.2f, fresh.paperId, 14, 14},
        {layout("<page-width>1200</page-width><page-height>1550</page-height>"), 7.2f,
         static_cast<int>(vesk::PaperId::Letter), 14, 14},
        {layout("<page-width>1200</page-width>"), 7.2f, fresh.paperId, 14, 14},
        {layout("<page-width>1166.7</page-width><page-height>1650</page-height><page-margins><left-margin>100"
                "</left-margin></page-margins>"),
         7.2f, static_cast<int>(vesk::PaperId::A4), 18, 14},
        {layout("<page-margins><left-margin>0</left-margin><right-margin>9000</right-margin></page-margins>"), 7.2f,
         static_cast<int>(vesk::PaperId::A4), 14, 1620},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.defaults);
        const Score& score = Import("<defaults>" + test.defaults + "</defaults>" + Part({""}));
        EXPECT_FLOAT_EQ(score.staffSize, test.staffSize);
        EXPECT_EQ(score.paperId, test.paperId);
        EXPECT_FLOAT_EQ(score.leftMargin, test.leftMargin);
        EXPECT_FLOAT_EQ(score.rightMargin, test.rightMargin);
    }

    // The fonts of lyrics and words: a face replaces the usual one, a size in points is taken in millimetres.
    const ByteString fonts =
        "<defaults><lyric-font font-family='Zangletter' font-size='10'/><word-font font-family='Woordletter'/>"
        "</defaults>";
    const Score& score = Import(
        fonts + Part({Direction("<words>dolce</words>") + Pitched("C4", "quarter", "<lyric><text>la</text></lyric>")}));
    const StaffText& words = At(0, 0).GetStaffMeasure()->texts.front();
    EXPECT_EQ(words.font.face, L"Woordletter");
    EXPECT_FLOAT_EQ(words.font.size, DefaultTextFont(StaffText::TenPoints).size);
    const FontSpec lyric = At(0, 0).FindLyric(0)->ResolveStyle(score);
    EXPECT_EQ(lyric.face, L"Zangletter");
    EXPECT_NEAR(lyric.size, 3.5278, 1e-4);
    EXPECT_EQ(lyric.sizeUnit, FontSizeUnit::DrawingUnits);
}

/// Each marking as kind, subtype, first and last measure, and the opening at either end: "H1 0-1 <" is a closing
/// hairpin over the first two measures.
ByteString LineMarkings(const Score& score) {
    constexpr std::pair<RangeKind, char> Kinds[]{
        {RangeKind::Hairpin, 'H'}, {RangeKind::PedalLine, 'P'}, {RangeKind::OctaveLine, 'O'}};
    std::vector<ByteString> found;
    for (const auto& [kind, letter] : Kinds) {
        for (const RangeMarking& marking : score.rangeMarkings[kind]) {
            const char* openings = marking.Start().opening > 0 ? " <" : marking.End().opening > 0 ? " >" : "";
            found.push_back(Format("%c%d %d-%d%s", letter, marking.subtype,
                                   marking.Start().staffMeasure->MeasureIndex(),
                                   marking.End().staffMeasure->MeasureIndex(), openings));
        }
    }
    std::ranges::sort(found);
    ByteString text;
    for (const ByteString& line : found) text += (text.empty() ? "" : ", ") + line;
    return text;
}

TEST_F(MusicXmlImport, LineMarkingsPairTheirStartsAndStopsByKindNumberAndStaff) {
    const auto wedge = [](std::string_view type, int number = 1) {
        return Direction(Format("<wedge type='%s' number='%d'/>", type, number), "below");
    };
    const auto pedal = [](std::string_view type, std::string_view line) {
        return Direction(Format("<pedal type='%s'%s/>", type, line), "below");
    };
    const auto shift = [](std::string_view type, int size) {
        return Direction(Format("<octave-shift type='%s' size='%d'/>", type, size));
    };
    const ByteString notes = Pitched("C5", "half") + Pitched("D5", "half");
    struct Case {
        std::vector<ByteString> measures;
        std::string_view markings;
        Keys keys;
    };
    const Case cases[]{
        // Two numbered wedges overlap; "continue" neither opens nor closes one.
        {{wedge("crescendo") + Pitched("C5", "half") + wedge("diminuendo", 2) + Pitched("D5", "half") +
              wedge("continue") + wedge("stop", 2),
          Pitched("C5", "whole") + wedge("stop")},
         "H0 0-1 >, H1 0-0 <",
         {72, 74, 72}},
        // A wedge that never stops, and a stop of another number, leave nothing.
        {{wedge("crescendo") + notes, wedge("stop", 2) + notes}, "", {72, 74, 72, 74}},
        // A pedal needs its line attribute, also to stop: this one stays open and is lost.
        {{pedal("start", " line='yes'") + notes + pedal("stop", ""), notes}, "", {72, 74, 72, 74}},
        // A stop ends every pedal of its staff; a change neither opens nor closes one.
        {{pedal("start", " line='yes'") + notes,
          pedal("start", " line='no'") + notes + pedal("change", " line='no'") + pedal("stop", " line='no'")},
         "P0 0-1, P1 1-1",
         {72, 74, 72, 74}},
        // A pedal that starts and stops where there are no notes, and a wedge after the last note of its measure.
        {{notes, pedal("start", " line='yes'") + pedal("stop", " line='yes'")}, "P0 1-1", {72, 74}},
        {{notes + wedge("crescendo") + wedge("stop")}, "H0 0-0 >", {72, 74}},
        // An octave line runs from the measure of its start to that of its last note, and only over its notes: one
        // over no note is not made, and a stop read at the head of the next measure leaves that measure's notes.
        {{notes + shift("down", 8), Pitched("C6", "whole") + shift("stop", 8)}, "O0 0-1", {72, 74, 84}},
        {{shift("down", 8) + notes, shift("stop", 8) + Pitched("C5", "whole")}, "O0 0-0", {72, 74, 72}},
        {{Pitched("C5", "half") + shift("down", 8) + shift("stop", 8) + Pitched("D5", "half")}, "", {72, 74}},
        // Fifteen below keeps the sounding pitches; other sizes are no octave shift at all.
        {{shift("up", 15) + notes, notes + shift("stop", 15) + shift("down", 22) + Pitched("C5", "whole"),
          shift("stop", 22)},
         "O3 0-1",
         {72, 74, 72, 74, 72}},
        // A stop of a shift beyond two octaves is no stop, so the line stays open and is lost.
        {{shift("down", 8) + notes, notes + shift("stop", 22)}, "", {72, 74, 72, 74}},
        // Eight above, over a bar line, in a part that sets the first note's pitch by its alteration.
        {{Pitched("F#5", "half") + shift("down", 8) + Pitched("F#5", "half"),
          Pitched("F#5", "half") + shift("stop", 8) + Pitched("F#5", "half")},
         "O0 0-1",
         {78, 78, 78, 78}},
    };
    for (const Case& test : cases) {
        Import(Part(test.measures));
        EXPECT_EQ(LineMarkings(*score_), test.markings) << test.measures.front();
        EXPECT_EQ(SoundingKeys(), test.keys) << test.measures.front();
    }
}

// A piano part writes its right hand first and its left hand after a backup, so a slur from the left hand up to the
// right can be read stop first.
// A stop ends the latest open slur of its number; one that comes before its start in the file ends nothing.
TEST_F(MusicXmlImport, ASlurStopReadBeforeItsStartIsDropped) {
    const auto slur = [](std::string_view type, std::string_view staff = "1") {
        return Format("<staff>%s</staff>", staff) + Notations(Format("<slur type='%s' number='2'/>", type));
    };
    const ByteString rest = "<note><rest/><type>half</type><staff>1</staff></note>";
    const ByteString backup = "<backup><duration>3</duration></backup>";
    const ByteString upwards = rest + Pitched("E5", "quarter", slur("stop")) + backup +
                               Pitched("C3", "quarter", slur("start", "2")) + Pitched("G3", "half", "<staff>2</staff>");
    const ByteString backwards = Pitched("E5", "quarter", slur("stop")) + Pitched("E5", "half", "<staff>1</staff>") +
                                 backup + Pitched("G3", "half", "<staff>2</staff>") +
                                 Pitched("C3", "quarter", slur("start", "2"));
    const ByteString within =
        Pitched("C3", "quarter", slur("start", "2")) + Pitched("G3", "quarter", "<staff>2</staff>") +
        Pitched("C4", "quarter", slur("stop", "2")) + backup + rest + Pitched("E5", "quarter", "<staff>1</staff>");
    const ByteString staves = "<attributes><staves>2</staves><time><beats>3</beats></time></attributes>";
    struct Case {
        ByteString measures;
        std::string_view slurs;
    };
    const Case cases[]{
        {Part({staves + upwards, upwards, within}), "0:48-1:76, 2:48-2:60"},
        {Part({staves + backwards, within}), "1:48-1:60"},
    };
    for (const Case& test : cases) {
        Import(test.measures);
        std::vector<ByteString> found;
        for (const Slur& slur : score_->slurs) {
            const auto end = [](const Event& event) {
                return Format("%d:%d", event.MeasureIndex(), SoundingKey(event.notes.front()));
            };
            found.push_back(end(*slur.first) + "-" + end(*slur.last));
        }
        std::ranges::sort(found);
        ByteString text;
        for (const ByteString& slur : found) text += (text.empty() ? "" : ", ") + slur;
        EXPECT_EQ(text, test.slurs) << test.measures;
    }
}

/// Low notes with every kind of marking below them, and a second staff that is in their way.
ByteString MarkedMusic() {
    const ByteString lyrics =
        "<lyric><syllabic>begin</syllabic><text>Schreeuwlelijk</text></lyric><lyric number='2'><text>la</text></lyric>";
    return Part({Direction("<dynamics><p/></dynamics>", "below") + Direction("<wedge type='crescendo'/>", "below") +
                     Direction("<pedal type='start' line='yes'/>", "below") + Direction("<words>dolce</words>") +
                     Pitched("C3", "16th", lyrics + Notations("<slur type='start'/>")) + Pitched("C3", "16th", lyrics) +
                     Pitched("C3", "eighth", Notations("<slur type='stop'/>")) + Pitched("D3"),
                 Direction("<wedge type='stop'/>") + Pitched("C3") + Direction("<pedal type='stop' line='yes'/>")}) +
           Part({Pitched("C6") + Pitched("C#6"), "<forward><duration>1</duration></forward>" + Pitched("C6")});
}

TEST_F(MusicXmlImport, PlacesMarkingsClearOfTheNotesAndMakesRoomForThem) {
    const Score& score = Import(MarkedMusic());
    const float lowestNote = At(0, 0).notes.front().LineOffset();
    const RangeMarking& hairpin = score.rangeMarkings[RangeKind::Hairpin].front();
    EXPECT_LT(hairpin.Start().x, At(0, 0).x);
    // It ends in the measure of its stop, at the place of its last note.
    EXPECT_EQ(hairpin.End().staffMeasure, At(1, 0).GetStaffMeasure());
    EXPECT_GT(hairpin.End().x, At(0, 3).x);
    EXPECT_GT(hairpin.Start().y, lowestNote);
    const RangeMarking& pedal = score.rangeMarkings[RangeKind::PedalLine].front();
    EXPECT_EQ(pedal.End().staffMeasure, At(1, 0).GetStaffMeasure());
    EXPECT_GT(At(0, 0).GetStaffMeasure()->dynamics.front().y, lowestNote);
    EXPECT_EQ(score.slurs.Count(), 1);

    // The verses hang from the lowest note of the staff, a lyric line apart, whatever else stands below it.
    const TextItem& first = *At(0, 0).FindLyric(0);
    const TextItem& second = *At(0, 0).FindLyric(1);
    EXPECT_TRUE(first.hyphen);
    constexpr float HeadClearance = 0.25f;
    EXPECT_NEAR(first.y, lowestNote + HeadClearance + 0.3528, 0.001);
    EXPECT_NEAR(second.y - first.y, 0.3528, 0.001);
    const System& system = *score.GetSystem(0);
    EXPECT_GT(system.StaffTop(1) + At(0, 0, 0, 1).notes.front().LineOffset(), system.StaffTop(0) + second.y);

    // The spacer rest of the "forward" is gone, and its room is left.
    EXPECT_EQ(score.GetVoiceAt(1, 1, 0)->EventCount(), 1);
    EXPECT_GT(At(1, 0, 0, 1).x, At(1, 0).x);
    EXPECT_FALSE(score.needsLayout);
}

// Low verses on a system push the next system on the page down by what they overlap; a new page moves nothing.
TEST_F(MusicXmlImport, LyricsMakeRoomBelowOnlyOnTheirOwnPage) {
    const ByteString verses =
        "<lyric><text>een</text></lyric><lyric number='2'><text>twee</text></lyric>"
        "<lyric number='3'><text>drie</text></lyric>";
    for (const std::string_view newSystem : {"new-system", "new-page"}) {
        const ByteString breakThere = Format("<print %s='yes'/>", newSystem);
        const Score& score = Import(Part({Pitched("C2", "whole", verses), breakThere + Pitched("C7", "whole")}));
        ASSERT_EQ(score.SystemCount(), 2) << newSystem;
        const System& first = *score.GetSystem(0);
        const System& next = *score.GetSystem(1);
        const TextItem& lowest = *At(0, 0).FindLyric(2);
        const float lyricOnPage = first.FirstMeasure()->staffMeasures[0].originY + lowest.y * score.staffSize;
        const float noteOnPage = next.FirstMeasure()->staffMeasures[0].originY +
                                 (At(1, 0).notes.front().LineOffset() - 0.25f) * score.staffSize;
        if (newSystem == "new-page") {
            EXPECT_NE(first.page, next.page);
            EXPECT_EQ(next.staves[0].extra, 0);
            continue;
        }
        EXPECT_GT(next.staves[0].extra, 0) << lyricOnPage << " " << noteOnPage;
        EXPECT_NEAR(lyricOnPage, noteOnPage, 0.01) << "moved by exactly the overlap";
    }
}

// What a syllable shows is what its own note says: no verse without a positive number, and nothing from a chord note.
TEST_F(MusicXmlImport, TakesEachSyllableAsItsNoteMarksIt) {
    const auto lyric = [](std::string_view attributes, std::string_view content) {
        return Format("<lyric %s>%s</lyric>", attributes, content);
    };
    Import(Part({Pitched("C4", "quarter",
                         lyric("number='1'", "<syllabic>begin</syllabic><text>Zon</text><extend type='start'/>") +
                             lyric("number='0'", "<text>nul</text>") + lyric("number='-1'", "<text>min</text>")) +
                 Pitched("E4", "quarter", "<chord/>" + lyric("", "<text>akkoord</text>")) +
                 Pitched("D4", "quarter",
                         lyric("", "<syllabic>middle</syllabic><text>ne</text><extend/>") +
                             lyric("number='2'", "<syllabic>end</syllabic><text>dag</text>")) +
                 Pitched("F4", "half", lyric("", "<syllabic>end</syllabic><text>schijn</text>"))}));
    const struct {
        int event;
        std::vector<std::wstring_view> texts;
        std::vector<bool> hyphens, extenders;
    } cases[] = {
        {0, {L"Zon"}, {true}, {true}},
        {1, {L"dag", L"ne"}, {false, true}, {false, false}},
        {2, {L"schijn"}, {false}, {false}},
    };
    for (const auto& test : cases) {
        const Chord& chord = At(0, test.event);
        ASSERT_EQ(chord.lyrics.Count(), std::ssize(test.texts)) << test.event;
        for (int index = 0; index < chord.lyrics.Count(); ++index) {
            const TextItem& syllable = chord.lyrics[index];
            EXPECT_EQ(syllable.text, test.texts[index]) << test.event;
            EXPECT_EQ(syllable.hyphen, test.hyphens[index]) << test.event;
            EXPECT_EQ(syllable.extender, test.extenders[index]) << test.event;
        }
    }
    EXPECT_EQ(At(0, 0).notes.Count(), 2);
    // The note holds its last syllable first, yet each stands on the line of its own verse.
    const Chord& twoVerses = At(0, 1);
    EXPECT_EQ(twoVerses.FindLyric(0)->text, L"ne");
    EXPECT_EQ(twoVerses.FindLyric(1)->text, L"dag");
    EXPECT_LT(twoVerses.FindLyric(0)->y, twoVerses.FindLyric(1)->y);
}

// A verse numbered beyond what the model holds still shows, on its last line, and hangs as far down as its number says.
TEST_F(MusicXmlImport, ShowsVersesNumberedBeyondTheModelsOnItsLast) {
    Import(
        Part({Pitched("C4", "quarter", "<lyric number='21'><text>ver</text></lyric>") +
              Pitched("D4", "quarter", "<lyric number='1000'><text>verder</text></lyric>") +
              Pitched("E4", "half", "<lyric number='3.5'><text>drie</text></lyric><lyric><text>een</text></lyric>")}));
    ASSERT_NE(At(0, 0).FindLyric(MaxVerse), nullptr);
    ASSERT_NE(At(0, 1).FindLyric(MaxVerse), nullptr);
    EXPECT_EQ(At(0, 0).FindLyric(MaxVerse)->text, L"ver");
    EXPECT_EQ(At(0, 1).FindLyric(MaxVerse)->text, L"verder");
    EXPECT_GT(At(0, 1).FindLyric(MaxVerse)->y, At(0, 0).FindLyric(MaxVerse)->y);
    ASSERT_NE(At(0, 2).FindLyric(2), nullptr);
    EXPECT_EQ(At(0, 2).FindLyric(2)->text, L"drie");
    EXPECT_EQ(At(0, 2).FindLyric(0)->text, L"een");
}

// A hairpin under a staff pushes the staff below it down, as far as the high notes there would reach into it.
TEST_F(MusicXmlImport, ALineMakesRoomOnTheStaffItWouldMeet) {
    const auto wedge = [](std::string_view type) { return Direction(Format("<wedge type='%s'/>", type), "below"); };
    const Score& score =
        Import(Part({wedge("crescendo") + Pitched("G4", "half") + Pitched("G4") + wedge("stop") + Pitched("G4")}) +
               Part({Pitched("E7", "whole")}));
    const RangeMarking& hairpin = score.rangeMarkings[RangeKind::Hairpin].front();
    const System& system = *score.GetSystem(0);
    EXPECT_GT(system.staves[1].extra, 0);
    const float hairpinBottom = system.StaffTop(0) + hairpin.Start().y + HairpinOpening;
    const float highestAbove = system.StaffTop(1) + At(0, 0, 0, 1).notes.back().LineOffset() - 0.25f;
    EXPECT_NEAR(hairpinBottom, highestAbove, 0.01);
}

// The bass of a song goes low between the bars where its pedal starts and stops.
TEST_F(MusicXmlImport, APedalHeldThroughASongStaysNearItsStaffAndClearOfTheNextSystem) {
    const auto pedal = [](std::string_view type) {
        return Direction(Format("<pedal type='%s' line='yes'/>", type), "below");
    };
    const ByteString bass = "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>";
    const ByteString newSystem = "<print new-system='yes'/>";
    const ByteString voice = Pitched("G4", "whole");
    const Score& score = Import(Part({voice, voice, newSystem + voice, voice}) +
                                Part({bass + pedal("start") + Pitched("C3", "whole"), Pitched("C1", "whole"),
                                      newSystem + Pitched("C1", "whole"), Pitched("C3", "whole") + pedal("stop")}));
    ASSERT_EQ(score.SystemCount(), 2);
    const RangeMarking& line = score.rangeMarkings[RangeKind::PedalLine].front();
    EXPECT_EQ(line.End().staffMeasure, At(3, 0, 0, 1).GetStaffMeasure());
    EXPECT_LT(line.Start().y, At(1, 0, 0, 1).notes.front().LineOffset());
    EXPECT_GT(line.Start().y, At(0, 0, 0, 1).notes.front().LineOffset());

    const System& first = *score.GetSystem(0);
    const System& next = *score.GetSystem(1);
    const float lineBottom = first.y + (first.StaffTop(1) + line.Start().y) * score.staffSize;
    EXPECT_LT(lineBottom, next.y + next.StaffTop(0) * score.staffSize);
}

// A key or clef holds from its bar to the end of the score, also through bars that a shorter part does not write.
TEST_F(MusicXmlImport, KeysAndClefsHoldToTheLastBarAndTablatureTakesOnlyUsableStrings) {
    const auto key = [](int fifths) {
        return Format("<attributes><key><fifths>%d</fifths></key></attributes>", fifths);
    };
    const ByteString bass = "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>";
    const auto string = [](std::string_view line, std::string_view step, std::string_view octave) {
        return Format(
            "<staff-tuning line='%s'><tuning-step>%s</tuning-step><tuning-octave>%s</tuning-octave>"
            "</staff-tuning>",
            line, step, octave);
    };
    const ByteString fourStrings =
        "<attributes><clef><sign>TAB</sign></clef><staff-details><staff-lines>4</staff-lines>" + string("1", "E", "1") +
        string("2", "A", "1") + string("3", "D", "2") + string("4", "G", "2") + string("0", "C", "4") +
        string("5", "C", "4") + string("4", "A", "9") + "</staff-details></attributes>";
    const ByteString note = Pitched("C4");
    const Score& score = Import(Part({key(2) + note, note, key(-3) + note, note, note}) +
                                Part({note, bass + key(1) + note, note}) + Part({fourStrings + Pitched("A1")}));
    std::vector<Key> keys;
    std::vector<Clef> clefs;
    for (const Measure& measure : score.measures) {
        for (const StaffMeasure& staffMeasure : measure.staffMeasures) keys.push_back(staffMeasure.key);
        clefs.push_back(measure.staffMeasures[1].clef);
    }
    using enum Key;
    EXPECT_EQ(keys, (std::vector{D, C, C, D, G, C, EFlat, G, C, EFlat, G, C, EFlat, G, C}));
    EXPECT_EQ(clefs, (std::vector{Clef::Treble, Clef::Bass, Clef::Bass, Clef::Bass, Clef::Bass}));
    const Staff& bassTab = score.staves[2];
    EXPECT_EQ(bassTab.type, StaffType::Tablature);
    ASSERT_TRUE(bassTab.tuning);
    EXPECT_EQ(std::vector(bassTab.tuning->Pitches().begin(), bassTab.tuning->Pitches().end()),
              (std::vector<uint8_t>{28, 33, 38, 43}));
}

// A later part that adds a staff halfway carries the clefs and key that it reads from there on, also through the
// measures after its own end.
TEST_F(MusicXmlImport, ALaterPartCarriesItsClefsAndKeysOnThroughTheMeasuresBeforeIt) {
    const ByteString note = Pitched("C4");
    const ByteString secondStaff =
        "<attributes><staves>2</staves><key><fifths>3</fifths></key><clef number='2'><sign>F</sign><line>4</line>"
        "</clef></attributes>";
    Import(Part({note, note, note, note}) + Part({note, secondStaff + note, note}));
    ASSERT_EQ(score_->StaffCount(), 3);
    std::vector<std::tuple<Key, Clef, Key, Clef>> found;
    for (const Measure& measure : score_->measures) {
        const StaffMeasure& upper = measure.staffMeasures[1];
        const StaffMeasure& lower = measure.staffMeasures[2];
        found.emplace_back(upper.key, upper.clef, lower.key, lower.clef);
    }
    using enum Key;
    const std::tuple before(C, Clef::Treble, C, Clef::Treble);
    const std::tuple after(A, Clef::Treble, A, Clef::Bass);
    EXPECT_EQ(found, (std::vector{before, after, after, after}));
}

// A tablature clef read again gives the staff its usual six strings, whatever strings the staff had been given.
TEST_F(MusicXmlImport, ATablatureClefReadAgainRestoresSixStrings) {
    const ByteString tab = "<attributes><clef><sign>TAB</sign></clef></attributes>";
    const ByteString fourLines = "<attributes><staff-details><staff-lines>4</staff-lines></staff-details></attributes>";
    const Score& score = Import(Part({tab + fourLines + Pitched("A1"), Pitched("A1")}) +
                                Part({tab + fourLines + Pitched("A1"), tab + Pitched("A1")}));
    EXPECT_EQ(score.staves[0].lines, 4);
    EXPECT_EQ(score.staves[1].type, StaffType::Tablature);
    EXPECT_EQ(score.staves[1].lines, 6);
}

// Only the part of the first staff carries its clef, key and time on; measures that a later part adds take none.
TEST_F(MusicXmlImport, MeasuresAddedByALaterPartTakeOverNothing) {
    const ByteString attributes =
        "<attributes><key><fifths>2</fifths></key><time><beats>3</beats><beat-type>4</beat-type></time>"
        "<clef><sign>F</sign><line>4</line></clef></attributes>";
    const ByteString half = Pitched("C3", "half");
    const Score& score = Import(Part({attributes + half, half}) + Part({attributes + half, half, half}));
    const auto attributesOf = [&](int measure) {
        const Measure& found = score.measures[measure];
        return std::tuple(found.timeSignature.beats, found.staffMeasures[0].key, found.staffMeasures[0].clef,
                          found.staffMeasures[1].key, found.staffMeasures[1].clef);
    };
    EXPECT_EQ(attributesOf(1), std::tuple(3, Key::D, Clef::Bass, Key::D, Clef::Bass));
    EXPECT_EQ(attributesOf(2), std::tuple(4, Key::C, Clef::Treble, Key::C, Clef::Treble));
}

TEST_F(MusicXmlImport, ReadsTimeSignaturesAndClefsByTheirSymbolsAndSigns) {
    using enum TimeSignatureKind;
    const std::pair<std::string_view, TimeSignature> Times[]{
        {"<time symbol='common'><beats>3</beats><beat-type>4</beat-type></time>", {Common, 4, 4}},
        {"<time symbol='cut'><beats>3</beats><beat-type>4</beat-type></time>", {AllaBreve, 2, 2}},
        {"<time symbol='single-number'><beats>3+2</beats><beat-type>8</beat-type></time>", {Numeric, 3, 8}},
        {"<time><beats>6</beats></time>", {Numeric, 6, 4}},
        {"<time/>", {Numeric, 4, 4}},
    };
    const auto clef = [](std::string_view sign, std::string_view line, std::string_view octaveChange = "0") {
        return Format("<clef><sign>%s</sign><line>%s</line><clef-octave-change>%s</clef-octave-change></clef>", sign,
                      line, octaveChange);
    };
    const std::pair<ByteString, Clef> Clefs[]{
        {clef("F", "4"), Clef::Bass},
        {clef("G", "2", "1"), Clef::Treble},
        {clef("C", "3"), Clef::Alto},
        {clef("G", "2", "-1"), Clef::TrebleOctaveDown},
        {clef("C", "4"), Clef::Tenor},
        {clef("C", "1"), Clef::Alto},
        {clef("X", "1"), Clef::Alto},
        // A clef of a staff that the part does not have ends the clefs of the element.
        {"<clef number='0'><sign>F</sign></clef>" + clef("G", "2"), Clef::Alto},
        {"<clef number='3'><sign>F</sign></clef>" + clef("G", "2"), Clef::Alto},
        {"<clef number='2'><sign>F</sign></clef>" + clef("G", "2"), Clef::Treble},
    };
    std::vector<ByteString> measures;
    for (const auto& time : Times) measures.push_back(Format("<attributes>%s</attributes>", time.first));
    for (const auto& [element, expected] : Clefs) measures.push_back("<attributes>" + element + "</attributes>");
    // Fewer staves than the part has leave it its staves.
    measures.front() = "<attributes><staves>2</staves></attributes>" + measures.front() +
                       "<attributes><staves>1</staves></attributes>";
    const Score& score = Import(Part(measures));
    ASSERT_EQ(score.staves.Count(), 2);
    for (size_t index = 0; index < std::size(Times); ++index) {
        EXPECT_EQ(score.measures[static_cast<int>(index)].timeSignature, Times[index].second) << Times[index].first;
    }
    for (size_t index = 0; index < std::size(Clefs); ++index) {
        EXPECT_EQ(score.measures[static_cast<int>(std::size(Times) + index)].staffMeasures[0].clef, Clefs[index].second)
            << Clefs[index].first;
    }
}

TEST_F(MusicXmlImport, TheScorePartNamesItsPartAndChoosesAProgram) {
    struct Case {
        std::string_view scorePart;
        std::wstring_view name, abbreviation;
        int program;
    };
    const Case cases[]{
        {"<score-part id='P'><part-name>Fluit</part-name><part-abbreviation>Fl.</part-abbreviation><midi-instrument "
         "id='I'><midi-program>74</midi-program></midi-instrument><midi-instrument id='J'><midi-program>2"
         "</midi-program></midi-instrument></score-part>",
         L"Fluit", L"Fl.", 73},
        {"<score-part id='P'><midi-instrument id='I'><midi-program>129</midi-program></midi-instrument></score-part>",
         L"", L"", 0},
        {"<score-part id='P'><midi-instrument id='I'><midi-program>0</midi-program></midi-instrument></score-part>",
         L"", L"", 0},
        {"<score-part id='p'><part-name>Fluit</part-name><midi-instrument id='I'><midi-program>74</midi-program>"
         "</midi-instrument></score-part>",
         L"", L"", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.scorePart);
        const Score& score = Import("<part-list>" + ByteString(test.scorePart) + "</part-list>" + Part({""}));
        EXPECT_EQ(score.parts.front().name, test.name);
        EXPECT_EQ(score.parts.front().shortName, test.abbreviation);
        EXPECT_EQ(score.staves[0].program, test.program);
    }
    // A part without an id still gets its staff and measures, but nothing of an entry without one.
    const Score& score = Import(
        "<part-list><score-part id=''><part-name>Fluit</part-name></score-part></part-list>"
        "<part><measure>" +
        Pitched("C4") + "</measure></part>");
    EXPECT_EQ(score.StaffCount(), 1);
    EXPECT_EQ(score.MeasureCount(), 1);
    EXPECT_EQ(score.parts.front().name, L"");
}

TEST_F(MusicXmlImport, MapsDrumsAndFrets) {
    const Score& score = Import(
        "<part-list><score-part id='P'><score-instrument "
        "id='I'><instrument-name>Bel</instrument-name></score-instrument>"
        "<midi-instrument id='I'><midi-unpitched>43</midi-unpitched></midi-instrument></score-part></part-list>" +
        Part({"<attributes><clef><sign>percussion</sign></clef></attributes><note><unpitched><display-step>G</"
              "display-step>"
              "<display-octave>5</display-octave></unpitched><instrument id='I'/><type>half</type></note>"}) +
        Part({"<attributes><key><fifths>-1</fifths></key><clef><sign>TAB</sign></clef></attributes>" +
              Pitched("C4", "half", Notations("<technical><string>6</string><fret>2</fret></technical>")) +
              Pitched("C4", "half", Notations("<technical><string>0</string></technical>"))}));
    EXPECT_EQ(SoundingKeys(), (Keys{42, 42, 60}));
    EXPECT_EQ(score.staves[0].GetDrumKit().StaffPosition(42), 9);
    // The fret's pitch is spelled in the key: G flat in F major.
    EXPECT_EQ(score.GetStaffMeasureAt(0, 1)->voices[0].events.front().notes.front().accidental, Accidental::Flat);
}

/// An octave line moves the written notes to where they read at its pitch; a note without a pitch, placed by its
/// display step or by its instrument, stays where the file shows it.
TEST_F(MusicXmlImport, AnOctaveLineMovesOnlyPitchedNotes) {
    const ByteString unpitched =
        "<note><unpitched><display-step>E</display-step><display-octave>5</display-octave></unpitched>"
        "<type>quarter</type></note>";
    const ByteString grace =
        "<note><grace/><unpitched><display-step>G</display-step><display-octave>5</display-octave></unpitched>"
        "<type>eighth</type></note>";
    Import(Part({Direction("<octave-shift type='down' size='8'/>") + Pitched("C6") + unpitched + grace +
                 Pitched("D6", "half") + Direction("<octave-shift type='stop' size='8'/>")}));
    ASSERT_EQ(score_->rangeMarkings[RangeKind::OctaveLine].Count(), 1);
    std::vector<int> steps;
    ForEachNote(*score_, [&](const Note& note) { steps.push_back(note.step - MiddleCStep); });
    EXPECT_EQ(steps, (std::vector<int>{7, 9, 11, 8}));
}

/// A drum part names its instruments in the part list; only those with a name and a MIDI note count.
TEST_F(MusicXmlImport, ADrumPartGetsOneKitThatFillsWithTheInstrumentsItPlays) {
    const auto instrument = [](std::string_view id, std::string_view name, std::string_view unpitched) {
        return Format(
            "<score-instrument id='%s'><instrument-name>%s</instrument-name></score-instrument>"
            "<midi-instrument id='%s'>%s</midi-instrument>",
            id, name, id, unpitched);
    };
    const auto drum = [](std::string_view step, std::string_view octave, std::string_view id, bool inChord = false) {
        return Format(
            "<note>%s<unpitched><display-step>%s</display-step><display-octave>%s</display-octave>"
            "</unpitched><instrument id='%s'/><type>quarter</type></note>",
            inChord ? "<chord/>" : "", step, octave, id);
    };
    // Ids are cut to 259 characters on both sides, so a longer one still finds its instrument.
    const std::string longId(300, 'L');
    const Score& score =
        Import("<part-list><score-part id='P'>" + instrument("S", "Snare", "<midi-unpitched>39</midi-unpitched>") +
               instrument(longId, "Tom", "<midi-unpitched>46</midi-unpitched>") +
               instrument("H", "Hihat", "<midi-unpitched>43</midi-unpitched>") +
               instrument("T", "", "<midi-unpitched>48</midi-unpitched>") + instrument("B", "Bel", "") +
               instrument("C", "Crash", "<midi-unpitched>50</midi-unpitched>") +
               instrument("S", "Snare", "<midi-unpitched>41</midi-unpitched>") + "</score-part></part-list>" +
               Part({"<attributes><clef><sign>percussion</sign></clef></attributes>" + drum("C", "5", "S") +
                     drum("C", "5", "S") + drum("G", "5", "H") + drum("A", "4", longId) + drum("E", "4", "X") +
                     drum("E", "5", "X", true)}));

    ASSERT_EQ(score.customDrumKits.Count(), 1);
    const DrumKit& kit = score.staves[0].GetDrumKit();
    EXPECT_GE(kit.id, DrumKit::FirstCustomId);
    EXPECT_EQ(kit.StaffPosition(40), 5) << "of two instruments with one id the one read last plays";
    EXPECT_EQ(kit.StaffPosition(38), std::nullopt);
    EXPECT_EQ(kit.StaffPosition(42), 9);
    EXPECT_EQ(kit.StaffPosition(47), std::nullopt) << "an instrument without a name is not listed";
    EXPECT_EQ(kit.StaffPosition(49), std::nullopt) << "only the instruments met in the notes fill the kit";
    int named = 0;
    for (int note = 0; note < PitchCount; ++note) named += kit.StaffPosition(note).has_value();
    EXPECT_EQ(kit.StaffPosition(45), 3);
    EXPECT_EQ(named, 3);

    // An instrument that the part does not list keeps its written place, and as a chord note it is left out.
    std::vector<int> steps;
    ForEachNote(score, [&](const Note& note) { steps.push_back(note.step); });
    ASSERT_EQ(steps.size(), 5);
    EXPECT_EQ(steps[4], MiddleCStep + 2) << "E4";
}

// The part list's instruments are read once for an entry, however many parts name it; each part still gets a kit of
// its own, and of two instruments with one id the first is named.
TEST_F(MusicXmlImport, PartsThatNameOneEntryEachGetAKitOfItsInstruments) {
    const ByteString drum =
        "<attributes><clef><sign>percussion</sign></clef></attributes><note><unpitched><display-step>C</display-step>"
        "<display-octave>5</display-octave></unpitched><instrument id='S'/><type>quarter</type></note>";
    const ByteString part = "<part id='P'><measure>" + drum + "</measure></part>";
    Import(
        "<part-list><score-part id='P'><score-instrument id='S'><instrument-name>Snare</instrument-name>"
        "</score-instrument><score-instrument id='S'><instrument-name>Other</instrument-name></score-instrument>"
        "<midi-instrument id='S'><midi-unpitched>39</midi-unpitched></midi-instrument></score-part></part-list>" +
        part + part);
    ASSERT_EQ(score_->customDrumKits.Count(), 2);
    EXPECT_NE(score_->staves[0].drumKitId, score_->staves[1].drumKitId);
    for (const Staff& staff : score_->staves) {
        const DrumKit& kit = staff.GetDrumKit();
        EXPECT_EQ(kit.StaffPosition(38), 5) << staff.index;
        EXPECT_EQ(kit.GetNoteEntry(38).name, L"Snare") << staff.index;
    }
    EXPECT_EQ(SoundingKeys(), (Keys{38, 38}));
}

TEST_F(MusicXmlImport, DamagedDocumentsGiveASoundScoreOrAFailure) {
    const ByteString whole = "<score-partwise>" + MarkedMusic() + "</score-partwise>";
    std::mt19937 random(1);
    for (int round = 0; round < 60; ++round) {
        ByteString damaged = whole.substr(0, round % 3 == 0 ? random() % whole.size() + 1 : whole.size());
        for (char& character : damaged) {
            if (character >= '0' && character <= '9' && random() % 4 == 0) character = "0189-"[random() % 5];
        }
        damaged[random() % damaged.size()] = static_cast<char>(random());
        if (Open(damaged).result == TaskResult::Done) {
            EXPECT_TRUE(IsConsistent(*score_)) << damaged;
        }
    }
}

}  // namespace
}  // namespace varnelo
