#pragma once

#include <optional>

#include "editor/undo/score_editor.h"
#include "editor/view/auto_save.h"
#include "editor/view/handles/handle_stack.h"
#include "editor/view/hover.h"
#include "editor/view/input/selection_keys.h"
#include "editor/view/input/step_input.h"
#include "editor/view/playback_display.h"
#include "editor/view/selection.h"
#include "editor/view/view_commands.h"
#include "editor/view/view_window.h"
#include "editor/view/viewport.h"
#include "editor/view/voice_state.h"
#include "vesk/graphics/printing.h"

namespace varnelo {

/// Shows a score and lets the user edit it. It works without a window until `GetWindow().Create` gives it one.
///
/// Whoever fills or changes the score other than by an action calls `RefreshAfterEdit` afterwards.
class ScoreEditorView final : public ScoreEditor, private LayoutObjectOwner {
public:
    /// The score, the parts of the host and the commands must outlive the view.
    ScoreEditorView(Score& score, const EditorHost& host, ViewCommands& commands = ViewCommands::None());
    ~ScoreEditorView() override;

    ViewWindow& GetWindow() { return window_; }
    Selection& GetSelection() { return selection_; }
    const Selection& GetSelection() const { return selection_; }
    HandleStack& Handles() { return handles_; }
    StepInput& GetStepInput() { return stepInput_; }
    PlaybackDisplay& GetPlaybackDisplay() { return playback_; }
    AutoSave& GetAutoSave() { return autoSave_; }
    ViewCommands& Commands() const { return commands_; }
    LayoutObject* SceneRoot() const override { return root_.get(); }

    // Zoom and scroll. Rectangles are in the scene.
    const Viewport& GetViewport() const { return viewport_; }
    void SetClientSize(SIZE size, int dotsPerInch);
    /// About a client pixel, or else the middle of the window.
    void ZoomBy(float factor, std::optional<POINT> fixedPixel = {});
    /// 100 is real size.
    void ZoomToPercent(int percent);
    /// The zoom at which a whole page fits the window.
    float FitFactor() const;
    /// Goes to that zoom about the window's top left corner.
    void ZoomToFit();
    /// In pixels, towards the right and the bottom of the score.
    void ScrollBy(int dx, int dy);
    void ScrollIntoView(const RectF& rect);
    bool IsRectVisible(const RectF& rect) const { return viewport_.IsRectVisible(rect); }
    /// The page in the middle of the window; null for a score without pages.
    Page* CurrentPage() const;

    // Painting
    /// Everything inside the context's paint rectangle.
    void Paint(GraphicsContext& context) const;
    void InvalidateAll();
    void InvalidatePixels(const RECT& rect);
    /// A rectangle of the scene, and so many pixels around it.
    void InvalidatePageRect(const RectF& rect, int margin = 1);
    /// Takes the background colour from the user's settings again.
    void ReadSettings();
    /// Around the pages.
    Color Background() const { return background_; }

    // Voices
    const VoiceState& Voices() const { return voices_; }
    int CurrentVoice() const { return voices_.CurrentVoice(); }
    /// Also shows it.
    void SelectVoice(int voice);
    void ShowVoice(int voice, bool shown);
    void MuteVoice(int voice, bool muted) { voices_.muted.at(voice) = muted; }
    void SetTextOnly(bool textOnly);
    void SetDragVoice(std::optional<int> voice) { voices_.dragVoice = voice; }

    // Tools
    Tool CurrentTool() const { return tool_; }
    /// False when no such tool could be made; the present one then stays.
    bool SetCurrentTool(Tool tool, const ToolParameter& parameter = {});
    /// Completes or takes back whatever is half done, so that the score is as the history says; the tool stays chosen.
    /// Call it before a command, a print or an export.
    void EndActiveTool() override;
    void ClearSelection() override { selection_.Clear(); }
    void ResetForDialog() override;
    /// For a tab that is left.
    void Deactivate();
    /// Only while the option is on and neither Shift nor Ctrl is held. Answers whether one was opened.
    bool OpenRadialMenu(const MenuTarget& target);
    /// For the current selected object, the one selected last.
    bool OpenRadialMenu();

    // The mouse
    POINT MousePixel() const { return mouse_; }
    /// In the scene.
    PointF Mouse() const { return viewport_.ToScene(mouse_); }
    /// Gives the active handle a mouse input at a client pixel.
    bool OnMouse(POINT pixel, const HandleStack::Input& input);
    /// False when the turn is left for scrolling.
    bool OnWheel(POINT pixel, int delta);
    ElementObject* ObjectAtMouse() const { return hover_.Find(mouse_, viewport_.Matrix()); }
    void UpdateHover() { hover_.Set(ObjectAtMouse()); }
    void ClearHover() { hover_.Set(nullptr); }
    ElementObject* HoveredLayoutObject() const { return hover_.Object(); }

    // Keys. Each answers whether the view took it; one that it declined may be offered again.
    bool OnKeyDown(KeyCode key);
    bool OnKeyUp(KeyCode key);
    bool OnCharacter(wchar_t character);
    bool IsTypingText() const { return handles_.Active()->IsEditing(); }

    /// Writes the score and makes that path its own. False, without a message, when the user gave up over a full disk
    /// (`GetLastError` is then ERROR_CANCELLED) or the file could not be written; an existing file is then as it was.
    [[nodiscard]] bool SaveScoreFile(const WideString& path);

    PrintSettings printSettings;
    /// The print preview has chosen the paper and orientation of `printSettings`, which the score's own page then no
    /// longer replaces.
    bool printPaperChosen = false;
    int tempoScalePercent = 100;
    /// A new key is offered for one staff rather than for all.
    bool singleStaffKey = false;

private:
    void BeforeEdit() override;
    void OnRefresh() override;
    void OnModified() override { autoSave_.OnModified(); }

    void OnTreeChanged(LayoutObject& object) override;
    void OnObjectDestroyed(const LayoutObject& object) override;
    bool IsVoiceShown(int voice) const override { return voices_.IsVoiceShown(voice); }
    bool IsSounding(const Event& event) const override { return playback_.IsSounding(event); }
    bool IsVoiceEditable(int voice) const override { return voices_.IsVoiceActive(voice); }
    bool ShowsOnlyText() const override { return voices_.voiceFlagsSuspended; }

    void MoveViewport(const std::function<void(Viewport&)>& move);
    void OnSelectionChanged();
    void OnVoicesChanged();
    void ReturnToSelectionTool();
    void FollowActiveHandle();
    bool OnEscape();

    ViewCommands& commands_;
    ViewWindow window_{*this};
    Viewport viewport_;
    VoiceState voices_;
    Color background_;
    POINT mouse_ = {};
    /// What an edit has touched so far. One request to repaint is much cheaper than one for each object.
    std::optional<RECT> editedArea_;
    std::unique_ptr<LayoutObject> root_ = std::make_unique<LayoutObject>();
    Selection selection_;
    std::optional<BarRange> shownBars_;
    Hover hover_{*root_, voices_};
    PlaybackDisplay playback_{*this};
    AutoSave autoSave_;
    StepInput stepInput_{*this};
    SelectionKeys selectionKeys_{*this};
    Tool tool_ = Tool::Select;
    ToolParameter toolParameter_;
    bool typing_ = false;
    HandleStack handles_;
};

}  // namespace varnelo
