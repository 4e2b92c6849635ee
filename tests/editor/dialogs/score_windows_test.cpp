/*
 * Drives the windows in which a whole score is set up, viewed before printing or given its voices,
 * tunings and drum kits, together with the program options. A modal dialog is given a script
 * through gui::ExpectDialog before it is opened, and the script runs while the opening call waits.
 * A modeless window is opened, found by its title and worked from the test itself. The outcome is
 * read from the score, the undo history, the stored settings and hosts that record what they are
 * asked to do. The fixture's two editors share one score but not a history, and tests that write
 * settings or shared presets put them back.
 */
#include <prsht.h>

#include "editor/dialogs/options/program_options.h"
#include "editor/dialogs/options/program_settings.h"
#include "editor/dialogs/preview/page_fitting.h"
#include "editor/dialogs/preview/print_preview.h"
#include "editor/dialogs/preview/print_selection.h"
#include "editor/dialogs/setup/distance_dialogs.h"
#include "editor/dialogs/setup/score_setup_dialog.h"
#include "editor/dialogs/staves/drum_kit_commands.h"
#include "editor/dialogs/staves/tuning_commands.h"
#include "editor/dialogs/staves/tuning_dialog.h"
#include "editor/dialogs/staves/voices_and_staves_dialog.h"
#include "editor/undo/actions/staff_actions.h"
#include "editor/undo/page_room.h"
#include "score/engrave/build/pdf_export.h"
#include "score/engrave/scene/range_warning_settings.h"
#include "tests/editor/dialogs/object_dialog_test.h"
#include "tests/fixtures/editor/undo/recording_host.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/audio_effect.h"
#include "vesk/audio/midi_port.h"
#include "vesk/audio/output_device.h"
#include "vesk/audio/plugin_folders.h"
#include "vesk/controls/buttons.h"
#include "vesk/core/features.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/service.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

/// A main window that prints whatever it is given.
class PrintingHost : public RecordingHost {
public:
    // Each request is appended, also one that is refused afterwards, so a test can count how often
    // the preview handed over its paper.
    void KeepPrintPaper(const ScorePages&, const PdfPaper& paper) override {
        kept.emplace_back(paper.id, paper.landscape);
    }
    bool ExportPdf(HWND, const ScorePages&, const PdfPaper&, const WideString& path) override {
        // The path is noted before the refusal is looked at, whereas PrintScore notes nothing when
        // it refuses. An empty list of prints thus means that nothing was printed, while a path
        // here only means that an export was asked for.
        exported.push_back(path);
        return !refuse;
    }
    bool PrintScore(HWND, const ScorePages& pages, const PdfPaper& paper) override {
        if (refuse) return false;
        printed.push_back(paper.id);
        printedScale = paper.scale;
        // What is visible is read at the moment of printing. The preview puts the parts back when
        // it closes, so a test that looked at the score afterwards could not tell what went to the
        // printer.
        for (const ScorePart& part : pages.GetScore().parts) printedParts.push_back(part.visible);
        printedVoices.clear();
        // The flags are those of the latest print alone. A page tree without an owner has nobody
        // to hide a voice, so its voices count as shown.
        for (int voice = 0; voice < VoiceCount; ++voice)
            printedVoices.push_back(!pages.Root().GetOwner() || pages.Root().GetOwner()->IsVoiceShown(voice));
        return true;
    }

    /// As when the user cancels the printer's dialog.
    bool refuse = false;
    std::vector<PaperId> printed;
    StringList exported;
    /// The papers that became the view's, and whether each lies on its side.
    std::vector<std::pair<PaperId, bool>> kept;
    std::vector<bool> printedParts;
    std::vector<bool> printedVoices;
    float printedScale = 0;
};

/// The windows in which a whole score is set up, each over a window of its own.
class ScoreWindows : public ObjectDialogTest {
protected:
    ScoreWindows() { score->parts[1].name = L"Cello"; }

    gui::TestWindow owner;
    PrintingHost host;
    // This editor works on the same score as the inherited editor but keeps its own history and
    // reports to the printing host. A test has to look at the history of the editor that it gave
    // to the dialog.
    ScoreEditor hostedEditor{*score, host};
};

/// Every variant of the interface, all on and all off.
const FeatureChoices Variants[] = {FeatureChoices::AllOn(), FeatureChoices::Only({})};
// The names go with Variants by index and become part of the names under which the looks are
// checked. Swapping one list without the other would compare each variant with the picture of the
// other.
const wchar_t* const VariantNames[] = {L"all_on", L"all_off"};

void NextTab() {
    // Ctrl+Tab is the property sheet's own key for the next page. The wait lets the page come up
    // before the test looks for its fields.
    gui::PressKey(CtrlKey | VK_TAB);
    gui::WaitForIdle();
}

TEST_F(ScoreWindows, ScoreSetupAppliesEveryPageAsOneStep) {
    // The score holds the distance in two parts: a factor of the staff height and an extra in
    // millimetres. The dialog shows and takes their sum, so the test works with the sum as well.
    const float systemDistance = score->systemDistance * score->staffSize + score->systemSpacing;
    ExpectOneStep(
        L"score_setup", [&] { return ScoreSetupDialog(editor).Run(owner.Handle()); },
        [&](DialogItems dialog) {
            const NativeWindow staffHeight = FieldAfter(dialog, L"Notenbalkhoogte (mm):");
            EXPECT_EQ(staffHeight.GetText(), Format(L"%.2f", score->staffSize));
            // Help pages and accessibility scripts know the layout page's labels by these ids.
            for (const auto& [label, id] : {std::pair{L"Notenbalkhoogte (mm):", 11096},
                                            {L"Systeemafstand (mm):", 11097},
                                            {L"Notenbalkafstand (mm):", 11098},
                                            {L"Sleutel:", 11041},
                                            {L"Volledige Labels:", 11049}}) {
                EXPECT_EQ(GetDlgCtrlID(gui::FindChild(dialog, label).Handle()), id) << label;
            }
            // The number is typed without decimals, so it can be up to half a millimetre off the
            // wanted one. A sum of 29.4 is typed as 29, for example. That is why the check at the
            // end allows 0.6.
            gui::ReplaceText(FieldAfter(dialog, L"Systeemafstand (mm):"), Format(L"%.0f", systemDistance + 5));

            NextTab();
            CheckLooks(dialog, L"score_setup_notation");
            const NativeWindow bpm = FieldAfter(dialog, L"BPM:");
            EXPECT_EQ(bpm.GetText(), Format(L"%d", score->tempo.bpm));
            // The tempo is one above the highest allowed. It is left standing while the next page
            // gets a fault of its own, so that confirming meets two faults on two pages.
            gui::ReplaceText(bpm, L"281");
            NextTab();
            CheckLooks(dialog, L"score_setup_watermark");
            // Switching the text watermark on without giving a text is the second fault. The text
            // field is the control that follows this check box.
            gui::Click(gui::FindChild(dialog, L"Inschakelen"));
            const NativeWindow text = FieldAfter(dialog, L"Inschakelen");
            gui::PressKey(VK_RETURN);
            EXPECT_EQ(BalloonText(GetParent(bpm)), L"Voer een geldige BPM in tussen 5 en 280")
                << "the first page that fails is shown";
            // A good tempo brings no message of its own, hence the empty text. The sheet still
            // does not close, because confirming now gets as far as the page whose watermark has
            // no text.
            ExpectRefusal(dialog, bpm, L"280", L"");
            EXPECT_EQ(BalloonText(GetParent(text)), L"Tekstwatermerk ingeschakeld, maar er is geen tekst ingesteld");
            Enter(text, L"Concept");
        });
    EXPECT_EQ(score->tempo.bpm, 280);
    EXPECT_TRUE(score->watermark.textEnabled);
    EXPECT_EQ(score->watermark.text, L"Concept");
    EXPECT_NEAR(score->systemDistance * score->staffSize + score->systemSpacing, systemDistance + 5, 0.6);
}

// The list of papers begins at A2, so an A1 page has no entry that could be selected. Confirming
// must not take that lack of a selection for the choice of another paper.
TEST_F(ScoreWindows, ScoreSetupKeepsAPaperThatItDoesNotList) {
    score->SetLayoutSize(static_cast<int>(PaperId::A1), 594, 841);
    const int steps = editor.History().Count();
    {
        const gui::ExpectDialog user([](DialogItems dialog) { gui::Click(dialog.Item(IDOK)); });
        ScoreSetupDialog(editor).Run(owner.Handle());
    }
    EXPECT_EQ(editor.History().Count(), steps) << "confirming without a change is no edit";
    // A real change of another field is the harder case: the page is now applied, and the paper
    // and its width still have to come through untouched.
    ExpectOneStep(
        L"score_setup_a1", [&] { return ScoreSetupDialog(editor).Run(owner.Handle()); },
        [&](DialogItems dialog) { Enter(FieldAfter(dialog, L"Notenbalkhoogte (mm):"), L"7"); });
    EXPECT_EQ(score->paperId, static_cast<int>(PaperId::A1));
    EXPECT_EQ(score->pageWidth, 594);
    EXPECT_EQ(score->staffSize, 7);
}

TEST_F(ScoreWindows, ScoreSetupStandsBesideItsOwnerWithinTheWorkArea) {
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The offsets are given in dialog units and turned into pixels by the owner, so the expected
    // places follow the font and the resolution of the machine that runs the test.
    const int gap = owner.DluToPixelsX(2);
    const int belowTop = owner.DluToPixelsY(98);
    const int marginX = owner.DluToPixelsX(3);
    const int marginY = owner.DluToPixelsY(3);
    // With room to the right it stands there; against the right edge of the screen it keeps its margin there.
    for (const int ownerLeft : {static_cast<int>(work.left) + 20, static_cast<int>(work.right) - 300}) {
        // With its left edge 300 pixels from the right of the work area and a width of 300, the
        // owner reaches that edge exactly. No sheet fits beside it then, and the second branch
        // below is the one checked.
        owner.Move({ownerLeft, static_cast<int>(work.top) + 10, 300, 200});
        const ItemRect beside = owner.ScreenRect();
        ItemRect sheet;
        {
            const gui::ExpectDialog user([&](DialogItems dialog) {
                sheet = dialog.ScreenRect();
                // The tab strip stands across the sheet, 2 units from the top.
                const ItemRect tabs = dialog.Item(10500).RectInParent();
                // The position and size are measured while the sheet is open, since its window is
                // gone once the call that shows it returns.
                EXPECT_EQ(tabs.x, 0);
                EXPECT_EQ(tabs.y, dialog.DluToPixelsY(2));
                EXPECT_EQ(tabs.width, dialog.ClientRect().width);
                EXPECT_EQ(tabs.height, dialog.DluToPixelsY(17));
                gui::PressKey(VK_ESCAPE);
            });
            ScoreSetupDialog(editor).Run(owner.Handle());
        }
        SCOPED_TRACE(ownerLeft);
        if (beside.Right() + gap + sheet.width <= work.right - marginX) {
            EXPECT_EQ(sheet.x, beside.Right() + gap);
        } else {
            EXPECT_EQ(sheet.Right(), work.right - marginX);
        }
        if (beside.y + belowTop + sheet.height <= work.bottom - marginY) {
            EXPECT_EQ(sheet.y, beside.y + belowTop);
        } else {
            // The upper bound wins over the lower one. A sheet higher than the work area starts at
            // the top margin and runs out at the bottom, which keeps its title and tabs within
            // reach.
            EXPECT_EQ(sheet.y, std::max<int>(work.bottom - marginY - sheet.height, work.top + marginY));
        }
    }
}

// The screen's own corner stands for no point: the sheet then goes beside its owner, as without one.
TEST_F(ScoreWindows, ScoreSetupStandsAtTheGivenPoint) {
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    owner.Move({static_cast<int>(work.left) + 20, static_cast<int>(work.top) + 10, 300, 200});
    // Opens the sheet at the corner given, or at none, notes where it stands and escapes.
    // Returning the two numbers lets the results of two openings be compared directly.
    const auto openAt = [&](std::optional<POINT> corner) {
        ItemRect sheet;
        const gui::ExpectDialog user([&](DialogItems dialog) {
            sheet = dialog.ScreenRect();
            gui::PressKey(VK_ESCAPE);
        });
        ScoreSetupDialog(editor).Run(owner.Handle(), corner);
        return std::pair{sheet.x, sheet.y};
    };
    const POINT point{work.left + 60, work.top + 40};
    // The point is taken as it is, although the owner stands elsewhere. It lies inside the work
    // area, so no correction to the screen plays a part here.
    EXPECT_EQ(openAt(point), std::pair(static_cast<int>(point.x), static_cast<int>(point.y)));
    EXPECT_EQ(openAt(POINT{0, 0}), openAt(std::nullopt));
}

// Another score becomes the active one while the sheet is open: the pages show that score, and OK changes only it.
TEST_F(ScoreWindows, ScoreSetupFollowsTheScoreThatBecomesActive) {
    const std::unique_ptr<Score> other = MakeScore(1, 4);
    // A staff height that differs from the first score's makes it visible in the field whose
    // values the page shows.
    other->staffSize = 5.5f;
    Layout(*other);
    ScoreEditor otherEditor{*other, host};
    const ByteBuffer own = Stored();
    const int ownSteps = editor.History().Count();
    // The sheet is a named object here, because the script has to call SetDocument on it while Run
    // is still waiting.
    ScoreSetupDialog sheet(editor);
    const gui::ExpectDialog user([&](DialogItems dialog) {
        // The switch comes before the field is read and before the second page is visited. The
        // open page must therefore be filled anew, and the tempo typed later must end up in the
        // other score.
        sheet.SetDocument(otherEditor);
        const NativeWindow staffHeight = FieldAfter(dialog, L"Notenbalkhoogte (mm):");
        EXPECT_EQ(staffHeight.GetText(), L"5.50");
        NextTab();
        Enter(FieldAfter(dialog, L"BPM:"), L"90");
    });
    EXPECT_TRUE(sheet.Run(owner.Handle()));
    EXPECT_EQ(other->tempo.bpm, 90);
    EXPECT_EQ(otherEditor.History().Count(), 1);
    // Both checks are needed: the stored form shows that the first score was not altered, and the
    // count of steps that its history did not gain an empty step.
    EXPECT_TRUE(Stored() == own);
    EXPECT_EQ(editor.History().Count(), ownSteps);
}

/// The texts of the first combo box whose first entry is this one.
StringList ComboStartingWith(HWND dialog, std::wstring_view entry) {
    // The callback of EnumChildWindows is a plain function pointer and cannot capture. What it
    // looks for and what it finds travel together in one object, whose address is passed as the
    // context.
    struct Search {
        std::wstring_view entry;
        StringList found;
    } search{entry, {}};
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM context) {
            auto& search = *reinterpret_cast<Search*>(context);
            wchar_t name[32] = {};
            GetClassNameW(child, name, std::size(name));
            const ComboBox combo(child);
            // The count is tested before the first entry is read, so an empty box is passed over.
            // Returning TRUE goes on to the next child, while FALSE below ends the search at the
            // first match. Without a match the result stays empty.
            if (std::wstring_view(name) != L"ComboBox" || combo.Count() == 0 || combo.GetItemText(0) != search.entry)
                return TRUE;
            for (int index = 0; index < combo.Count(); ++index) search.found.push_back(combo.GetItemText(index));
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(ScoreWindows, ScoreSetupLayoutOffersItsPapersAndChecksEachDistance) {
    const float least = score->systemDistance * score->staffSize;
    // The extra spacing puts the present distance 2 mm above the least, so the typed value below
    // the least is a real change and not what the field already shows.
    score->systemSpacing = 2;
    const gui::ExpectDialog user([&](DialogItems dialog) {
        EXPECT_EQ(ComboStartingWith(dialog, L"- Internationaal -"),
                  (StringList{L"- Internationaal -", L"A2", L"A3", L"A4", L"A5", L"A6", L"A7", L"- Noord-Amerikaans -",
                              L"Verklaring", L"Brief", L"Legaal", L"Tabloid"}));
        const NativeWindow distance = FieldAfter(dialog, L"Systeemafstand (mm):");
        gui::Click(distance);
        EXPECT_TRUE(host.textEditing) << "single keys are no shortcuts while a distance is typed";
        // Half a hundredth of a millimetre below the limit is enough to be refused. The third
        // decimal has to be typed for that, since two decimals could round back to the limit
        // itself.
        ExpectRefusal(dialog, distance, Format(L"%.3f", least - 0.005f),
                      Format(L"Kan niet kleiner zijn dan %.2fmm", least));
        // Its least distance is the one limit the field names, also to a number beyond its range.
        ExpectRefusal(dialog, distance, L"1000", Format(L"Kan niet kleiner zijn dan %.2fmm", least));
        gui::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(ScoreSetupDialog(hostedEditor).Run(owner.Handle()));
    // The flag must go down when the sheet closes with the caret still in the field, or single-key
    // shortcuts would stay off in the main window.
    EXPECT_FALSE(host.textEditing);

    // Without its least distance the system distance may be 0.
    const ScopedFeatures noLeast(FeatureChoices::Only({Feature::Disableminspace}));
    ExpectOneStep(
        L"score_setup_no_least", [&] { return ScoreSetupDialog(editor).Run(owner.Handle()); },
        [&](DialogItems dialog) { Enter(FieldAfter(dialog, L"Systeemafstand (mm):"), L"0"); });
    EXPECT_NEAR(score->systemDistance * score->staffSize + score->systemSpacing, 0, 0.001);
}

// A page as high as it is wide stands upright; a paper too low for the first system is refused in a box of its own.
TEST_F(ScoreWindows, ScoreSetupLayoutShowsHowThePageLiesAndRefusesAPaperTooLowForTheFirstSystem) {
    constexpr int A4 = static_cast<int>(PaperId::A4);
    // The third size is the edge case: with 250 by 250 neither side is longer, and upright is the
    // answer. The paper number stays A4 throughout, so the buttons must go by the width and height
    // and not by the paper.
    for (const auto& [width, height, portrait] : {std::tuple{210, 297, true}, {297, 210, false}, {250, 250, true}}) {
        score->SetLayoutSize(A4, static_cast<float>(width), static_cast<float>(height));
        const gui::ExpectDialog user([&](DialogItems dialog) {
            // The control numbers belong to the page and not to the sheet around it, so the page
            // is reached through the parent of a field that it holds.
            const NativeWindow page = GetParent(FieldAfter(dialog, L"Notenbalkhoogte (mm):"));
            EXPECT_EQ(IsButtonLatched(GetDlgItem(page, 11003)), portrait) << width << " x " << height;
            EXPECT_EQ(IsButtonLatched(GetDlgItem(page, 11004)), !portrait) << width << " x " << height;
            gui::PressKey(VK_ESCAPE);
        });
        ScoreSetupDialog(editor).Run(owner.Handle());
    }

    // Fourteen staves make a system that is too high for A7 but can still be laid out on the page
    // the score starts with.
    const std::unique_ptr<Score> tall = MakeScore(14, 2);
    Layout(*tall);
    ScoreEditor tallEditor{*tall, host};
    bool refused = false;
    const gui::ExpectDialog user([&](DialogItems dialog) {
        const NativeWindow page = GetParent(FieldAfter(dialog, L"Notenbalkhoogte (mm):"));
        const ComboBox papers(GetDlgItem(page, 11002));
        // Entry 0 is the heading of the international papers, followed by A2 to A7, which puts A7
        // at 6. The check stops the script if the list changes, before another paper is chosen in
        // its place.
        ASSERT_EQ(papers.GetItemText(6), L"A7");
        gui::Choose(papers, 6);
        {
            const gui::ExpectDialog box(L"Paginahoogte Beperking", [&](DialogItems message) {
                refused = gui::FindChild(message,
                                         L"Het systeem past niet op de huidige pagina. Selecteer een ander "
                                         L"paginaformaat in Instellingen.")
                              .Exists();
                gui::PressKey(VK_RETURN);
            });
            // The message box opens from within this click, so its script is set up just before.
            // It ends with the inner block, and the sheet is then examined without the box.
            gui::Click(dialog.Item(IDOK));
            gui::WaitForIdle();
        }
        EXPECT_TRUE(dialog.IsVisible()) << "the sheet stays open";
        gui::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(ScoreSetupDialog(tallEditor).Run(owner.Handle()));
    EXPECT_TRUE(refused);
    // No step at all is expected, so the check has to come before anything is applied and not be
    // made good by an undo.
    EXPECT_EQ(tallEditor.History().Count(), 0);
}

// The staff height is held to what the page width allows also where the score's own lies beyond it.
TEST_F(ScoreWindows, ScoreSetupLayoutRefusesAStaffHeightBeyondThePageWidthEvenWhereItIsTheScores) {
    score->SetLayoutSize(static_cast<int>(PaperId::A4), 40, 297);
    // This is the condition the test rests on. The score already breaks the limit for a page 40 mm
    // wide, so confirming without typing is enough to meet the refusal.
    ASSERT_GT(score->staffSize, Score::MaxStaffSizeForPageWidth(40));
    const gui::ExpectDialog user([&](DialogItems dialog) {
        const NativeWindow height = FieldAfter(dialog, L"Notenbalkhoogte (mm):");
        gui::Click(dialog.Item(IDOK));
        gui::WaitForIdle();
        EXPECT_EQ(BalloonText(GetParent(height)), L"Voer een geldige Notenbalkhoogte in van ten minste 1.00mm");
        EXPECT_TRUE(dialog.IsVisible()) << "the sheet stays open";
        gui::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(ScoreSetupDialog(editor).Run(owner.Handle()));
    EXPECT_EQ(editor.History().Count(), 0);
}

TEST_F(ScoreWindows, ScoreSetupLayoutSaysWhatAStaffDistanceLacksWhereThePageHasLessThanTheLeast) {
    // Staves drawn closer than their least distance, so that at that distance they would not fit the page.
    const std::unique_ptr<Score> crowded = MakeScore(14, 2);
    // The extra is negative and takes away 0.6 of the least distance. If the least were 10 mm, the
    // staves would stand 10 - 6 = 4 mm apart and the fourteen of them would take far less height.
    crowded->staffSpacing = -crowded->staffDistance * crowded->staffSize * 0.6f;
    Layout(*crowded);
    ScoreEditor crowdedEditor{*crowded, host};
    const float least = crowded->staffDistance * crowded->staffSize;
    const float most = MaxStaffDistance(*crowded);
    // The gap of half a millimetre leaves room for a value between the two limits that stays
    // between them after being typed with two decimals.
    ASSERT_LT(most + 0.5f, least) << "the page leaves less than the least distance";
    const gui::ExpectDialog user([&](DialogItems dialog) {
        const NativeWindow distance = FieldAfter(dialog, L"Notenbalkafstand (mm):");
        // The first value lies between what the page allows and the least distance, the second
        // above both. Either way the message names the page's limit, since raising the first one
        // to the least distance would not help.
        for (const float typed : {(most + least) / 2, least + 1}) {
            ExpectRefusal(dialog, distance, Format(L"%.2f", typed), Format(L"Kan niet groter zijn dan %.2fmm", most));
        }
        gui::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(ScoreSetupDialog(crowdedEditor).Run(owner.Handle()));
}

TEST_F(ScoreWindows, ScoreSetupOfOneStaffKeepsItsStaffDistance) {
    const std::unique_ptr<Score> single = MakeScore(1, 4);
    Layout(*single);
    ScoreEditor singleEditor{*single, host};
    // This is the same sum of a scaled factor and an extra that the field shows. It is taken
    // before the dialog opens, to be compared with what the field goes back to.
    const float present = single->staffDistance * single->staffSize + single->staffSpacing;
    // A lone staff has no neighbour to keep a distance from. Without the tip the field is greyed;
    // with it the field takes input, but a hundredth of a millimetre more is already refused with
    // an explanation.
    for (const bool tip : {false, true}) {
        SCOPED_TRACE(tip ? "with the tip" : "without it");
        const ScopedFeatures features(tip ? FeatureChoices::Only({Feature::Spacingtip}) : FeatureChoices::Only({}));
        const gui::ExpectDialog user([&](DialogItems dialog) {
            const NativeWindow distance = FieldAfter(dialog, L"Notenbalkafstand (mm):");
            EXPECT_EQ(distance.IsEnabled(), tip);
            if (tip) {
                ExpectRefusal(dialog, distance, Format(L"%.2f", present + 0.01f),
                              L"Er is geen meervoudig notenbalk. Gebruik de Systeemafstand om de nodige aanpassingen "
                              L"aan te brengen.");
                // After the refusal the field shows the present distance again. That is why
                // confirming right afterwards finds no change and makes no step.
                EXPECT_EQ(distance.GetText(), Format(L"%.2f", present));
            }
            gui::Click(dialog.Item(IDOK));
        });
        const int steps = singleEditor.History().Count();
        ScoreSetupDialog(singleEditor).Run(owner.Handle());
        EXPECT_EQ(singleEditor.History().Count(), steps) << "nothing changed";
    }
}

/// The texts of a combo box and its selection.
std::pair<StringList, int> ComboShown(const ComboBox& combo) {
    // The entries and the selection are returned together, so that one comparison covers both and
    // a failure prints the whole list.
    StringList texts;
    for (int index = 0; index < combo.Count(); ++index) texts.push_back(combo.GetItemText(index));
    return {texts, combo.GetSel()};
}

TEST_F(ScoreWindows, ScoreSetupNotationNamesEachSignatureAndKeepsTheTempoInRange) {
    using enum TimeSignatureKind;
    // These eight entries have fixed places, 0 to 7. A signature that is not among them gets an
    // entry of its own at 8, before "Aangepast...", which stays at the end.
    const StringList usual{L"4/4", L"3/4", L"2/4", L"2/2", L"6/8", L"Common Time", L"Alla Breve", L"Vrije Tijd"};
    const auto with = [&](std::initializer_list<const wchar_t*> more) {
        StringList texts = usual;
        texts.insert(texts.end(), more.begin(), more.end());
        return texts;
    };
    struct Case {
        TimeSignature present;
        std::pair<StringList, int> shown;
        int chosen;
        TimeSignature applied;
    };
    // The first bar's 7/8 is not a usual one, so it stands at 8 and is selected there, while 3/4
    // is found at 1 and adds nothing. The last case chooses the entry already selected, which must
    // leave 7/8 as it is. Common time and free time are stored with the numbers 4 and 4 and differ
    // by their kind alone.
    const Case cases[] = {
        {{Numeric, 7, 8}, {with({L"7/8", L"Aangepast..."}), 8}, 5, {Common, 4, 4}},
        {{Numeric, 3, 4}, {with({L"Aangepast..."}), 1}, 7, {Free, 4, 4}},
        {{Common, 4, 4}, {with({L"Aangepast..."}), 5}, 6, {AllaBreve, 2, 2}},
        {{Numeric, 7, 8}, {with({L"7/8", L"Aangepast..."}), 8}, 8, {Numeric, 7, 8}},
    };
    for (const Case& each : cases) {
        score->GetMeasure(0)->timeSignature = each.present;
        const gui::ExpectDialog user([&](DialogItems dialog) {
            NextTab();
            const ComboBox signatures(FieldAfter(dialog, L"Eerste:"));
            EXPECT_EQ(ComboShown(signatures), each.shown);
            gui::Choose(signatures, each.chosen);
            const NativeWindow bpm = FieldAfter(dialog, L"BPM:");
            // The minus sign and the letter are dropped as they are typed, and the digits 9 and 0
            // remain. What is left is a valid tempo, so no message is due here.
            gui::ReplaceText(bpm, L"-9x0");
            EXPECT_EQ(bpm.GetText(), L"90") << "the tempo takes digits only";
            // One value lies above the range of 5 to 280 and one below it. The tempo entered at
            // the end is 5, which shows that the lower limit itself is allowed.
            for (const wchar_t* refused : {L"300", L"3"}) {
                ExpectRefusal(dialog, bpm, refused, L"Voer een geldige BPM in tussen 5 en 280");
                EXPECT_EQ(GetFocus(), GetDlgItem(GetParent(bpm), 11024)) << "the refusal points at the arrows";
            }
            Enter(bpm, L"5");
        });
        ScoreSetupDialog(editor).Run(owner.Handle());
        EXPECT_TRUE(score->GetMeasure(0)->timeSignature == each.applied) << each.chosen;
        EXPECT_EQ(score->GetMeasure(0)->tempo.bpm, 5);
    }
}

TEST_F(ScoreWindows, ScoreSetupNotationAsksForACustomSignatureAndKeepsItsEntry) {
    using enum TimeSignatureKind;
    // Picks the last entry of the list, which asks for the two numbers in a dialog of its own. A
    // null for the beats stands for a user who cancels that dialog. The script is set up before
    // the choice, because the choice opens the dialog.
    const auto choose = [](const ComboBox& signatures, const wchar_t* beats, const wchar_t* unit) {
        const gui::ExpectDialog numbers(L"Maatsoort", [&](DialogItems dialog) {
            if (!beats) return gui::PressKey(VK_ESCAPE);
            gui::ReplaceText(FieldAfter(dialog, L"Bovenste:"), beats);
            gui::ReplaceText(FieldAfter(dialog, L"Onderste:"), unit);
            Press(dialog, L"OK");
        });
        // The last entry is addressed by the count, since its index moves from 8 to 9 once a
        // custom signature has been added.
        gui::Choose(signatures, signatures.Count() - 1);
    };
    const gui::ExpectDialog user([&](DialogItems dialog) {
        NextTab();
        const ComboBox signatures(FieldAfter(dialog, L"Eerste:"));
        const DialogItems page(signatures.Parent());
        for (const auto& [id, text] : {std::pair{11021, L"Maatduur:"}, {11023, L"BPM:"}, {11031, L"Eerste:"}}) {
            EXPECT_EQ(page.GetDlgItemString(id), text) << id;
        }
        choose(signatures, L"7", L"8");
        EXPECT_EQ(ComboShown(signatures).second, 8);
        EXPECT_EQ(signatures.GetItemText(8), L"7/8");
        // Another set of numbers takes the place of the custom entry; a cancelled question goes back to the bar's.
        choose(signatures, L"5", L"8");
        // Eight usual signatures, one custom entry and "Aangepast..." make ten. A count of 11
        // would mean that 5/8 had been added next to 7/8 and had not replaced it.
        EXPECT_EQ(signatures.Count(), 10);
        EXPECT_EQ(signatures.GetItemText(8), L"5/8");
        // An entry carries its numbers with it, the beats in the upper 16 bits and the unit in the
        // lower: 5 * 65536 + 8 = 327688. The choice can thus be applied without reading its text.
        EXPECT_EQ(signatures.GetItemData(8), 5 * 65536 + 8);
        choose(signatures, nullptr, nullptr);
        EXPECT_EQ(ComboShown(signatures).second, 0) << "the bar's 4/4";
        EXPECT_EQ(signatures.GetItemText(8), L"5/8") << "the entry stays";
        // The entry that holds these numbers already is left as it is, and so is the choice; it stands for them.
        choose(signatures, L"5", L"8");
        EXPECT_EQ(signatures.GetSel(), 9);
        // At this point "Aangepast..." itself is selected. Confirming must still give 5/8, which
        // is what the check after the dialog looks at.
        gui::Click(dialog.Item(IDOK));
    });
    EXPECT_TRUE(ScoreSetupDialog(editor).Run(owner.Handle()));
    EXPECT_TRUE(score->GetMeasure(0)->timeSignature == (TimeSignature{Numeric, 5, 8}));
}

// The sheet follows the active score; an entry that it still shows applies what it says.
TEST_F(ScoreWindows, ScoreSetupNotationCustomEntryAppliesItsOwnNumbersInAnotherScore) {
    using enum TimeSignatureKind;
    score->GetMeasure(0)->timeSignature = {Numeric, 7, 8};
    const std::unique_ptr<Score> other = MakeScore(1, 4);
    other->GetMeasure(0)->timeSignature = {Numeric, 3, 4};
    Layout(*other);
    ScoreEditor otherEditor{*other, host};
    ScoreSetupDialog sheet(editor);
    const gui::ExpectDialog user([&](DialogItems dialog) {
        NextTab();
        const ComboBox signatures(FieldAfter(dialog, L"Eerste:"));
        // The switch comes after the notation page has been filled from the first score, so the
        // list already holds that score's 7/8 when the second score takes over.
        sheet.SetDocument(otherEditor);
        EXPECT_EQ(signatures.GetSel(), 1) << "3/4";
        // The selection has moved to the new score's 3/4, but the entry made for the old score is
        // still in the list. It is checked before it is chosen, because index 8 could otherwise be
        // "Aangepast...".
        ASSERT_EQ(signatures.GetItemText(8), L"7/8");
        gui::Choose(signatures, 8);
        gui::Click(dialog.Item(IDOK));
    });
    EXPECT_TRUE(sheet.Run(owner.Handle()));
    EXPECT_TRUE(other->GetMeasure(0)->timeSignature == (TimeSignature{Numeric, 7, 8}));
}

TEST_F(ScoreWindows, ScoreSetupWatermarkShowsPointsAndRunsTextOneWayOrAnother) {
    score->watermark.textEnabled = true;
    score->watermark.text = L"Concept";
    // The score keeps the size in millimetres and the page shows points, at 72 to the inch of 25.4
    // mm. Twelve points are 12 * 25.4 / 72 = 4.2333 mm.
    score->watermark.textFont.size = 12 * 25.4f / 72;
    const gui::ExpectDialog user([&](DialogItems dialog) {
        NextTab();
        NextTab();
        const NativeWindow size = FieldAfter(dialog, L"Grootte:");
        EXPECT_EQ(size.GetText(), L"12");
        const DialogItems page(GetParent(size));
        // The controls are found by number and compared by text, so a label that is moved to
        // another control is noticed even though both the text and the number still exist. Two
        // texts occur twice, once for the text and once for the image, and only the number tells
        // them apart.
        const std::pair<ItemId, const wchar_t*> texts[] = {
            {11054, L"Tekst"},       {11055, L"Inschakelen"}, {11057, L"Lettertype:"},
            {11060, L"B"},           {11061, L"I"},           {11062, L"U"},
            {11063, L"Grootte:"},    {11065, L"12"},          {11066, L"Kleur:"},
            {11071, L"Uitlijning:"}, {11078, L"Afbeelding"},  {11079, L"Inschakelen"},
            {11081, L"Bladeren..."}, {11089, L"Uitlijning:"}, {11099, L"Toon watermerk op partituur"},
            {11100, L"Indeling:"},   {11101, L"Horizontaal"}, {11102, L"Diagonaal"}};
        for (const auto& [id, text] : texts) {
            WideString shown = page.Item(id).GetText();
            // A group box's title keeps a space of room after it.
            if (id == 11054 || id == 11078) shown.pop_back();
            EXPECT_EQ(shown, text) << id;
        }
        const std::pair<ItemId, const wchar_t*> kinds[] = {
            {11056, WC_EDITW}, {11058, WC_COMBOBOXW},    {11064, UPDOWN_CLASSW},  {11069, TRACKBAR_CLASSW},
            {11080, WC_EDITW}, {11083, TRACKBAR_CLASSW}, {11086, TRACKBAR_CLASSW}};
        for (const auto& [id, kind] : kinds) {
            wchar_t name[64] = {};
            // Windows does not tell upper from lower case in class names, so the comparison
            // ignores it too.
            GetClassNameW(page.Item(id).Handle(), name, std::size(name));
            EXPECT_EQ(_wcsicmp(name, kind), 0) << id;
        }
        // These captions go on with a value in brackets that depends on the slider, so the test
        // holds only their beginning to a fixed text.
        for (const ItemId label : {11068, 11085}) EXPECT_TRUE(page.Item(label).GetText().starts_with(L"Dekking ("));
        EXPECT_TRUE(page.Item(11082).GetText().starts_with(L"Aanpassen ("));
        for (int button = 11072; button <= 11077; ++button) EXPECT_TRUE(page.Item(button).Exists()) << button;
        for (int button = 11090; button <= 11095; ++button) EXPECT_TRUE(page.Item(button).Exists()) << button;
        gui::ReplaceText(size, L"-1x4");
        EXPECT_EQ(size.GetText(), L"14") << "the size takes digits only";
        gui::ReplaceText(size, L"12");
        // The state is asked for at each call, since the choice between horizontal and diagonal
        // text changes it while the page is open.
        const auto alignment = [&] { return NativeWindow(FieldAfter(dialog, L"Uitlijning:")).IsEnabled(); };
        EXPECT_TRUE(alignment());
        gui::Click(gui::FindChild(dialog, L"Diagonaal"));
        EXPECT_FALSE(alignment()) << "a diagonal text has no alignment";
        gui::Click(gui::FindChild(dialog, L"Horizontaal"));
        EXPECT_TRUE(alignment());

        // With the text removed and the watermark still switched on, confirming has to fail on
        // this page. The text is then put back, so that the size is the one fault left for the
        // next check.
        gui::ReplaceText(FieldAfter(dialog, L"Inschakelen"), L"");
        gui::PressKey(VK_RETURN);
        EXPECT_EQ(BalloonText(GetParent(size)), L"Tekstwatermerk ingeschakeld, maar er is geen tekst ingesteld");
        gui::ReplaceText(FieldAfter(dialog, L"Inschakelen"), L"Concept");
        ExpectRefusal(dialog, size, L"201", L"Geef waarden op van 2 tot 200");
        EXPECT_EQ(GetFocus(), page.Item(11064).Handle()) << "the size is refused at its arrows";
        Enter(size, L"24");
    });
    EXPECT_TRUE(ScoreSetupDialog(editor).Run(owner.Handle()));
    // 24 points are 8.4667 mm. The comparison leaves a small margin because the value goes from
    // points to millimetres in floating point.
    EXPECT_NEAR(score->watermark.textFont.size, 24 * 25.4f / 72, 0.0001f);
    EXPECT_EQ(score->watermark.textFont.sizeUnit, FontSizeUnit::DrawingUnits);
}

// A stored alignment that names no place marks no button: the text then goes to the left and top, and the image keeps
// all its settings.
TEST_F(ScoreWindows, ScoreSetupWatermarkWithoutAMarkedPlace) {
    // The braces make an enum value straight from a number, in the way a stored score could hold
    // one that matches none of the places offered.
    score->watermark.textHAlign = WatermarkAlignment{7};
    score->watermark.imageVAlign = WatermarkAlignment{9};
    const int opacity = score->watermark.imageOpacity;
    const gui::ExpectDialog user([&](DialogItems dialog) {
        const HWND page = GetParent(gui::FindChild(dialog, L"Grootte:"));
        // The slider is set to 70, or to 71 when 70 is what the image already has. It therefore
        // differs from the score in any case, and an unchanged opacity at the end shows that the
        // image's settings were left alone.
        SendMessageW(GetDlgItem(page, 11086), TBM_SETPOS, TRUE, opacity == 70 ? 71 : 70);
        gui::Click(dialog.Item(IDOK));
    });
    EXPECT_TRUE(ScoreSetupDialog(editor).Run(owner.Handle()));
    EXPECT_EQ(score->watermark.textHAlign, WatermarkAlignment::Near);
    EXPECT_EQ(score->watermark.imageVAlign, WatermarkAlignment{9});
    EXPECT_EQ(score->watermark.imageOpacity, opacity);
}

TEST_F(ScoreWindows, ScoreSetupConfirmedAsItOpensAddsNoStep) {
    // Both values have more decimals than the page shows: this one appears as 12 points, and the
    // spacing below is part of a distance shown with two decimals. Reading them back from the
    // fields would change the score a little and so make a step.
    score->watermark.textFont.size = 4.2333f;
    score->systemSpacing = 1.234f;
    // A later bar whose tempo has no mark of its own would take the first bar's tempo if that were set again.
    ASSERT_GT(score->MeasureCount(), 1);
    // The second bar gets a tempo of its own that differs from the first one's, so that spreading
    // the first bar's tempo over it would show in the stored form.
    score->GetMeasure(1)->tempo.bpm = score->GetMeasure(0)->tempo.bpm + 7;
    const ByteBuffer before = Stored();
    const int steps = editor.History().Count();
    const gui::ExpectDialog user([](DialogItems dialog) { gui::Click(dialog.Item(IDOK)); });
    EXPECT_TRUE(ScoreSetupDialog(editor).Run(owner.Handle()));
    EXPECT_EQ(editor.History().Count(), steps);
    EXPECT_TRUE(Stored() == before);
}

// The tempo is applied, as a step of its own, with every change of the page, and leaves the bar as it was when it is
// the same.
TEST_F(ScoreWindows, ScoreSetupNoteNamesAloneChangeOnlyTheNoteNames) {
    const ByteBuffer before = Stored();
    const Tempo tempo = score->GetMeasure(0)->tempo;
    const int steps = editor.History().Count();
    const gui::ExpectDialog user([](DialogItems dialog) {
        NextTab();
        gui::Click(gui::FindChild(dialog, L"Toon Nootnaam als Standaard"));
        gui::Click(dialog.Item(IDOK));
    });
    EXPECT_TRUE(ScoreSetupDialog(editor).Run(owner.Handle()));
    // The index used below exists only if exactly one step was added, so the test stops here when
    // that is not so.
    ASSERT_EQ(editor.History().Count(), steps + 1);
    EXPECT_EQ(editor.History().Step(steps).Name(), L"Wijzig partituurinstelling");
    // Inside the sheet's step: one tempo step that leaves the tempo as it was, and the note names.
    const auto* group = dynamic_cast<const CompoundAction*>(&editor.History().Step(steps));
    ASSERT_NE(group, nullptr);
    std::vector<WideString> inner;
    for (int i = 0; i < group->Count(); ++i) inner.push_back(group->Child(i).Name());
    EXPECT_EQ(inner, (std::vector<WideString>{L"Stel tempo in", L"Stel standaardnootnaamweergave in"}));
    EXPECT_TRUE(score->showNoteNames);
    EXPECT_EQ(score->GetMeasure(0)->tempo, tempo);
    // One undo has to take back both inner steps. Comparing the whole stored score also covers the
    // tempo, which was set again to the value it had.
    editor.UndoLastAction();
    EXPECT_TRUE(Stored() == before);
}

// Every page fits the sheet's own size, and stands edge to edge under the tabs, above the buttons.
TEST_F(ScoreWindows, ScoreSetupPagesLookRightInEveryVariant) {
    for (int variant = 0; variant < 2; ++variant) {
        const ScopedFeatures features(Variants[variant]);
        // A size stored by an earlier run would take the place of the sheet's own. The result is
        // dropped on purpose, because there may be no such value to delete.
        for (const wchar_t* size : {L"Width", L"Height"}) static_cast<void>(DeleteSetting(L"ScoreDialog", size));
        const gui::ExpectDialog user([&](DialogItems dialog) {
            const ItemRect client = dialog.ClientRect();
            EXPECT_EQ(client.width, dialog.DluToPixelsX(212));
            // The sheet with the extra features on is 34 units higher. One height serves all three
            // pages, which is why the loop below compares each page with the client area and not
            // with a size of its own.
            EXPECT_EQ(client.height, dialog.DluToPixelsY(variant == 0 ? 356 : 322));
            const std::pair<const wchar_t*, const wchar_t*> pages[] = {
                {L"layout", L"Notenbalkhoogte (mm):"}, {L"notation", L"BPM:"}, {L"watermark", L"Grootte:"}};
            for (const auto& [page, label] : pages) {
                CheckLooks(dialog, Format(L"score_setup_%s_%s", page, VariantNames[variant]));
                // The page is the parent of a label that only it has, and its rectangle is taken
                // relative to the sheet.
                const ItemRect placed = NativeWindow(GetParent(gui::FindChild(dialog, label))).RectInParent();
                EXPECT_EQ(placed.x, 0) << page;
                EXPECT_EQ(placed.width, client.width) << page;
                EXPECT_NEAR(placed.y, dialog.DluToPixelsY(19), 1) << page;
                // The 40 units are the 19 above the page and 21 below it for the buttons. The
                // tolerance of one pixel covers the rounding when units are turned into pixels
                // more than once.
                EXPECT_NEAR(placed.height, client.height - dialog.DluToPixelsY(40), 1) << page;
                NextTab();
            }
            EXPECT_EQ(gui::FindChild(dialog, L"Paginanummers").Exists(), variant == 0);
            gui::PressKey(VK_ESCAPE);
        });
        EXPECT_FALSE(ScoreSetupDialog(editor).Run(owner.Handle()));
    }
}

// Over a window smaller than itself the sheet stands a little in from the window's corner, not half off it.
TEST_F(ScoreWindows, ProgramOptionsStandOverTheirOwner) {
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int left = static_cast<int>(work.left) + 40;
    const int top = static_cast<int>(work.top) + 30;
    for (const SIZE size :
         {SIZE{300, 200}, SIZE{static_cast<int>(work.right) - left, static_cast<int>(work.bottom) - top}}) {
        // The first owner is smaller than the sheet, so the sheet is put at an offset from its
        // corner. The second fills the rest of the work area, where there is room to centre the
        // sheet over it.
        owner.Move({left, top, size.cx, size.cy});
        const ItemRect over = owner.ScreenRect();
        ItemRect sheet;
        {
            const gui::ExpectDialog user([&](DialogItems dialog) {
                sheet = dialog.ScreenRect();
                gui::PressKey(VK_ESCAPE);
            });
            EXPECT_FALSE(ShowProgramOptions(owner.Handle(), OptionsPage::General));
        }
        SCOPED_TRACE(size.cx);
        // Width and height are judged separately. Over an owner 300 wide and 900 high, a sheet of
        // 500 by 600 would stand 10 to the right of the owner's left edge but (900 - 600) / 2 =
        // 150 below its top.
        EXPECT_EQ(sheet.x, sheet.width > over.width ? over.x + 10 : over.x + (over.width - sheet.width) / 2);
        EXPECT_EQ(sheet.y, sheet.height > over.height ? over.y + 10 : over.y + (over.height - sheet.height) / 2);
    }
}

// The MIDI device list starts on its first entry; the page then chooses the stored device by its exact name.
TEST_F(ScoreWindows, AudioOptionsShowTheStoredMidiDeviceOrElseTheFirst) {
    // Stands in for the machine's MIDI devices, so the names in the list are known. The page needs
    // only the names here, and for that reason opening a port can return nothing.
    struct TwoOutputs final : MidiDevices {
        StringList OutputNames() override { return {L"Eerste", L"Tweede"}; }
        std::unique_ptr<MidiPort> CreateOutput(int, MidiPort::Callbacks) override { return nullptr; }
        StringList InputNames() override { return {}; }
        std::unique_ptr<MidiInputPort> OpenInput(int, MidiInputPort::Receiver) override { return nullptr; }
    } devices;
    const ScopedService<MidiDevices> service(devices);
    const WideString before = setting::MidiOutputDevice.Read();
    // The stored names are an exact match, one that differs by case, a device that is gone, and
    // none at all. Only the first selects the second entry; the other three stay on the first
    // entry of the list.
    for (const auto& [stored, shown] : {std::pair{L"Tweede", L"Tweede"}, std::pair{L"tweede", L"Eerste"},
                                        std::pair{L"Weg", L"Eerste"}, std::pair{L"", L"Eerste"}}) {
        ASSERT_TRUE(setting::MidiOutputDevice.Write(stored));
        WideString text;
        {
            const gui::ExpectDialog user([&](DialogItems dialog) {
                text = FieldAfter(dialog, L"MIDI-afspeelapparaat:").GetText();
                gui::PressKey(VK_ESCAPE);
            });
            EXPECT_FALSE(ShowProgramOptions(owner.Handle(), OptionsPage::Audio));
        }
        EXPECT_EQ(text, shown) << stored;
    }
    // The setting is the user's and outlives the test, so the value read at the start is written
    // back.
    ASSERT_TRUE(setting::MidiOutputDevice.Write(before));
}

TEST_F(ScoreWindows, ProgramOptionsStoreOnlyWhenConfirmed) {
    for (int variant = 0; variant < 2; ++variant) {
        const ScopedFeatures features(Variants[variant]);
        // Cancelling comes first, so that it is checked against values that no confirmed run of
        // the same variant has touched.
        for (const bool confirm : {false, true}) {
            // The present value is read anew for each run, because a confirmed run flips it and
            // nothing puts it back in between. The two variants confirm once each, so the setting
            // is back at its first value at the end.
            const bool shown = setting::ShowOutOfRange.Read();
            const WideString stored = ReadSettingString(PlayerSection, PlayerDeviceValue);
            const OutputDeviceSetting storedDevice = ReadOutputDeviceSetting();
            const StringList mmeDevices = ListOutputDevices(OutputDeviceKind::Mme);
            const StringList directSoundDevices = ListOutputDevices(OutputDeviceKind::DirectSound);
            const gui::ExpectDialog user([&](DialogItems dialog) {
                // Each field's label has the id beside the field's.
                const auto expectLabel = [](HWND page, int id, std::wstring_view text) {
                    EXPECT_EQ(NativeWindow(GetDlgItem(page, id)).GetText(), text) << id;
                };
                const NativeWindow box = gui::FindChild(dialog, L"Toon noten buiten bereik");
                EXPECT_EQ(IsDlgButtonChecked(GetParent(box), GetDlgCtrlID(box)) == BST_CHECKED, shown);
                expectLabel(GetParent(box), 160, L"Kleur:");
                expectLabel(GetParent(box), 169, L"Kleur:");
                gui::Click(box);
                // The looks are checked in the cancelled run only, which is enough to see each
                // page once in each variant.
                for (int page = 0; page < 4 && !confirm; ++page) {
                    dialog.Send(PSM_SETCURSEL, page, 0);
                    gui::WaitForIdle();
                    CheckLooks(dialog, Format(L"options_%d_%s", page, VariantNames[variant]));
                }
                // The metronome volumes are decibel edits, a window class of their own.
                if (!confirm) {
                    const NativeWindow volume = gui::FindChildByClass(dialog, L"LDBEdit");
                    ASSERT_TRUE(volume.Exists());
                    RECT expected = {0, 0, 196, 10};
                    // The size of the volume field is given in dialog units. Its own page converts
                    // them, because the result depends on the font of the dialog that holds the
                    // control.
                    MapDialogRect(GetParent(volume), &expected);
                    RECT shown = {};
                    GetClientRect(volume, &shown);
                    EXPECT_EQ(shown.right, expected.right);
                    EXPECT_EQ(shown.bottom, expected.bottom);
                }
                // The waveOut devices with their prefix, then the DirectSound devices by their plain names.
                dialog.Send(PSM_SETCURSEL, 1, 0);
                gui::WaitForIdle();
                const NativeWindow devices = FieldAfter(dialog, L"Apparaat:");
                expectLabel(GetParent(devices), 103, L"Apparaat:");
                expectLabel(GetParent(devices), 105, L"MIDI-afspeelapparaat:");
                constexpr DWORD FolderListStyle = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER;
                const NativeWindow folders(GetDlgItem(GetParent(devices), 107));
                EXPECT_EQ(ListView_GetExtendedListViewStyle(folders) & FolderListStyle, FolderListStyle);
                const auto count = static_cast<int>(SendMessageW(devices, CB_GETCOUNT, 0, 0));
                // The list must hold both kinds and nothing else. The devices were listed before
                // the dialog opened, on the same machine, so the counts can be compared without
                // knowing any names.
                EXPECT_EQ(count, std::ssize(mmeDevices) + std::ssize(directSoundDevices));
                EXPECT_EQ(devices.GetText(), storedDevice.ListEntry());
                // The last entry is a DirectSound device where there is one and otherwise the last
                // waveOut device. The checks after the dialog make the same distinction.
                gui::Choose(devices, count - 1);
                gui::Click(dialog.Item(confirm ? IDOK : IDCANCEL));
            });
            EXPECT_EQ(ShowProgramOptions(owner.Handle()), confirm);
            EXPECT_EQ(setting::ShowOutOfRange.Read(), confirm ? !shown : shown);
            // A DirectSound device is stored with its prefix, and read back as the same entry.
            const WideString chosen = directSoundDevices.empty() ? mmeDevices.back() : directSoundDevices.back();
            EXPECT_EQ(ReadSettingString(PlayerSection, PlayerDeviceValue),
                      confirm ? (directSoundDevices.empty() ? chosen : L"[DirectSound] " + chosen) : stored);
            // Reading the setting back must give the text of the list entry and not the stored
            // text with its prefix, since the entry is found again by this text when the page next
            // opens.
            EXPECT_EQ(ReadOutputDeviceSetting().ListEntry(), confirm ? chosen : storedDevice.ListEntry());
            // The stored text is written back in its raw form. Going through the device setting
            // could change how it is written, and the next run compares with the raw text.
            ASSERT_TRUE(WriteSettingString(PlayerSection, PlayerDeviceValue, stored));
        }
    }
}

TEST_F(ScoreWindows, ProgramOptionsShowAndStoreTheSplitPoint) {
    const ScopedFeatures features(FeatureChoices::Only({Feature::MidiSplitPoint}));
    struct Case {
        int stored;
        bool custom;
        const wchar_t* note;
        const wchar_t* octave;
        int chosenNote;  // with octave 4, or none to keep what is shown
        int written;
    };
    // The pitches count in semitones with 60 for C in octave 4. So 48 shows as C3, and choosing
    // the note at 7 with octave 4 writes 60 + 7 = 67. The stored 200 appears as G#0, and
    // confirming that writes 12 + 8 = 20. The default of 60 leaves the box unticked, and its lists
    // start at C and 0.
    const Case cases[] = {
        {48, true, L"C", L"3", 7, 67}, {200, true, L"G#", L"0", -1, 20}, {60, false, L"C", L"0", 2, 62}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.stored);
        setting::MidiInputSplit.Write(true);
        setting::MidiInputSplitPitch.Write(each.stored);
        const gui::ExpectDialog user([&](DialogItems dialog) {
            const NativeWindow custom = gui::FindChild(dialog, L"Aangepast splitspunt");
            EXPECT_EQ(IsDlgButtonChecked(GetParent(custom), GetDlgCtrlID(custom)) == BST_CHECKED, each.custom);
            const ComboBox note(FieldAfter(dialog, L"Aangepast splitspunt"));
            const ComboBox octave(FieldAfter(dialog, L"Aangepast splitspunt", 2));
            EXPECT_EQ(note.SelectedText(), each.note);
            EXPECT_EQ(octave.SelectedText(), each.octave);
            // A case without a chosen note confirms what the page shows, which is how the second
            // one proves that the shown note is written and not the stored number.
            if (each.chosenNote >= 0) {
                gui::Click(custom);
                gui::Choose(note, each.chosenNote);
                gui::Choose(octave, 4);
            }
            gui::Click(dialog.Item(IDOK));
        });
        EXPECT_TRUE(ShowProgramOptions(owner.Handle(), OptionsPage::MidiInput));
        EXPECT_EQ(setting::MidiInputSplitPitch.Read(), each.written);
    }
    // The default values are written back, so that the tests that follow do not find a split point
    // left over from here.
    setting::MidiInputSplit.Write(false);
    setting::MidiInputSplitPitch.Write(60);
}

// There is no MIDI device here, so the list holds only the computer's keys and "Geen".
TEST_F(ScoreWindows, ProgramOptionsShowTheStoredInputDeviceAndQuantizationAndWriteThemBack) {
    const ScopedFeatures features(FeatureChoices::Only({}));
    struct Case {
        const wchar_t* device;
        int quantization;
        const wchar_t* shownDevice;
        const wchar_t* shownQuantization;
        const wchar_t* writtenDevice;
        int writtenQuantization;
    };
    // A quantization from 0 to 6 is kept, while -1 and 7 lie outside the list and become 2, a
    // quarter note. A device name has to match by case as well: the lower-case name is shown as
    // "Geen", and an empty name is then written in its place.
    const Case cases[] = {
        {L"", -1, L"Geen", L"Kwartnoot", L"", 2},
        {L"Computertoetsenbord", 0, L"Computertoetsenbord", L"Hele Noot", L"Computertoetsenbord", 0},
        {L"computertoetsenbord", 6, L"Geen", L"Vierenzestigste Noot", L"", 6},
        {L"Weggehaald apparaat", 7, L"Geen", L"Kwartnoot", L"", 2},
    };
    // The pitch differs from the default of 60, so the check that it stays can tell a value left
    // alone from one that was reset.
    setting::MidiInputSplitPitch.Write(48);
    for (const Case& each : cases) {
        SCOPED_TRACE(WideToUtf8(each.device));
        setting::MidiInputDevice.Write(each.device);
        setting::MidiInputQuantization.Write(each.quantization);
        // The split is switched on again for each case, because confirming the page without the
        // split controls switches it off.
        setting::MidiInputSplit.Write(true);
        const gui::ExpectDialog user([&](DialogItems dialog) {
            EXPECT_EQ(ComboBox(FieldAfter(dialog, L"Apparaat:")).SelectedText(), each.shownDevice);
            EXPECT_EQ(ComboBox(FieldAfter(dialog, L"Kwantisatie:")).SelectedText(), each.shownQuantization);
            EXPECT_EQ(GetDlgCtrlID(gui::FindChild(dialog, L"Apparaat:").Handle()), 114);
            EXPECT_EQ(GetDlgCtrlID(gui::FindChild(dialog, L"Kwantisatie:").Handle()), 117);
            EXPECT_FALSE(gui::FindChild(dialog, L"Aangepast splitspunt").Exists());
            gui::Click(dialog.Item(IDOK));
        });
        EXPECT_TRUE(ShowProgramOptions(owner.Handle(), OptionsPage::MidiInput));
        EXPECT_EQ(setting::MidiInputDevice.Read(), each.writtenDevice);
        EXPECT_EQ(setting::MidiInputQuantization.Read(), each.writtenQuantization);
        EXPECT_FALSE(setting::MidiInputSplit.Read()) << "without the split controls the notes go to one staff";
        EXPECT_EQ(setting::MidiInputSplitPitch.Read(), 48) << "and the split point stays";
    }
    setting::MidiInputDevice.Write(L"");
    setting::MidiInputQuantization.Write(-1);
    setting::MidiInputSplitPitch.Write(60);
}

TEST_F(ScoreWindows, ProgramOptionsRefuseATempoOrSubdivisionOutOfRange) {
    const gui::ExpectDialog user([&](DialogItems dialog) {
        const NativeWindow tempo = FieldAfter(dialog, L"Tempo:");
        const NativeWindow subdivisions = FieldAfter(dialog, L"Subdivisies:");
        for (const NativeWindow field : {tempo, subdivisions}) {
            gui::ReplaceText(field, L"-1x2");
            EXPECT_EQ(field.GetText(), L"12") << "the fields take digits only";
        }
        // One fault at a time is entered, because the tempo is checked first and its message would
        // hide the one about the subdivisions.
        gui::ReplaceText(tempo, L"281");
        gui::Click(dialog.Item(IDOK));
        EXPECT_EQ(BalloonText(GetParent(tempo)), L"Ongeldige BPM-waarde, voer een getal in tussen 5 tot 280.");
        gui::ReplaceText(tempo, L"280");
        gui::ReplaceText(subdivisions, L"9");
        gui::Click(dialog.Item(IDOK));
        EXPECT_EQ(BalloonText(GetParent(tempo)), L"Onderverdeling moet tussen 1 en 8 liggen.");
        EXPECT_TRUE(dialog.IsVisible());
        // The setting is read while the dialog is still open and the subdivisions are still wrong.
        // Cancelling at this point would therefore not bring the old tempo back.
        EXPECT_EQ(setting::MetronomeTempo.Read(), 280) << "a good tempo is kept before the subdivisions are checked";
        for (const auto& [label, id] : {std::pair{L"Tempo:", 131},
                                        {L"Subdivisies:", 138},
                                        {L"Master:", 143},
                                        {L"Accent:", 147},
                                        {L"Sub-Maat:", 155}}) {
            EXPECT_EQ(GetDlgCtrlID(gui::FindChild(dialog, label).Handle()), id) << label;
        }
        gui::ReplaceText(subdivisions, L"8");
        gui::Click(dialog.Item(IDOK));
    });
    EXPECT_TRUE(ShowProgramOptions(owner.Handle(), OptionsPage::Metronome));
    EXPECT_EQ(setting::MetronomeTempo.Read(), 280);
    EXPECT_EQ(setting::MetronomeSubdivisions.Read(), 8);
}

// A volume stored below the page's range shows at its lowest, -48 dB; OK stores the four volumes as they show.
TEST_F(ScoreWindows, ProgramOptionsShowEachMetronomeVolumeWithinTheRangeAndStoreWhatTheyShow) {
    // The four values cover both ends: -200 and -127 lie below the range and come up as -48, 20
    // lies above it and comes up as 12, and -3 is inside and stays as it is.
    setting::MetronomeMasterVolume.Write(-200);
    setting::MetronomeAccentVolume.Write(-3);
    setting::MetronomeBeatVolume.Write(20);
    setting::MetronomeClickVolume.Write(-127);
    const gui::ExpectDialog user([&](DialogItems dialog) {
        const NativeWindow page = GetParent(FieldAfter(dialog, L"Tempo:"));
        std::vector<WideString> shown;
        for (const int id : {144, 148, 152, 156}) {
            // The number belongs to the volume control as a whole, and its text sits in an edit
            // inside it. The edit is looked up by its class within that control.
            shown.push_back(gui::FindChildByClass(GetDlgItem(page, id), WC_EDITW).GetText());
        }
        EXPECT_EQ(shown, (std::vector<WideString>{L"-48dB", L"-3dB", L"12dB", L"-48dB"}));
        gui::Click(dialog.Item(IDOK));
    });
    EXPECT_TRUE(ShowProgramOptions(owner.Handle(), OptionsPage::Metronome));
    EXPECT_EQ(setting::MetronomeMasterVolume.Read(), -48);
    EXPECT_EQ(setting::MetronomeAccentVolume.Read(), -3);
    EXPECT_EQ(setting::MetronomeBeatVolume.Read(), 12);
    EXPECT_EQ(setting::MetronomeClickVolume.Read(), -48);
    for (const UserSetting<int>& volume : {setting::MetronomeMasterVolume, setting::MetronomeAccentVolume,
                                           setting::MetronomeBeatVolume, setting::MetronomeClickVolume}) {
        // All four are left at the same valid volume, so the values outside the range do not stay
        // behind in the settings.
        volume.Write(-3);
    }
}

TEST_F(ScoreWindows, ProgramOptionsKeepTheAudioPageOpenWhileACheckedFolderIsGone) {
    const TempFolder temp;
    const WideString present = temp.Path(L"instrumenten");
    const WideString gone = temp.Path(L"weg");
    ASSERT_TRUE(CreateFolderPath(present));
    const SettingsKey rows = SettingsKey::User(L"VSTi Search Paths");
    // Rows left in the settings would be listed along with the two written here and would spoil
    // the count.
    rows.DeleteTree();
    for (const auto& [name, path] : {std::pair(L"0", present), std::pair(L"1", gone)}) {
        rows.Child(name).WriteString(L"Path", path);
        rows.Child(name).WriteString(L"Enable", L"1");
    }
    WritePluginFolders(present + L";" + gone);

    const gui::ExpectDialog user([&](DialogItems dialog) {
        const NativeWindow devices = FieldAfter(dialog, L"Apparaat:");
        const HWND list = GetDlgItem(GetParent(devices), 107);
        ASSERT_EQ(ListView_GetItemCount(list), 2);
        // The check box's column is narrow.
        EXPECT_NEAR(ListView_GetColumnWidth(list, 0) * 63.0 / ListView_GetColumnWidth(list, 1), 6.0, 0.5);
        EXPECT_TRUE(ListView_GetCheckState(list, 0));
        EXPECT_FALSE(ListView_GetCheckState(list, 1)) << "a folder that is gone comes unchecked";
        // The page unticks the missing folder by itself, which would let it be confirmed. The test
        // ticks it again to have a folder that is both wanted and gone.
        ListView_SetCheckState(list, 1, TRUE);
        // The existing folder is selected beforehand, so that the refusal has to clear this
        // selection as well as make its own.
        ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
        const int devicesShown = static_cast<int>(SendMessageW(devices, CB_GETCOUNT, 0, 0));
        ASSERT_GT(devicesShown, 0);
        gui::Choose(devices, devicesShown - 1);
        const WideString chosenDevice = devices.GetText();
        gui::Click(dialog.Item(IDOK));
        EXPECT_TRUE(dialog.IsVisible());
        // The page is refused, yet the device has already been written. The order matters to a
        // user who cancels now: the new device stays, while the folders remain as they were.
        EXPECT_EQ(ReadOutputDeviceSetting().ListEntry(), chosenDevice) << "the device is stored before the folders";
        EXPECT_EQ(BalloonText(GetParent(devices)),
                  L"Sommige VSTi-plug-in-mappen die u hebt opgegeven, bestaan niet. Ze worden automatisch voor u "
                  L"geselecteerd om ze gemakkelijk te verwijderen of uit te schakelen.");
        EXPECT_EQ(GetFocus(), list);
        // The search for a selected row starts before the first one and finds row 1. Searching on
        // from there finds nothing, which leaves the missing folder as the single selected row.
        EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 1) << "only the missing folder is selected";
        EXPECT_EQ(ListView_GetNextItem(list, 1, LVNI_SELECTED), -1);
        ListView_SetCheckState(list, 1, FALSE);
        gui::Click(dialog.Item(IDOK));
    });
    // The script above has not run yet at this point, so this is still the device stored before
    // the test. It is put back right after the dialog closes.
    const WideString storedDevice = ReadSettingString(PlayerSection, PlayerDeviceValue);
    EXPECT_TRUE(ShowProgramOptions(owner.Handle(), OptionsPage::Audio));
    ASSERT_TRUE(WriteSettingString(PlayerSection, PlayerDeviceValue, storedDevice));
    EXPECT_EQ(ReadPluginFolders(), present) << "the unchecked folder is no longer searched";
    EXPECT_EQ(rows.Child(L"1").ReadString(L"Enable"), L"0");
    rows.DeleteTree();
    WritePluginFolders(L"");
}

TEST_F(ScoreWindows, VoicesAndStavesMakeAStepOfEachChange) {
    // The score is laid out before it is stored, so that the comparison at the end sees the effect
    // of the edits and their undoing and not of a layout that was still due.
    RelayoutIfDirty(*score);
    const ByteBuffer before = Stored();
    for (int variant = 0; variant < 2; ++variant) {
        const ScopedFeatures features(Variants[variant]);
        const auto window = VoicesAndStavesDialog::Make(hostedEditor);
        window->ShowModelessDialog(owner.Handle());
        gui::WaitForIdle();
        // A modeless window does not hold up the test, so no script is needed. The window is found
        // by its title once its messages have been handled.
        const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
        ASSERT_TRUE(dialog.Exists());
        CheckLooks(dialog, Format(L"voices_and_staves_%s", VariantNames[variant]));

        const NativeWindow name = FieldAfter(dialog, L"Naam");
        // The entry below the selected one is clicked: a click on the selected entry would open its label for editing
        // half a second later, wherever the focus has gone by then.
        const TreeView tree(gui::FindChildByClass(dialog, WC_TREEVIEWW));
        RECT below = {};
        ASSERT_TRUE(TreeView_GetItemRect(tree, TreeView_GetNextVisible(tree, tree.Selection()), &below, TRUE));
        gui::Click(tree, ItemRect::From(below).Centre());
        gui::Click(gui::FindChild(dialog, L"Standaard"));
        // The test does here what the main window does after an edit. The tree then shows the new
        // staff, which the name typed below is meant for.
        window->RefreshTree();
        EXPECT_EQ(score->StaffCount(), 3);
        gui::ReplaceText(name, L"Fluit");
        EXPECT_TRUE(host.textEditing);
        gui::PressKey(VK_TAB);
        EXPECT_FALSE(host.textEditing) << "shortcuts work again once the name is left";
        gui::Choose(FieldAfter(dialog, L"Eerste Sleutel:"), 1);
        // The index of the last step starts at -1, so index + 1 is the number of steps done.
        // Typing the name makes one step, however many letters it has.
        EXPECT_EQ(hostedEditor.History().CurrentIndex() + 1, 3) << "a staff, its name and its clef";
        EXPECT_TRUE(IsConsistent(*score));

        // The window goes first and the undoing follows, so the edits are taken back without a
        // window that would have to follow them.
        window->Cancel();
        while (hostedEditor.History().CurrentIndex() >= 0) hostedEditor.UndoLastAction();
        EXPECT_TRUE(Stored() == before);
    }
}

TEST_F(ScoreWindows, VoicesAndStavesShowALoneVoiceWithoutABoxAndFollowAnUndo) {
    const std::unique_ptr<Score> single = MakeScore(1, 4);
    // The name consists of spaces and is not empty, so the label has to come from a test for a
    // blank name and not merely for a missing one.
    single->parts[0].name = L"   ";
    single->parts[0].shortName = L"Vl";
    Layout(*single);
    ScoreEditor singleEditor{*single, host};
    const ScopedFeatures features(FeatureChoices::Only({Feature::Displaypart}));
    const auto window = VoicesAndStavesDialog::Make(singleEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    EXPECT_GE(dialog.ClientRect().width, dialog.DluToPixelsX(372));
    EXPECT_EQ(dialog.ClientRect().height, dialog.DluToPixelsY(232));
    const TreeView tree(gui::FindChildByClass(dialog, WC_TREEVIEWW));
    const auto itemText = [&](HTREEITEM item) {
        wchar_t text[64] = {};
        TVITEMW query{.mask = TVIF_TEXT, .hItem = item, .pszText = text, .cchTextMax = 64};
        tree.Send(TVM_GETITEMW, 0, &query);
        return WideString(text);
    };
    // Items are made anew when the tree changes, so each is looked up when it is needed.
    const auto item = [&](UINT relation, HTREEITEM from = nullptr) {
        return reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, relation, from));
    };
    const auto voiceItem = [&] { return item(TVGN_ROOT); };
    // Walks from the voice's first staff to the one asked for. An index past the last staff ends
    // in a null item, because the next of the last item is null.
    const auto staffItem = [&](int index) {
        HTREEITEM staff = item(TVGN_CHILD, voiceItem());
        while (index-- > 0) staff = item(TVGN_NEXT, staff);
        return staff;
    };
    const HTREEITEM voice = voiceItem();
    EXPECT_EQ(itemText(voice), L"(naamloze stem)") << "a blank name hides the short name too";
    EXPECT_EQ(tree.GetCheck(voice), TreeView::Check::None) << "a lone voice cannot be hidden";
    // The button has no text to find it by, so it is reached by its place: it is the third window
    // after the tree in the order in which the dialog holds its controls.
    const NativeWindow remove = GetWindow(GetWindow(GetWindow(tree, GW_HWNDNEXT), GW_HWNDNEXT), GW_HWNDNEXT);
    EXPECT_FALSE(remove.IsEnabled()) << "the only voice stays";

    // A second staff, selected; undoing it selects what now stands at its place, the last item. (A click on the
    // selected item would start editing its label.)
    tree.Select(voice);
    gui::Click(gui::FindChild(dialog, L"Standaard"));
    window->RefreshTree();
    ASSERT_EQ(single->StaffCount(), 2);
    // The second staff is selected and then undone, which removes the selected item itself. The
    // tree has one staff left, and the selection has to move to it.
    tree.Select(staffItem(1));
    gui::WaitForIdle();
    singleEditor.UndoLastAction();
    window->RefreshTree();
    EXPECT_EQ(tree.Selection(), staffItem(0));

    // What follows the last backslash is the short name; the whole visit to the box is one step.
    tree.Select(voiceItem());
    gui::WaitForIdle();
    // The number of steps is taken after the undo, which has already lowered the index. The name
    // typed next must raise it by exactly one.
    const int steps = singleEditor.History().CurrentIndex();
    const NativeWindow name = FieldAfter(dialog, L"Naam");
    gui::ReplaceText(name, L"Viool\\Vl.");
    gui::PressKey(VK_TAB);
    EXPECT_EQ(single->parts[0].name, L"Viool");
    EXPECT_EQ(single->parts[0].shortName, L"Vl.");
    EXPECT_EQ(singleEditor.History().CurrentIndex(), steps + 1);
    // The tree shows the name and the short name in the form in which they were typed, with the
    // backslash between them, so what is shown could be typed again.
    EXPECT_EQ(itemText(voiceItem()), L"Viool\\Vl.");
    singleEditor.UndoLastAction();
    // The undo gives back the three spaces and not an empty name, so the old value was kept as it
    // was and not as it was shown.
    EXPECT_EQ(single->parts[0].name, L"   ");
    window->Cancel();
}

TEST_F(ScoreWindows, VoicesAndStavesLabelTheirRowsAndOfferNoNameWithoutASelection) {
    // A score without a single voice leaves the tree with nothing to select. The window still has
    // to open and name its rows.
    Score empty;
    ScoreEditor emptyEditor{empty, host};
    const auto window = VoicesAndStavesDialog::Make(emptyEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    for (const auto& [id, text] : {std::pair{10008, L"Naam"},
                                   {10017, L"Notenbalksoort:"},
                                   {10021, L"Drumkitkaart:"},
                                   {10024, L"Eerste Sleutel:"},
                                   {10026, L"Eerste Toonsoort:"},
                                   {10028, L"Notenbalk:"},
                                   {10029, L"Stem:"},
                                   {10101, L"Notenbalk:"}}) {
        EXPECT_EQ(dialog.GetDlgItemString(id), text) << id;
    }
    for (const int label : {10008, 10028}) EXPECT_FALSE(dialog.Item(label).IsEnabled()) << label;
    EXPECT_FALSE(FieldAfter(dialog, L"Naam").IsEnabled());
    window->Cancel();
}

TEST_F(ScoreWindows, VoicesAndStavesTickTheProgramAndStayOnMidiWithoutInstrumentPlugins) {
    // The program is set directly on the staff before the window opens, so what is ticked comes
    // from the score and not from a choice made in the window.
    score->staves[0].SetProgram(41);
    const auto window = VoicesAndStavesDialog::Make(hostedEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");

    std::vector<std::pair<int, int>> ticked;
    std::vector<int> misnumbered;
    const NativeWindow instrument = gui::FindChild(dialog, L"Viola");
    {
        const gui::ExpectMenu menu([&](HMENU programs) -> std::optional<int> {
            RECT first = {};
            GetMenuItemRect(nullptr, programs, 0, &first);
            EXPECT_LT(first.top, instrument.ScreenRect().Bottom()) << "at the pointer, over the button";
            for (int family = 0; family < GetMenuItemCount(programs); ++family) {
                const HMENU sub = GetSubMenu(programs, family);
                for (int item = 0; item < GetMenuItemCount(sub); ++item) {
                    // The menu has a submenu for each family, with eight programs apiece. Program
                    // 41 is found at 41 / 8 = 5 with a remainder of 1, which is the second item of
                    // the sixth submenu.
                    if (GetMenuState(sub, item, MF_BYPOSITION) & MF_CHECKED) ticked.emplace_back(family, item);
                    // Each program's command is 13000 plus its number.
                    const int program = family * 8 + item;
                    // Wrong numbers are collected and compared in one go after the menu has
                    // closed, so a failure names all the programs concerned.
                    if (static_cast<int>(GetMenuItemID(sub, item)) != 13000 + program) misnumbered.push_back(program);
                }
            }
            // Returning no choice closes the menu without a command, so looking at it leaves the
            // program as it was.
            return std::nullopt;
        });
        gui::Click(instrument);
        gui::WaitForIdle();
    }
    EXPECT_EQ(ticked, (std::vector{std::pair{5, 1}})) << "strings, the second";
    EXPECT_EQ(misnumbered, std::vector<int>{});
    // The command is sent directly, as the menu would send it: 13000 + 73 stands for program 73,
    // which the button then shows by its name.
    dialog.Send(WM_COMMAND, MAKEWPARAM(13000 + 73, 0));
    gui::WaitForIdle();
    EXPECT_EQ(score->staves[0].program, 73);
    EXPECT_EQ(instrument.GetText(), L"Fluit");

    bool told = false;
    const gui::ExpectDialog message(L"Geen VSTi-plug-ins", [&](DialogItems box) {
        told = gui::FindChild(box, L"Er zijn geen VSTi-plug-ins gevonden. Gebruik standaard-MIDI.").Exists();
        gui::PressKey(VK_RETURN);
    });
    gui::Click(gui::FindChild(dialog, L"VST-instrument:"));
    gui::WaitForIdle();
    EXPECT_TRUE(told);
    // The click has put the mark on the VST button. With no plug-in to give the staff, the mark
    // has to go back, or the window would show a kind of instrument that the staff does not have.
    EXPECT_EQ(gui::FindChild(dialog, L"MIDI-instrument:").Send(BM_GETCHECK), BST_CHECKED);
    EXPECT_FALSE(score->staves[0].playback.UsesPlugin());
    window->Cancel();
}

// A program chosen for a selected voice goes to each of its staves, and one undo gives them all their own back.
TEST_F(ScoreWindows, VoicesAndStavesGiveEveryStaffOfAVoiceTheProgramInOneStep) {
    hostedEditor.ExecuteAction(NewInsertStaffAction(*score, score->parts[0], 1, StaffType::Standard));
    ASSERT_EQ(score->parts[0].StaffCount(), 2);
    // The second staff gets a program that differs from the new one, so that the undo can be seen
    // to give back a value of its own.
    score->parts[0].staves[1]->SetProgram(24);
    const int otherProgram = score->parts[1].staves.front()->program;
    const int steps = hostedEditor.History().CurrentIndex();
    const auto window = VoicesAndStavesDialog::Make(hostedEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    const TreeView tree(gui::FindChildByClass(dialog, WC_TREEVIEWW));
    // The root item of the tree is the first voice. Selecting it, and not one of its staves, is
    // what makes the command reach all the staves of that voice.
    tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_ROOT, 0)));
    gui::WaitForIdle();

    dialog.Send(WM_COMMAND, MAKEWPARAM(13000 + 73, 0));
    gui::WaitForIdle();
    for (const Staff* staff : score->parts[0].staves) EXPECT_EQ(staff->program, 73);
    EXPECT_EQ(score->parts[1].staves.front()->program, otherProgram) << "the other voice keeps its program";
    // Both staves change in a single step, so the index goes up by one and not by the number of
    // staves.
    ASSERT_EQ(hostedEditor.History().CurrentIndex(), steps + 1);
    EXPECT_EQ(hostedEditor.History().Step(steps + 1).Name(), L"Stel Steminstrument in");
    hostedEditor.UndoLastAction();
    EXPECT_EQ(score->parts[0].staves[1]->program, 24);
    window->Cancel();
}

// A staff whose name is emptied in the name box is called by whether it has linked staves.
TEST_F(ScoreWindows, VoicesAndStavesCallAStaffWithoutANameByWhetherItIsLinked) {
    hostedEditor.ExecuteAction(NewInsertLinkedStaffAction(*score, *score->parts[0].staves[0], StaffType::Tablature));
    // The titles are cleared directly on the staves, without an edit, so that the tree has to make
    // up a text for each of them when the window opens.
    for (Staff& staff : score->staves) staff.title.clear();
    RelayoutIfDirty(*score);
    const auto window = VoicesAndStavesDialog::Make(hostedEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    const TreeView tree(gui::FindChildByClass(dialog, WC_TREEVIEWW));
    const auto item = [&](UINT relation, HTREEITEM from = nullptr) {
        return reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, relation, from));
    };
    // Goes through the voices in the order of the tree and through the staves of each, and returns
    // the staves' texts alone. The result is flat, so its first entry is the first staff of the
    // first voice.
    const auto staffTexts = [&] {
        StringList texts;
        for (HTREEITEM voice = item(TVGN_ROOT); voice; voice = item(TVGN_NEXT, voice)) {
            for (HTREEITEM staff = item(TVGN_CHILD, voice); staff; staff = item(TVGN_NEXT, staff)) {
                wchar_t text[64] = {};
                TVITEMW query{.mask = TVIF_TEXT, .hItem = staff, .pszText = text, .cchTextMax = 64};
                tree.Send(TVM_GETITEMW, 0, &query);
                texts.emplace_back(text);
            }
        }
        return texts;
    };
    // A link has two ends, so the original staff and the tablature linked to it are both called
    // linked. The third text is that of the other voice's staff.
    const StringList unnamed = {L"(naamloos gekoppelde notenbalk)", L"(naamloos gekoppelde notenbalk)",
                                L"(naamloze notenbalk)"};
    EXPECT_EQ(staffTexts(), unnamed);

    tree.Select(item(TVGN_CHILD, item(TVGN_ROOT)));
    gui::WaitForIdle();
    const NativeWindow name = FieldAfter(dialog, L"Naam");
    gui::ReplaceText(name, L"Rechts");
    // The text is read without leaving the box and without a refresh by the test, so the tree
    // follows the name as it is typed.
    EXPECT_EQ(staffTexts().front(), L"Rechts");
    gui::ReplaceText(name, L"");
    EXPECT_EQ(staffTexts(), unnamed);
    window->Cancel();
}

/// A main window that is a window of the test's own.
class FramedHost : public RecordingHost {
public:
    explicit FramedHost(HWND frame) : frame_(frame) {}
    // The commands ask the host for the main window. Here it is a real window of the test, so that
    // it can be seen being disabled and enabled again.
    HWND OwnerWindow() const override { return frame_; }

private:
    HWND frame_;
};

// The kit and tuning dialogs run over the modeless window, so the system would hold only that one still; an undo in
// the main window meanwhile could remove the staff that they edit.
TEST_F(ScoreWindows, VoicesAndStavesHoldTheMainWindowStillWhileAKitOrTuningIsEdited) {
    FramedHost framed(owner.Handle());
    ScoreEditor framedEditor{*score, framed};
    const auto window = VoicesAndStavesDialog::Make(framedEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    const TreeView tree(gui::FindChildByClass(dialog, WC_TREEVIEWW));
    // Each kind of staff has its own button that opens an editing dialog over this window, so the
    // holding still is checked for both.
    for (const auto& [type, editButton] : {std::pair{StaffType::Percussion, 10023}, {StaffType::Tablature, 10092}}) {
        AddStaff(*score, type);
        window->RefreshTree();
        // The added staff is the last visible item of the tree, since it goes in at the end of the
        // score.
        tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0)));
        gui::WaitForIdle();
        ASSERT_TRUE(dialog.Item(editButton).IsEnabled()) << static_cast<int>(type);
        bool heldStill = false;
        const gui::ExpectDialog user([&](DialogItems edit) {
            // The state has to be read from inside the dialog's script, as both windows are meant
            // to be disabled only while that dialog is open.
            heldStill = !owner.IsEnabled() && !dialog.IsEnabled();
            Press(edit, L"Annuleer");
        });
        gui::Click(dialog.Item(editButton));
        gui::WaitForIdle();
        EXPECT_TRUE(heldStill) << static_cast<int>(type);
        EXPECT_TRUE(owner.IsEnabled() && dialog.IsEnabled()) << "both take input again";
    }
    window->Cancel();
}

/// A main window whose scan for instrument plug-ins is the test's own.
class ScanningHost : public RecordingHost {
public:
    bool EnsureInstrumentPlugins() override { return true; }
    bool OpenVstInstrumentWindow(ScoreEditor&, const std::vector<Staff*>&) override { return scan(); }

    // The test has to fill this in before a command can ask for the plug-in window. Calling an
    // empty std::function throws, so a scan that no test expects does not go by unnoticed.
    std::function<bool()> scan;
};

TEST_F(ScoreWindows, VoicesAndStavesLeaveTheirPanelAloneWhileAScanRunsAndShowItOnceItEnds) {
    // A plug-in that the list does not know, so the list offers only to scan.
    score->staves[0].playback = {L"C:\\Plug-ins\\Weg.dll", L"Weg"};
    // The program is fixed before the window opens, so the button has a known text from which a
    // change during the scan can be told.
    score->staves[0].SetProgram(0);
    ScanningHost scanning;
    ScoreEditor scanningEditor{*score, scanning};
    const auto window = VoicesAndStavesDialog::Make(scanningEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    constexpr int ProgramButton = 10006;
    constexpr int PluginList = 10015;
    // The list is open for a choice but shows no text, because the staff's plug-in is not among
    // its entries. That leaves the first entry to be the one that starts a scan.
    ASSERT_TRUE(dialog.Item(PluginList).IsEnabled());
    ASSERT_EQ(dialog.GetDlgItemString(PluginList), L"");

    // Meanwhile the program of the staff changes, and the main window refreshes as after any edit.
    WideString shownDuringScan;
    scanning.scan = [&] {
        // The staff gets program 41 while the window is still waiting for the scan. Both ways of
        // refreshing it are then called, and the button is read before the scan returns.
        scanningEditor.ExecuteAction(NewSetInstrumentAction(*score, score->staves[0], 41));
        window->RefreshTree();
        window->ReloadVstList();
        shownDuringScan = dialog.GetDlgItemString(ProgramButton);
        return true;
    };
    gui::Choose(dialog.Item(PluginList), 0);
    EXPECT_EQ(shownDuringScan, L"Akoestische Piano") << "not while the scan runs";
    // Nothing refreshes the window after the scan here, so it has to catch up by itself with what
    // it held back.
    EXPECT_EQ(dialog.GetDlgItemString(ProgramButton), L"Viola") << "shown once the scan has ended";
    // Setting a program took the staff away from its plug-in, so the mark would stand on the MIDI
    // button if the scan's success did not count.
    EXPECT_EQ(dialog.Item(10014).Send(BM_GETCHECK), BST_CHECKED);
    window->Cancel();
}

// The radio button asks for an instrument: one that the scan found is taken, though the user closed the scan's window
// before choosing in it.
TEST_F(ScoreWindows, VoicesAndStavesTakeAnInstrumentThatAnUnfinishedScanFound) {
    ScanningHost scanning;
    ScoreEditor scanningEditor{*score, scanning};
    int scans = 0;
    // The list of instruments is stored before the scan reports failure, as when the user closes
    // the window after something was found. The window must look at the list and not only at the
    // answer.
    scanning.scan = [&] {
        ++scans;
        SaveVstiList({VstEffect(L"C:\\Plug-ins\\Een.dll", L"Een")});
        return false;
    };
    const auto window = VoicesAndStavesDialog::Make(scanningEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    gui::Click(gui::FindChild(dialog, L"VST-instrument:"));
    gui::WaitForIdle();
    // One scan is enough: finding the new instrument in the list must not start another.
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(score->staves[0].playback.pluginPath, L"C:\\Plug-ins\\Een.dll");
    EXPECT_EQ(dialog.Item(10014).Send(BM_GETCHECK), BST_CHECKED);
    // The list shows the instrument by name, which can only be so if it was filled again after the
    // scan had stored its result.
    EXPECT_EQ(dialog.GetDlgItemString(10015), L"Een");
    window->Cancel();
}

// The folder button scans again only when the stored folders changed; a setting stored for the first time counts,
// though it names the folder that was searched without it.
TEST_F(ScoreWindows, VoicesAndStavesScanAgainOnlyWhenTheStoredFoldersChange) {
    class FolderHost : public ScanningHost {
    public:
        // The settings are written while the options are open, as a user would do it, and the
        // answer says whether the options were confirmed. Both are set for each case, so a change
        // can also come with a cancel.
        bool OpenOptions(OptionsPage page) override {
            pages.push_back(page);
            if (written) WritePluginFolders(*written);
            return confirm;
        }
        std::vector<OptionsPage> pages;
        std::optional<WideString> written;
        bool confirm = true;
    } host;
    ScoreEditor editor{*score, host};
    int scans = 0;
    // The comma counts the scan and then gives false as the answer, so no instrument is taken and
    // the staff stays as it is for the next case.
    host.scan = [&] { return ++scans, false; };
    const auto window = VoicesAndStavesDialog::Make(editor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    // With a plug-in the staff has its VST radio chosen, and the folder button can be pressed.
    score->staves[0].playback = {L"C:\\Plug-ins\\Weg.dll", L"Weg"};
    window->RefreshTree();
    ASSERT_TRUE(dialog.Item(10016).IsEnabled());

    // The last column is the number of scans expected. Of the two cases that go from one folder to
    // another, only the confirmed one scans, so the change and the confirmation are both needed.
    const struct {
        const char* what;
        std::optional<WideString> before;
        std::optional<WideString> written;
        bool confirm;
        int scans;
    } cases[] = {
        {"stored for the first time", std::nullopt, GetVstPluginFolder(), true, 1},
        {"unchanged", L"D:\\VST", L"D:\\VST", true, 0},
        {"changed", L"D:\\VST", L"E:\\VST", true, 1},
        {"changed, but cancelled", L"D:\\VST", L"E:\\VST", false, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        if (each.before) {
            WritePluginFolders(*each.before);
        } else {
            // Deleting the value is not the same as writing an empty one. Only without it does the
            // first case begin with no setting stored.
            SettingsKey::User(sections::Settings).DeleteValue(L"VSTiFolder");
        }
        host.written = each.written;
        host.confirm = each.confirm;
        // The count starts again for each case, so that one scan too many is reported with the
        // case that caused it.
        scans = 0;
        gui::Click(dialog.Item(10016));
        gui::WaitForIdle();
        EXPECT_EQ(scans, each.scans);
        EXPECT_EQ(host.pages.back(), OptionsPage::Audio);
    }
    WritePluginFolders(L"");
    window->Cancel();
}

/// A control that no layout shows, found by its text.
NativeWindow HiddenChild(HWND dialog, const wchar_t* text) {
    // FindWindowExW takes up the search after the child given, so the loop passes over visible
    // controls with the same text until a hidden one comes. Without one the result is a null
    // window, for which Exists is false.
    for (HWND child = FindWindowExW(dialog, nullptr, nullptr, text); child;
         child = FindWindowExW(dialog, child, nullptr, text)) {
        if (!IsWindowVisible(child)) return child;
    }
    return nullptr;
}

/// The visible controls of that text, in the order the window made them.
std::vector<NativeWindow> VisibleChildren(HWND dialog, const wchar_t* text) {
    std::vector<NativeWindow> found;
    for (HWND child = FindWindowExW(dialog, nullptr, nullptr, text); child;
         child = FindWindowExW(dialog, child, nullptr, text)) {
        // Several controls of the window share one text, so the result is a list and the caller
        // tells them apart by their order.
        if (IsWindowVisible(child)) found.push_back(child);
    }
    return found;
}

TEST_F(ScoreWindows, VoicesAndStavesHiddenTwinsAndMenusDoWhatTheirVisibleButtonsDo) {
    RelayoutIfDirty(*score);
    const ByteBuffer before = Stored();
    const auto window = VoicesAndStavesDialog::Make(hostedEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    ASSERT_TRUE(dialog.Exists());
    const TreeView tree(gui::FindChildByClass(dialog, WC_TREEVIEWW));
    // Adding and undoing make the tree anew, so the staff is looked up again each time and no item
    // is kept from before.
    const auto selectFirstStaff = [&] {
        const auto voice = reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_ROOT));
        tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_CHILD, voice)));
        gui::WaitForIdle();
    };
    // What an action makes of the score, which is then put back.
    const auto outcome = [&](const std::function<void()>& act) {
        // Two outcomes can be compared only if they start alike. The selection is made here each
        // time, and the loop below undoes every step before the next action begins.
        selectFirstStaff();
        act();
        window->RefreshTree();
        const ByteBuffer after = Stored();
        while (hostedEditor.History().CurrentIndex() >= 0) hostedEditor.UndoLastAction();
        window->RefreshTree();
        // If the score did not come back to where it was, the next comparison would start from
        // another score, so this is checked each time and not just at the end.
        EXPECT_TRUE(Stored() == before);
        return after;
    };
    // Sends the message that a pressed button sends to its window. A hidden control cannot be
    // clicked with the mouse, so this is the way to set it off. The control is captured as a copy,
    // because it goes out of scope before the returned function runs.
    const auto command = [&](NativeWindow control) {
        return
            [&, control] { dialog.Send(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED), control.Handle()); };
    };
    const auto click = [](NativeWindow control) { return [control] { gui::Click(control); }; };

    // The visible add buttons of one type, made row by row: staff, voice, linked staff.
    const auto standard = VisibleChildren(dialog, L"Standaard");
    const auto tablature = VisibleChildren(dialog, L"Tablatuur");
    const auto percussion = VisibleChildren(dialog, L"Percussie");
    // The lists are indexed up to 2 below, so their sizes are checked first. Percussion has one
    // button fewer, since a linked staff is offered as standard or tablature only.
    ASSERT_EQ(standard.size(), 3u);
    ASSERT_EQ(tablature.size(), 3u);
    ASSERT_EQ(percussion.size(), 2u);
    const struct {
        const wchar_t* twin;
        NativeWindow visible;
    } twins[] = {
        {L"Standaard Notenbalk", standard[0]},
        {L"Tabulatuur Notenbalk", tablature[0]},
        {L"Percussie Notenbalk", percussion[0]},
        {L"Nieuwe Stem met Sandaard Notenbalk", standard[1]},
        {L"Nieuwe Stem met Tabulatuur Notenbalk", tablature[1]},
        {L"Nieuwe Stem met Percussie Notenbalk", percussion[1]},
        {L"Nieuwe Gekoppelde Standaard Notenbalk", standard[2]},
        {L"Nieuwe Gekoppelde Tablatuur Notenbalk", tablature[2]},
    };
    for (const auto& twin : twins) {
        const NativeWindow hidden = HiddenChild(dialog, twin.twin);
        ASSERT_TRUE(hidden.Exists()) << twin.twin;
        // The hidden control keeps its place in the window but takes no room, so it cannot cover a
        // visible one.
        EXPECT_TRUE(hidden.ClientRect().IsEmpty()) << twin.twin;
        const ByteBuffer byTwin = outcome(command(hidden));
        // Two commands that do nothing would also give equal results, so the hidden button has to
        // change the score before it is compared with the visible one.
        EXPECT_FALSE(byTwin == before) << twin.twin;
        EXPECT_TRUE(byTwin == outcome(click(twin.visible))) << twin.twin;
    }

    // The menus at the pointer: their texts, and each item does what its twin does.
    const struct {
        VoicesAndStavesCommand menu;
        StringList texts;
        std::vector<const wchar_t*> twins;
    } menus[] = {
        {VoicesAndStavesCommand::AddVoiceMenu,
         {L"Nieuwe Stem met Normale Notenbalk", L"Nieuwe Stem met Tablatuur Notenbalk",
          L"Nieuwe Stem met Drumstel Notenbalk"},
         {L"Nieuwe Stem met Sandaard Notenbalk", L"Nieuwe Stem met Tabulatuur Notenbalk",
          L"Nieuwe Stem met Percussie Notenbalk"}},
        {VoicesAndStavesCommand::AddStaffMenu,
         {L"Normale Notenbalk", L"Tablatuur Notenbalk", L"Drumstel Notenbalk"},
         {L"Standaard Notenbalk", L"Tabulatuur Notenbalk", L"Percussie Notenbalk"}},
    };
    for (const auto& menu : menus) {
        for (int choice = 0; choice < 3; ++choice) {
            StringList texts;
            // The menu's script lives inside the action, because it has to be ready when the
            // command opens the menu and be gone before the comparison runs its own command.
            const ByteBuffer byMenu = outcome([&] {
                const gui::ExpectMenu user([&](HMENU shown) {
                    texts = gui::MenuTexts(shown);
                    return std::optional(choice);
                });
                dialog.Send(WM_COMMAND, MAKEWPARAM(static_cast<int>(menu.menu), 0));
                gui::WaitForIdle();
            });
            EXPECT_EQ(texts, menu.texts);
            // The menu and the hidden button name the same action with different words, so they
            // are matched by position and compared by the score they leave behind.
            EXPECT_TRUE(byMenu == outcome(command(HiddenChild(dialog, menu.twins[choice])))) << menu.twins[choice];
        }
    }

    // The hidden kind radios follow the selected staff, set its type as the list does, and are for staves only.
    const NativeWindow tablatureRadio = HiddenChild(dialog, L"Tablatuur");
    const NativeWindow standardRadio = HiddenChild(dialog, L"Standaard");
    const ByteBuffer byRadio = outcome([&] {
        EXPECT_EQ(standardRadio.Send(BM_GETCHECK), BST_CHECKED);
        // The first pair of brackets makes the action and the second runs it. The two radios must
        // then have changed places without a refresh called by the test.
        command(tablatureRadio)();
        EXPECT_EQ(tablatureRadio.Send(BM_GETCHECK), BST_CHECKED);
        EXPECT_EQ(standardRadio.Send(BM_GETCHECK), BST_UNCHECKED);
    });
    EXPECT_FALSE(byRadio == before);
    // Entry 1 of the list is tablature, the type that the hidden radio has just set, so both ways
    // must leave the same score.
    EXPECT_TRUE(byRadio == outcome([&] { gui::Choose(FieldAfter(dialog, L"Notenbalksoort:"), 1); }));
    tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_ROOT)));
    gui::WaitForIdle();
    EXPECT_FALSE(tablatureRadio.IsEnabled()) << "a voice has no type of staff";
    // A staff can be added to a selected voice, but a linked staff needs a staff to be linked to.
    // That is why one button stays open and the other is greyed.
    EXPECT_TRUE(HiddenChild(dialog, L"Standaard Notenbalk").IsEnabled());
    EXPECT_FALSE(HiddenChild(dialog, L"Nieuwe Gekoppelde Standaard Notenbalk").IsEnabled());
    EXPECT_TRUE(HiddenChild(dialog, L"Instrument:").Exists() && HiddenChild(dialog, L"MIDI-instrument:").Exists());
    window->Cancel();
}

TEST_F(ScoreWindows, VoicesAndStavesChoosingAStaffsOwnKindGivesItThatKindsLines) {
    // The staff has four lines, not the six that its kind starts with, so choosing the kind it
    // already has makes a visible difference.
    Staff& staff = AddStaff(*score, StaffType::Tablature, 4);
    RelayoutIfDirty(*score);
    const auto window = VoicesAndStavesDialog::Make(hostedEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    const TreeView tree(gui::FindChildByClass(dialog, WC_TREEVIEWW));
    tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_LASTVISIBLE)));
    gui::WaitForIdle();
    ASSERT_EQ(staff.lines, 4);
    // The list and the radio each make a step, though the staff is a tablature staff already.
    gui::Choose(FieldAfter(dialog, L"Notenbalksoort:"), 1);
    // This is the first step of this history, so its index is 0. The test stops here if the choice
    // was taken for no change.
    ASSERT_EQ(hostedEditor.History().CurrentIndex(), 0);
    EXPECT_EQ(hostedEditor.History().Step(0).Name(), L"Stel notenbalksoort- en lijnen in");
    EXPECT_EQ(staff.type, StaffType::Tablature);
    EXPECT_EQ(staff.lines, 6);
    // The staff is brought back to four lines, so that the radio below starts from the same state
    // as the list did.
    hostedEditor.UndoLastAction();
    EXPECT_EQ(staff.lines, 4);
    const NativeWindow radio = HiddenChild(dialog, L"Tablatuur");
    dialog.Send(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(radio), BN_CLICKED), radio.Handle());
    gui::WaitForIdle();
    EXPECT_EQ(staff.lines, 6);
    EXPECT_EQ(radio.Send(BM_GETCHECK), BST_CHECKED);
    window->Cancel();
}

TEST_F(ScoreWindows, VoicesAndStavesOfferTheTuningsOfATablatureStaff) {
    Staff& staff = AddStaff(*score, StaffType::Tablature);
    const TuningPreset& guitar = *TuningPresets::Instance().FindByName(L"Gitaar - Standaard");
    // The staff is given the tuning without a name, and one string is changed right after. Neither
    // the name nor the pitches then lead to a preset.
    staff.SetNameAndTuning(L"", guitar.tuning);
    staff.tuning->SetStringPitch(0, 65);
    RelayoutIfDirty(*score);
    const auto window = VoicesAndStavesDialog::Make(hostedEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    const TreeView tree(gui::FindChildByClass(dialog, WC_TREEVIEWW));
    tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_LASTVISIBLE)));
    gui::WaitForIdle();
    // The tunings stand where a percussion staff has its drum kits.
    const ComboBox tunings(dialog.Item(10091));
    ASSERT_TRUE(tunings.IsVisible());
    EXPECT_EQ(dialog.GetDlgItemString(10090), L"Snaarafstemming:");
    for (const int shown : {10090, 10092}) EXPECT_TRUE(dialog.Item(shown).IsVisible()) << shown;
    for (const int hidden : {10021, 10022, 10023}) EXPECT_FALSE(dialog.Item(hidden).IsVisible()) << hidden;
    CheckLooks(dialog, L"voices_and_staves_tuning");
    EXPECT_EQ(tunings.GetSel(), NoSelection) << "a tuning of no preset";
    // With nothing selected the box still shows something useful: the names of the strings that
    // the staff really has.
    EXPECT_EQ(tunings.GetText(), staff.tuning->NamesText());

    // The entry is found by its name, since its place depends on the other presets in the list.
    gui::Choose(tunings, tunings.FindString(guitar.name));
    EXPECT_EQ(*staff.tuning, guitar.tuning);
    // The menu of a built-in tuning only copies it; the copy is the staff's and the user's, until one undo.
    const auto menuOfTuning = [&](std::optional<int> choice) {
        // The texts are collected while the menu is shown and returned after it has closed. An
        // empty choice only looks at the menu, while a number picks that item.
        StringList texts;
        const gui::ExpectMenu user([&](HMENU shown) {
            texts = gui::MenuTexts(shown);
            return choice;
        });
        dialog.Send(WM_COMMAND, MAKEWPARAM(10094, 0));
        gui::WaitForIdle();
        return texts;
    };
    const int steps = hostedEditor.History().CurrentIndex();
    {
        const gui::ExpectDialog name(L"Voer Naam van Afstemmingspreset in", [](DialogItems prompt) {
            Enter(gui::FindChildByClass(prompt, WC_EDITW), L"Open F");
        });
        // Item 0 asks for a name in a dialog of its own, so the answer to that question is
        // prepared just before the menu is opened.
        EXPECT_EQ(menuOfTuning(0), StringList{L"Duplicaat..."});
    }
    window->RefreshTree();
    EXPECT_EQ(staff.tuningName, L"Open F");
    EXPECT_TRUE(TuningPresets::Instance().FindByName(L"Open F"));
    EXPECT_EQ(tunings.GetText(), L"Open F");
    EXPECT_EQ(menuOfTuning(std::nullopt), (StringList{L"Duplicaat...", L"Hernoem...", L"Verwijder"}));
    // Copying adds a preset for the user and renames the staff's tuning, and both belong to one
    // step. Opening the menu a second time without choosing adds none.
    EXPECT_EQ(hostedEditor.History().CurrentIndex(), steps + 1);
    hostedEditor.UndoLastAction();
    // The undo takes the preset out of the shared list again, so the test has nothing to remove
    // here.
    EXPECT_FALSE(TuningPresets::Instance().FindByName(L"Open F"));
    EXPECT_EQ(staff.tuningName, guitar.name);

    // A user's preset whose name differs from a built-in one by case alone is still the one shown.
    TuningPresets& presets = TuningPresets::Instance();
    ASSERT_TRUE(presets.FindOrAdd(L"gitaar - standaard", guitar.tuning).preset);
    staff.SetNameAndTuning(L"gitaar - standaard", guitar.tuning);
    window->RefreshTree();
    EXPECT_EQ(tunings.GetText(), L"gitaar - standaard");
    EXPECT_EQ(menuOfTuning(std::nullopt), (StringList{L"Duplicaat...", L"Hernoem...", L"Verwijder"}));
    // The presets belong to the whole program and not to this score, so what the test adds by hand
    // it has to remove by hand.
    EXPECT_TRUE(presets.RemoveUserPreset(L"gitaar - standaard"));
    window->Cancel();
}

// A tuning kept under a new name from the tuning dialog is a preset at once: the list offers it and shows it chosen.
TEST_F(ScoreWindows, VoicesAndStavesListAndChooseATuningSavedUnderANewName) {
    Staff& staff = AddStaff(*score, StaffType::Tablature);
    const TuningPreset& guitar = *TuningPresets::Instance().FindByName(L"Gitaar - Standaard");
    staff.SetNameAndTuning(guitar.name, guitar.tuning);
    RelayoutIfDirty(*score);
    const auto window = VoicesAndStavesDialog::Make(hostedEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    const TreeView tree(gui::FindChildByClass(dialog, WC_TREEVIEWW));
    tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_LASTVISIBLE)));
    gui::WaitForIdle();
    const ComboBox tunings(dialog.Item(10091));
    // The staff starts with a built-in preset shown, so a different entry afterwards is the work
    // of the tuning dialog.
    ASSERT_EQ(tunings.GetText(), guitar.name);

    // Two dialogs open inside each other: the name is asked for over the tuning dialog, so its
    // script is set up from within the script of the first.
    const gui::ExpectDialog user(L"Gegevens voor Snaarafstemming", [](DialogItems tuningDialog) {
        const gui::ExpectDialog name(L"Voer Naam van Afstemmingspreset in", [](DialogItems prompt) {
            Enter(gui::FindChildByClass(prompt, WC_EDITW), L"Mijn Gitaar");
        });
        Press(tuningDialog, L"Bewaar Preset als...");
    });
    gui::Click(dialog.Item(10092));
    gui::WaitForIdle();
    EXPECT_EQ(staff.tuningName, L"Mijn Gitaar");
    ASSERT_TRUE(TuningPresets::Instance().FindByName(L"Mijn Gitaar"));
    EXPECT_NE(tunings.FindString(L"Mijn Gitaar"), NoSelection) << "the list is filled again";
    // The entry's index is looked up again after the list was filled, because a new preset can
    // move the others.
    EXPECT_EQ(tunings.GetSel(), tunings.FindString(L"Mijn Gitaar"));
    window->Cancel();
    // The preset was saved outside the undo history of this test's steps, and closing the window
    // does not remove it, so it is taken out here.
    EXPECT_TRUE(TuningPresets::Instance().RemoveUserPreset(L"Mijn Gitaar"));
}

// A staff with a preset's strings and pitches but frets of its own is shown as that preset, and editing it can
// change the preset.
TEST_F(ScoreWindows, VoicesAndStavesKnowThePresetOfAStaffWhoseFretsDiffer) {
    TuningPresets& presets = TuningPresets::Instance();
    // The tuning is copied and not referred to, because a preset is added right below and a change
    // of the list must not reach it.
    const Tuning guitar = presets.FindByName(L"Gitaar - Standaard")->tuning;
    ASSERT_TRUE(presets.FindOrAdd(L"Korte Hals", guitar).preset);
    Staff& staff = AddStaff(*score, StaffType::Tablature);
    Tuning shortNeck = guitar;
    // The number of frets is the one thing that differs from the preset. A comparison of whole
    // tunings would find no preset for this staff.
    shortNeck.fretCount = 12;
    staff.SetNameAndTuning(L"Korte Hals", shortNeck);
    RelayoutIfDirty(*score);
    const auto window = VoicesAndStavesDialog::Make(hostedEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    const TreeView tree(gui::FindChildByClass(dialog, WC_TREEVIEWW));
    tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_LASTVISIBLE)));
    gui::WaitForIdle();
    const ComboBox tunings(dialog.Item(10091));
    EXPECT_EQ(tunings.GetSel(), tunings.FindString(L"Korte Hals"));

    const gui::ExpectDialog user(L"Gegevens voor Snaarafstemming", [](DialogItems tuningDialog) {
        gui::ReplaceText(FieldAfter(tuningDialog, L"Aantal Toetsen:"), L"15");
        // Without this box the dialog's change would stay with the staff. It also offers the link
        // only if the staff is recognised as using the user's preset.
        gui::Click(gui::FindChild(tuningDialog, L"Pas ook wijziging toe op de afstemmingspreset"));
        Press(tuningDialog, L"OK");
    });
    gui::Click(dialog.Item(10092));
    gui::WaitForIdle();
    EXPECT_EQ(staff.tuning->fretCount, 15);
    EXPECT_EQ(staff.tuningName, L"Korte Hals");
    // The staff had 12 frets and the preset the number of the guitar tuning. Both now have 15, so
    // the staff and the preset really received the same change.
    EXPECT_EQ(presets.FindByName(L"Korte Hals")->tuning.fretCount, 15) << "the preset took the change";
    EXPECT_EQ(tunings.GetSel(), tunings.FindString(L"Korte Hals"));
    window->Cancel();
    EXPECT_TRUE(presets.RemoveUserPreset(L"Korte Hals"));
}

// A drum staff cannot change between a program and a plug-in, but it can choose among the kind it plays through.
TEST_F(ScoreWindows, VoicesAndStavesLetADrumStaffChooseItsInstrumentButNotItsKind) {
    Staff& drums = AddStaff(*score, StaffType::Percussion);
    RelayoutIfDirty(*score);
    const auto window = VoicesAndStavesDialog::Make(hostedEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    const TreeView tree(gui::FindChildByClass(dialog, WC_TREEVIEWW));
    tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_LASTVISIBLE)));
    gui::WaitForIdle();
    constexpr int MidiRadio = 10011, VstRadio = 10014, ProgramButton = 10006, PluginList = 10015;
    // The states come in the order of the list: the two radio buttons for the kind of instrument,
    // then the program button and the plug-in list.
    const auto enabled = [&] {
        std::vector<bool> states;
        for (const int id : {MidiRadio, VstRadio, ProgramButton, PluginList})
            states.push_back(dialog.Item(id).IsEnabled());
        return states;
    };
    ASSERT_EQ(dialog.Item(MidiRadio).Send(BM_GETCHECK), BST_CHECKED);
    // Both radios are closed, and of the two ways to choose an instrument the one open is that of
    // the kind in use.
    EXPECT_EQ(enabled(), (std::vector{false, false, true, false}));
    bool offered = false;
    {
        // The script notes that a menu came up and chooses nothing. The program is set by its
        // command below, which is independent of where the item stands in the menu.
        const gui::ExpectMenu menu([&](HMENU) {
            offered = true;
            return std::optional<int>();
        });
        gui::Click(dialog.Item(ProgramButton));
        gui::WaitForIdle();
    }
    EXPECT_TRUE(offered);
    dialog.Send(WM_COMMAND, MAKEWPARAM(13000 + 118, 0));
    gui::WaitForIdle();
    EXPECT_EQ(drums.program, 118);

    // The plug-in is given to the staff directly, since the window offers no way to change the
    // kind here. After the refresh the open control has moved from the program button to the
    // plug-in list.
    drums.playback = {L"C:\\Plug-ins\\Trommels.dll", L"Trommels"};
    window->RefreshTree();
    EXPECT_EQ(enabled(), (std::vector{false, false, false, true}));
    window->Cancel();
}

// A preset that cannot be kept is reported, and the staff takes the edited tuning under the name it had.
TEST_F(ScoreWindows, TuningSavedUnderANewNameThatCannotBeKeptLeavesTheStaffItsName) {
    // A store that starts empty and fails each time something is saved. It makes the failure
    // happen without touching any file.
    class ReadOnlyStore : public TuningPresetStore {
    public:
        std::vector<TuningPreset> Load() override { return {}; }
        bool Save(std::span<const TuningPreset>) override { return false; }
    };
    TuningPresets& presets = TuningPresets::Instance();
    presets.SetStore(std::make_unique<ReadOnlyStore>());
    Staff& staff = AddStaff(*score, StaffType::Tablature);
    // The store loads no presets, yet this one is found, because the built-in tunings do not come
    // from the store. The staff can therefore begin with a known tuning.
    const TuningPreset& guitar = *presets.FindByName(L"Gitaar - Standaard");
    staff.SetNameAndTuning(guitar.name, guitar.tuning);

    const gui::ExpectDialog user(L"Gegevens voor Snaarafstemming", [](DialogItems tuningDialog) {
        // The frets are changed first, so that there is an edit to be kept even though the new
        // preset cannot be saved.
        gui::ReplaceText(FieldAfter(tuningDialog, L"Aantal Toetsen:"), L"12");
        const gui::ExpectDialog name(L"Voer Naam van Afstemmingspreset in", [](DialogItems prompt) {
            Enter(gui::FindChildByClass(prompt, WC_EDITW), L"Mijn Luit");
        });
        Press(tuningDialog, L"Bewaar Preset als...");
    });
    const gui::ExpectDialog error(ProductName, [](DialogItems box) {
        EXPECT_TRUE(gui::FindChild(box, L"De afstemmingspreset kon niet worden opgeslagen.").Exists());
        gui::PressKey(VK_RETURN);
    });
    EditTuning(owner.Handle(), editor, staff);
    gui::WaitForIdle();
    // Neither the list nor the staff may name a preset that was not stored, or the name would lead
    // nowhere after a restart. The edit itself is not lost, as the frets below show.
    EXPECT_FALSE(presets.FindByName(L"Mijn Luit"));
    EXPECT_EQ(staff.tuningName, guitar.name);
    EXPECT_EQ(staff.tuning->fretCount, 12);
    // The presets are shared by the whole program, so the failing store is taken away again before
    // another test saves one.
    presets.SetStore(nullptr);
}

TEST_F(ScoreWindows, PrintPreviewLimitsTheBarsPerLineOnceForAPageSize) {
    const gui::ExpectDialog user([&](DialogItems dialog) {
        // The checks of the page buttons rest on this: with a single page there is nowhere to go,
        // so all four are disabled.
        ASSERT_EQ(score->PageCount(), 1);
        EXPECT_EQ(dialog.Item(1005).GetText(), L"Pagina 1 / 1");
        EXPECT_EQ(dialog.Item(1012).GetText(), L"Grootte:");
        EXPECT_EQ(dialog.Item(1014).GetText(), L"Richting:");
        // The buttons head the column of settings, "PDF..." just before "Afdrukken...".
        const ItemRect pdf = dialog.Item(1050).RectInParent();
        const ItemRect print = dialog.Item(IDOK).RectInParent();
        EXPECT_EQ(pdf.y, print.y);
        // The two buttons share a row with 4 units between them. The gap is converted on its own,
        // so a rounding in the widths does not enter into it.
        EXPECT_EQ(pdf.Right() + dialog.DluToPixelsX(4), print.x);
        EXPECT_LT(print.Bottom(), dialog.Item(1011).RectInParent().y);
        // The divider stands 2 units left of the column, whose contents keep a margin of 7.
        EXPECT_EQ(dialog.Item(1011).RectInParent().x - dialog.Item(1010).RectInParent().x,
                  dialog.DluToPixelsX(2) + dialog.DluToPixelsX(7));
        // The page buttons show their pictures in the icon style here, which is Wine.
        for (const ItemId navigation : {1001, 1002, 1003, 1004}) {
            EXPECT_FALSE(dialog.Item(navigation).IsEnabled());
            EXPECT_EQ(dialog.Item(navigation).Style() & (BS_ICON | BS_BITMAP), DWORD{BS_ICON}) << navigation;
        }
        // Laid out again with its drawing held back, it shows again once done, the page buttons centred beneath.
        const ItemRect frame = dialog.ScreenRect();
        // The size grows and the position stays, which makes the window lay itself out once more
        // while it is open.
        SetWindowPos(dialog.Handle(), nullptr, 0, 0, frame.width + 40, frame.height + 30, SWP_NOMOVE | SWP_NOZORDER);
        gui::WaitForIdle();
        EXPECT_TRUE(dialog.IsVisible());
        EXPECT_TRUE(dialog.Item(1000).IsVisible());
        const ItemRect label = dialog.Item(1005).RectInParent();
        const ItemRect sheet = dialog.Item(1000).RectInParent();
        EXPECT_NEAR(label.x + label.width / 2, sheet.x + sheet.width / 2, 2);
        // First, previous, the label, next, last: buttons of 16 units and a label of 64, three tenths of a unit apart.
        const int gap = (dialog.DluToPixelsX(30) + 50) / 100;
        // The gap above is 30 units divided by 100, with 50 added to round to the nearest pixel.
        // If 30 units are 60 pixels it is (60 + 50) / 100 = 1, and at 45 pixels it is 95 / 100 =
        // 0. The first item has no left neighbour, so its place is not checked.
        int right = 0;
        for (const ItemId item : {1001, 1002, 1005, 1003, 1004}) {
            const ItemRect place = dialog.Item(item).RectInParent();
            EXPECT_EQ(place.width, dialog.DluToPixelsX(item == 1005 ? 64 : 16)) << item;
            if (item != 1001) {
                EXPECT_EQ(place.x, right + gap) << item;
            }
            right = place.Right();
        }
        const int steps = hostedEditor.History().CurrentIndex();
        // The same number is given twice. The second time the bars already follow it on this page
        // size, so it must not make a second step.
        for (int time = 0; time < 2; ++time) {
            const gui::ExpectDialog bars(
                L"Auto Layout", [](DialogItems ask) { Enter(FieldAfter(ask, L"Maximale Maten per Lijn:"), L"4"); });
            Press(dialog, L"Maximale Maten...");
        }
        EXPECT_EQ(hostedEditor.History().CurrentIndex(), steps + 1);
        EXPECT_EQ(hostedEditor.History().Step(steps + 1).Name(), L"Nette Maatbreedte");
        gui::PressKey(VK_ESCAPE);
    });
    ShowPrintPreview(owner.Handle(), hostedEditor);
}

TEST_F(ScoreWindows, PrintPreviewKeepsItsEditsOnlyWhenAsked) {
    RelayoutIfDirty(*score);
    const ByteBuffer before = Stored();
    // Makes the script for one visit to the preview: the first part hidden, another paper applied,
    // then either an escape or a real print. The flag is captured as a copy, since the returned
    // script runs after this call has ended.
    const auto script = [&](bool print) {
        return [&, print](DialogItems dialog) {
            const NativeWindow advanced = FieldAfter(dialog, L"%");
            // The click is aimed at a point inside the control, near its left end, and not at its
            // centre. It opens the panel in which parts and voices are chosen.
            gui::Click(advanced, POINT{20, 6});
            gui::WaitForIdle();
            CheckLooks(dialog, L"print_preview_advanced");
            gui::Click(gui::FindChild(dialog, L"Druk Alleen Geselecteerde Stemmen af"));
            ListView(FieldAfter(dialog, L"Druk Alleen Geselecteerde Stemmen af")).SelectOnly(1);
            gui::WaitForIdle();
            EXPECT_FALSE(score->parts[0].visible);
            EXPECT_TRUE(score->parts[1].visible);
            if (!print) {
                // The refusal is switched on for one attempt. A cancelled printer dialog must not
                // end the preview, nor put the hidden part back too early.
                host.refuse = true;
                Press(dialog, L"Afdrukken...");
                host.refuse = false;
                EXPECT_TRUE(dialog.IsVisible());
                EXPECT_FALSE(score->parts[0].visible) << "the chosen part stays while the preview is open";
            }
            gui::Choose(FieldAfter(dialog, L"Grootte:"), 1);
            // Choosing a size changes only the preview's paper. This button gives the score that
            // page format, which is the edit whose keeping the rest of the test is about.
            gui::Click(gui::FindChild(dialog, L"Toepassen"));
            EXPECT_NE(score->paperId, ScoreSettings::A4PaperId);
            // The visit that ends here has edited the score but printed nothing, so no question
            // about keeping the edits is expected and they are simply taken back.
            if (!print) return gui::PressKey(VK_ESCAPE);
            const gui::ExpectDialog keep(L"Behoud wijzigingen", [](DialogItems box) { Press(box, L"Behouden"); });
            Press(dialog, L"Afdrukken...");
        };
    };
    for (int variant = 0; variant < 2; ++variant) {
        const ScopedFeatures features(Variants[variant]);
        const gui::ExpectDialog user([&](DialogItems dialog) {
            CheckLooks(dialog, Format(L"print_preview_%s", VariantNames[variant]));
            // Without the feature the row of the lines per page is there, but without room.
            EXPECT_EQ(dialog.Item(1055).GetText(), L"Maximale Regels per Pagina:");
            for (const ItemId lines : {1055, 1056, 1057}) {
                EXPECT_EQ(dialog.Item(lines).RectInParent().width > 0, variant == 0) << lines;
            }
            // The count can be read in both variants, because the row without room is still made
            // and filled.
            EXPECT_EQ(dialog.Item(1057).GetText(), L"99");
            const auto expectComplaint = [&](const wchar_t* label, const wchar_t* text, const wchar_t* message) {
                gui::ReplaceText(FieldAfter(dialog, label), text);
                // The message comes a moment after the typing, so the test waits for it and does
                // not look just once.
                EXPECT_TRUE(gui::WaitUntil([&] { return BalloonText(dialog) == message; })) << WideToUtf8(label);
            };
            gui::Click(gui::FindChild(dialog, L"Aangepaste Toonladder:"));
            expectComplaint(L"Aangepaste Toonladder:", L"5", L"Voer een geldige toonladder in tussen 10 en 600.");
            // The field is put right before the next fault is typed. The same message is expected
            // twice, and without a good value in between the old one could pass for the new one.
            gui::ReplaceText(FieldAfter(dialog, L"Aangepaste Toonladder:"), L"50");
            EXPECT_EQ(BalloonText(dialog), L"") << "a good scale takes the complaint away";
            expectComplaint(L"Aangepaste Toonladder:", L"+50", L"Voer een geldige toonladder in tussen 10 en 600.");
            // The custom scale still holds a text that is refused. Choosing the real size takes it
            // out of play for what follows.
            gui::Click(gui::FindChild(dialog, L"Ware Grootte"));
            if (variant == 0) {
                expectComplaint(L"Maximale Regels per Pagina:", L"0",
                                L"Voer het maximale aantal regels in tussen 1 en 99.");
            }
            script(false)(dialog);
        });
        ShowPrintPreview(owner.Handle(), hostedEditor);
        EXPECT_TRUE(Stored() == before) << "a part that was chosen shows again, and a paper that was not kept goes";
        EXPECT_FALSE(hostedEditor.IsModified()) << "the edits that were taken back leave the score as it was saved";
    }

    const gui::ExpectDialog user(script(true));
    // This visit prints and answers that the changes are kept. The paper stays with the score,
    // while the choice of parts was for this print alone and is undone.
    ShowPrintPreview(owner.Handle(), hostedEditor);
    ASSERT_EQ(host.printed.size(), 1u);
    EXPECT_EQ(host.printedParts, (std::vector<bool>{false, true})) << "only the chosen part is printed";
    EXPECT_NE(score->paperId, ScoreSettings::A4PaperId);
    EXPECT_TRUE(score->parts[0].visible);
    EXPECT_TRUE(hostedEditor.IsModified());
    // One undo is enough to come back to the start, so the kept paper is a single step and the
    // hiding of the part is not in the history at all.
    hostedEditor.UndoLastAction();
    EXPECT_TRUE(Stored() == before);
}

// After a PDF the preview asks whether to keep what was changed in it, and closes: "Nee" takes the changes back.
TEST_F(ScoreWindows, PrintPreviewAsksAfterAPdfWhetherToKeepItsEdits) {
    RelayoutIfDirty(*score);
    const ByteBuffer before = Stored();
    const TempFolder folder;
    // "Nee" comes first, because it leaves the score as it was and the second round can start from
    // the same state.
    for (const wchar_t* answer : {L"Nee", L"Behouden"}) {
        SCOPED_TRACE(WideToUtf8(answer));
        const gui::ExpectDialog user([&](DialogItems dialog) {
            gui::Choose(FieldAfter(dialog, L"Grootte:"), 1);
            gui::Click(gui::FindChild(dialog, L"Toepassen"));
            ASSERT_NE(score->paperId, ScoreSettings::A4PaperId);
            const gui::ExpectDialog save(L"Exporteer PDF", [&](DialogItems picker) {
                // The path lies in a temporary folder, but the host only notes it and writes no
                // file.
                gui::FindChildByClass(picker, WC_EDITW).SetText(folder.Path(L"partituur.pdf"));
                gui::Click(picker.Item(IDOK));
            });
            const gui::ExpectDialog keep(L"Behoud wijzigingen", [&](DialogItems box) { Press(box, answer); });
            Press(dialog, L"PDF...");
        });
        ShowPrintPreview(owner.Handle(), hostedEditor);
        EXPECT_FALSE(gui::FindWindowByTitle(L"Afdrukvoorbeeld").Exists());
        // The two sides must agree: the score is as before exactly when the answer was "Nee". One
        // line covers both rounds.
        EXPECT_EQ(Stored() == before, std::wstring_view(answer) == L"Nee");
    }
    // Both exports were carried out, so the answer about the edits comes after the file and does
    // not decide whether it is made.
    EXPECT_EQ(host.exported.size(), 2u);
    EXPECT_NE(score->paperId, ScoreSettings::A4PaperId) << "the kept paper stays";
    hostedEditor.UndoLastAction();
    EXPECT_TRUE(Stored() == before);
}

TEST_F(ScoreWindows, PrintPreviewLeavesOutAnUntickedVoiceAlsoOnceItsBoxesAreClosedAgain) {
    const gui::ExpectDialog user([&](DialogItems dialog) {
        gui::Click(FieldAfter(dialog, L"%"), POINT{20, 6});
        gui::WaitForIdle();
        // The panel's controls, found by their texts, with the ids they carry.
        const auto control = [&](const wchar_t* text, int id) {
            // The number is checked on each use. Some numbers here also occur in the preview
            // itself, so finding a control by its number alone could reach the wrong one.
            const NativeWindow found = gui::FindChild(dialog, text);
            EXPECT_EQ(GetDlgCtrlID(found.Handle()), id) << WideToUtf8(text);
            return found;
        };
        EXPECT_FALSE(control(L"Druk alleen Tekst af", 1000).IsEnabled()) << "only text needs a score of one staff";
        const wchar_t* const layers[] = {L"1", L"2", L"3", L"4"};
        for (int layer = 0; layer < 4; ++layer) {
            const NativeWindow box = control(layers[layer], 1003 + layer);
            EXPECT_FALSE(box.IsEnabled()) << layer;
            // The boxes are ticked but greyed while the choice is off. They show what would be
            // printed and can be changed only after the choice is switched on.
            EXPECT_EQ(box.Send(BM_GETCHECK), BST_CHECKED) << "the view shows every voice";
        }
        const ListView parts(FieldAfter(dialog, L"Druk Alleen Geselecteerde Stemmen af"));
        EXPECT_EQ(GetDlgCtrlID(parts.Handle()), 1008);
        EXPECT_FALSE(parts.IsEnabled());
        gui::Click(control(L"Druk Alleen Geselecteerde Spraken af", 1002));
        EXPECT_TRUE(control(L"2", 1004).IsEnabled());
        gui::Click(control(L"2", 1004));
        // Switching the choice off closes the boxes and leaves their ticks. The unticked voice is
        // still left out of the print, which is what the host's record shows.
        gui::Click(control(L"Druk Alleen Geselecteerde Spraken af", 1002));
        EXPECT_FALSE(control(L"2", 1004).IsEnabled());
        EXPECT_EQ(control(L"2", 1004).Send(BM_GETCHECK), BST_UNCHECKED);
        // Choosing by part is switched on without selecting a part. An empty selection must not
        // lead to a blank page, so all the parts are printed.
        gui::Click(control(L"Druk Alleen Geselecteerde Stemmen af", 1007));
        EXPECT_TRUE(parts.IsEnabled());
        EXPECT_EQ(parts.GetItemText(1, 0), L"Cello");
        Press(dialog, L"Afdrukken...");
    });
    ShowPrintPreview(owner.Handle(), hostedEditor);
    EXPECT_EQ(host.printedVoices, (std::vector<bool>{true, false, true, true})) << "voice 2 left out";
    EXPECT_EQ(host.printedParts, (std::vector<bool>{true, true})) << "no part chosen prints them all";
}

TEST_F(ScoreWindows, PrintPreviewListsEachPartWithItsStavesAndTheirKind) {
    // A second staff of another kind makes the first part differ from the second in both the
    // number of staves and their kind.
    hostedEditor.ExecuteAction(NewInsertStaffAction(*score, score->parts[0], 1, StaffType::Tablature));
    score->parts[0].name.clear();
    RelayoutIfDirty(*score);
    const gui::ExpectDialog user([&](DialogItems dialog) {
        gui::Click(FieldAfter(dialog, L"%"), POINT{20, 6});
        gui::WaitForIdle();
        const ListView parts(FieldAfter(dialog, L"Druk Alleen Geselecteerde Stemmen af"));
        // The kind is that of the first staff, and the plus sign says that more follow. A part
        // with one staff has no sign.
        const StringList rows[] = {{L"(naamloze stem)", L"2", L"Standaard +"}, {L"Cello", L"1", L"Standaard"}};
        ASSERT_EQ(parts.GetCount(), 2);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column) {
                EXPECT_EQ(parts.GetItemText(row, column), rows[row][column]) << row << ' ' << column;
            }
        }
        gui::PressKey(VK_ESCAPE);
    });
    ShowPrintPreview(owner.Handle(), hostedEditor);
}

// The paper to print on is the preview's own choice: a page format given in the score setup leaves it.
TEST_F(ScoreWindows, PrintPreviewKeepsItsPaperWhenTheScoreSetupChangesThePage) {
    class SetupHost : public PrintingHost {
    public:
        void OpenScoreSetupAt(HWND, POINT) override { setUp(); }
        std::function<void()> setUp;
    } setupHost;
    ScoreEditor editor{*score, setupHost};
    // The setup is filled in after the editor exists, since it works on that editor. It changes
    // the page as the real dialog would, but without a window.
    setupHost.setUp = [&] { FitScoreToPaper(editor, PageFormat::Of(*score).OnPaper(PaperId::A3)); };
    ASSERT_EQ(score->paperId, static_cast<int>(PaperId::A4));
    const gui::ExpectDialog user([&](DialogItems dialog) {
        Press(dialog, L"Partituurinstellingen...");
        // The score has changed to A3 at once, while the preview's own list below still says A4.
        // The print that follows goes by the list.
        EXPECT_EQ(score->paperId, static_cast<int>(PaperId::A3));
        EXPECT_EQ(FieldAfter(dialog, L"Grootte:").GetText(), L"A4");
        // The change made in the setup counts as an edit made during the preview, so the question
        // comes up for it too, and "Verwijder" takes it back.
        const gui::ExpectDialog keep(L"Behoud wijzigingen", [](DialogItems box) { Press(box, L"Verwijder"); });
        Press(dialog, L"Afdrukken...");
    });
    ShowPrintPreview(owner.Handle(), editor);
    EXPECT_EQ(setupHost.printed, std::vector{PaperId::A4});
    EXPECT_EQ(score->paperId, static_cast<int>(PaperId::A4)) << "the page format was not kept";
}

TEST_F(ScoreWindows, PrintPreviewPrintsAtTheScaleChosenFromTheList) {
    const gui::ExpectDialog user([&](DialogItems dialog) {
        gui::Click(gui::FindChild(dialog, L"Aangepaste Toonladder:"));
        const NativeWindow scale = FieldAfter(dialog, L"Aangepaste Toonladder:");
        // The custom scale starts at the full size of 100, from which the arrow key goes to the
        // next entry of the list.
        EXPECT_EQ(scale.GetText(), L"100");
        // The arrow key moves the list's choice before the box shows it.
        gui::PressKey(VK_DOWN);
        EXPECT_EQ(scale.GetText(), L"75");
        // Enter in the box with a scale out of bounds prints at the last good one, as the page shows it.
        gui::ReplaceText(scale, L"5");
        gui::PressKey(VK_RETURN);
    });
    ShowPrintPreview(owner.Handle(), hostedEditor);
    // The scale reaches the host as a factor and not as a percentage: 75 becomes 0.75. The refused
    // 5 has left no trace.
    EXPECT_FLOAT_EQ(host.printedScale, 0.75f);
}

// The paper chosen in the preview becomes the view's as soon as a print or a PDF is asked for, also when the user then
// gives up; the preview stays open.
TEST_F(ScoreWindows, PrintPreviewHandsOnItsPaperAlsoWhenTheOutputIsCancelled) {
    host.refuse = true;
    const gui::ExpectDialog user([&](DialogItems dialog) {
        const ComboBox papers(FieldAfter(dialog, L"Grootte:"));
        ASSERT_EQ(papers.GetItemText(3), L"A5");
        gui::Choose(papers, 3);
        gui::Click(gui::FindChild(dialog, L"Liggend"));
        {
            // The picker is closed without a file, so ExportPdf is not reached. The paper must
            // have been handed on before the file was asked for.
            const gui::ExpectDialog save(L"Exporteer PDF", [](DialogItems) { gui::PressKey(VK_ESCAPE); });
            Press(dialog, L"PDF...");
        }
        EXPECT_TRUE(dialog.IsVisible()) << "no file was chosen";
        Press(dialog, L"Afdrukken...");
        EXPECT_TRUE(dialog.IsVisible()) << "nothing was printed";
        gui::PressKey(VK_ESCAPE);
    });
    ShowPrintPreview(owner.Handle(), hostedEditor);
    // One entry comes from the PDF and one from the print. Both carry the paper and the direction
    // chosen here and not those of the score.
    EXPECT_EQ(host.kept, (std::vector{std::pair{PaperId::A5, true}, std::pair{PaperId::A5, true}}));
    EXPECT_TRUE(host.printed.empty());
}

TEST_F(ScoreWindows, PrintingShowsAHiddenPartAndOnlyTextOfOneStaffWithMusicUntilThePreviewEnds) {
    score->parts[0].SetVisible(false);
    {
        // The block gives the selection a clear end. Its destructor is what puts the parts back,
        // and the checks after the block depend on that having happened.
        PrintSelection selection(hostedEditor);
        EXPECT_TRUE(score->parts[0].visible) << "the preview starts with the whole score";
        EXPECT_FALSE(selection.CanShowOnlyText()) << "two staves";
        // Showing one part hides the others, and a null pointer stands for no particular part,
        // which shows them all again.
        selection.ShowOnlyPart(&score->parts[1]);
        EXPECT_FALSE(score->parts[0].visible);
        selection.ShowOnlyPart(nullptr);
        EXPECT_TRUE(score->parts[0].visible);
    }
    // The part was hidden before the selection was made, so it has to be hidden again and not
    // merely left as the last choice had it.
    EXPECT_FALSE(score->parts[0].visible) << "hidden again when the preview ends";
    EXPECT_TRUE(score->parts[1].visible);

    const std::unique_ptr<Score> single = MakeScore(1, 4);
    ScoreEditor singleEditor{*single, host};
    // The question is asked of a temporary object, which is gone before music is written. The
    // answer is asked of a new one afterwards, so it cannot come from an earlier look at the
    // score.
    EXPECT_FALSE(PrintSelection(singleEditor).CanShowOnlyText()) << "a staff without music";
    WriteMusic(*single, "c4");
    PrintSelection selection(singleEditor);
    ASSERT_TRUE(selection.CanShowOnlyText());
    // Printing text alone works in two places: the staff is collapsed and its voices are reported
    // as hidden. Switching it off has to undo both.
    selection.ShowOnlyText(true);
    EXPECT_TRUE(single->staves.front().collapsed);
    EXPECT_FALSE(selection.IsVoiceShown(0));
    selection.ShowOnlyText(false);
    EXPECT_FALSE(single->staves.front().collapsed);
    EXPECT_TRUE(selection.IsVoiceShown(0));
}

TEST_F(ScoreWindows, NumberDialogsRefuseWhatIsOutOfRange) {
    for (int variant = 0; variant < 2; ++variant) {
        const ScopedFeatures features(Variants[variant]);
        {
            const gui::ExpectDialog user([&](DialogItems dialog) {
                CheckLooks(dialog, Format(L"bars_per_line_%s", VariantNames[variant]));
                const NativeWindow bars = FieldAfter(dialog, L"Maximale Maten per Lijn:");
                EXPECT_FALSE(bars.GetText().empty());
                gui::ReplaceText(bars, L"-x5");
                EXPECT_EQ(bars.GetText(), L"5") << "the count takes digits only";
                gui::ReplaceText(bars, L"0");
                gui::PressKey(VK_RETURN);
                // Only the beginning of the message is compared, because the number at its end
                // depends on the width of the page and the height of the staves.
                EXPECT_TRUE(BalloonText(dialog).starts_with(L"Geef de verwachte maten op voor systemen tussen 1 en"));
                Enter(bars, L"3");
            });
            EXPECT_EQ(AskBarsPerLine(owner.Handle(), *score), 3);
        }
        {
            const gui::ExpectDialog user([&](DialogItems dialog) {
                CheckLooks(dialog, Format(L"staff_distance_%s", VariantNames[variant]));
                const NativeWindow distance = FieldAfter(dialog, L"Notenbalkafstand (mm):");
                EXPECT_EQ(distance.GetText(), L"16.00");
                // The box for all systems is ticked when the dialog opens, so the limit is 20 and
                // not the 30 that holds for one system.
                ExpectRefusal(dialog, distance, L"25", L"Kan niet groter zijn dan 20.00mm");
                // With the features on, the least distance is not enforced, so the refusal below
                // 10 can be expected only in the variant where they are off.
                if (variant == 1) ExpectRefusal(dialog, distance, L"5", L"Kan niet kleiner zijn dan 10.00mm");
                Enter(distance, L"18");
            });
            const auto choice =
                AskStaffDistance(owner.Handle(), 16, {.minimum = 10, .maximumForSystem = 30, .maximumForAll = 20});
            ASSERT_TRUE(choice);
            EXPECT_EQ(choice->distance, 18);
            EXPECT_TRUE(choice->forAllSystems);
        }
        {
            const gui::ExpectDialog user([&](DialogItems dialog) {
                CheckLooks(dialog, Format(L"system_distance_%s", VariantNames[variant]));
                gui::PressKey(VK_ESCAPE);
            });
            // Escaping gives no distance at all, which is different from a distance of 0 and lets
            // the caller leave the score alone.
            EXPECT_FALSE(AskSystemDistance(owner.Handle(), 24, 10));
        }
    }
}

TEST_F(ScoreWindows, BarsPerLineAreAskedWithinWhatFitsTheLine) {
    struct Case {
        float pageWidth;
        std::optional<int> stored;
        const wchar_t* shown;
        int most;
    };
    // (210 - 28) / 7 = 26 staff heights: 26 / 5.2 bars by default, 26 / 1.225 at most.
    const Case cases[] = {{210, std::nullopt, L"5", 21}, {210, 40, L"21", 21}, {210, 0, L"1", 21}, {30, 9, L"1", 1}};
    const UserSetting<int> stored{L"AutoLayoutMaxMeasure", 0};
    // A stored 40 is cut to 21, since 26 / 1.225 = 21.2, and a stored 0 is raised to 1. On the
    // page 30 wide only (30 - 28) / 7 = 0.29 staff heights are left, which gives less than one
    // bar, and the limit is still 1.
    for (const Case& each : cases) {
        SCOPED_TRACE(WideToUtf8(each.shown));
        score->pageWidth = each.pageWidth;
        score->staffSize = 7;
        if (each.stored) {
            // The stored number is what the dialog proposes next time. Deleting it instead lets
            // the default be worked out from the width of the line.
            stored.Write(*each.stored);
        } else {
            DeleteSetting(sections::Settings, L"AutoLayoutMaxMeasure");
        }
        const gui::ExpectDialog user([&](DialogItems dialog) {
            const NativeWindow bars = FieldAfter(dialog, L"Maximale Maten per Lijn:");
            EXPECT_EQ(bars.GetText(), each.shown);
            ExpectRefusal(dialog, bars, Format(L"%d", each.most + 1),
                          Format(L"Geef de verwachte maten op voor systemen tussen 1 en %d", each.most));
            Enter(bars, Format(L"%d", each.most));
        });
        EXPECT_EQ(AskBarsPerLine(owner.Handle(), *score), each.most);
        // The accepted answer is stored again, so the next case has to set its own start and
        // cannot rely on what was there.
        EXPECT_EQ(stored.Read(), each.most);
    }
}

TEST_F(ScoreWindows, StaffDistanceIsHeldToTheMaximumOfWhatItIsFor) {
    const gui::ExpectDialog user([&](DialogItems dialog) {
        const NativeWindow distance = FieldAfter(dialog, L"Notenbalkafstand (mm):");
        ExpectRefusal(dialog, distance, L"1x", L"U kunt hier alleen een nummer typen.");
        // The same 25 is refused here and accepted below. The only thing that changes in between
        // is the box for all systems, which moves the limit from 20 to 30.
        ExpectRefusal(dialog, distance, L"25", L"Kan niet groter zijn dan 20.00mm");
        gui::Click(gui::FindChild(dialog, L"Pas toe voor alle systemen"));
        Enter(distance, L"25");
    });
    const auto choice =
        AskStaffDistance(owner.Handle(), 16, {.minimum = 10, .maximumForSystem = 30, .maximumForAll = 20});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->distance, 25);
    EXPECT_FALSE(choice->forAllSystems);
}

TEST_F(ScoreWindows, DistanceDialogsKeepTheirIdsAndTakeZeroWithoutMinimum) {
    // The feature lifts the least distance, so 0 becomes a valid answer although both calls pass a
    // minimum of 10.
    const ScopedFeatures noLeast(FeatureChoices::Only({Feature::Disableminspace}));
    // Each shows its refusal at the up-down (101) and takes the distance 0.
    const auto check = [](DialogItems dialog, const wchar_t* label, int separator) {
        // The number of the divider is a parameter, because the staff dialog has an extra check
        // box at 104, which moves its divider to 105.
        EXPECT_EQ(NativeWindow(GetDlgItem(dialog, 103)).GetText(), label);
        EXPECT_EQ(gui::FindChildByClass(dialog, UPDOWN_CLASSW).Handle(), GetDlgItem(dialog, 101));
        EXPECT_EQ(gui::FindChildByClass(dialog, WC_EDITW).Handle(), GetDlgItem(dialog, 102));
        EXPECT_TRUE(GetDlgItem(dialog, separator));
        const NativeWindow field(GetDlgItem(dialog, 102));
        gui::ReplaceText(field, L"a");
        gui::PressKey(VK_RETURN);
        EXPECT_EQ(BalloonText(dialog), L"U kunt hier alleen een nummer typen.");
        // The message points at the up-down, so the focus is there and not in the edit. The test
        // has to enter the next number in the field explicitly.
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101));
        Enter(field, L"0");
    };
    {
        const gui::ExpectDialog user([&](DialogItems dialog) {
            EXPECT_EQ(NativeWindow(GetDlgItem(dialog, 104)).GetText(), L"Pas toe voor alle systemen");
            check(dialog, L"Notenbalkafstand (mm):", 105);
        });
        const auto choice =
            AskStaffDistance(owner.Handle(), 16, {.minimum = 10, .maximumForSystem = 30, .maximumForAll = 20});
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->distance, 0);
    }
    {
        const gui::ExpectDialog user([&](DialogItems dialog) { check(dialog, L"Systeemafstand (mm):", 104); });
        // The result is a distance of 0 and not an empty answer. Comparing with 0.0f tells the two
        // apart, since an empty optional equals no number.
        EXPECT_EQ(AskSystemDistance(owner.Handle(), 24, 10), 0.0f);
    }
    {
        // A number beyond the field's range is taken at its end, as the field gives it.
        const gui::ExpectDialog user(
            [&](DialogItems dialog) { Enter(NativeWindow(GetDlgItem(dialog, 102)), L"1500"); });
        // The typed 1500 is held to the end of the field's range, 999, and brings no message.
        EXPECT_EQ(AskSystemDistance(owner.Handle(), 24, 10), 999.0f);
    }
    const gui::ExpectDialog user([&](DialogItems dialog) {
        EXPECT_EQ(NativeWindow(GetDlgItem(dialog, 103)).GetText(), L"Maximale Maten per Lijn:");
        EXPECT_TRUE(GetDlgItem(dialog, 104));
        const NativeWindow bars(GetDlgItem(dialog, 102));
        gui::ReplaceText(bars, L"0");
        gui::PressKey(VK_RETURN);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101));
        Enter(bars, L"2");
    });
    EXPECT_EQ(AskBarsPerLine(owner.Handle(), *score), 2);
}

/// A step when the command made one.
std::function<bool()> Stepping(ScoreEditor& editor, const std::function<void()>& command) {
    // The command is copied into the returned function, which is run later, while the editor is
    // held by reference and has to outlive it. Comparing the index before and after stands in for
    // the answer that these commands do not give.
    return [&editor, command] {
        const int steps = editor.History().CurrentIndex();
        command();
        return editor.History().CurrentIndex() > steps;
    };
}

/// Opens the dialog with every variant on, photographs and checks it, and escapes.
void CheckLooksWithAllOn(std::wstring_view name, const std::function<bool()>& run) {
    // The features are switched on only for the length of this call, so the test that uses it goes
    // on in the variant it had.
    const ScopedFeatures features(FeatureChoices::AllOn());
    const gui::ExpectDialog user([&](DialogItems dialog) {
        CheckLooks(dialog, Format(L"%s_all_on", WideString(name).c_str()));
        gui::PressKey(VK_ESCAPE);
    });
    // The dialog is escaped, so the command reports that nothing was done, and a step made in
    // spite of that would fail here.
    EXPECT_FALSE(run());
}

TEST_F(ScoreWindows, TuningDialogSetsStringsAndFrets) {
    Staff& staff = AddStaff(*score, StaffType::Tablature);
    // The tuning is copied before the dialog runs, as the staff's own is changed by it and could
    // not serve for the comparison at the end.
    const Tuning before = *staff.tuning;
    ExpectOneStep(L"tuning", Stepping(editor, [&] { EditTuning(owner.Handle(), editor, staff); }),
                  [&](DialogItems dialog) {
                      const NativeWindow frets = FieldAfter(dialog, L"Aantal Toetsen:");
                      EXPECT_EQ(frets.GetText(), Format(L"%d", before.fretCount));
                      // 100 is the first number that is refused. The 19 typed next is accepted and
                      // makes the one step that is expected.
                      ExpectRefusal(dialog, frets, L"100", L"Het aantal toetsen moet kleiner zijn dan 100");
                      Enter(frets, L"19");
                  });
    EXPECT_EQ(staff.tuning->fretCount, 19);
    CheckLooksWithAllOn(L"tuning", Stepping(editor, [&] { EditTuning(owner.Handle(), editor, staff); }));
    EXPECT_EQ(staff.tuning->StringCount(), before.StringCount());
}

TEST_F(ScoreWindows, TuningDialogNamesPitchesByTheChosenAccidentalAndRefusesTooManyStrings) {
    const ScopedFeatures features(FeatureChoices::Only({}));
    // The dialog is run on a copy of a staff's tuning. It is called directly here, without the
    // command around it, so neither the score nor the history takes part.
    Tuning tuning = *AddStaff(*score, StaffType::Tablature).tuning;
    // Pitch 61 is a semitone above middle C and has two names. This makes it fit to show whether
    // the list follows the choice between sharps and flats.
    tuning.SetStringPitch(0, 61);
    const gui::ExpectDialog user([&](DialogItems dialog) {
        const ListView list(gui::FindChildByClass(dialog, WC_LISTVIEWW));
        EXPECT_EQ(list.GetItemText(0, 1), L"C#4");
        EXPECT_EQ(list.GetItemText(0, 2), L"61");
        Press(dialog, L"Toon Mol");
        EXPECT_EQ(list.GetItemText(0, 1), L"Db4");
        const NativeWindow strings = FieldAfter(dialog, L"Aantal Snaren:");
        gui::ReplaceText(strings, L"13");
        EXPECT_TRUE(gui::WaitUntil([&] {
            return BalloonText(dialog) == L"Het aantal notenbalklijnen (snaren) moet van 3 tot 12 zijn";
        })) << "after a pause in typing";
        // The message about 13 strings came from typing alone. Confirming with the number still in
        // the field has to be refused too, which the visible dialog shows.
        gui::PressKey(VK_RETURN);
        EXPECT_TRUE(dialog.IsVisible());
        gui::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(RunTuningDialog(owner.Handle(), tuning, false));
}

TEST_F(ScoreWindows, EditingTheStandardKitGivesTheStaffANamedCopy) {
    Staff& staff = AddStaff(*score, StaffType::Percussion);
    const int standard = staff.drumKitId;
    const auto run = Stepping(editor, [&] { EditDrumKitMap(owner.Handle(), editor, staff); });
    // Returns a script that renames the first instrument of the kit. The wait after the selection
    // lets the dialog fill the name field for that row before the new name is typed.
    const auto renameFirstInstrument = [](const wchar_t* name) {
        return [name](DialogItems dialog) {
            ListView(gui::FindChildByClass(dialog, WC_LISTVIEWW)).SelectOnly(0);
            gui::WaitForIdle();
            Enter(FieldAfter(dialog, L"Instrumentnaam:"), name);
        };
    };
    {
        // An edited built-in kit without a name for its copy changes nothing.
        bool asked = false;
        // Two scripts wait at the same time: the kit dialog comes first, and the question for the
        // copy's name follows when it is confirmed. The flag proves that the question really came
        // and that the test did not end before it.
        const gui::ExpectDialog unnamed(L"Drumkit", [&](DialogItems) {
            asked = true;
            gui::PressKey(VK_ESCAPE);
        });
        const gui::ExpectDialog user(renameFirstInstrument(L"Grote trom"));
        RelayoutIfDirty(*score);
        const ByteBuffer before = Stored();
        // The edit is given up along with the name, since a built-in kit cannot take it and there
        // is no copy to hold it.
        EXPECT_FALSE(run());
        EXPECT_TRUE(asked);
        EXPECT_TRUE(Stored() == before);
    }
    const gui::ExpectDialog name(
        L"Drumkit", [](DialogItems dialog) { Enter(gui::FindChildByClass(dialog, WC_EDITW), L"Eigen kit"); });
    // Making the copy, giving it the changed instrument and pointing the staff at it together
    // count as one step.
    ExpectOneStep(L"drum_kit", run, [&](DialogItems dialog) {
        ListView(gui::FindChildByClass(dialog, WC_LISTVIEWW)).SelectOnly(0);
        gui::WaitForIdle();
        Enter(FieldAfter(dialog, L"Instrumentnaam:"), L"Grote trom");
    });
    EXPECT_NE(staff.drumKitId, standard);
    const DrumKit& kit = score->GetDrumKit(staff.drumKitId);
    EXPECT_EQ(kit.name, L"Eigen kit");

    // The staff's own kit is changed where it is.
    const int own = staff.drumKitId;
    ExpectOneStep(L"drum_kit_own", run, [&](DialogItems dialog) {
        ListView(gui::FindChildByClass(dialog, WC_LISTVIEWW)).SelectOnly(0);
        gui::WaitForIdle();
        Enter(FieldAfter(dialog, L"Instrumentnaam:"), L"Kleine trom");
    });
    // The number stays the same, so no second copy was made. The instrument has its new name, and
    // the kit kept the name it was given before.
    EXPECT_EQ(staff.drumKitId, own);
    EXPECT_EQ(score->GetDrumKit(own).GetNoteEntry(0).name, L"Kleine trom");
    EXPECT_EQ(score->GetDrumKit(own).name, L"Eigen kit");
    // Confirming or leaving the dialog without a change must not add a step, although the command
    // was run.
    ExpectNoStep(run);
    CheckLooksWithAllOn(L"drum_kit", run);
}

TEST_F(ScoreWindows, DrumKitNamesAreAskedAgainUntilFreeAndACopyComesOffInOneStep) {
    Staff& staff = AddStaff(*score, StaffType::Percussion);
    RelayoutIfDirty(*score);
    const ByteBuffer before = Stored();
    const int steps = editor.History().Count();
    // Checks what the field starts with before typing the new name. A first question starts empty,
    // and a repeated one starts with what was refused.
    const auto enterName = [](const wchar_t* expectedStart, const wchar_t* name) {
        return [=](DialogItems dialog) {
            const NativeWindow field = gui::FindChildByClass(dialog, WC_EDITW);
            EXPECT_EQ(field.GetText(), expectedStart);
            Enter(field, name);
        };
    };
    const auto answer = [](const wchar_t* message, const wchar_t* button) {
        return [=](DialogItems box) {
            EXPECT_TRUE(gui::FindChild(box, message).Exists()) << WideToUtf8(message);
            Press(box, button);
        };
    };

    {
        // The built-in name is refused; trying again starts from what was entered.
        std::optional<gui::ExpectDialog> again;
        const gui::ExpectDialog first(L"Voer Drumkitkaart in", enterName(L"", L"Standaardkaart"));
        // Both questions have the same title, so the script for the second is not made until the
        // first has been answered. The conflict's script is the right moment, as it runs just
        // before the name is asked for again.
        const gui::ExpectDialog conflict(L"Dupliceer Drumkitnaam", [&](DialogItems box) {
            again.emplace(L"Voer Drumkitkaart in", enterName(L"Standaardkaart", L"Eigen kit"));
            answer(L"De naam 'Standaardkaart' is de naam van een ingebouwde drumkitkaart. Voer een andere naam in?",
                   L"Probeer een Andere Naam")(box);
        });
        DuplicateDrumKitMap(owner.Handle(), editor, staff);
    }
    // The refused name left nothing behind: the one step counted is that of the copy made under
    // the second name.
    ASSERT_EQ(editor.History().Count(), steps + 1);
    EXPECT_EQ(score->GetDrumKit(staff.drumKitId).name, L"Eigen kit");
    EXPECT_TRUE(IsConsistent(*score));

    {
        const gui::ExpectDialog name(L"Hernoem Drumkitkaart", enterName(L"Eigen kit", L"Eigen kit"));
        const gui::ExpectDialog unchanged(L"Ongewijzigde Drumkitnaam", [](DialogItems box) {
            EXPECT_TRUE(gui::FindChild(box,
                                       L"De naam kan niet worden gewijzigd, omdat u dezelfde naam hebt gegeven "
                                       L"als hiervoor.")
                            .Exists());
            gui::PressKey(VK_RETURN);
        });
        RenameDrumKitMap(owner.Handle(), editor, staff);
    }
    {
        // The name is taken by the kit that the first block made, so this conflict is one with a
        // kit of the user's own and has another message. Cancelling it ends the command.
        const gui::ExpectDialog name(L"Voer Drumkitkaart in", enterName(L"", L"Eigen kit"));
        const gui::ExpectDialog conflict(
            L"Dupliceer Drumkitnaam",
            answer(L"De drumkit mapnaam 'Eigen kit' bestaat al. Wilt u proberen een andere naam in te voeren?",
                   L"Annuleer"));
        DuplicateDrumKitMap(owner.Handle(), editor, staff);
    }
    EXPECT_EQ(editor.History().Count(), steps + 1) << "neither the same name nor a taken one is a step";

    // A single undo removes the copy and gives the staff its former kit, which is possible only if
    // both were done in one step.
    editor.UndoLastAction();
    EXPECT_TRUE(Stored() == before) << "the copy goes, and the staff has its kit back";
}

TEST_F(ScoreWindows, DeletingAKitIsOneStepThatSendsItsStavesBackToTheBuiltInMap) {
    Staff& staff = AddStaff(*score, StaffType::Percussion);
    Staff& other = AddStaff(*score, StaffType::Percussion);
    RelayoutIfDirty(*score);
    {
        const gui::ExpectDialog name(L"Voer Drumkitkaart in", [](DialogItems dialog) {
            Enter(gui::FindChildByClass(dialog, WC_EDITW), L"Eigen");
        });
        DuplicateDrumKitMap(owner.Handle(), editor, staff);
    }
    const int custom = staff.drumKitId;
    ASSERT_TRUE(score->FindDrumKit(custom));
    // The second staff is put on the same kit, so the deletion has to look through the whole score
    // and not only at the staff it was called for.
    editor.ExecuteAction(NewSetDrumKitMapAction(*score, other, custom));
    const ByteBuffer before = Stored();
    const int steps = editor.History().Count();

    // The command is given one staff and deletes the kit that this staff uses. The undo below must
    // restore the kit and both staves that pointed at it.
    DeleteDrumKitMap(editor, staff);
    EXPECT_EQ(editor.History().Count(), steps + 1);
    EXPECT_EQ(editor.History().Step(steps).Name(), L"Verwijder Drumkit Map");
    EXPECT_FALSE(score->FindDrumKit(custom));
    EXPECT_EQ(staff.drumKitId, DrumKit::StandardId);
    EXPECT_EQ(other.drumKitId, DrumKit::StandardId) << "no staff is left on a map the score no longer holds";
    EXPECT_TRUE(IsConsistent(*score));

    editor.UndoLastAction();
    EXPECT_TRUE(Stored() == before);
}

TEST_F(ScoreWindows, VoicesAndStavesOfferTheKitChosenInTheList) {
    Staff& staff = AddStaff(*score, StaffType::Percussion);
    staff.drumKitId = DrumKit::FirstCustomId + 44;  // The score holds no such kit.
    // The layout pass has to cope with a staff whose kit the score does not hold, as the window is
    // opened on the laid-out score.
    Layout(*score);
    const auto window = VoicesAndStavesDialog::Make(hostedEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    const TreeView tree(gui::FindChildByClass(dialog, WC_TREEVIEWW));
    // The last item is the new voice's staff.
    tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_LASTVISIBLE)));
    gui::WaitForIdle();
    constexpr int KitList = 10022;
    constexpr int KitMenu = 10071;
    const ComboBox kits(dialog.Item(KitList));
    ASSERT_TRUE(kits.IsEnabled()) << "a percussion staff is selected";
    EXPECT_EQ(kits.GetSel(), NoSelection) << "an unknown kit is no entry of the list";

    // Choosing the first entry replaces the unknown number by that of the built-in kit, so the
    // staff points at an existing kit again.
    gui::Choose(kits, 0);
    EXPECT_EQ(staff.drumKitId, DrumKit::StandardId);
    std::vector<WideString> offered;
    {
        const gui::ExpectMenu menu([&](HMENU items) -> std::optional<int> {
            for (int item = 0; item < GetMenuItemCount(items); ++item) {
                wchar_t text[64] = {};
                GetMenuStringW(items, item, text, 64, MF_BYPOSITION);
                offered.emplace_back(text);
            }
            return std::nullopt;
        });
        // The command is posted and not sent, so it is handled during the wait below, with the
        // script for the menu already in place.
        dialog.PostCommand(KitMenu);
        gui::WaitForIdle();
    }
    EXPECT_EQ(offered, (std::vector<WideString>{L"Duplicaat..."})) << "the built-in kit cannot be renamed or deleted";
    window->Cancel();
}

// A selected part shows its first staff: for a percussion staff its kit, in the list that only that staff may change.
TEST_F(ScoreWindows, VoicesAndStavesShowThePartsFirstKitGreyed) {
    AddStaff(*score, StaffType::Percussion);
    Layout(*score);
    const auto window = VoicesAndStavesDialog::Make(hostedEditor);
    window->ShowModelessDialog(owner.Handle());
    gui::WaitForIdle();
    const DialogItems dialog = gui::FindWindowByTitle(L"Stemmen en Notenbalken");
    const TreeView tree(gui::FindChildByClass(dialog, WC_TREEVIEWW));
    const auto staffItem = reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_LASTVISIBLE));
    // The staff is the last visible item, and its parent is the part that holds it. This finds the
    // part without counting the items before it.
    tree.Select(
        reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(staffItem))));
    gui::WaitForIdle();
    const ComboBox kits(dialog.Item(10022));
    EXPECT_TRUE(kits.IsVisible());
    EXPECT_FALSE(kits.IsEnabled());
    // The selected text is read next, so the list must have entries for that to mean anything.
    ASSERT_GT(kits.Count(), 0);
    EXPECT_EQ(kits.SelectedText(), DefaultDrumKit().name);

    // A part whose first staff is a standard one leaves the list empty.
    tree.Select(reinterpret_cast<HTREEITEM>(tree.Send(TVM_GETNEXTITEM, TVGN_ROOT)));
    gui::WaitForIdle();
    // The root item is the first part, which has no percussion staff. The kits listed for the part
    // before it must be gone and not merely deselected.
    EXPECT_EQ(kits.Count(), 0);
    window->Cancel();
}

// The window opens 2 units right of its owner, below the owner's top, and stays inside the work area.
TEST_F(ScoreWindows, VoicesAndStavesStandBesideTheirOwner) {
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    for (const int ownerLeft : {static_cast<int>(work.left) + 20, static_cast<int>(work.right) - 300}) {
        owner.Move({ownerLeft, static_cast<int>(work.top) + 10, 300, 200});
        const ItemRect beside = owner.ScreenRect();
        const auto window = VoicesAndStavesDialog::Make(hostedEditor);
        window->ShowModelessDialog(owner.Handle());
        gui::WaitForIdle();
        const ItemRect placed = NativeWindow(window->Handle()).ScreenRect();
        // First the place beside the owner is held to the right margin, then the result to the
        // left margin. Where both cannot be met the left one wins, so a window wider than the work
        // area still shows its left side.
        const int x = std::min(beside.Right() + owner.DluToPixelsX(2),
                               static_cast<int>(work.right) - owner.DluToPixelsX(3) - placed.width);
        EXPECT_EQ(placed.x, std::max(x, static_cast<int>(work.left) + owner.DluToPixelsX(3))) << ownerLeft;
        const int y = std::min(beside.y + owner.DluToPixelsY(98),
                               static_cast<int>(work.bottom) - owner.DluToPixelsY(3) - placed.height);
        EXPECT_EQ(placed.y, std::max(y, static_cast<int>(work.top) + owner.DluToPixelsY(3))) << ownerLeft;
        // The window is closed and its messages are handled before the owner moves, so the second
        // round does not meet the first window.
        window->Cancel();
        gui::WaitForIdle();
    }
}

}  // namespace
}  // namespace varnelo
