/*
 * Turns zoom commands into a scale factor for the active view and shows the resulting percentage
 * in the status bar. Apart from fitting, every command goes through Zoom with a function from the
 * present percentage to the wished one. UpdateControls works the other way, from view to control,
 * and uses shownPercent_ to skip calls that change nothing.
 */
#include "app/frame/zoom_commands.h"

#include "app/frame/main_score_window.h"
#include "editor/view/score_editor_view.h"

namespace varnelo {
namespace {

// The position in this list is the index toLevel gets from the run of level commands, so the two
// must agree in order and length.
constexpr int Levels[] = {400, 300, 200, 150, 100, 75, 50, 33, 25, 10};
constexpr int Step = 10;
constexpr int RealSize = 100;
constexpr int NoView = -1;

// Goes to the next multiple of ten above: 95 gives 100, and 100 gives 110.
int StepUp(int percent) {
    return percent / Step * Step + Step;
}

// Taking off one first makes an exact multiple move too: 100 gives 90, and so does 95.
int StepDown(int percent) {
    return (percent - 1) / Step * Step;
}

}  // namespace

ZoomCommands::ZoomCommands(MainScoreWindow& window) : window_(window) {
    control_.Create(window.StatusBar(), status_part::Zoom,
                    {{std::begin(Levels), std::end(Levels)}, Command::ZoomChanged, Command::ZoomControlFit});
    control_.SetButtonTooltips(L"Uitzoomen (Ctrl+-)", L"Inzoomen (Ctrl++)");

    CommandTable& commands = window.Commands();
    const auto fit = [this] {
        // Forgetting the shown value makes the next UpdateControls refresh the control, even if
        // fitting leaves the percentage the same.
        shownPercent_.reset();
        if (ScoreEditorView* view = window_.ActiveView()) view->ZoomToFit();
    };
    const auto toLevel = [this](int index) { Zoom([index](int) { return Levels[index]; }); };
    commands.Add(Command::ZoomChanged, [this] { Zoom([this](int) { return control_.Zoom(); }); });
    commands.Add(Command::ZoomIn, [this] { Zoom(StepUp); }).EnabledWhen(window.HasScore());
    commands.Add(Command::ZoomOut, [this] { Zoom(StepDown); }).EnabledWhen(window.HasScore());
    commands.Add({Command::ZoomToFit, Command::ZoomControlFit}, fit).EnabledWhen(window.HasScore());
    commands.AddRun(Command::FirstZoomLevel, Command::LastZoomLevel, toLevel).EnabledWhen(window.HasScore());
}

void ZoomCommands::Zoom(const std::function<int(int)>& percent) const {
    ScoreEditorView* view = window_.ActiveView();
    if (!view) return;
    // What stands at the window's top left corner stays there.
    const Viewport& viewport = view->GetViewport();
    // Percentages are relative to the base zoom, while ZoomBy takes a factor on the present zoom.
    // With 150 wished and base and present zoom both 2, the target is 3 and the factor 1.5.
    const float zoom = static_cast<float>(percent(viewport.ZoomPercent())) / RealSize * viewport.BaseZoom();
    view->ZoomBy(zoom / viewport.Zoom(), POINT{0, 0});
}

void ZoomCommands::UpdateControls() {
    const ScoreEditorView* view = window_.ActiveView();
    const int percent = view ? view->GetViewport().ZoomPercent() : NoView;
    // An empty shownPercent_ equals neither a percentage nor NoView, so the first call always sets
    // the controls.
    if (std::exchange(shownPercent_, percent) == percent) return;
    const StatusZoomParts& parts = control_.Parts();
    for (const NativeWindow& part : {parts.label, parts.zoomOut, NativeWindow(parts.slider), parts.zoomIn}) {
        part.Enable(view != nullptr);
    }
    // Without a score the greyed control keeps what it showed: the lowest level at first, then the last zoom.
    if (view) control_.ShowZoom(percent);
}

}  // namespace varnelo
