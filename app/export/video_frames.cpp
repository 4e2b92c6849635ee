#include "app/export/video_frames.h"

#include <algorithm>
#include <cmath>
#include <ranges>

#include "pictures/graphics.h"
#include "score/model/structure/staff.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/graphics/gdiplus_canvas.h"
#include "vesk/graphics/graphics_context.h"
#include "vesk/graphics/svg_picture.h"
#include "vesk/image/image_loading.h"
#include "vesk/image/image_type.h"
#include "vesk/video/frame_overlays.h"
#include "vesk/video/parallel_frames.h"

namespace varnelo {
namespace {

/// Between pages that follow one another down the frame, in millimetres.
constexpr float PageGapMm = 8;

float PageTop(const Score& score, int page) {
    return float(page) * (score.pageHeight + PageGapMm);
}

bool IsDrawn(const Note& note) {
    const Staff* staff = note.event ? note.event->GetStaff() : nullptr;
    return staff && staff->IsVisible();
}

}  // namespace

VideoFrameRenderer::VideoFrameRenderer(Score& score, int width, int height, double frameRate, int32_t durationMs,
                                       const MidiSequence& performance, const NoteLinkTable& noteLinks)
    : score_(score),
      pages_(score, this),
      noteLinks_(noteLinks),
      musicMs_(performance.GetLength()),
      fadeStep_(FadeStep(frameRate)) {
    format_.image = ImageInfo(PixelFormat::Bgra32, width, height);
    format_.frameRate = frameRate;
    format_.nominalRate = 30;
    durationMs_ = durationMs;
    // Head of the list first, as playback sends them: at one time the first staff's notes come first.
    for (const MidiTrack& track : std::views::reverse(performance.Tracks())) {
        for (const MidiEvent& event : track.events) {
            if (event.tag != MidiEvent::NoTag && !event.silent)
                events_.push_back({performance.TicksToMilliseconds(event.time), event.tag});
        }
    }
    std::ranges::stable_sort(events_, {}, &TaggedTime::ms);
    if (score.pageWidth > 0 && score.pageHeight > 0) {
        scale_ = std::min(float(width) / score.pageWidth, float(height) / (score.pageHeight + PageGapMm));
        left_ = std::max(0.0f, (float(width) - score.pageWidth * scale_) / 2);
    }
    if (width <= 0 || height <= 0) SetFailed(FrameStatus::Failed);
}

uint8_t VideoFrameRenderer::FadeStep(double frameRate) {
    return static_cast<uint8_t>(std::ceil(255 / (2 * frameRate) + 0.5));
}

void VideoFrameRenderer::MoveToSystem(int index) {
    if (index == shownSystem_) return;
    const System* target = index >= 0 ? score_.GetSystem(index) : nullptr;
    if (!target || !target->page) return;
    const System* shown = shownSystem_ >= 0 ? score_.GetSystem(shownSystem_) : nullptr;
    if (shown && shown->page == target->page && index > shownSystem_) {
        // Further down the same page: up by the height of the system it moves to.
        scrollMm_ += target->TotalHeight();
    } else {
        // Anywhere else: the top of its page, less as many of its heights as there are systems above it there.
        const int above = std::max(0, index - target->page->firstSystem);
        scrollMm_ = PageTop(score_, target->page->index) + target->TotalHeight() * float(above);
    }
    shownSystem_ = index;
    pictureStale_ = true;
}

bool VideoFrameRenderer::IsSounding(const Event& event) const {
    return std::ranges::find(sounding_, &event) != sounding_.end();
}

void VideoFrameRenderer::ReadEvents(int32_t from, int32_t until) {
    auto event = std::ranges::lower_bound(events_, from, {}, &TaggedTime::ms);
    for (size_t taken = 0; event != events_.end() && event->ms < until && taken < MaxEventsPerFrame; ++event, ++taken) {
        const PlayedNotes* played = FindPlayedNotes(noteLinks_, event->tag);
        // Notes of a part that is not shown are neither highlighted nor followed.
        if (!played || played->notes.empty() || !IsDrawn(*played->notes.front())) continue;
        const bool starts = played->kind == PlayedNotes::Kind::NoteOn;
        int firstSystem = -1;
        for (const Note* note : played->notes) {
            const Event* scoreEvent = note->event;
            // An event read again by the next frames changes nothing it has already changed.
            if (IsSounding(*scoreEvent) != starts) {
                if (std::ranges::find(changed_, scoreEvent) == changed_.end()) changed_.push_back(scoreEvent);
                if (starts) {
                    sounding_.push_back(scoreEvent);
                } else {
                    std::erase(sounding_, scoreEvent);
                }
            }
            if (!starts) continue;
            const Measure* measure = scoreEvent->GetMeasure();
            if (measure && measure->system && (firstSystem < 0 || measure->system->index < firstSystem))
                firstSystem = measure->system->index;
        }
        if (firstSystem >= 0) MoveToSystem(firstSystem);
    }
}

void VideoFrameRenderer::DrawScore(RasterImage& image) const {
    image.FillColour(colors::White);
    GraphicsContext context(image);
    {
        GdiPlusCanvas canvas(context, true);
        for (int page = 0; page < pages_.PageCount(); ++page) {
            const float top = (PageTop(score_, page) - scrollMm_) * scale_;
            if (top >= float(image.Height()) || top + score_.pageHeight * scale_ <= 0) continue;
            pages_.DrawPage(canvas, page, Matrix4::Affine(scale_, 0, 0, scale_, left_, top));
        }
    }
}

std::optional<RectF> VideoFrameRenderer::HeadArea(const Note& note) const {
    const Measure* measure = note.event ? note.event->GetMeasure() : nullptr;
    const Page* page = measure && measure->system ? measure->system->page : nullptr;
    const LayoutObject* head = FindObject(pages_.Root(), note.headLayout);
    const LayoutObject* sheet = page ? FindObject(pages_.Root(), page->layout) : nullptr;
    if (!head || !sheet) return std::nullopt;
    // The page's own millimetres, from its top left corner, to the frame's pixels.
    const RectF onPage = head->SceneRect().OffsetCopy(-sheet->x, -sheet->y);
    const float top = (PageTop(score_, page->index) - scrollMm_) * scale_;
    return RectF{left_ + onPage.left * scale_, top + onPage.top * scale_, left_ + onPage.right * scale_,
                 top + onPage.bottom * scale_};
}

void VideoFrameRenderer::RedrawChangedNotes(RasterImage& image) {
    const RectF frame{0, 0, float(image.Width()), float(image.Height())};
    std::vector<RectF> areas;
    for (const Event* event : std::exchange(changed_, {})) {
        for (const Note& note : event->notes) {
            const std::optional<RectF> head = HeadArea(note);
            if (!head) continue;
            // Whole pixels, with a margin as large as the head: its glyph may reach beyond the rectangle.
            const float marginX = head->Width() + 2, marginY = head->Height() + 2;
            const RectF area = RectF{std::floor(head->left - marginX), std::floor(head->top - marginY),
                                     std::ceil(head->right + marginX), std::ceil(head->bottom + marginY)}
                                   .Intersection(frame);
            if (!area.IsEmpty()) areas.push_back(area);
        }
    }
    // The notes of one beat stand above one another: each column of them is drawn at once.
    std::ranges::sort(areas, {}, &RectF::left);
    std::vector<RectF> columns;
    for (const RectF& area : areas) {
        if (!columns.empty() && area.left <= columns.back().right) {
            columns.back() = columns.back().Union(area);
        } else {
            columns.push_back(area);
        }
    }
    for (const RectF& column : columns) {
        if (!RedrawArea(image, column)) {
            pictureStale_ = true;
            return;
        }
    }
}

bool VideoFrameRenderer::RedrawArea(RasterImage& image, const RectF& area) const {
    // Drawn apart and without a clip, whole pixels away from the frame's own place, so that each pixel comes out as
    // in a picture drawn whole.
    const int x0 = int(area.left), y0 = int(area.top);
    RasterImage patch(PixelFormat::Bgra32, int(area.Width()), int(area.Height()));
    if (!patch.IsValid()) return false;
    patch.FillColour(colors::White);
    {
        GraphicsContext context(patch);
        GdiPlusCanvas canvas(context, true);
        const RectF reach = RectF{0, 0, area.Width(), area.Height()}.Inflated(16);
        for (int page = 0; page < pages_.PageCount(); ++page) {
            const float top = (PageTop(score_, page) - scrollMm_) * scale_ - float(y0);
            if (top >= reach.bottom || top + score_.pageHeight * scale_ <= reach.top) continue;
            pages_.DrawPage(canvas, page, Matrix4::Affine(scale_, 0, 0, scale_, left_ - float(x0), top), reach);
        }
    }
    for (int y = 0; y < patch.Height(); ++y)
        std::memcpy(image.Row(y0 + y) + size_t(x0) * 4, patch.Row(y), size_t(patch.Width()) * 4);
    return true;
}

RasterImage VideoFrameRenderer::LoadEndCardLogo() {
    const WideString path = JoinPath(CreateSharedSubfolder(L"video"), L"orvik_logo_background_transparent.png");
    // Only a picture that the image readers take; a drawing is not read here.
    const std::optional<ImageType> type = ImageTypeFromExtension(path);
    if (FileExists(path) && type && *type != ImageType::Svg && DescribeImageType(*type).canRead) {
        int sourceBits = 0;
        RasterImage logo = LoadImageFileQuiet(path, &sourceBits);
        if (sourceBits != 0 && logo.IsValid()) return logo;
    }
    // The build makes no picture file for the setup to carry, so the program's own drawing of the logo stands in for
    // one that was not installed.
    SvgPicture drawing;
    if (ReadSvgResource(static_cast<int>(picture::MakerLogo), drawing) != TaskResult::Done || drawing.size.width <= 0 ||
        drawing.size.height <= 0)
        return {};
    constexpr float Width = 752;
    RasterImage logo(PixelFormat::Bgra32, int(Width), int(Width * drawing.size.height / drawing.size.width));
    if (!logo.IsValid()) return {};
    logo.FillColour(colors::White);
    GraphicsContext context(logo);
    context.SetAntialias(true);
    DrawSvgPicture(context, drawing, {0, 0, float(logo.Width()), float(logo.Height())});
    return logo;
}

RasterImage VideoFrameRenderer::MakeEndCard() const {
    const float width = float(format_.image.width);
    const float height = float(format_.image.height);
    // Without any picture of the logo there is no card, and the last picture fades to white.
    const RasterImage logo = LoadEndCardLogo();
    if (!logo.IsValid()) return {};
    RasterImage card(format_.image);
    if (!card.IsValid()) return card;
    card.FillColour(colors::White);
    GraphicsContext context(card);
    float below = height * 0.45f;
    {
        const float fit = std::min(width * 0.3f / float(logo.Width()), height * 0.3f / float(logo.Height()));
        const float logoWidth = float(logo.Width()) * fit;
        const float logoHeight = float(logo.Height()) * fit;
        const float top = height * 0.3f - logoHeight / 2;
        context.DrawRasterImage(logo, (width - logoWidth) / 2, top, logoWidth, logoHeight, 1,
                                ImageQuality::HighQualityBicubic);
        below = top + logoHeight + height * 0.04f;
    }
    // The product's web site, unless the settings name another address for the card.
    const WideString address = ReadSettingString(L"ExportVideo", L"WebAddress", Hosts().web);
    if (!address.empty()) {
        context.SetFont(FontSpec(L"Tahoma", std::min(width * 0.028571428f, height * 0.04f), FontSizeUnit::Pixels,
                                 FontStyle::Italic));
        context.DrawTextTypographic({0, below, width, height - below}, {.hAlign = TextAlign::Centre}, address,
                                    colors::Black);
    }
    return card;
}

void VideoFrameRenderer::BeginEnd() {
    if (endBegun_) return;
    endBegun_ = true;
    sounding_.clear();
}

void VideoFrameRenderer::DrawEnd(RasterImage& image) {
    BeginEnd();
    if (!endMade_) {
        endMade_ = true;
        lastPicture_ = RasterImage(format_.image);
        if (lastPicture_.IsValid()) DrawScore(lastPicture_);
        endCard_ = MakeEndCard();
    }
    fade_ = std::min(fade_ + fadeStep_, 255);
    image.FillColour(colors::White);
    GraphicsContext context(image);
    const float width = float(image.Width());
    const float height = float(image.Height());
    if (lastPicture_.IsValid())
        context.DrawRasterImage(lastPicture_, 0, 0, width, height, float(255 - fade_) / 255,
                                ImageQuality::NearestNeighbour);
    if (endCard_.IsValid())
        context.DrawRasterImage(endCard_, 0, 0, width, height, float(fade_) / 255, ImageQuality::NearestNeighbour);
}

int32_t VideoFrameRenderer::FrameTime(int32_t index) const {
    return static_cast<int32_t>(std::lround(index * 1000 / format_.frameRate));
}

bool VideoFrameRenderer::GetFrame(TaskContext& task, VideoFrame& frame, int32_t /*waitMs*/) {
    if (IsFailed() || task.IsCancelled()) return false;
    const int32_t time = FrameTime(frameIndex_);
    if (time >= durationMs_) return false;
    if (score_.PageCount() == 0) {
        SetFailed(FrameStatus::Failed);
        return false;
    }
    frame.timeMs = time;
    frame.durationMs = static_cast<int32_t>(1000 / format_.frameRate);
    if (time < musicMs_) {
        ReadEvents(time, time + LeadMs);
        // Most frames show what the one before showed, and most others differ only where notes start or end.
        if (!picture_.IsValid()) {
            picture_ = RasterImage(format_.image);
            if (!picture_.IsValid()) {
                SetFailed(FrameStatus::Failed);
                return false;
            }
            pictureStale_ = true;
        }
        if (pictureStale_) {
            DrawScore(picture_);
            pictureStale_ = false;
            changed_.clear();
        } else if (!changed_.empty()) {
            RedrawChangedNotes(picture_);
        }
        if (!frame.image.Assign(picture_)) {
            SetFailed(FrameStatus::Failed);
            return false;
        }
    } else {
        if (!frame.image.Create(format_.image)) {
            SetFailed(FrameStatus::Failed);
            return false;
        }
        DrawEnd(frame.image);
    }
    ++frameIndex_;
    return true;
}

bool VideoFrameRenderer::SeekToTime(int32_t ms) {
    // Only the frame to draw next moves: what sounds, the view and the fade stay as they are.
    frameIndex_ = std::max(static_cast<int32_t>(ms * format_.frameRate * 0.001), 0);
    return true;
}

FrameSourceRef MakeScoreFilmFrames(const ScoreFilmPictures& pictures, int threads) {
    const SIZE size = pictures.size;
    const bool marked = !pictures.watermark.empty();
    std::vector<FrameSourceRef> chains;
    for (int thread = 0; thread < std::max(threads, 1); ++thread) {
        auto* renderer =
            new (std::nothrow) VideoFrameRenderer(pictures.score, size.cx, size.cy, pictures.frameRate,
                                                  pictures.durationMs, pictures.performance, pictures.noteLinks);
        if (!renderer) ReportAllocationFailure();
        FrameSourceRef chain(renderer);
        if (pictures.clock->IsGood()) {
            chain = MakeFrameFilter<TimeDisplayRenderer>(chain, pictures.clock);
            // The film shows the running time alone, without the level meter.
            if (auto* clock = dynamic_cast<TimeDisplayRenderer*>(chain.get())) clock->ShowLevel(false);
        }
        if (marked) chain = MakeFrameFilter<WatermarkRenderer>(chain, pictures.watermark);
        if (chain->IsFailed()) return FrameSourceRef();
        chains.push_back(std::move(chain));
    }
    // What a frame shows follows from every frame before it, so the film is one stretch, drawn from its start.
    const std::vector<int32_t> wholeFrames{0};
    auto* frames = new (std::nothrow) ParallelFrameSource(std::move(chains), wholeFrames);
    if (!frames) ReportAllocationFailure();
    return FrameSourceRef(frames);
}

}  // namespace varnelo
