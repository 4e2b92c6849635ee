// The verb that times what a user waits for.
#include <chrono>
#include <cstdio>

#include "editor/undo/actions/note_actions.h"
#include "editor/view/score_editor_view.h"
#include "score/engrave/build/score_pages.h"
#include "score/engrave/layout/note_geometry.h"
#include "score/format/score_file.h"
#include "score/model/traversal.h"
#include "tests/fixtures/editor/undo/null_host.h"
#include "tools/scoretool/score_formats.h"
#include "tools/scoretool/verbs.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/graphics/graphics_context.h"

namespace varnelo {
namespace {

constexpr int SlowRuns = 3;
constexpr int QuickRuns = 15;

/// What the work answers is destroyed after the clock has stopped.
template <class Work>
void Report(const char* name, int runs, Work work) {
    // The middle time is printed, not the mean, so that one slow run, such as the first with cold
    // caches, does not shift the figure. Both run counts are odd, so there is a true middle: of 15
    // sorted times it is index 7, with seven on either side.
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        [[maybe_unused]] const auto result = work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::ranges::sort(times);
    std::printf("%s %.2f\n", name, times[times.size() / 2]);
}

/// Stands in for a window that shows a page at its full width.
class Screen {
public:
    explicit Screen(Score& score) : view_(score, NullHost::None()) {
        view_.SetClientSize({Width, Height}, USER_DEFAULT_SCREEN_DPI);
        // Dividing by the present zoom turns the wanted zoom into a factor. A page 200 wide needs
        // 1200 / 200 = 6; from a zoom of 2 the factor is 3.
        view_.ZoomBy(Width / score.pageWidth / view_.GetViewport().Zoom());
    }

    ScoreEditorView& View() { return view_; }
    // Answers a value because Report keeps what the work returns in a variable, which cannot be
    // void.
    bool Paint() {
        GraphicsContext context(pixels_);
        view_.Paint(context);
        return true;
    }

private:
    static constexpr int Width = 1200;
    static constexpr int Height = 800;
    RasterImage pixels_{PixelFormat::Bgra32, Width, Height};
    ScoreEditorView view_;
};

/// Null for a score without notes.
Note* MiddleNote(const Score& score) {
    std::vector<Note*> notes;
    ForEachNote(score, [&](Note& note) {
        if (!note.IsRest()) notes.push_back(&note);
    });
    return notes.empty() ? nullptr : notes[notes.size() / 2];
}

/// An edit is followed by a repaint of the whole screen, although a window would repaint only what changed.
void ReportPaintAndEdit(Score& score) {
    Screen screen(score);
    Note* note = MiddleNote(score);
    // Scrolled before either timing, so that both paint the place where the edit happens. A score
    // without notes is still painted but has no edit to time.
    if (note) screen.View().ScrollIntoView(BoundingBox(std::array{PagePosition(*note)}).Inflated(score.staffSize));
    Report("paint", QuickRuns, [&] { return screen.Paint(); });
    if (!note) return;
    int direction = -1;
    Report("edit", QuickRuns, [&] {
        // Goes up on the first run and down on the next, so the note never drifts further than one
        // step. After an odd number of runs it ends one step up, and the save and PDF timings that
        // follow use that score.
        direction = -direction;
        screen.View().ExecuteAction(NewShiftPitchesAction(score, {note}, direction, PitchUnit::Step));
        return screen.Paint();
    });
}

}  // namespace

VerbError Benchmark(Paths paths) {
    const UniqueTempFolder folder;
    const WideString saved = JoinPath(folder.Path(), L"score.vnl");
    Score score;
    if (VerbError error = OpenScore(score, paths[0])) return error;
    if (VerbError error = ExportScore(score, saved)) return error;

    VerbError failure;
    // A failure in a timed run does not stop the others; the last one is returned at the end. The
    // answer gives the save and PDF runs a value for Report to hold.
    const auto check = [&](const VerbError& error) {
        if (error) failure = error;
        return !error;
    };
    // A native file would only repeat the load timing below.
    if (!HasExtension(paths[0], ScoreExtension)) {
        Report("import", SlowRuns, [&] {
            auto imported = std::make_unique<Score>();
            check(OpenScore(*imported, paths[0]));
            return imported;
        });
    }
    Report("load", SlowRuns, [&] {
        auto loaded = std::make_unique<Score>();
        check(OpenScore(*loaded, saved));
        return loaded;
    });
    Report("layout", SlowRuns, [&] {
        // Set inside the work, so that each run asks for a full layout whatever the run before
        // left in the flag.
        score.needsFullLayout = true;
        return ScorePages(score);
    });
    ReportPaintAndEdit(score);
    Report("save", SlowRuns, [&] { return check(ExportScore(score, saved)); });
    Report("pdf", SlowRuns, [&] { return check(ExportScore(score, JoinPath(folder.Path(), L"score.pdf"))); });
    return failure;
}

}  // namespace varnelo
