// The verb that times what a user waits for.
#include <chrono>
#include <cstdio>

#include "score/engrave/build/score_pages.h"
#include "tools/scoretool/score_formats.h"
#include "tools/scoretool/verbs.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/graphics/gdiplus_canvas.h"
#include "vesk/graphics/graphics_context.h"

namespace varnelo {
namespace {

constexpr int SlowRuns = 3;
constexpr int QuickRuns = 15;

/// What the work answers is destroyed after the clock has stopped.
template <class Work>
void Report(const char* name, int runs, Work work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        [[maybe_unused]] const auto result = work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::ranges::sort(times);
    std::printf("%s %.2f\n", name, times[times.size() / 2]);
}

/// Stands in for a window that shows the top of a page at its full width.
class Viewport {
public:
    bool Paint(const ScorePages& pages, int page) {
        const float scale = Width / pages.PageSize().width;
        GraphicsContext context(pixels_);
        GdiPlusCanvas canvas(context);
        pages.DrawPage(canvas, page, Matrix4::Affine(scale, 0, 0, scale, 0, 0), {0, 0, Width, Height});
        return true;
    }

private:
    static constexpr int Width = 1200;
    static constexpr int Height = 800;
    RasterImage pixels_{PixelFormat::Bgra32, Width, Height};
};

}  // namespace

Refusal Benchmark(Paths paths) {
    const UniqueTempFolder folder;
    const WideString saved = JoinPath(folder.Path(), L"score.vnl");
    Score score;
    if (Refusal refusal = OpenScore(score, paths[0])) return refusal;
    if (Refusal refusal = ExportScore(score, saved)) return refusal;

    Refusal failure;
    const auto check = [&](const Refusal& refusal) {
        if (refusal) failure = refusal;
        return !refusal;
    };
    Report("load", SlowRuns, [&] {
        auto loaded = std::make_unique<Score>();
        check(OpenScore(*loaded, saved));
        return loaded;
    });
    Report("layout", SlowRuns, [&] {
        score.needsFullLayout = true;
        return ScorePages(score);
    });
    ScorePages pages(score);
    Viewport viewport;
    Report("paint", QuickRuns, [&] { return viewport.Paint(pages, pages.PageCount() / 2); });
    Report("save", SlowRuns, [&] { return check(ExportScore(score, saved)); });
    Report("pdf", SlowRuns, [&] { return check(ExportScore(score, JoinPath(folder.Path(), L"score.pdf"))); });
    return failure;
}

}  // namespace varnelo
