/*
 * Checks the disc look-up and the ripping of CD tracks: the id computed from a table of contents,
 * the titles fetched for it, the track dialog, and the WAV file made for the transcription.
 * CdTracks puts a simulated three-track disc and a loopback server behind the real code; a look-up
 * test uploads its JSON answers first, then runs the dialog or the loader. A dialog's script is
 * registered before the call that opens it, because that call returns only when the dialog has
 * closed. Sector numbers in the tables start at 0, while ids and look-ups use addresses 150
 * higher.
 */
#include <dbt.h>

#include <gtest/gtest.h>

#include "app/services/cd_audio_services.h"
#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/fixtures/vesk/net/loopback_server.h"
#include "tests/fixtures/vesk/net/mail_readback.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/audio/sound_cache.h"
#include "vesk/audio/wav_file.h"
#include "vesk/audioui/cd_track_dialog.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/net/https_request.h"

namespace varnelo {
namespace {

using namespace vesk;

// This is 1/32768 enlarged by one part in 32768. 32767 * 32769 is 2^30 - 1, so the largest 16-bit
// sample comes out as 1.0F after rounding, and -32768 lands just below -1. The quotient is exact
// in a float, which lets the rip be compared for equality instead of within a tolerance.
constexpr float SampleScale = 32'769.0F / 1'073'741'824.0F;

TocEntries TocOf(const std::vector<uint32_t>& starts, uint32_t leadOut, size_t dataTracks = 0) {
    TocEntries toc{};
    for (size_t at = 0; at < starts.size(); ++at) {
        toc[at].startSector = starts[at];
        toc[at].isAudio = at + dataTracks < starts.size();
        // A track runs up to the next start, and the last one up to the lead-out: starts 0, 15000,
        // 30000, 52000 with lead-out 70000 give 15000, 15000, 22000 and 18000 sectors.
        toc[at].sectorCount = (at + 1 < starts.size() ? starts[at + 1] : leadOut) - starts[at];
    }
    toc[starts.size()].startSector = leadOut;
    return toc;
}

/// The reference library's id for each line "LEADOUT OFFSET..." (addresses with the lead-in).
StringList ReferenceDiscIds(const ByteString& lines) {
    TempFolder folder;
    const WideString input = folder.Write(L"tocs.txt", lines);
    // The first number of a line is the lead-out and the rest are track offsets, so a line of four
    // numbers is a disc of tracks 1 to 3. The result is written under a .part name and then
    // renamed, so the final name appears only when the file is complete; the polling loop below
    // relies on that.
    const WideString script = folder.Write(L"ids.py", R"(import libdiscid, os, sys
out = []
for line in open(sys.argv[1]):
    numbers = [int(n) for n in line.split()]
    out.append(libdiscid.put(1, len(numbers) - 1, numbers[0], numbers[1:]).id)
open(sys.argv[2] + ".part", "w").write("\n".join(out))
os.replace(sys.argv[2] + ".part", sys.argv[2])
)");
    const WideString result = folder.Path(L"ids.txt");
    WideString command =
        Format(L"python3 -B \"%s\" \"%s\" \"%s\"", HostPath(script), HostPath(input), HostPath(result));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, which is why a mutable string is passed.
    EXPECT_TRUE(CreateProcessW(L"Z:\\usr\\bin\\python3", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    for (int i = 0; i < 150 && !FileExists(result); ++i) Sleep(100);
    return Split(Utf8ToWide(folder.Read(L"ids.txt")), L'\n');
}

TEST(CdDiscIds, AreThoseOfTheReferenceLibrary) {
    struct Disc {
        TocEntries toc;
        size_t audio;
    };
    const Disc discs[] = {
        {TocOf({0}, 13'000), 1},
        {TocOf({0, 600, 1050, 2250, 20'000, 20'017}, 200'000), 6},
        // An enhanced CD: the data track after the audio is left out, and the audio ends where its last track ends.
        {TocOf({0, 15'000, 30'000, 52'000}, 70'000, 1), 3},
    };
    ByteString lines;
    StringList ids;
    for (const Disc& disc : discs) {
        const CdTrackList list{.trackCount = static_cast<uint8_t>(disc.audio + (disc.audio == 3 ? 1 : 0))};
        const size_t audio = CountLookupTracks(list, disc.toc);
        ASSERT_EQ(audio, disc.audio);
        const uint32_t leadOut = LookupLeadOut(disc.toc, audio);
        AppendFormat(lines, "%u", leadOut);
        // The table counts from 0 and the reference library wants addresses with the lead-in,
        // hence the 150. LookupLeadOut has added it already, so the lead-out is printed as it is.
        for (size_t track = 0; track < audio; ++track) AppendFormat(lines, " %u", disc.toc[track].startSector + 150);
        lines += "\n";
        ids.push_back(ComputeDiscId(disc.toc, audio, leadOut));
    }
    // The last audio track starts at 30000 and is 22000 sectors long; the disc's own lead-out of
    // 70000 must not be used.
    EXPECT_EQ(LookupLeadOut(discs[2].toc, 3), 52'000u + 150);
    EXPECT_EQ(ReferenceDiscIds(lines), ids);
    // A 20-byte SHA-1 digest takes 28 characters in base 64, the last of them padding, which is
    // written here as a hyphen.
    for (const WideString& id : ids) {
        EXPECT_EQ(id.size(), 28u);
        EXPECT_TRUE(id.ends_with(L'-'));
    }
    EXPECT_EQ(TocText(discs[1].toc, 6, 200'150), L"1+6+200150+150+750+1200+2400+20150+20167");
}

/// A disc of three tracks in a simulated drive, and the service on loopback under the test's authority.
class CdTracks : public testing::Test {
protected:
    CdTracks() {
        SetSoundCacheFolder(cache_.Path());
        EXPECT_TRUE(
            WriteSettingString(L"Settings", L"DiscLookupHost", Format(L"localhost:%d", int{servers_.Port(L"https")})));
    }
    // Runs before cache_ is destroyed, so the sound cache no longer points at the folder when that
    // goes.
    ~CdTracks() override { SetSoundCacheFolder({}); }

    // An id of a single hyphen sets the answer to the look-up by table of contents. A failing
    // ASSERT leaves only this helper, not the test that called it, though the test is marked as
    // failed.
    void Serve(std::wstring_view id, std::string_view json) {
        ASSERT_EQ(HttpsRequest(task_, "PUT", servers_.Url(L"https", "/upload/discid-" + WideToUtf8(id)), {},
                               {.text = ByteString(json)}, nullptr),
                  TaskResult::Done);
    }

    /// The id the disc has, from its own TOC.
    WideString DiscId() {
        CdTrackList list{.useLookup = false};
        TocEntries toc;
        EXPECT_EQ(ReadTrackList(task_, list, toc), TaskResult::Done);
        // The count of 3 matches the audio tracks of drives_ and has to change with them.
        return ComputeDiscId(toc, 3, LookupLeadOut(toc, 3));
    }

    // Members are destroyed in reverse order, so each scoped registration ends before the object
    // that it refers to. The three tracks start at sectors 0, 600 and 1050, with the lead-out at
    // 2250.
    SimulatedCdDrives drives_{SimulatedCdDisc{.audioTracks = {600, 450, 1200}, .writer = true}};
    ScopedService<OpticalDrives> drivesService_{drives_};
    std::unique_ptr<DiscLookupNetwork> network_ = NewDiscLookupNetwork();
    ScopedService<DiscLookupNetwork> networkService_{*network_};
    LoopbackServer& servers_ = LoopbackServer::Shared();
    TempFolder cache_;
    RecordingTask task_;
};

// The two placeholders are the disc id and the title of the first track. Titles go into the JSON
// as they are, so they must not hold quotes or backslashes.
constexpr char Release[] = R"({"releases": [{"title": "Etudes", "date": "1999-04-01",
  "artist-credit": [{"name": "Anna", "joinphrase": " & "}, {"name": "Bram", "joinphrase": ""}],
  "media": [{"discs": [{"id": "%s"}], "tracks": [{"title": "%s"}, {"title": "Aarde"}, {"title": "Maan"}]}]}]})";

TEST_F(CdTracks, TheDialogRipsTheChosenTrackWithEverySampleUnderItsLookedUpName) {
    ASSERT_TRUE(servers_.IsRunning());
    // The id inside the answer is in lower case while the request uses the real one, so the match
    // has to ignore case.
    Serve(DiscId(), Format(Release, WideToUtf8(ToLower(DiscId())), "Zee"));
    // Empties the record of requests, so that requests[0] below is the dialog's own look-up; the
    // uploaded answer stays.
    servers_.Clear();
    std::vector<ClipList> clips;
    std::vector<WideString> titles;
    bool confirmed = false;
    {
        gui::ExpectDialog user(L"Laad Audio-CD-Track(s)", [](DialogItems dialog) {
            gui::Screenshot(dialog, L"cd_track_dialog");
            EXPECT_EQ(gui::FindLayoutFaults(dialog), StringList());
            const ItemRect client = dialog.ClientRect();
            EXPECT_EQ(std::pair(client.width, client.height),
                      std::pair(dialog.DluToPixelsX(240), dialog.DluToPixelsY(216)));
            EXPECT_EQ(dialog.Combo(103).SelectedText(), L"V:\\ VARNELO  (CD-ROM of gebrande CD-R)");
            const ListView tracks(dialog.Item(106));
            ASSERT_EQ(tracks.GetCount(), 3);
            // Sorted by name, the first row is the second track.
            gui::Click(tracks.Header(), POINT{tracks.CellRect(0, 2).x + 10, 8});
            EXPECT_EQ(tracks.GetItemText(0, 2), L"Aarde");
            // 450 sectors at 75 a second make 6 seconds.
            EXPECT_EQ(tracks.GetItemText(0, 3), L"0:06");
            tracks.SelectOnly(0);
            gui::Click(dialog.Item(IDOK));
        });
        confirmed = ShowCdTrackDialog(nullptr, clips, titles);
    }
    ASSERT_TRUE(confirmed);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(titles, StringList{L"Aarde"});
    // The same track gets mark 2 in the double-click test, where it is in the second row; here
    // sorting has put it in the first.
    EXPECT_EQ(clips[0].mark, 1);
    const SoundStreamRef stream = OpenClipListStream(clips[0]);
    // A CD sector holds 588 stereo frames, so the track has 264600.
    ASSERT_EQ(stream->GetLength(), 450 * 588);
    const Samples samples = ReadFrames(stream, 450 * 588);
    size_t wrong = 0;
    for (size_t at = 0; at < samples.size(); ++at) {
        // The track starts after the 600 sectors of the first one. The two channels alternate:
        // index 3 is the second channel of frame 352801.
        const auto frame = static_cast<uint32_t>(600 * 588 + at / 2);
        wrong += samples[at] != static_cast<float>(SimulatedCdSample(frame, static_cast<int>(at % 2))) * SampleScale;
    }
    EXPECT_EQ(wrong, 0u);

    const std::vector<JsonNode> requests = servers_.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].GetString(L"path"), L"/ws/2/discid/" + DiscId() + L"?fmt=json&inc=recordings+artist-credits");
    EXPECT_TRUE(requests[0].GetText(L"headers/User-Agent").starts_with(L"Varnelo/10.53 ( "))
        << WideToUtf8(requests[0].GetText(L"headers/User-Agent"));
}

// Double-clicking the list's empty space would otherwise confirm with no row chosen, which loads every track.
TEST_F(CdTracks, OnlyADoubleClickOnARowLoadsThatTrack) {
    std::vector<ClipList> clips;
    std::vector<WideString> titles;
    bool confirmed = false;
    bool stayedOpen = false;
    {
        gui::ExpectDialog user(L"Laad Audio-CD-Track(s)", [&](DialogItems dialog) {
            const ListView tracks(dialog.Item(106));
            ASSERT_EQ(tracks.GetCount(), 3);
            RECT client{};
            GetClientRect(tracks.Handle(), &client);
            const ItemRect last = tracks.CellRect(2, 1);
            // Leaves more than 10 pixels free below the last row, so the point 5 pixels above the
            // bottom is surely not on it.
            ASSERT_LT(last.y + last.height + 10, client.bottom);
            gui::DoubleClick(tracks.Handle(), POINT{last.x + 10, client.bottom - 5});
            // Gives a close that the double-click might have posted the time to take effect before
            // the window is checked.
            gui::WaitForIdle();
            stayedOpen = IsWindowVisible(dialog.Handle()) != FALSE;
            const ItemRect second = tracks.CellRect(1, 1);
            gui::DoubleClick(tracks.Handle(), POINT{second.x + 5, second.y + second.height / 2});
        });
        confirmed = ShowCdTrackDialog(nullptr, clips, titles);
    }
    EXPECT_TRUE(stayedOpen);
    ASSERT_TRUE(confirmed);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].mark, 2);
    EXPECT_EQ(OpenClipListStream(clips[0])->GetLength(), 450 * 588);
}

TEST_F(CdTracks, TheLookupFallsBackToTheTocAndASecondOneAddsToTheNames) {
    ASSERT_TRUE(servers_.IsRunning());
    // The offsets are the disc's starts 0, 600 and 1050 plus 150. The last is written as 1200.0 to
    // check that a number with a decimal point still matches.
    constexpr char ByToc[] = R"({"releases": [{"title": "Op Toc", "artist-credit": [],
      "media": [{"discs": [{"offsets": [150, 750, 1200.0]}], "tracks": [{"title": "A"}, {"title": "B"}, {"title": "C"}]}]}]})";
    // An answer that names the first two tracks and then fails, followed by one that fails at once.
    constexpr char ShortRelease[] = R"({"releases": [{"title": "Kort", "artist-credit": [{"name": "Anna"}],
      "media": [{"discs": [{"id": "%s"}], "tracks": [{"title": "Een"}, {"title": "Twee"}]}]}]})";
    struct Case {
        ByteString byId;
        ByteString byToc;
        TaskResult result;
        const wchar_t* titles[3];
    };
    // Without any release the look-up by id yields nothing and the one by table of contents
    // decides. When both fail, the two titles that were found stay and the third keeps its
    // default, Nummer 03.
    const Case cases[] = {
        {"{}", ByToc, TaskResult::Done, {L"A", L"B", L"C"}},
        // The titles that the failed look-up gave are not doubled by the second one.
        {Format(ShortRelease, WideToUtf8(DiscId())), ByToc, TaskResult::Done, {L"A", L"B", L"C"}},
        {Format(ShortRelease, WideToUtf8(DiscId())), "{}", TaskResult::Failed, {L"Een", L"Twee", L"Nummer 03"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.byId + " / " + test.byToc);
        Serve(DiscId(), test.byId);
        Serve(L"-", test.byToc);
        // A new list for each case, because titles left from an earlier look-up would be added to.
        CdTrackList list;
        ASSERT_EQ(LoadTrackList(task_, list), test.result);
        for (size_t at = 0; at < 3; ++at) EXPECT_EQ(list.tracks[at].title, test.titles[at]);
        // The flag stays set after a failure, even when some titles did come from an answer.
        EXPECT_EQ(list.titlesAreDefaults, test.result != TaskResult::Done);
    }
    // A list that a look-up named before gets the titles of the next one after its own.
    Serve(DiscId(), "{}");
    Serve(L"-", ByToc);
    CdTrackList list;
    ASSERT_EQ(LoadTrackList(task_, list), TaskResult::Done);
    EXPECT_EQ(list.albumTitle, L"Op Toc");
    Serve(DiscId(), Format(Release, WideToUtf8(DiscId()), "Zee"));
    TocEntries toc;
    // Fetches the table that LookUpByDiscId needs; the titles already in the list survive it, as
    // the A in front of Zee shows.
    ASSERT_EQ(ReadTrackList(task_, list, toc), TaskResult::Done);
    ASSERT_EQ(LookUpByDiscId(task_, list, toc), TaskResult::Done);
    EXPECT_EQ(list.tracks[0].title, L"AZee");
    EXPECT_EQ(list.tracks[2].title, L"CMaan");
    EXPECT_EQ(list.artistCredit, L"Anna & Bram");
}

TEST_F(CdTracks, TheTranscriptionGetsTheFirstTrackAsAWavFileUnderItsNameMadeSafe) {
    ASSERT_TRUE(servers_.IsRunning());
    Serve(DiscId(), Format(Release, WideToUtf8(DiscId()), "../Zee: 1/2?"));
    // As in the program, where nothing has named the sample cache's folder yet.
    SetSoundCacheFolder({});
    std::optional<WideString> path;
    WideString loaded;
    int32_t loadedLength = 0;
    {
        // With no row chosen, every track is loaded.
        gui::ExpectDialog user(L"Laad Audio-CD-Track(s)", [](DialogItems dialog) { gui::Click(dialog.Item(IDOK)); });
        // The window reads the file while its writer still holds it.
        path = RipChosenCdTrack(nullptr, [&](const WideString& wav) {
            loaded = wav;
            const SoundStreamRef stream = OpenWavFile(wav);
            loadedLength = stream->IsGood() ? stream->GetLength() : -1;
        });
    }
    ASSERT_TRUE(path);
    EXPECT_EQ(loaded, *path);
    // 600 sectors are 352800 frames, or 8 seconds, which at 16 kHz gives 128000; the tolerance
    // leaves room for rounding in the conversion.
    EXPECT_NEAR(loadedLength, 600 * 588 * 16 / 44.1, 2);
    const WideString name = GetFileNamePart(*path);
    EXPECT_TRUE(path->starts_with(CreateUserDataFolder())) << WideToUtf8(*path);
    EXPECT_TRUE(name.ends_with(L".wav") && name.find(L"Zee") != WideString::npos) << WideToUtf8(name);
    EXPECT_EQ(name.find_first_of(L"\\/:"), WideString::npos) << WideToUtf8(name);
    {
        // The stream is released at the end of this block, before the file is deleted.
        const SoundStreamRef wav = OpenWavFile(*path);
        ASSERT_TRUE(wav->IsGood());
        EXPECT_EQ(wav->SampleRate(), 16'000);
        EXPECT_EQ(wav->Channels(), 1);
        EXPECT_NEAR(wav->GetLength(), 600 * 588 * 16 / 44.1, 2);
    }
    // All three tracks are read, each sector once, although only the first becomes the WAV file.
    EXPECT_EQ(drives_.Record().sectorsRead, 600u + 450 + 1200);
    EXPECT_EQ(GetSoundCacheFolder(), JoinPath(CreateUserDataFolder(), L"soundcache"));
    EXPECT_TRUE(DeleteFileRetrying(*path));
}

TEST_F(CdTracks, ATrackWithoutATitleIsWrittenToTheBareExtension) {
    ASSERT_TRUE(servers_.IsRunning());
    // An empty title in the answer replaces the default Nummer 01, so nothing is left of the name
    // but the extension.
    Serve(DiscId(), Format(Release, WideToUtf8(DiscId()), ""));
    std::optional<WideString> path;
    {
        gui::ExpectDialog user(L"Laad Audio-CD-Track(s)", [](DialogItems dialog) { gui::Click(dialog.Item(IDOK)); });
        path = RipChosenCdTrack(nullptr);
    }
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, JoinPath(CreateUserDataFolder(), L".wav"));
    EXPECT_TRUE(OpenWavFile(*path)->IsGood());
    EXPECT_TRUE(DeleteFileRetrying(*path));
}

TEST_F(CdTracks, ALongTitleIsCutSoThatThePathFitsTheTranscriptionWindow) {
    ASSERT_TRUE(servers_.IsRunning());
    // The longest title the look-up keeps, with blanks where the cut may fall.
    std::string title;
    while (title.size() < 259) title += "Een lang lied ";
    title.resize(259);
    Serve(DiscId(), Format(Release, WideToUtf8(DiscId()), title.c_str()));
    std::optional<WideString> path;
    {
        gui::ExpectDialog user(L"Laad Audio-CD-Track(s)", [](DialogItems dialog) { gui::Click(dialog.Item(IDOK)); });
        path = RipChosenCdTrack(nullptr);
    }
    ASSERT_TRUE(path);
    EXPECT_LE(path->size(), 259u);
    EXPECT_GE(path->size(), 259u - 3) << "cut further than the blanks at its end";
    const WideString name = GetFileNamePart(*path);
    EXPECT_TRUE(name.starts_with(L"Een lang lied Een")) << WideToUtf8(name);
    EXPECT_TRUE(name.ends_with(L".wav") && !name.ends_with(L" .wav")) << WideToUtf8(name);
    EXPECT_TRUE(OpenWavFile(*path)->IsGood());
    EXPECT_TRUE(DeleteFileRetrying(*path));
}

TEST_F(CdTracks, AReadThatHangsLeavesTheDialogOpenAndLoadsNothing) {
    // The fault lies at sector 50 of 600, so the table of contents can be read and the hang comes
    // during the rip.
    SimulatedCdDrives hanging(
        SimulatedCdDisc{.audioTracks = {600}, .fault = SimulatedCdFault::ReadHangs, .faultSector = 50});
    const ScopedService<OpticalDrives> service(hanging);
    const ScopedOpticalDriveLimits limits(OpticalDriveLimits{2000, 2000, 2000});
    EXPECT_TRUE(WriteSettingBool(L"Settings", L"bUseCDDB", false));
    EXPECT_TRUE(WriteSettingInt(L"Settings", L"Drive", 7));
    servers_.Clear();
    std::vector<ClipList> clips;
    std::vector<WideString> titles;
    // Starts as true so that the check for false below proves that the dialog's answer was stored.
    bool confirmed = true;
    {
        gui::ExpectDialog user(L"Laad Audio-CD-Track(s)", [&](DialogItems dialog) {
            const ListView tracks(dialog.Item(106));
            EXPECT_EQ(tracks.GetItemText(0, 2), L"Nummer 01");
            // Taking the disc out empties the list; putting it back reads it again.
            SendMessageW(dialog, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
            EXPECT_EQ(tracks.GetCount(), 0);
            EXPECT_FALSE(IsWindowEnabled(dialog.Item(IDOK)));
            SendMessageW(dialog, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
            EXPECT_EQ(tracks.GetCount(), 1);
            // The rip gives up on the hanging read; the dialog stays open with nothing loaded.
            gui::Click(dialog.Item(IDOK));
            EXPECT_TRUE(IsWindow(dialog));
            EXPECT_TRUE(IsWindowEnabled(dialog));
            // Confirming with no row chosen chose them all.
            EXPECT_EQ(tracks.SelectedRows(), std::vector<int>{0});
            gui::Click(dialog.Item(IDCANCEL));
        });
        confirmed = ShowCdTrackDialog(nullptr, clips, titles);
    }
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(hanging.Record().misuses, 0);
    // Without the look-up nothing went to the network.
    EXPECT_TRUE(servers_.Requests().empty());
}

}  // namespace
}  // namespace varnelo
