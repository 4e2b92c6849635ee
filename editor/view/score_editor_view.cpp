/*
 * Joins a score to its window: it rebuilds the scene after edits, paints it, and passes input on
 * to the tools. BeforeEdit opens editedArea_, in which the changed pixels gather until OnRefresh
 * rebuilds the scene and invalidates them together. Scrolling and zooming by the user go through
 * MoveViewport, which keeps the window's pixels and scroll bars in step. Input goes to the handles
 * first; keys and wheel turns that they leave reach step input or the selection keys only while no
 * text is typed.
 */
#include "editor/view/score_editor_view.h"

#include "editor/dialogs/options/program_settings.h"
#include "editor/view/tools/tool_table.h"
#include "editor/view/view_painting.h"
#include "score/engrave/build/scene_build.h"
#include "score/format/score_file.h"
#include "score/model/hit_test.h"
#include "vesk/core/file_stream.h"

namespace varnelo {
namespace {

constexpr UserSetting<WideString> LastSavedFile{L"LastSavedFile"};

RectF PagesRect(const Score& score) {
    if (score.PageCount() == 0) return {};
    return PageRect(*score.GetPage(0)).Union(PageRect(*score.GetPage(score.PageCount() - 1)));
}

}  // namespace

ScoreEditorView::ScoreEditorView(Score& score, const EditorHost& host, ViewCommands& commands)
    : ScoreEditor(score, host),
      commands_(commands),
      selection_(score, *root_, [this] { OnSelectionChanged(); }),
      autoSave_(*this, [this] { return !History().IsGroupOpen() && handles_.MayBeInterrupted(); }),
      handles_([this] { ReturnToSelectionTool(); }, [this] { FollowActiveHandle(); }) {
    root_->SetOwnerRecursive(this);
    autoBeam = setting::AutoBeamMode.Read();
    ReadSettings();
    SetCurrentTool(Tool::Select);
    RefreshAfterEdit();
}

ScoreEditorView::~ScoreEditorView() {
    // Destroying the window and the scene must not call back into members that are gone.
    root_->SetOwnerRecursive(nullptr);
    window_.Close();
    // FollowActiveHandle reports only changes, so the frame would stay in text editing if the view
    // went away while typing.
    if (typing_) Frame().SetTextEditing(false);
}

// Following the score

void ScoreEditorView::BeforeEdit() {
    handles_.BeforeEdit();
    ClearHover();
    playback_.Clear();
    // An empty rectangle, unlike no value, makes InvalidatePixels gather instead of passing pixels
    // to the window. An area that is already open is kept, with what it has gathered.
    if (!editedArea_) editedArea_ = RECT{};
}

void ScoreEditorView::OnRefresh() {
    // A refresh can come without BeforeEdit; the dereference below needs a value even then.
    if (!editedArea_) editedArea_ = RECT{};
    BuildScene(GetScore(), *root_);
    root_->UpdateBounds();
    selection_.Refresh();
    stepInput_.Refresh();
    // The exchange closes the area before the call runs, so the pixels go to the window instead of
    // back into the area.
    InvalidatePixels(*std::exchange(editedArea_, std::nullopt));

    const RectF pages = PagesRect(GetScore());
    // The bar range is painted over the scene and is no object in it, so the gathered area does
    // not account for it.
    if (shownBars_ || pages != viewport_.Content()) InvalidateAll();
    shownBars_ = selection_.Bars();
    if (pages != viewport_.Content()) MoveViewport([&](Viewport& viewport) { viewport.SetContent(pages); });
}

void ScoreEditorView::OnObjectDestroyed(const LayoutObject& object) {
    selection_.OnObjectDestroyed(object);
    hover_.OnObjectDestroyed(object);
}

void ScoreEditorView::OnSelectionChanged() {
    if (std::exchange(shownBars_, selection_.Bars()) != selection_.Bars()) InvalidateAll();
    // A selection and the input caret exclude each other, but emptying the selection leaves the
    // caret alone.
    if (!selection_.IsEmpty()) stepInput_.DestroyCaret();
    Frame().UpdateEditCommands();
}

// Zoom and scroll

void ScoreEditorView::MoveViewport(const std::function<void(Viewport&)>& move) {
    const Viewport before = viewport_;
    move(viewport_);
    if (viewport_.Zoom() != before.Zoom()) {
        InvalidateAll();
        Frame().UpdateEditCommands();
    } else if (editedArea_ || handles_.HasMenu()) {
        // Neither the area that was noted nor an open menu moves along with the score.
        InvalidateAll();
    } else {
        // Scrolling from y = 100 to y = 130 gives a shift of -30, which moves the drawn pixels up.
        window_.ShiftPixels(before.ScrollPosition().x - viewport_.ScrollPosition().x,
                            before.ScrollPosition().y - viewport_.ScrollPosition().y);
    }
    window_.UpdateScrollBars();
}

void ScoreEditorView::SetClientSize(SIZE size, int dotsPerInch) {
    viewport_.SetResolution(dotsPerInch);
    viewport_.SetClientSize(size);
    InvalidateAll();
    window_.UpdateScrollBars();
}

void ScoreEditorView::ZoomBy(float factor, std::optional<POINT> fixedPixel) {
    MoveViewport([&](Viewport& viewport) {
        // The factor is relative to the present zoom. The fixed pixel keeps its place in the
        // score; without one, the centre does.
        viewport.SetZoom(viewport.Zoom() * factor, fixedPixel.value_or(viewport.ClientCentre()));
    });
}

void ScoreEditorView::ZoomToPercent(int percent) {
    // With a base zoom of 2 and a present zoom of 3, 150 percent gives 1.5 * 2 / 3 = 1, so the
    // zoom stays at 3.
    ZoomBy(static_cast<float>(percent) / 100 * viewport_.BaseZoom() / viewport_.Zoom());
}

// An absolute zoom, which ZoomToFit divides by the present one because ZoomBy multiplies.
float ScoreEditorView::FitFactor() const {
    return viewport_.FitZoom({GetScore().pageWidth, GetScore().pageHeight});
}

void ScoreEditorView::ZoomToFit() {
    // Like the zoom levels: what stands at the window's top left corner stays there.
    ZoomBy(FitFactor() / viewport_.Zoom(), POINT{0, 0});
}

void ScoreEditorView::ScrollBy(int dx, int dy) {
    MoveViewport([&](Viewport& viewport) {
        viewport.ScrollTo({viewport.ScrollPosition().x + dx, viewport.ScrollPosition().y + dy});
    });
}

void ScoreEditorView::ScrollIntoView(const RectF& rect) {
    if (!IsRectVisible(rect)) MoveViewport([&](Viewport& viewport) { viewport.ScrollIntoView(rect); });
}

// Measures from the centre of the visible part to the centre of each page. Of two pages equally
// near, the earlier wins; a score without pages gives null.
Page* ScoreEditorView::CurrentPage() const {
    const PointF centre = viewport_.VisibleRect().Centre();
    const auto distance = [&](const Page& page) { return (PageRect(page).Centre() - centre).Length(); };
    Page* nearest = nullptr;
    for (Page& page : GetScore().Pages()) {
        if (!nearest || distance(page) < distance(*nearest)) nearest = &page;
    }
    return nearest;
}

// Painting

void ScoreEditorView::Paint(GraphicsContext& context) const {
    GdiPlusCanvas canvas(context);
    PaintBackground(context, viewport_, GetScore(), background_);
    // The area is widened by 2 pixels, the margin that OnTreeChanged uses, so that objects just
    // outside it still draw the edges that reach in.
    root_->DrawTree(canvas, viewport_.Matrix(), ToRectF(context.PaintRect()).Inflated(2));
    context.SetTransform({});
    if (selection_.Bars()) PaintBarRange(context, viewport_, GetScore(), *selection_.Bars());
    if (const InputCaret* caret = stepInput_.Caret()) caret->Paint(canvas);
    handles_.Paint(canvas);
}

void ScoreEditorView::InvalidateAll() {
    window_.InvalidateAll();
}

void ScoreEditorView::InvalidatePixels(const RECT& rect) {
    const RECT client = {0, 0, viewport_.ClientSize().cx, viewport_.ClientSize().cy};
    RECT visible;
    if (!IntersectRect(&visible, &rect, &client)) return;
    // During an edit (10, 10, 20, 20) and (50, 10, 60, 20) become (10, 10, 60, 20), one rectangle
    // that also covers the gap. InvalidateAll does not gather but goes straight to the window.
    if (editedArea_) {
        UnionRect(&*editedArea_, &*editedArea_, &visible);
    } else {
        window_.Invalidate(ItemRect::From(visible));
    }
}

void ScoreEditorView::InvalidatePageRect(const RectF& rect, int margin) {
    // The margin is added after the conversion, so it is in pixels at any zoom.
    RECT pixels = viewport_.PageRectToPixels(rect);
    InflateRect(&pixels, margin, margin);
    InvalidatePixels(pixels);
}

void ScoreEditorView::OnTreeChanged(LayoutObject& object) {
    // Smoothing and lines fitted to the pixel grid reach a little beyond the object.
    if (object.GetRect() != RectF{}) InvalidatePageRect(object.SceneRect(), 2);
}

void ScoreEditorView::ReadSettings() {
    background_ = Color::FromColorRef(setting::EditorBackground.Read());
    InvalidateAll();
}

// Voices

void ScoreEditorView::SelectVoice(int voice) {
    if (voice < 0 || voice >= VoiceCount) return;
    voices_.currentVoice = voice;
    // While the flags are suspended, picking a voice again switches it off, so that each can be turned on or off.
    ShowVoice(voice, voices_.voiceFlagsSuspended ? !voices_.voiceFlags.at(voice) : true);
}

void ScoreEditorView::ShowVoice(int voice, bool shown) {
    voices_.voiceFlags.at(voice) = shown;
    OnVoicesChanged();
}

void ScoreEditorView::SetTextOnly(bool textOnly) {
    voices_.voiceFlagsSuspended = textOnly;
    OnVoicesChanged();
}

void ScoreEditorView::OnVoicesChanged() {
    ClearHover();
    stepInput_.Refresh();
    InvalidateAll();
    Frame().UpdateEditCommands();
}

// Tools

bool ScoreEditorView::SetCurrentTool(Tool tool, const ToolParameter& parameter) {
    std::unique_ptr<EditHandle> handle = CreateEditHandle(*this, tool, parameter);
    // Nothing has changed yet, so a tool without a handle leaves the present tool and its
    // parameter in force.
    if (!handle) return false;
    tool_ = tool;
    toolParameter_ = parameter;
    ClearHover();
    handles_.SetTool(std::move(handle));
    return true;
}

void ScoreEditorView::ReturnToSelectionTool() {
    SetCurrentTool(Tool::Select);
    Frame().SelectTool(Tool::Select);
}

void ScoreEditorView::FollowActiveHandle() {
    const HCURSOR cursor = handles_.Active()->Cursor();
    window_.SetControlCursor(cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW));
    // Compares the old state with the new one, so the frame hears only when typing starts or ends.
    if (std::exchange(typing_, IsTypingText()) != IsTypingText()) Frame().SetTextEditing(typing_);
}

void ScoreEditorView::EndActiveTool() {
    handles_.FinishAll();
    TakeBackPreview();
}

void ScoreEditorView::ResetForDialog() {
    EndActiveTool();
    ClearSelection();
    ScoreEditor::ResetForDialog();
}

void ScoreEditorView::Deactivate() {
    EndActiveTool();
    // Panning does not outlast the switch to another tab; other tools are still chosen when the
    // view is shown again.
    if (tool_ == Tool::Pan) SetCurrentTool(Tool::Select);
    ClearHover();
    stepInput_.ResetMidiStepInput();
    stepInput_.DestroyCaret();
}

bool ScoreEditorView::OpenRadialMenu(const MenuTarget& target) {
    if (!Frame().IsRadialMenuOn() || (ReadModifierKeys() & (ShiftKey | CtrlKey)) != 0) return false;
    handles_.ShowMenu(CreateRadialMenu(*this, target));
    // Whether a menu came up for the target is known only now; without one there is no hint, and
    // the caller gets false.
    if (!handles_.HasMenu()) return false;
    Notices().ShowHint(Hint::RadialMenu);
    return true;
}

bool ScoreEditorView::OpenRadialMenu() {
    // From the keyboard only a note or rest opens its menu; other objects open theirs when clicked. Of several
    // selected objects it is the one selected last.
    ElementObject* object = selection_.CurrentObject();
    if (!object || object->Kind() != ObjectKind::NoteHead) return false;
    const RectF rect = object->SceneRect();
    // Must come before the pixel position is worked out below, since scrolling changes it.
    ScrollIntoView(rect);
    StaffMeasure* place = object->GetStaffMeasure();
    return OpenRadialMenu({object, place ? place : HitTestMeasure(GetScore(), rect.Centre()),
                           ItemRect::From(viewport_.PageRectToPixels(rect)).Centre()});
}

// Input

bool ScoreEditorView::OnMouse(POINT pixel, const HandleStack::Input& input) {
    mouse_ = pixel;
    return handles_.Dispatch(input);
}

bool ScoreEditorView::OnWheel(POINT pixel, int delta) {
    return OnMouse(pixel, [&](EditHandle& handle) { return handle.OnWheel(delta); }) ||
           (!IsTypingText() && selectionKeys_.OnWheel(delta));
}

bool ScoreEditorView::OnKeyDown(KeyCode key) {
    if (handles_.Dispatch([&](EditHandle& handle) { return handle.OnKeyDown(key); })) return true;
    // Tested before the check for typing, so Escape also works in a text when the handle leaves
    // the key.
    if (key == VK_ESCAPE) return OnEscape();
    return !IsTypingText() && (stepInput_.OnKeyDown(key) || selectionKeys_.OnKeyDown(key));
}

bool ScoreEditorView::OnEscape() {
    // Noted before the caret goes, because with the selection tool active the key counts as
    // handled only if there was a caret.
    const bool hadCaret = stepInput_.Caret() != nullptr;
    stepInput_.DestroyCaret();
    // Here Escape ends only a handle and keeps the selection; it takes the active selection tool
    // to clear that.
    if (tool_ != Tool::Select || !handles_.IsToolActive()) {
        return handles_.Dispatch([](EditHandle&) { return HandleResult::End; });
    }
    handles_.FinishAll();
    ClearSelection();
    return hadCaret;
}

bool ScoreEditorView::OnKeyUp(KeyCode key) {
    return handles_.Dispatch([&](EditHandle& handle) { return handle.OnKeyUp(key); });
}

bool ScoreEditorView::OnCharacter(wchar_t character) {
    return handles_.Dispatch([&](EditHandle& handle) { return handle.OnCharacter(character); });
}

// Saving

bool ScoreEditorView::SaveScoreFile(const WideString& path) {
    // Takes back any preview first, so that it is not written to the file.
    EndActiveTool();
    const std::optional<ByteBuffer> bytes = SerializeScore(GetScore());
    // The target may differ from the path asked for, and an empty one means that nothing is to be
    // written.
    const WideString target = bytes ? Output().ChooseSaveTarget(path, bytes->size()) : WideString();
    if (target.empty()) {
        SetLastError(bytes ? ERROR_CANCELLED : ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // On failure the score keeps its old path and is not marked as saved.
    if (!WriteWholeFile(target, *bytes)) return false;
    GetScore().filePath = target;
    MarkSaved();
    LastSavedFile.Write(target);
    // If the score was saved to the automatic file itself, removing that would delete what was
    // just written.
    if (target != autoSave_.File()) autoSave_.RemoveFile();
    return true;
}

}  // namespace varnelo
