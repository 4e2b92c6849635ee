/*
 * Tests how a new score comes about, from the list of templates to the finished wizard. Templates
 * are listed in catalogues, and a record takes one template, reads the signatures it has
 * throughout and fills a score from it with the choices made. The first tests call these parts
 * directly; the wizard tests make the same choices through the pages of the property sheet and
 * then look at the score and the stored catalogue. Some tests write their own template files, in
 * scratch or temporary folders.
 */
#include <functional>
#include <set>

#include "editor/dialogs/new_score/new_score_record.h"
#include "editor/dialogs/new_score/new_score_wizard.h"
#include "editor/dialogs/new_score/template_thumbnail.h"
#include "score/model/traversal.h"
#include "tests/editor/dialogs/object_dialog_test.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/features.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

constexpr TimeSignature ThreeFour{TimeSignatureKind::Numeric, 3, 4};

// The catalogue's own name comes first, so one comparison covers the heading and the order of its
// entries.
StringList NamesOf(const TemplateCatalogue& catalogue) {
    StringList names{catalogue.name};
    for (const TemplateEntry& entry : catalogue.entries) names.push_back(entry.name);
    return names;
}

/// Of a 32-bit image.
ByteSpan TopHalf(const RasterImage& image) {
    // The span runs from the start of the first row up to the start of the middle one, which is
    // excluded: for a height of 170, rows 0 to 84. It relies on the rows lying one after another
    // in memory.
    return {image.Row(0), image.Row(image.Height() / 2)};
}

TEST(TemplateCatalogue, ListsOnlyWhatExistsAndIsOffered) {
    const ScratchDataFolders folders;
    const auto write = [](std::wstring_view name, std::string_view text = "") {
        const WideString path = JoinPath(CreateSharedDataFolder(), name);
        ASSERT_TRUE(CreateFolderPath(GetFolderPart(path)) && WriteWholeFile(path, AsBytes(text)));
    };
    // These files are empty: a template is listed because its file exists, whatever it holds.
    for (const wchar_t* name : {L"templates/choral/satb.vnl", L"templates/choral/short_score.vnl",
                                L"templates/solo/piano.vnl", L"examples/Lied.nl.vnl", L"examples/Lied.txt"})
        write(name);
    // The index covers a folder that does not exist, a file that does not exist, and an entry
    // whose link and filename disagree.
    write(L"templates/index.xml", R"(<?xml version="1.0"?><catalogues>
        <catalogue foldername="gone" uiname="Weg"/>
        <catalogue foldername="choral">
            <template filename="satb" uiname="Koor"/> <template filename="missing"/>
            <template filename="short_score"/> <template link="solo/piano" filename="satb"/>
        </catalogue></catalogues>)");

    const auto catalogues = ListTemplateCatalogues();
    ASSERT_EQ(catalogues.size(), 3u);
    // None of the files written above supplies these five; the first catalogue does not come from
    // the index.
    EXPECT_EQ(catalogues[0].entries.size(), 5u);
    // Without a uiname the catalogue goes by its folder and the entry by its file. The link wins
    // over the filename, so the last entry is piano and not a second satb.
    EXPECT_EQ(NamesOf(catalogues[1]), (StringList{L"choral", L"Koor", L"piano"}));
    // Only the last extension is taken off, which leaves Lied.nl, and the text file is passed
    // over.
    EXPECT_EQ(NamesOf(catalogues[2]), (StringList{L"Voorbeeld", L"Lied.nl"}));

    Score score;
    // Being listed does not mean that a template can be read: the empty file is refused here.
    EXPECT_FALSE(LoadTemplate(catalogues[1].entries[0].source, score));
}

TEST(NewScore, EveryTemplateHasAThumbnailAndGivesAScoreThatReopens) {
    const ScopedFeatures features(FeatureChoices::AllOn());
    constexpr SIZE Size{120, 170};
    PlainTaskContext task;
    std::set<TemplateSource> sources;
    for (const TemplateCatalogue& catalogue : ListTemplateCatalogues()) {
        for (const TemplateEntry& entry : catalogue.entries) {
            // A template may be listed in more than one catalogue; it is drawn and filled only the
            // first time.
            if (!sources.insert(entry.source).second) continue;
            SCOPED_TRACE(WideToUtf8(entry.name));
            const RasterImage thumbnail = RenderTemplateThumbnail(entry.source, Size, task);
            ASSERT_TRUE(thumbnail.IsValid());
            // A thumbnail equal to the placeholder here would mean that no music was drawn.
            EXPECT_FALSE(std::ranges::equal(TopHalf(thumbnail), TopHalf(DrawThumbnailPlaceholder(Size))));

            NewScoreRecord record;
            record.SetTemplate(entry.source);
            record.chosen = {ThreeFour, Key::BFlat};
            Score score;
            ASSERT_TRUE(record.Fill(score));

            // The score goes through its file format in memory, so the checks below see what a
            // user would get on opening the saved file.
            const ByteBuffer file = SerializeScore(score).value();
            MemoryReader source(file);
            Score reopened;
            ASSERT_EQ(ReadScore(reopened, source), LoadStatus::Loaded);
            EXPECT_TRUE(IsConsistent(reopened));
            EXPECT_EQ(reopened.Title(), L"Naamloze Partituur");
            ForEachStaffMeasure(reopened, [](const StaffMeasure& staffMeasure) {
                EXPECT_EQ(staffMeasure.measure->timeSignature, ThreeFour);
                EXPECT_EQ(staffMeasure.key, Key::BFlat) << "every staff, a drum staff too";
            });
        }
    }
    // 27 different templates. The loop would pass silently over one that dropped out of the lists;
    // this count does not.
    EXPECT_EQ(sources.size(), 6u + 17 + 4);
}

TEST(NewScore, APlaceholderIsATallSheetAtTheTopLeftWithItsShadow) {
    // At one pixel a unit: the sheet from 15 to 294 across, its shadow just beyond, and white after that.
    const RasterImage placeholder = DrawThumbnailPlaceholder({618, 462});
    // The four points lie on the sheet, 3 pixels past its right edge, below it, and well to the
    // right of the shadow.
    EXPECT_EQ(placeholder.Pixel(100, 200), colors::White);
    EXPECT_NE(placeholder.Pixel(297, 200), colors::White);
    EXPECT_NE(placeholder.Pixel(100, 450), colors::White);
    EXPECT_EQ(placeholder.Pixel(450, 200), colors::White);
}

TEST(NewScore, BlankScoresHaveTheirStaves) {
    Score snare;
    ASSERT_TRUE(CreateBuiltInTemplateScore(BuiltInTemplateId::SnareDrum, snare));
    EXPECT_EQ(snare.staves[0].lines, 1);
    EXPECT_EQ(snare.staves[0].GetDrumKit().GetNoteEntry(38).name, L"Akoestieke Snaar");

    Score fiveStrings;
    ASSERT_TRUE(CreateBuiltInTemplateScore(BuiltInTemplateId::FiveStringTablature, fiveStrings));
    EXPECT_EQ(fiveStrings.staves[0].tuning->StringCount(), 5);

    // An id past the last built-in score, as a stored choice may hold, gives no score rather than an empty one.
    Score unknown;
    EXPECT_FALSE(LoadTemplate(static_cast<BuiltInTemplateId>(10000006), unknown));
    EXPECT_EQ(unknown.StaffCount(), 0);
    EXPECT_EQ(unknown.measures.Count(), 0);

    Score grand;
    // Two clefs give one part with two staves, not two parts. The bass clef is then found in
    // measure 0 at staff 1.
    InitBlankScore(grand, StaffType::Standard, std::array{Clef::Treble, Clef::Bass});
    EXPECT_EQ(grand.parts[0].StaffCount(), 2);
    EXPECT_EQ(grand.GetStaffMeasureAt(0, 1)->clef, Clef::Bass);
}

// A new score has one bar, closed by the final barline; it forces no break, which would put the bar on a line of its
// own once another is inserted before it.
TEST(NewScore, BlankScoresHaveOneBarThatClosesWithTheFinalBarline) {
    // The lambdas supply the staff type and clefs, so that every kind can be called with just a
    // score. The text names the kind in a failure.
    const std::pair<const char*, std::function<void(Score&)>> kinds[] = {
        {"standard", [](Score& score) { InitBlankScore(score, StaffType::Standard); }},
        {"tablature", [](Score& score) { InitBlankScore(score, StaffType::Tablature); }},
        {"drums", [](Score& score) { InitBlankScore(score, StaffType::Percussion); }},
        {"numbered", [](Score& score) { InitBlankScore(score, StaffType::Numbered); }},
        {"grand staff",
         [](Score& score) {
             InitBlankScore(score, StaffType::Standard, std::array{Clef::Treble, Clef::Bass});
         }},
        {"voice and guitar", InitVoiceAndGuitarScore},
    };
    for (const auto& [name, fill] : kinds) {
        Score score;
        fill(score);
        // Stops here on a wrong count, since the lines below read the first measure.
        ASSERT_EQ(score.MeasureCount(), 1) << name;
        EXPECT_EQ(score.measures[0].barlineStyle, BarlineStyle::Final) << name;
        EXPECT_EQ(score.measures[0].breakKind, BreakKind::None) << name;
    }

    Score song;
    InitVoiceAndGuitarScore(song);
    ASSERT_EQ(song.parts.Count(), 2);
    for (int part = 0; part < 2; ++part) {
        EXPECT_EQ(song.parts[part].name, part == 0 ? L"Spraak" : L"Gitaar");
        EXPECT_EQ(song.parts[part].shortName, L"");
        ASSERT_EQ(song.parts[part].StaffCount(), 1);
        const Staff& staff = *song.parts[part].staves[0];
        EXPECT_EQ(staff.type, StaffType::Standard);
        EXPECT_EQ(staff.lines, 5);
        EXPECT_EQ(staff.program, part == 0 ? 0 : 24);
        // Measures are looked up by the staff's index in the whole score, not within its part;
        // each part here has a single staff 0.
        EXPECT_EQ(song.GetStaffMeasureAt(0, staff.index)->clef, part == 0 ? Clef::Treble : Clef::TrebleOctaveDown);
    }
}

TEST(NewScore, SpreadsTheMeasuresAsAsked) {
    NewScoreRecord record;
    record.measureCount = 40;
    record.measuresPerLine = 2;
    record.systemsPerPage = 3;
    Score score;
    ASSERT_TRUE(record.Fill(score));
    // 40 measures at 2 a line make 20 systems. At 3 a page these fill 6 pages and leave 2 systems
    // for a seventh.
    EXPECT_EQ(score.SystemCount(), 20);
    EXPECT_EQ(score.PageCount(), 7);
    for (const Measure& measure : score.measures) {
        // Only the last measure has no next one, so the final barline must stand there and nowhere
        // else.
        EXPECT_EQ(measure.barlineStyle, measure.Next() ? BarlineStyle::Normal : BarlineStyle::Final);
    }
}

TEST(NewScore, MeasuresPerLineTakeTheGrowthOutOfExtraWidth) {
    NewScoreRecord record;
    record.measureCount = 4;
    Score widened;
    ASSERT_TRUE(record.Fill(widened));
    widened.measures[0].SetExtraWidth(60);
    const TempFolder folder;
    // Zero leaves the number of measures to the template, whose 4 measures at 2 a line give the
    // two systems expected below.
    record.measureCount = 0;
    record.SetTemplate(folder.Write(L"widened.vnl", SerializeScore(widened).value()));
    record.measuresPerLine = 2;
    Score score;
    ASSERT_TRUE(record.Fill(score));
    EXPECT_EQ(score.SystemCount(), 2);
    // The 60 written into the file must have shrunk; the test does not fix the new width.
    EXPECT_LT(score.measures[0].extraWidth, 60);
}

// What a template has throughout is offered on the second page; a template that changes its time signature or whose
// staves differ in key offers neither of the two.
TEST(NewScore, TakesTheSignaturesThatATemplateHasThroughout) {
    constexpr TimeSignature SixEight{TimeSignatureKind::Numeric, 6, 8};
    const TempFolder folder;
    // Writes two staves of three measures and returns the path. The mixed form differs in just two
    // places: the last measure is in 3/4, and the second staff starts in D.
    const auto writeTemplate = [&](std::wstring_view name, bool uniform) {
        const std::unique_ptr<Score> score = MakeScore(2, 3);
        for (Measure& measure : score->measures) measure.SetTimeSignature(SixEight);
        ForEachStaffMeasure(*score, [](StaffMeasure& staffMeasure) { staffMeasure.SetKey(Key::G); });
        if (!uniform) {
            score->measures[2].SetTimeSignature(ThreeFour);
            score->GetStaffMeasureAt(0, 1)->SetKey(Key::D);
        }
        Layout(*score);
        return folder.Write(name, SerializeScore(*score).value());
    };
    const WideString uniform = writeTemplate(L"gelijk.vnl", true);
    const WideString mixed = writeTemplate(L"gemengd.vnl", false);

    NewScoreRecord record;
    record.SetTemplate(uniform);
    EXPECT_EQ(record.ofTemplate, (Signatures{SixEight, Key::G}));
    Score untouched;
    // Nothing was chosen in the record, so filling must not put any signature of its own in place
    // of 6/8 and G.
    ASSERT_TRUE(record.Fill(untouched));
    ForEachStaffMeasure(untouched, [&](const StaffMeasure& staffMeasure) {
        EXPECT_EQ(staffMeasure.measure->timeSignature, SixEight) << "the template's own signatures stay";
        EXPECT_EQ(staffMeasure.key, Key::G);
    });

    record.SetTemplate(mixed);
    EXPECT_EQ(record.ofTemplate, Signatures{});

    // A drum staff left in C is a second key as well.
    const std::unique_ptr<Score> band = MakeScore(1, 2);
    ForEachStaffMeasure(*band, [](StaffMeasure& staffMeasure) { staffMeasure.SetKey(Key::G); });
    // Added after the loop that sets G, so this staff keeps the key it was created with.
    AddStaff(*band, StaffType::Percussion);
    Layout(*band);
    record.SetTemplate(folder.Write(L"band.vnl", SerializeScore(*band).value()));
    EXPECT_EQ(record.ofTemplate.key, std::nullopt);
    // The two signatures are judged apart: differing keys do not take away a time signature that
    // is the same throughout.
    EXPECT_EQ(record.ofTemplate.time, band->measures[0].timeSignature);

    record.SetTemplate(mixed);
    // The same file named in another case is not read again, even when it has changed meanwhile.
    writeTemplate(L"gemengd.vnl", true);
    WideString shouted = mixed;
    // Windows ignores case in file names, so this still names the same file.
    std::ranges::transform(shouted, shouted.begin(), ::towupper);
    record.SetTemplate(shouted);
    EXPECT_EQ(record.ofTemplate, Signatures{});
}

class NewScoreWizard : public testing::Test {
protected:
    enum Control {
        CataloguesId = 103,
        FourFourId = 108,
        CustomId = 116,
        BeatsId = 119,
        UnitId = 121,
        KeysId = 123,
        ResetId = 124,
        TemplatesId = 3000,
        FirstPictureId = 8000
    };

    static DialogItems CurrentPage(HWND sheet) { return DialogItems(PropSheet_GetCurrentPageHwnd(sheet)); }

    // Returns the page that is current afterwards. When a page refuses to be left, that is the
    // same page again, which callers detect by comparing handles.
    static DialogItems Turn(DialogItems sheet, int button) {
        sheet.Send(PSM_PRESSBUTTON, button);
        gui::WaitForIdle();
        return CurrentPage(sheet);
    }

    /// Waits until the first thumbnail is no blank sheet any more.
    static void AwaitThumbnail(const ListView& list) {
        // Counts the dark pixels in the top left quarter of the list. More than 20 are required,
        // so a few stray dark pixels on a blank sheet do not pass for music.
        const auto hasInk = [&] {
            const RasterImage image = gui::Capture(list);
            // By the blue bytes, in which the selection's frame is light.
            constexpr int BytesPerPixel = 3;
            int dark = 0;
            for (int y = 0; y < image.Height() / 2; ++y) {
                for (int x = 0; x < image.Width() / 2; ++x) dark += image.Row(y)[x * BytesPerPixel] < 128;
            }
            return dark > 20;
        };
        EXPECT_TRUE(gui::WaitUntil(hasInk));
    }

    Score score;
};

TEST_F(NewScoreWizard, AppliesEveryPage) {
    const ScopedFeatures features(FeatureChoices::AllOn());
    const gui::ExpectDialog user(L"Partituurwizard", [](DialogItems sheet) {
        DialogItems page = CurrentPage(sheet);
        // Switches catalogues in quick succession. The last one, 1, is what counts, and it is the
        // number found in the settings at the end.
        for (const int catalogue : {3, 2, 1}) page.List(CataloguesId).SelectOnly(catalogue);
        AwaitThumbnail(page.List(TemplatesId));
        CheckLooks(sheet, L"wizard_templates");
        page.List(TemplatesId).SelectOnly(2);

        page = Turn(sheet, PSBTN_NEXT);
        EXPECT_TRUE(page.IsDlgItemChecked(FourFourId));
        EXPECT_EQ(page.List(KeysId).FirstSelected(), 0);
        // Every key's picture is a square of 22 horizontal dialog units.
        int pictureWidth = 0, pictureHeight = 0;
        ImageList_GetIconSize(ListView_GetImageList(page.Item(KeysId).Handle(), LVSIL_NORMAL), &pictureWidth,
                              &pictureHeight);
        EXPECT_EQ(pictureWidth, page.DluToPixelsX(22));
        EXPECT_EQ(pictureHeight, page.DluToPixelsX(22));
        CheckLooks(sheet, L"wizard_signatures");
        const auto left = [&](int id) { return page.Item(id).RectInParent().x; };
        EXPECT_EQ(left(FirstPictureId) - left(FourFourId), page.DluToPixelsX(12));
        EXPECT_EQ(left(BeatsId) - left(CustomId), page.DluToPixelsX(12));
        EXPECT_EQ(page.Item(BeatsId).RectInParent().height, page.DluToPixelsY(12) + 2);
        EXPECT_EQ(page.Item(ResetId).RectInParent().width, page.MeasureButtonWidth(ResetId));
        gui::Click(page.Item(CustomId));
        gui::ReplaceText(page.Item(BeatsId), L"0");
        // 0 lies outside 1 to 99, so Next stays on this page and shows the message. With 5 the
        // same button goes on.
        EXPECT_EQ(Turn(sheet, PSBTN_NEXT).Handle(), page.Handle());
        EXPECT_EQ(BalloonText(page), L"Voer waarden in van 1 tot 99.");
        gui::ReplaceText(page.Item(BeatsId), L"5");
        // A key's value serves as its position in the list.
        page.List(KeysId).SelectOnly(static_cast<int>(Key::D));

        page = Turn(sheet, PSBTN_NEXT);
        // No field is picked first: the text goes to the one that has the focus when the page
        // opens, which is the title.
        gui::Type(L"Sonate");
        gui::ReplaceText(FieldAfter(page, L"Componist:"), L"Anna");
        Press(page, L"Aantal Maten in Tablatuur:");
        CheckLooks(sheet, L"wizard_information_all_on");
        gui::PressKey(VK_RETURN);
    });
    ASSERT_TRUE(RunNewScoreWizard(nullptr, score));
    EXPECT_EQ(score.StaffCount(), 2);
    EXPECT_EQ(score.MeasureCount(), 32);
    // The script typed only the 5; the 8 is the unit that the page already showed.
    EXPECT_EQ(score.measures[31].timeSignature, (TimeSignature{TimeSignatureKind::Numeric, 5, 8}));
    // Looks at the last measure of the second staff, where a key applied only to the start or to
    // the first staff would be missing.
    EXPECT_EQ(score.GetStaffMeasureAt(31, 1)->key, Key::D);
    EXPECT_EQ(score.Title(), L"Sonate");
    EXPECT_EQ(score.Heading(HeadingKind::Right).text, L"Anna");
    EXPECT_EQ(ReadSettingInt(sections::Settings, L"CurrentCatalogType", 0), 1);
}

TEST_F(NewScoreWizard, WithoutACatalogueOffersTheBlankScoresAndRemembersNone) {
    // A stored -1 stands for no catalogue. Nothing is then selected, yet the blank scores are
    // listed and Next works.
    WriteSettingInt(sections::Settings, L"CurrentCatalogType", -1);
    const gui::ExpectDialog user(L"Partituurwizard", [](DialogItems sheet) {
        const DialogItems page = CurrentPage(sheet);
        EXPECT_EQ(page.List(CataloguesId).FirstSelected(), NoSelection);
        EXPECT_EQ(page.List(TemplatesId).GetItemText(0), L"Lege Hoge Tonen");
        EXPECT_NE(Turn(sheet, PSBTN_NEXT).Handle(), page.Handle());
        gui::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(RunNewScoreWizard(nullptr, score));
    EXPECT_EQ(ReadSettingInt(sections::Settings, L"CurrentCatalogType", 0), -1);
}

TEST_F(NewScoreWizard, ForgetsSignaturesAndLeavesNothingWhenCancelled) {
    // A number past the last catalogue falls back to the first one, as the selection in the script
    // shows.
    WriteSettingInt(sections::Settings, L"CurrentCatalogType", 99);
    const gui::ExpectDialog user(L"Partituurwizard", [](DialogItems sheet) {
        const ListView catalogues = CurrentPage(sheet).List(CataloguesId);
        EXPECT_EQ(catalogues.FirstSelected(), 0);
        catalogues.SelectOnly(catalogues.GetCount() - 1);
        AwaitThumbnail(CurrentPage(sheet).List(TemplatesId));
        gui::Screenshot(sheet, L"wizard_examples");

        const DialogItems page = Turn(sheet, PSBTN_NEXT);
        // The key that the template brings along, kept to compare with after the reset.
        const int ownKey = page.List(KeysId).FirstSelected();
        page.List(KeysId).SelectOnly(static_cast<int>(Key::CFlat));
        gui::Click(page.Item(CustomId));
        gui::ReplaceText(page.Item(BeatsId), L"5");
        Press(page, L"Herstel");
        EXPECT_EQ(page.List(KeysId).FirstSelected(), ownKey);
        // The reset brings back the template's 7/8 in place of the 5 typed above.
        EXPECT_EQ(page.Item(BeatsId).GetText(), L"7");
        EXPECT_EQ(page.Item(UnitId).GetText(), L"8");
        EXPECT_FALSE(page.Item(BeatsId).IsEnabled()) << "the template's own signature is no custom one";
        // The button turned grey passes the focus on, not back.
        EXPECT_NE(GetFocus(), page.List(KeysId).Handle());
        EXPECT_NE(GetFocus(), nullptr);

        Turn(sheet, PSBTN_BACK);
        // Both pages outlive the turning, so `catalogues` and `page` still refer to live windows.
        // Another catalogue must also drop the key of the earlier template.
        catalogues.SelectOnly(0);
        Turn(sheet, PSBTN_NEXT);
        EXPECT_EQ(page.List(KeysId).FirstSelected(), NoSelection);
        EXPECT_FALSE(gui::FindChild(Turn(sheet, PSBTN_NEXT), L"Maten").Exists());
        CheckLooks(sheet, L"wizard_information");
        gui::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(RunNewScoreWizard(nullptr, score));
    // Nothing chosen before Escape may reach the caller's score.
    EXPECT_EQ(score.StaffCount(), 0);
}

}  // namespace

}  // namespace varnelo
