/*
 * Draws the objects of a specimen page on a recording canvas and checks the shapes, texts and
 * colours that come out, and where each object answers the pointer. A test takes its subject with
 * Nth, changes the model element behind it, calls Refresh where the change affects the object's
 * shape, and then reads DrawnBy, TextsDrawnBy or HitTest. Passing true to the drawing helpers
 * draws as for print, without the editor's aids. Model sizes are in staff units and scene sizes
 * are those times the staff size, so many expectations multiply or divide by it.
 */
#include <gtest/gtest.h>

#include <set>

#include "score/engrave/objects/lines/curve_objects.h"
#include "score/engrave/objects/lines/note_line_objects.h"
#include "score/engrave/objects/lines/range_objects.h"
#include "score/engrave/objects/measure/barline_object.h"
#include "score/engrave/objects/measure/measure_mark_objects.h"
#include "score/engrave/objects/measure/metronome_mark.h"
#include "score/engrave/objects/notes/bend_element.h"
#include "score/engrave/objects/notes/event_detail_objects.h"
#include "score/engrave/objects/notes/event_mark_objects.h"
#include "score/engrave/objects/notes/note_head_object.h"
#include "score/engrave/objects/notes/stem_object.h"
#include "score/engrave/objects/page/page_object.h"
#include "score/engrave/objects/page/system_frame_object.h"
#include "score/engrave/objects/texts/lyric_object.h"
#include "score/engrave/objects/texts/text_objects.h"
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/score_text.h"
#include "tests/fixtures/score/engrave/recording_canvas.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/score/engrave/specimen_page.h"
#include "vesk/core/features.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/settings.h"
#include "vesk/graphics/draw_surface.h"
#include "vesk/graphics/gdiplus_canvas.h"
#include "vesk/image/image_saving.h"

namespace varnelo {
namespace {

// Doubles as the owner that the objects ask about voices, but only after a test calls
// SetOwnerRecursive(this). It gives one answer for all voices: shown as voicesShown says, and not
// editable.
class Objects : public testing::Test, public SpecimenPage, public LayoutObjectOwner {
protected:
    void OnTreeChanged(LayoutObject&) override {}
    bool IsVoiceShown(int) const override { return voicesShown; }
    bool IsVoiceEditable(int) const override { return false; }

    // Placing an object where it already stands makes it work out its shape again from the model,
    // which a test needs after changing an element.
    static void Refresh(LayoutObject& object) { object.Place(object.Position()); }

    /// Tries a fine grid over its rectangle.
    static bool CanBeHit(LayoutObject& object) {
        // One pixel at this zoom is a tenth of a scene unit, so a target thinner than that could
        // slip between the points tried.
        constexpr float zoom = 10;
        const RectF pixels = Scaled(object.GetRect(), zoom);
        for (float y = pixels.top; y < pixels.bottom; ++y) {
            for (float x = pixels.left; x < pixels.right; ++x) {
                if (object.HitTest({x, y}, Matrix4::Affine(zoom, 0, 0, zoom, 0, 0))) {
                    return true;
                }
            }
        }
        return false;
    }

    bool voicesShown = true;
};

TEST_F(Objects, EveryKindDrawsInsideItsRectangleAndCanBePicked) {
    std::set<ObjectKind> kinds;
    for (LayoutObject* object : objects) {
        SCOPED_TRACE(typeid(*object).name());
        const std::vector<DrawnItem> items = DrawnBy(*object);
        EXPECT_FALSE(items.empty());
        for (const DrawnItem& item : items) {
            // A slanted letter may lean out of its cell.
            const RectF rect = object->SceneRect().Inflated(item.kind == DrawnItem::Kind::Text ? 0.3f : 0.05f);
            // The union equals the rectangle only if the item adds nothing to it, that is, if it
            // lies wholly inside.
            EXPECT_EQ(rect.Union(item.bounds), rect);
        }
        if (const ElementObject* element = object->AsElement()) {
            kinds.insert(element->Kind());
            // Octave dots are the one kind that cannot be picked by themselves.
            EXPECT_EQ(CanBeHit(*object), element->Kind() != ObjectKind::OctaveDots);
        }
    }
    // The specimen must hold at least one object of each kind. The count relies on HandbellSymbol
    // being the last enumerator, so a kind added after it has to take its place here and be put on
    // the page.
    EXPECT_EQ(kinds.size(), static_cast<size_t>(ObjectKind::HandbellSymbol) + 1);
}

TEST_F(Objects, ThePageReachesABitmap) {
    constexpr float zoom = 12;
    RasterImage image(PixelFormat::Bgr24, RoundFloat(score.pageWidth * zoom), RoundFloat(score.pageHeight * zoom));
    {
        // Both canvases live in this block only, so that drawing has ended before the pixels are
        // read.
        BitmapCanvas surface(image);
        GdiPlusCanvas canvas(surface.Context());
        root.DrawTree(canvas, Matrix4::Affine(zoom, 0, 0, zoom, 0, 0), Scaled(root.Bounds(), zoom));
    }
    const PointF head = Nth<NoteHeadObject>(0).Position() * zoom;
    EXPECT_EQ(image.Pixel(RoundFloat(head.x), RoundFloat(head.y) - 5), colors::Black);
    EXPECT_EQ(image.Pixel(5, 5), colors::White);
    // Set the variable to a folder to get the page as a picture to look at; without it nothing is
    // written.
    if (const wchar_t* folder = _wgetenv(L"VARNELO_SCREENSHOTS")) {
        EXPECT_TRUE(WriteWholeFile(WideString(folder) + L"/specimen.png", SaveImageToMemory(image, ImageType::Png)));
    }
}

TEST_F(Objects, StemsTouchTheirHeads) {
    for (LayoutObject* object : objects) {
        const auto* stem = dynamic_cast<StemObject*>(object);
        // An object that is not a stem gets a type the next condition rejects, so one test skips
        // both the other objects and the stems on other kinds of staff.
        const StaffType type = stem ? stem->GetEvent()->GetStaffType() : StaffType::Numbered;
        if (type != StaffType::Standard && type != StaffType::Percussion) {
            continue;
        }
        // The shaft is the first thing a stem draws; flags or other parts may follow and do not
        // count here.
        const RectF shaft = DrawnBy(*stem).front().bounds;
        for (LayoutObject* other : objects) {
            if (dynamic_cast<NoteHeadObject*>(other) && other->GetEvent() == stem->GetEvent()) {
                EXPECT_TRUE(DrawnBy(*other).front().bounds.Intersects(shaft)) << shaft.left << ", " << shaft.top;
            }
        }
    }
}

TEST_F(Objects, TheOwnerDecidesWhichVoicesAreSeenAndEdited) {
    root.SetOwnerRecursive(this);
    EXPECT_TRUE(CanBeHit(Nth<NoteHeadObject>(0)));
    // In a voice that cannot be edited the accidental no longer answers the pointer, though its
    // note head does and the accidental is still drawn.
    EXPECT_FALSE(CanBeHit(Nth<AccidentalObject>(0)));
    EXPECT_FALSE(DrawnBy(Nth<AccidentalObject>(0)).empty());
    voicesShown = false;
    for (LayoutObject* object : objects) {
        // Hiding the voices silences exactly the objects that belong to an event; barlines, page
        // and the like go on drawing.
        EXPECT_EQ(DrawnBy(*object).empty(), object->GetEvent() != nullptr) << typeid(*object).name();
    }
    EXPECT_FALSE(CanBeHit(Nth<NoteHeadObject>(0)));
}

TEST_F(Objects, NoteColours) {
    NoteHeadObject& head = Nth<NoteHeadObject>(0);
    // Draws anew at each call. The colour is chosen while drawing, so the changes below need no
    // Refresh.
    const auto colour = [&] { return DrawnBy(head).front().colour; };
    score.voiceColors[0] = {1, 2, 3};
    EXPECT_EQ(colour(), score.voiceColors[0]);
    head.Element().color = {4, 5, 6};
    EXPECT_EQ(colour(), head.Element().color);
    // A step this low is outside the instrument's range, and the warning colour wins even over the
    // note's own colour. From here on the checks take the reasons for a colour away or add one:
    // print, the setting, then the pointer, which beats them all.
    head.Element().step = 0;
    EXPECT_EQ(colour(), (Color{155, 2, 2}));
    EXPECT_EQ(DrawnBy(head, true).front().colour, head.Element().color) << "print shows no editor's warning";
    ASSERT_TRUE(WriteSettingBool(sections::Settings, L"InstOutOfRangeShow", false));
    EXPECT_EQ(colour(), head.Element().color);
    head.SetState(ObjectState::PointedAt);
    EXPECT_EQ(colour(), PointedAtColour);
}

TEST_F(Objects, WritesTheRightWords) {
    // The third name is too long for its label and is cut with an ellipsis.
    EXPECT_EQ(TextsDrawnBy(Nth<SystemFrameObject>(0)), (StringList{L"Piano", L"Gitaar", L"Slagwe...", L"Zang"}));
    EXPECT_EQ(TextsDrawnBy(Nth<MetronomeMark>(0)), (StringList{L"Allegro", L" = 92"}));
    EXPECT_EQ(TextsDrawnBy(Nth<BendElement>(0)), (StringList{L"1/2", L"full"}));
    // A bar number of its own replaces the count of the measures.
    MeasureNumberElement& barNumber = Nth<MeasureNumberElement>(0);
    EXPECT_EQ(TextsDrawnBy(barNumber), StringList{L"2"});
    barNumber.Element().barNumber = 1;
    Refresh(barNumber);
    EXPECT_EQ(TextsDrawnBy(barNumber), StringList{L"1"});
    // The number is hit where it is drawn, with a tenth to spare at its right.
    const SizeF one = MeasureText(L"1", score.barNumberFont);
    EXPECT_FLOAT_EQ(barNumber.GetRect().Width(), one.width * score.staffSize + 0.1f);
    EXPECT_FLOAT_EQ(barNumber.GetRect().Height(), one.height * score.staffSize);
    EXPECT_EQ(TextsDrawnBy(Nth<OctaveLineObject>(1)), StringList{L"(8va)"});
    StringList frets;
    for (LayoutObject* object : objects) {
        // Takes the first five heads on the guitar staff in the order of the page, so heads added
        // after them leave the expected list alone.
        if (dynamic_cast<NoteHeadObject*>(object) && object->GetEvent()->StaffIndex() == Guitar && frets.size() < 5) {
            frets.push_back(TextsDrawnBy(*object).at(0));
        }
    }
    EXPECT_EQ(frets, (StringList{L"12", L"8", L"3", L"(3)", L"X"}));
}

TEST_F(Objects, AMetronomeMarkWithABeatNoNoteCanShowStaysAsItWas) {
    MetronomeMark& mark = Nth<MetronomeMark>(0);
    mark.Element().tempo = {100, 96};
    Refresh(mark);
    EXPECT_EQ(TextsDrawnBy(mark), (StringList{L"Allegro", L" = 100"}));
    const size_t dotted = DrawnBy(mark).size();
    // No note has a beat of 2, so the mark keeps what the last good refresh made: the text still
    // says 100 rather than 60, and as many items are drawn as for the beat before.
    mark.Element().tempo = {60, 2};
    Refresh(mark);
    EXPECT_EQ(TextsDrawnBy(mark), (StringList{L"Allegro", L" = 100"}));
    EXPECT_EQ(DrawnBy(mark).size(), dotted);
}

TEST_F(Objects, EditingAidsStayOutOfPrint) {
    Nth<MetronomeMark>(0).Element().showTempoMark = false;
    // A tempo mark that is switched off stays visible in the editor, in a lighter shade, so that
    // it can still be found; print leaves it out.
    EXPECT_EQ(DrawnBy(Nth<MetronomeMark>(0)).front().colour, LighterShade(colors::Black));
    EXPECT_TRUE(DrawnBy(Nth<MetronomeMark>(0), true).empty());
    EXPECT_TRUE(DrawnBy(Nth<BreakMarkerObject>(0), true).empty());
    EXPECT_LT(DrawnBy(Nth<SystemFrameObject>(0), true).size(), DrawnBy(Nth<SystemFrameObject>(0)).size());
}

TEST_F(Objects, PageNumbers) {
    const PageObject& first = Nth<PageObject>(0);
    score.pageNumberMode = PageNumberMode::None;
    // Mode None keeps the number off the screen, but print still writes it unless the feature
    // below is on.
    EXPECT_EQ(TextsDrawnBy(first, true), StringList{L"1"});
    EXPECT_FALSE(first.ShowPageNumber(false));
    {
        const ScopedFeatures features(FeatureChoices::Only({Feature::Nopagenum}));
        EXPECT_FALSE(first.ShowPageNumber(true));
    }
    const PageObject second(score.GetOrAddPage(1));
    using enum PageNumberMode;
    for (const PageNumberMode mode : {None, OddPages, EvenPages, EveryPage}) {
        score.pageNumberMode = mode;
        // The page at index 1 is page 2, so it counts as even.
        EXPECT_EQ(second.ShowPageNumber(false), mode == EvenPages || mode == EveryPage);
    }
}

TEST_F(Objects, WatermarkKeepsItsShapeAndSurvivesAMissingImage) {
    const TempFolder folder;
    score.watermark = {.textEnabled = true, .text = L"Kopie", .diagonal = true, .imageEnabled = true};
    score.watermark.imagePath = folder.Path(L"logo.png");
    score.watermark.imageHAlign = WatermarkAlignment::Far;
    const PageObject& page = Nth<PageObject>(0);
    // On screen the watermark is absent; only the page itself is drawn.
    EXPECT_EQ(DrawnBy(page).size(), 1u);
    // With no image file yet, the text is the third item in print. Once the file exists the image
    // has that place, so the image is drawn before the text.
    const DrawnItem text = DrawnBy(page, true).at(2);
    EXPECT_EQ(text.colour.alpha, 25);
    EXPECT_TRUE(text.bounds.Contains(page.GetRect().Centre()));

    const RasterImage logo(PixelFormat::Bgr24, 40, 10);
    ASSERT_TRUE(WriteWholeFile(score.watermark.imagePath, SaveImageToMemory(logo, ImageType::Png)));
    const RectF image = DrawnBy(page, true).at(2).bounds;
    // 28 wide and 7 high, the same four to one as the 40 by 10 pixels of the file.
    EXPECT_TRUE(NearlyEqual(image.TopLeft(), {252, 91.5f}) && NearlyEqual(image.BottomRight(), {280, 98.5f}));
}

TEST_F(Objects, BarlinesRunThroughPartsAndLeaveANewRepeatToTheNextSystem) {
    BarlineObject& barline = Nth<BarlineObject>(0);
    const auto count = [&](DrawnItem::Kind kind) {
        return std::ranges::count(DrawnBy(barline), kind, &DrawnItem::kind);
    };
    // A barline that ends one repeat and begins another has three strokes, drawn once through each
    // part, and a pair of dots on either side, drawn on each staff.
    EXPECT_EQ(count(DrawnItem::Kind::Rect), 3 * score.PartCount());
    EXPECT_EQ(count(DrawnItem::Kind::Path), 4 * score.StaffCount());
    barline.Element().system->staves[Drums].hidden = true;
    // With the next measure on another system the barline closes its line, so only the ending half
    // remains: two strokes for each part, and none for the part whose staff was hidden above.
    barline.Element().Next()->system = &score.GetOrAddSystem(1);
    Refresh(barline);
    EXPECT_EQ(barline.Style(), BarlineStyle::EndRepeat);
    EXPECT_EQ(count(DrawnItem::Kind::Rect), 2 * (score.PartCount() - 1));
}

TEST_F(Objects, DotsAvoidLinesAndEachOther) {
    AugmentationDotsObject& dots = Nth<AugmentationDotsObject>(0);
    Event& event = dots.Element();
    // The centre of the gap between the lines at 0.5 and 0.75, so the dot does not fall on a line.
    EXPECT_NEAR(dots.GetRect().Centre().y, 0.625 * score.staffSize, 0.01);
    // No layout runs here, so the position is set by hand. The new note, at position 3, stands in
    // the gap at 0.625 and takes that place for its dot; the first note, one step lower on the
    // line at 0.75, has to move its dot to the gap below, at 0.875.
    event.AddNote(Note::Create(event.notes[0].step + 1)).staffPosition = 3;
    Refresh(dots);
    EXPECT_NEAR(dots.GetRect().top, (0.625 - DotRadius) * score.staffSize, 0.01);
    EXPECT_NEAR(dots.GetRect().bottom, (0.875 + DotRadius) * score.staffSize, 0.01);
}

TEST_F(Objects, ArticulationsStackAwayFromTheNote) {
    const auto y = [](const Event& event, ArticulationKind kind) {
        return ArticulationOffset(*event.FindArticulation(kind)).y;
    };
    using enum ArticulationKind;
    const Event& stemUp = *Nth<ArticulationObject>(0).GetEvent();
    // Under a stem-up note the staccato comes first, at 1.1875, and the accent half a staff beyond
    // it, at 1.6875. The fermata does not join them but stays above.
    EXPECT_FLOAT_EQ(y(stemUp, Staccato), 0.875f + 0.3125f);
    EXPECT_FLOAT_EQ(y(stemUp, Accent), 0.875f + 0.3125f + 0.5f);
    EXPECT_FLOAT_EQ(y(stemUp, Fermata), -0.5f);
    const Event& stemDown = *Nth<ArticulationObject>(6).GetEvent();
    // With the stem down the accent is above too, so the fermata has to go half a staff beyond it.
    EXPECT_FLOAT_EQ(y(stemDown, Fermata), y(stemDown, Accent) - 0.5f);
}

TEST_F(Objects, HyphensAreCentredInTheirGap) {
    LyricObject& object = Nth<LyricObject>(0);
    constexpr float CaretRoom = 1;
    // The text's rectangle is wider than its ink, with room for a caret and some padding at the
    // right. Both are taken off to find where the gap really starts.
    const float textEnd = (object.TextRect().right - CaretRoom - TextStyles::EightPoints / 6) / score.staffSize;
    // Gap in staff units and hyphens expected: none in a gap too small for one, and a second only
    // when the gap is wide enough to look empty with one.
    for (const auto& [gap, hyphens] : {std::pair{0.1f, 0u}, {0.2f, 1u}, {0.4f, 1u}, {2.9f, 1u}, {3.2f, 2u}}) {
        object.Element().linePoints[0].x = textEnd + gap;
        Refresh(object);
        const std::vector<DrawnItem> items = DrawnBy(object);
        ASSERT_EQ(items.size(), 1 + hyphens) << gap;
        if (hyphens > 0) {
            // The union of the first and last hyphen has the same centre as the row, be it one
            // hyphen or two.
            const float middle = items[1].bounds.Union(items.back().bounds).Centre().x;
            EXPECT_NEAR(middle, object.x + (textEnd + gap / 2) * score.staffSize, 0.01);
        }
    }
}

TEST_F(Objects, ALyricWhoseTextIsHiddenStillDrawsItsHyphensOrExtender) {
    LyricObject& object = Nth<LyricObject>(0);
    TextItem& lyric = object.Element();
    // Moves the end of the line away from the text, so that there is room for at least one hyphen
    // or a visible extender.
    lyric.linePoints[0].x += 3;
    const auto drawn = [&](bool hidden) {
        lyric.textHidden = hidden;
        Refresh(object);
        std::vector<DrawnItem::Kind> kinds;
        for (const DrawnItem& item : DrawnBy(object)) kinds.push_back(item.kind);
        return kinds;
    };
    using enum DrawnItem::Kind;
    for (const bool extender : {false, true}) {
        SCOPED_TRACE(extender ? "extender" : "hyphens");
        lyric.hyphen = !extender;
        lyric.extender = extender;
        std::vector<DrawnItem::Kind> lines = drawn(false);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front(), Text);
        // What is left after taking the text away is what the hidden lyric must draw, item for
        // item in the same order.
        lines.erase(lines.begin());
        EXPECT_EQ(drawn(true), lines);
        EXPECT_EQ(std::ranges::count(lines, Line), std::ssize(lines));
    }
}

TEST_F(Objects, OddValuesFromAFileDrawWithoutHarm) {
    for (Staff& staff : score.staves) {
        staff.lines = 1;
    }
    // Spoils the whole model before refreshing anything, because several objects can share one
    // event and each should meet all the odd values at once.
    for (LayoutObject* object : objects) {
        if (Event* event = object->GetEvent()) {
            event->dots = 1'000'000;
            event->ornamentOffset = 1e30f;
            event->notes[0].staffPosition = Note::NoStaffPosition;
            event->notes[0].noteheadGroup = static_cast<NoteheadGroup>(-3);
        } else if (RangeMarking* marking = object->AsElement() ? RangeMarkingOf(*object->AsElement()) : nullptr) {
            marking->subtype = -7;
            // Leaves the anchors of the first segment only. The object for the second segment then
            // has none to stand on and must come out empty, as the last check expects.
            marking->anchors.resize(2);
        }
    }
    for (LayoutObject* object : objects) {
        Refresh(*object);
    }
    EXPECT_FALSE(DrawnBy(root).empty());
    EXPECT_TRUE(Nth<OctaveLineObject>(1).GetRect().IsEmpty());
}

// A fingering's dots run to the right of its position; a numbered note's octave dots run from its position away from
// the digit, down for the low octaves and up for the high ones.
TEST_F(Objects, DotsOfAFingeringOrAnOctaveStandInARowFromTheirPosition) {
    const auto dots = [](const LayoutObject& object) {
        std::vector<std::pair<PointF, float>> found;
        for (const DrawnItem& item : DrawnBy(object)) {
            // The centre is taken relative to the object's position and half the width serves as
            // the radius, so the rows can be compared without regard to where the object stands on
            // the page.
            found.emplace_back(item.bounds.Centre() - PointF{object.x, object.y}, item.bounds.Width() / 2);
        }
        return found;
    };
    const auto expectRow = [](const std::vector<std::pair<PointF, float>>& found, size_t count, PointF step,
                              float radius) {
        ASSERT_EQ(found.size(), count);
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(found[i].first.x, step.x * static_cast<float>(i), 0.01f);
            EXPECT_NEAR(found[i].first.y, step.y * static_cast<float>(i), 0.01f);
            EXPECT_NEAR(found[i].second, radius, 0.01f);
        }
    };
    const float unit = score.staffSize;

    auto& fingering = Nth<FingeringElement>(1);
    const struct {
        Fingering fingering;
        size_t dots;
    } fingerings[] = {{Fingering::OneDot, 1}, {Fingering::TwoDots, 2}, {Fingering::ThreeDots, 3}};
    // The dots follow each other at 0.09375 staff units, the first on the position itself.
    for (const auto& [code, count] : fingerings) {
        SCOPED_TRACE(static_cast<int>(code));
        fingering.Element().fingering = code;
        Refresh(fingering);
        expectRow(dots(fingering), count, {0.09375f * unit, 0}, unit / 24);
    }

    auto& octaves = Nth<NumberedOctaveDots>(0);
    const struct {
        int step;
        size_t dots;
        float direction;
    } notes[] = {{MiddleCStep, 0, 0},     {MiddleCStep + 6, 0, 0},   {MiddleCStep - 14, 2, 1},
                 {MiddleCStep - 1, 1, 1}, {MiddleCStep + 14, 2, -1}, {MiddleCStep + 7, 1, -1}};
    // The number of dots is the number of octaves away from the one that starts at middle C, seven
    // steps each and rounded down: 6 steps up is still the same octave, but 1 step down is already
    // the octave below and gets a dot.
    for (const auto& [step, count, direction] : notes) {
        SCOPED_TRACE(step);
        octaves.Element().step = step;
        Refresh(octaves);
        expectRow(dots(octaves), count, {0, 0.25f * unit * direction}, 0.0625f * unit);
    }
}

// A handbell mark of a kind that has no symbol shows nothing and takes no room where it stands.
TEST_F(Objects, AHandbellMarkOfNoKnownKindIsEmptyAtItsPlace) {
    auto& mark = Nth<HandbellSymbolElement>(0);
    // Shows that a known kind does take room, so that the zero sizes below mean something.
    EXPECT_FALSE(mark.GetRect().IsEmpty());
    for (const int kind : {-1, 15, 1000}) {
        SCOPED_TRACE(kind);
        mark.Element().kind = static_cast<HandbellKind>(kind);
        Refresh(mark);
        EXPECT_EQ(mark.GetRect().Width(), 0);
        EXPECT_EQ(mark.GetRect().Height(), 0);
        // The mark may still send items to the canvas, as long as they cover nothing.
        for (const DrawnItem& item : DrawnBy(mark)) EXPECT_TRUE(item.bounds.IsEmpty());
    }
}

TEST_F(Objects, AVibratoLineDrawsOneWavePerPeriodAndAlwaysOne) {
    auto& line = Nth<VibratoLineElement>(0);
    RangeMarking& marking = *RangeMarkingOf(line);
    // Lengths of two and four periods fall just short in single precision.
    const std::pair<float, size_t> cases[] = {{0.1f, 1},  {0.22f, 1}, {0.44f, 1}, {0.66f, 3},
                                              {0.88f, 3}, {1.1f, 5},  {-2.0f, 1}};
    // Three, five or one waves are drawn for the lengths given. A length under one period, or an
    // end before the start, still draws a single wave, so the marking does not vanish.
    for (const auto& [length, waves] : cases) {
        SCOPED_TRACE(length);
        marking.anchors.front().x = 0;
        marking.anchors.back().x = length;
        Refresh(line);
        EXPECT_EQ(DrawnBy(line).size(), waves);
    }
}

TEST_F(Objects, APalmMuteLineIsPickedOnItsTextItsLineAndWhereItsHookStandsOrWouldStand) {
    constexpr float zoom = 10;
    for (const size_t segment : {0, 1}) {
        SCOPED_TRACE(segment);
        auto& line = Nth<PalmMuteLineElement>(segment);
        const RangeMarking& marking = *RangeMarkingOf(line);
        // The anchors come in pairs, one pair for each segment: 0 and 1 for the first, 2 and 3 for
        // the second.
        const PointF from = AnchorPoint(marking.anchors[2 * segment]);
        const PointF to = AnchorPoint(marking.anchors[2 * segment + 1]);
        const float unit = StaffSizeOf(marking.Start().staffMeasure);
        // Takes a point in staff units and turns it into pixels, which is what HitTest expects
        // along with the matrix for the same zoom.
        const auto hits = [&](PointF at) {
            return line.HitTest(at * (unit * zoom), Matrix4::Affine(zoom, 0, 0, zoom, 0, 0));
        };
        const SizeF text = MeasureText(segment == 0 ? L"P.M." : L"(P.M.)", score.lineLabelFont);
        // The text's own box, no wider; the line runs a quarter above the anchors, well clear of this height.
        const float low = from.y + 0.125f - 0.05f;
        EXPECT_TRUE(hits({from.x + text.width - 0.01f, low}));
        EXPECT_FALSE(hits({from.x + text.width + 0.02f, low}));
        // Halfway between the end of the text and the end of the segment, where there is nothing
        // but the line.
        EXPECT_TRUE(hits({(from.x + text.width + to.x) / 2, from.y - 0.25f}));
        // Only the last segment draws its hook, but every one answers from a quarter below its end to half above.
        for (const float dy : {0.24f, -0.1f, -0.49f}) {
            EXPECT_TRUE(hits({to.x, to.y + dy})) << dy;
        }
        EXPECT_FALSE(hits({to.x, to.y + 0.3f}));
        EXPECT_FALSE(hits({to.x, to.y - 0.56f}));
    }
    // A segment ending within its text is only its text.
    auto& line = Nth<PalmMuteLineElement>(1);
    RangeMarking& marking = *RangeMarkingOf(line);
    // Only 0.1 past its start, which is less than the width of the text, so no room is left for a
    // line or a hook.
    marking.anchors[3].x = marking.anchors[2].x + 0.1f;
    Refresh(line);
    const float unit = StaffSizeOf(marking.Start().staffMeasure);
    const PointF end = AnchorPoint(marking.anchors[3]);
    // This height was within reach of the hook before the segment was shortened; now there is no
    // hook to answer for.
    EXPECT_FALSE(line.HitTest((end + PointF{0, 0.2f}) * (unit * zoom), Matrix4::Affine(zoom, 0, 0, zoom, 0, 0)));
    EXPECT_EQ(DrawnBy(line).size(), 1u);
}

TEST_F(Objects, AVibratoLineIsPickedWithinItsWavesAndEndsOnly) {
    constexpr float zoom = 10;
    auto& line = Nth<VibratoLineElement>(0);
    const RangeMarking& marking = *RangeMarkingOf(line);
    const float unit = StaffSizeOf(marking.Start().staffMeasure);
    const auto hits = [&](PointF at) {
        return line.HitTest(at * (unit * zoom), Matrix4::Affine(zoom, 0, 0, zoom, 0, 0));
    };
    const PointF from = AnchorPoint(marking.Start());
    const PointF to = AnchorPoint(marking.End());
    // The last wave starts before the end anchor and reaches past it, which is why points a little
    // to the right of the anchor still hit.
    const RectF glyph = GetGlyphBounds(Glyph::Vibrato);
    const float middle = from.y + (glyph.top + glyph.bottom) / 2;
    // The drawn rectangle keeps a margin of 0.02 that the pointer does not pick.
    EXPECT_TRUE(hits({to.x + 0.1f, middle}));
    EXPECT_FALSE(hits({to.x + 0.12f, middle}));
    EXPECT_FALSE(hits({from.x + glyph.left - 0.01f, middle}));
    // The point missed at 0.12 lies inside the object's rectangle, so it is the narrower picking
    // area that turned it down and not the bounds.
    EXPECT_GT(line.GetRect().right, (to.x + 0.12f) * unit);
}

TEST_F(Objects, AShiftSlideAlongOneTablatureStringTiltsTheWayThePitchGoes) {
    constexpr float zoom = 10;
    auto& line = Nth<ShiftSlideElement>(0);
    ShiftSlide& slide = line.Element();
    Note& to = *slide.to;
    const float unit = StaffSizeOf(line.GetEvent());
    const auto hits = [&](PointF at) {
        return line.HitTest(at * (unit * zoom), Matrix4::Affine(zoom, 0, 0, zoom, 0, 0)) != nullptr;
    };
    const PointF from = AnchorPoint(slide.anchors[0]);
    const PointF end = AnchorPoint(slide.anchors[1]);
    // How much lower the line starts, and higher it ends, than its anchors.
    const struct {
        int step;
        int string;
        float tilt;
    } cases[] = {{to.step + 2, to.string, 0.125f},
                 {to.step - 4, to.string, -0.125f},
                 {slide.from->step, to.string, 0},
                 {to.step + 2, to.string - 1, 0}};
    for (const auto& [step, string, tilt] : cases) {
        SCOPED_TRACE(testing::Message() << step << ", " << string);
        to.step = step;
        to.string = string;
        Refresh(line);
        EXPECT_TRUE(hits(from + PointF{0, tilt}));
        EXPECT_TRUE(hits(end - PointF{0, tilt}));
        // The same distance on the other side of the anchor must miss, which tells a tilted line
        // from one that is merely thick. An untilted line is tried an eighth of a staff away.
        EXPECT_FALSE(hits(from + PointF{0, tilt == 0 ? 0.125f : -tilt}));
    }
}

TEST_F(Objects, AShiftSlideOfNoLengthIsItsTextAndIsPickedOnlyWithinItsBounds) {
    auto& line = Nth<ShiftSlideElement>(0);
    ShiftSlide& slide = line.Element();
    // Equal pitches keep the line from tilting, so the bounds depend on the text and the two
    // coinciding anchors alone.
    slide.to->step = slide.from->step;
    slide.showText = true;
    slide.anchors[1] = slide.anchors[0];
    Refresh(line);
    const float unit = StaffSizeOf(line.GetEvent());
    const PointF at = AnchorPoint(slide.anchors[0]);
    const SizeF text = MeasureText(L"sl.", DefaultTextFont(0.35f, FontStyle::Italic));
    const RectF rect = line.GetRect();
    // The text is centred on the point where both anchors lie and sits 0.01 above it; the bounds
    // reach as far below it.
    EXPECT_NEAR(rect.left, (at.x - text.width / 2) * unit, 1e-3f);
    EXPECT_NEAR(rect.right, (at.x + text.width / 2) * unit, 1e-3f);
    EXPECT_NEAR(rect.top, (at.y - 0.01f - text.height) * unit, 1e-3f);
    EXPECT_NEAR(rect.bottom, (at.y + 0.01f) * unit, 1e-3f);
    // The band along the text reaches half its height past its ends, but the bounds stop it there.
    const auto hits = [&](float x) {
        return line.HitTest(PointF{x, at.y - 0.01f - text.height / 2} * unit, Matrix4()) != nullptr;
    };
    // Two points on the middle line of the text, one just inside its right end and one a quarter
    // of its height past it.
    EXPECT_TRUE(hits(at.x + text.width / 2 - 0.02f));
    EXPECT_FALSE(hits(at.x + text.width / 2 + text.height / 4));
    // Across the text, the band is centred half the text's height above the line, so the top of the bounds is not in
    // it.
    const auto hitsAbove = [&](float height) {
        return line.HitTest(PointF{at.x, at.y - height} * unit, Matrix4()) != nullptr;
    };
    EXPECT_TRUE(hitsAbove(text.height - 0.003f));
    EXPECT_FALSE(hitsAbove(text.height + 0.003f));
    EXPECT_GT(at.y - text.height - 0.003f, rect.top / unit);
}

TEST_F(Objects, AHammerOnWritesItsLetterOverOrUnderItsArcAndANewLensHasNoBulge) {
    auto& arc = Nth<StringArticulationElement>(0);
    StringArticulationGroup& group = arc.Element();
    const auto letter = [&]() -> std::optional<RectF> {
        // Refreshes first, so that each call shows the group as it has just been changed.
        Refresh(arc);
        for (const DrawnItem& item : DrawnBy(arc)) {
            if (item.kind == DrawnItem::Kind::Text) return item.bounds;
        }
        return std::nullopt;
    };
    const float unit = StaffSizeOf(arc.GetEvent());
    // In the scene. The chord is level and bulges upwards, its end 0.2 higher than its start.
    const auto sceneY = [&](float y) { return arc.y + y * unit; };
    // A larger curveH lifts the control point. The 0.2 between the two ends lets the checks tell
    // which of them the letter follows.
    group.anchors[1].curveH = group.anchors[0].curveH + 0.2f;
    const float highY = sceneY(AnchorPoint(group.anchors[1]).y - group.anchors[1].curveH);
    group.direction = Placement::Above;
    const std::optional<RectF> above = letter();
    ASSERT_TRUE(above);
    {
        // The letter is picked within half its height of its middle line, so a little past its sides too.
        const SizeF size = MeasureText(L"H", DefaultTextFont(0.35f));
        // The drawn bounds are in the scene, but with a matrix that does nothing HitTest wants a
        // point relative to the arc, so the arc's position is taken off.
        const PointF middle = above->Centre() - PointF{arc.x, arc.y};
        const auto hits = [&](float past) {
            return arc.HitTest(middle + PointF{(size.width / 2 + past) * unit, 0}, Matrix4()) != nullptr;
        };
        EXPECT_TRUE(hits(size.height / 5));
        EXPECT_FALSE(hits(size.height / 2 + 0.05f));
    }
    group.direction = Placement::Automatic;
    const std::optional<RectF> automatic = letter();
    // Under the arc the bounds keep a letter's height below its lowest point, the level chord.
    const float letterHeight = MeasureText(L"H", DefaultTextFont(0.35f)).height;
    EXPECT_NEAR(arc.GetRect().bottom, (AnchorPoint(group.anchors[0]).y + 0.03f + letterHeight) * unit, 1e-3f);
    group.direction = Placement::Below;
    const std::optional<RectF> below = letter();
    ASSERT_TRUE(above && automatic && below);
    // Over the higher control point; else under the lower one, and 0.35 further down when asked to go below.
    EXPECT_LT(above->bottom, highY);
    // The lower control point lies 0.2 under the higher one, and the letter moves from above the
    // one to under the other by just that much.
    EXPECT_NEAR(automatic->top - above->top, 0.2f * unit, 1e-3f);
    EXPECT_NEAR(below->top - automatic->top, 0.35f * unit, 1e-3f);
    group.showSymbol = false;
    EXPECT_FALSE(letter());

    // Without curve offsets the crescent is a lens along the chord, its control points its pen's width either side.
    for (LinkAnchor& anchor : group.anchors) anchor.curveT = anchor.curveH = 0;
    Refresh(arc);
    const RectF ink = DrawnBy(arc).front().bounds;
    const float chordY = sceneY(AnchorPoint(group.anchors[0]).y);
    EXPECT_GE(ink.top, chordY - ThinLineWidth * unit - 1e-3f);
    EXPECT_LT(ink.top, chordY);
    EXPECT_LE(ink.bottom, chordY + ThinLineWidth * unit + 1e-3f);
}

TEST(FittedBarText, FillsItsFrameUpToTheLimit) {
    TempoChange change(TempoChangeKind::MoltoRitardando);
    FittedBarTextObject object(change);
    object.SetFrame({10, 10, 110, 50}, 0);
    const RectF ink = DrawnBy(object).back().bounds;
    // The ink must stay 6 inside the frame on each side, which leaves 88 of the width, and the
    // next check asks that more than 75 of it is filled.
    EXPECT_EQ(ink.Intersection({16, 16, 104, 44}), ink);
    EXPECT_GT(ink.Width(), 75);
    // The same frame with a limit of 2: the text could grow further, as it did with 0 for the
    // limit, but stops at that scale.
    object.SetFrame({10, 10, 110, 50}, 2);
    EXPECT_EQ(object.FitScale(), 2);
}

TEST_F(Objects, ABendRisesHalfAStaffHighAtATimeAndLabelsOnlyItsRises) {
    BendElement& bend = Nth<BendElement>(0);
    const float unit = score.staffSize;
    // The first rise ends above the staff; the shafts, in staff units: top and height of each, and the labels.
    const float firstRise = std::max(bend.Element().note->LineOffset() + 0.25f, 0.5f);
    // The room an arrowhead takes between two shafts. In the last curve each shaft therefore
    // starts 0.605 higher than the one before it: 0.5 for the shaft and 0.105 for the head.
    const float afterHead = 0.105f;
    const struct {
        BendCurve curve;
        std::vector<std::pair<float, float>> shafts;
        StringList labels;
    } Cases[]{
        {{0, -1, -1, 4, -1, -1, -1, -1, -1, 0, -1, -1, 0},
         {{-firstRise, firstRise}, {-firstRise - afterHead, 0.5f}},
         {L"full"}},
        {{2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2}, {{-firstRise, firstRise}}, {L"1/2"}},
        {{0, -1, -1, 2, -1, -1, 4, -1, -1, 6, -1, -1, 6},
         {{-firstRise, firstRise}, {-firstRise - afterHead - 0.5f, 0.5f}, {-firstRise - 2 * (afterHead + 0.5f), 0.5f}},
         {L"1/2", L"full", L"1 1/2"}},
    };
    for (const auto& [curve, shafts, labels] : Cases) {
        bend.Element().points = curve;
        Refresh(bend);
        std::vector<DrawnItem> strokes;
        std::ranges::copy_if(DrawnBy(bend), std::back_inserter(strokes),
                             [](const DrawnItem& item) { return item.kind == DrawnItem::Kind::Stroke; });
        ASSERT_EQ(strokes.size(), shafts.size());
        // Heights are measured from the foot of the first shaft, so the expected tops are negative
        // and the place of the note on the page does not matter.
        const float start = strokes.front().bounds.bottom;
        for (size_t index = 0; index < shafts.size(); ++index) {
            SCOPED_TRACE(index);
            EXPECT_NEAR((strokes[index].bounds.top - start) / unit, shafts[index].first, 1e-3);
            EXPECT_NEAR(strokes[index].bounds.Height() / unit, shafts[index].second, 1e-3);
        }
        // A pre-bend is a straight line up from the note; a rise or a fall reaches across.
        EXPECT_NEAR(strokes.front().bounds.Width() / unit, curve.front() > 0 ? 0 : 0.4875f, 1e-3);
        EXPECT_EQ(TextsDrawnBy(bend), labels);
    }
}

TEST_F(Objects, ABendIsPickedOnItsHeadsAndLabelsOnly) {
    root.SetOwnerRecursive(this);
    BendElement& bend = Nth<BendElement>(0);
    // Starts bent at 2, rises to 4 and falls back to 0; the level stretch at the end adds no
    // segment.
    bend.Element().points = {2, -1, -1, 4, -1, -1, 0, -1, -1, -1, -1, -1, 0};
    Refresh(bend);
    constexpr float zoom = 10;
    const auto hits = [&](PointF scene) {
        // The points come from drawn bounds in the scene, so the matrix has to include the
        // position of the bend as well as the zoom.
        return bend.HitTest(scene * zoom, Matrix4::Affine(zoom, 0, 0, zoom, bend.x * zoom, bend.y * zoom)) != nullptr;
    };
    std::vector<RectF> targets;
    std::vector<RectF> shafts;
    // Strokes are the shafts; whatever else the bend draws is a head or a label and should answer
    // the pointer.
    for (const DrawnItem& item : DrawnBy(bend)) {
        (item.kind == DrawnItem::Kind::Stroke ? shafts : targets).push_back(item.bounds);
    }
    // A pre-bend, a rise and a fall: three heads and the two labels of the upward ones.
    ASSERT_EQ(shafts.size(), 3u);
    ASSERT_EQ(targets.size(), 5u);
    for (const RectF& target : targets) EXPECT_TRUE(hits(target.Centre()));
    EXPECT_FALSE(hits(shafts[2].Centre())) << "the middle of the fall lies in no head or label";
    // Hidden voices must not be picked either, at the very points that answered a moment ago.
    voicesShown = false;
    for (const RectF& target : targets) EXPECT_FALSE(hits(target.Centre()));
}

TEST(BendCurve, BecomesSegmentsWhereThePitchChanges) {
    using enum BendSegmentType;
    // Builds a curve from the points that matter and marks the others as absent, since 0 is itself
    // a pitch and cannot stand for a missing point.
    const auto segments = [](std::map<int, int8_t> points) {
        BendCurve curve;
        curve.fill(NoBendPoint);
        for (const auto& [index, value] : points) {
            curve[index] = value;
        }
        return BendPointsToSegments(curve);
    };
    using List = std::vector<BendSegment>;
    EXPECT_EQ(segments({}), List{});
    // The level run from 2 to 2 adds nothing after the pre-bend.
    EXPECT_EQ(segments({{0, 2}, {12, 2}}), (List{{PreBend, 2}}));
    // A lone point that is not at the start still gives a segment, even though it bends to 0.
    EXPECT_EQ(segments({{5, 0}}), (List{{Bend, 0}}));
    // Up to 4 is a bend and back to 0 a release; the last two points are equal and give no third
    // segment.
    EXPECT_EQ(segments({{0, 0}, {3, 4}, {6, 0}, {12, 0}}), (List{{Bend, 4}, {Release, 0}}));
}

}  // namespace
}  // namespace varnelo
