// Every action must come back exactly: undone to the file that the score was, redone to the file that it became.
#include <gtest/gtest.h>

#include "score/engrave/build/score_pages.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/format/score_file.h"
#include "score/model/traversal.h"
#include "tests/editor/undo/random_edits.h"
#include "tests/fixtures/editor/undo/null_host.h"
#include "tests/fixtures/score/engrave/recording_canvas.h"
#include "tests/fixtures/score/format/full_score.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

/// Keeps a scene up to date, as a view does.
class SceneEditor : public ScoreEditor {
public:
    // The base class gets the score first and holds it by the time the pages are built from the
    // same score.
    explicit SceneEditor(Score& score) : ScoreEditor(score, NullHost::None()), pages(score) {}

    ScorePages pages;

private:
    // Only updates the existing pages, so whatever an edit failed to mark stays visibly old and
    // SceneIsFresh can catch it.
    void OnRefresh() override { pages.Update(); }
};

// One state of the score in two forms: the bytes decide whether states are equal, the text makes a
// difference readable.
struct Snapshot {
    explicit Snapshot(const Score& score) : file(SerializeScore(score).value()), text(DescribeScore(score)) {}

    ByteBuffer file;
    std::string text;
};

// Compares the text first for the clearer message, then the bytes. Equal bytes are not enough,
// since the score in memory must also pass IsConsistent.
testing::AssertionResult IsAt(const Score& score, const Snapshot& expected) {
    const Snapshot now(score);
    if (now.text != expected.text) return testing::AssertionFailure() << "was\n" << expected.text << "is\n" << now.text;
    if (now.file == expected.file) return IsConsistent(score);
    // Points into the current file, or at its end if that file is merely shorter. With a first
    // difference at offset 40, the message shows bytes 24 to 39.
    const auto differs = std::ranges::mismatch(now.file, expected.file).in1;
    testing::AssertionResult failure = testing::AssertionFailure();
    constexpr int Context = 16;
    return failure << "the file differs after "
                   << testing::PrintToString(ByteBuffer(std::max(differs - Context, now.file.begin()), differs));
}

/// Voices are in the order of their positions, and linked ones equally long.
testing::AssertionResult IsSoundMusic(const Score& score) {
    // Each fault overwrites the result and the traversal goes on, so the last fault found is the
    // one reported.
    testing::AssertionResult result = IsConsistent(score);
    ForEachVoice(score, [&](const Voice& voice) {
        const auto fail = [&](const char* fault) {
            result = testing::AssertionFailure() << fault << " in bar " << voice.owner->MeasureIndex();
        };
        // Equal positions pass, as the order need not be strict.
        if (!std::ranges::is_sorted(voice.events, {}, &Chord::x)) fail("chords out of order");
        for (const Staff* linked : voice.owner->staff->linkedStaves) {
            const Voice& other = voice.owner->measure->staffMeasures[linked->index].voices[voice.number];
            if (other.EventCount() != voice.EventCount()) fail("linked voices differ");
        }
    });
    return result;
}

class Session {
public:
    explicit Session(unsigned seed) : random(seed) {}

    /// Answers whether the edit made an undo step.
    bool Try(const RandomEdit& edit) {
        // The history tells whether something happened, which also covers edits that execute
        // themselves and hand back null.
        const int before = editor.History().CurrentIndex();
        try {
            Picker picker(editor, random);
            editor.ExecuteAction(edit.make(picker));
        } catch (const Picker::NothingToPick&) {
            return false;
        }
        return editor.History().CurrentIndex() != before;
    }

    testing::AssertionResult SceneIsFresh() {
        // Drawn before everything is marked dirty, so that it shows just what the refreshes during
        // editing achieved.
        const std::vector<DrawnItem> shown = DrawnBy(editor.pages.Root());
        score->MarkAllDirty();
        const ScorePages fresh(*score);
        const std::vector<DrawnItem> expected = DrawnBy(fresh.Root());
        // The order of drawing is ignored, but an item drawn twice must be expected twice.
        return testing::AssertionResult(std::ranges::is_permutation(shown, expected)) << "the scene is stale";
    }

    std::mt19937 random;
    std::unique_ptr<Score> score = MakeRichScore();
    // Refers to the score, so it must stay declared after it: built later and destroyed earlier.
    SceneEditor editor{*score};

private:
    static std::unique_ptr<Score> MakeRichScore() {
        std::unique_ptr<Score> rich = MakeFullScore();
        for (int empty = 0; empty < 2; ++empty) rich->InsertMeasure(rich->NewMeasure(6));
        rich->FindEvent({0, 0, 0, 1})->lyrics.front().y = 2.5f;
        // Comes last, so that the layout takes in the added measures and the moved lyric.
        Layout(*rich);
        return rich;
    }
};

TEST(RoundTrip, EveryActionIsUndoneAndRedoneExactly) {
    constexpr int MostTries = 200;
    for (const RandomEdit& edit : RandomEdits()) {
        SCOPED_TRACE(edit.name);
        Session session(1);
        // Taken before the tries, so a try that changes the score without making a step shows up
        // after the undo.
        const Snapshot before(*session.score);
        int tries = 0;
        while (tries < MostTries && !session.Try(edit)) ++tries;
        EXPECT_LT(tries, MostTries) << "it never changes anything";
        EXPECT_TRUE(IsSoundMusic(*session.score));
        EXPECT_TRUE(session.SceneIsFresh());

        const Snapshot after(*session.score);
        session.editor.UndoLastAction();
        EXPECT_TRUE(IsAt(*session.score, before)) << "after undo";
        EXPECT_TRUE(session.SceneIsFresh()) << " after undo";
        session.editor.RedoNextAction();
        EXPECT_TRUE(IsAt(*session.score, after)) << "after redo";
    }
}

void RunAtRandom(unsigned seed, bool strict) {
    constexpr int Rounds = 250;
    Session session(seed);
    ScoreEditor& editor = session.editor;
    session.score->autoFormat = strict;
    // The score before each step of the history, and after the last.
    std::vector<Snapshot> states{Snapshot(*session.score)};
    // The index is -1 before the first step, which gives states[0]; after three steps it is 2,
    // which gives states[3]. It is read anew at each call, so it follows undo and redo.
    const auto expected = [&]() -> const Snapshot& { return states[editor.History().CurrentIndex() + 1]; };

    for (int round = 0; round < Rounds; ++round) {
        // The same generator picks the edit and its arguments, so a seed repeats the whole run as
        // long as the list of edits stays the same.
        const RandomEdit& edit = RandomEdits()[session.random() % RandomEdits().size()];
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round << ": " << edit.name);
        if (!session.Try(edit)) {
            // A refused edit must leave the score as it was, and no state is recorded for it.
            ASSERT_TRUE(IsAt(*session.score, expected())) << "without a step";
            continue;
        }
        ASSERT_TRUE(IsSoundMusic(*session.score));
        // Drops the state of a step that the new edit replaced. With five steps and the last
        // undone, a new edit leaves the count at five: states 0 to 4 stay and the new one becomes
        // states[5]. This needs each edit to add exactly one step.
        states.erase(states.begin() + editor.History().Count(), states.end());
        states.emplace_back(*session.score);

        // Now and then the redo leaves a step out, so that the next edit drops it.
        const unsigned undos = 1 + session.random() % 2;
        for (unsigned i = 0; i < undos && editor.UndoLastAction(); ++i)
            ASSERT_TRUE(IsAt(*session.score, expected())) << "undo";
        // In about one round of eight, two undos are followed by one redo, or one undo by none.
        for (unsigned i = session.random() % 8 == 0 ? 1 : 0; i < undos && editor.RedoNextAction(); ++i) {
            ASSERT_TRUE(IsAt(*session.score, expected())) << "redo";
        }
    }
    while (editor.UndoLastAction())
        ASSERT_TRUE(IsAt(*session.score, expected())) << "seed " << seed << ", on the way back";
}

TEST(RoundTrip, RandomEditsInFreeFormatting) {
    // A failed assertion leaves only RunAtRandom, so the remaining seeds still run.
    for (unsigned seed = 1; seed <= 6; ++seed) RunAtRandom(seed, false);
}

TEST(RoundTrip, RandomEditsInStrictFormatting) {
    for (unsigned seed = 7; seed <= 12; ++seed) {
        FeatureChoices choices = FeatureChoices::Only({Feature::Strictautoformat});
        choices.Set(Feature::Appendrest, seed % 2 == 0);
        // Must be named and outlive the run, so that the choices hold from the making of the score
        // to the last undo.
        const ScopedFeatures features(choices);
        RunAtRandom(seed, true);
    }
}

}  // namespace
}  // namespace varnelo
