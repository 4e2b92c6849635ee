#include "app/export/video_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pictures/graphics.h"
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

}  // namespace

VideoFrameRenderer::VideoFrameRenderer(Score& score, int width, int height, double frameRate, int32_t durationMs,
                                       const MidiSequence& performance, const NoteLinkTable& noteLinks, int musicHeight)
    : score_(score),
      pages_(score, this),
      noteLinks_(noteLinks),
      musicMs_(performance.GetLength()),
      musicHeight_(float(std::clamp(musicHeight, 1, std::max(height, 1)))),
      fadeStep_(FadeStep(frameRate)) {
    format_.image = ImageInfo(PixelFormat::Bgra32, width, height);
    format_.frameRate = frameRate;
    format_.nominalRate = 30;
    durationMs_ = durationMs;
    for (int track = 0; track < performance.GetTrackCount(); ++track) {
        for (const MidiEvent& event : performance.GetTrack(track).events) {
            if (event.tag != MidiEvent::NoTag && !event.silent)
                events_.push_back({performance.TicksToMilliseconds(event.time), event.tag});
        }
    }
    std::ranges::stable_sort(events_, {}, &TaggedTime::ms);
    if (score.pageWidth > 0 && score.pageHeight > 0) {
        scale_ = std::min(float(width) / score.pageWidth, musicHeight_ / (score.pageHeight + PageGapMm));
        left_ = std::max(0.0f, (float(width) - score.pageWidth * scale_) / 2);
    }
    if (width <= 0 || height <= 0) SetFailed(FrameStatus::Failed);
}

uint8_t VideoFrameRenderer::FadeStep(double frameRate) {
    return static_cast<uint8_t>(std::ceil(255 / (2 * frameRate) + 0.5));
}

float VideoFrameRenderer::ScrollPosition(const Score& score, const System& system) {
    const int page = system.page ? system.page->index : 0;
    const float top = PageTop(score, page);
    // A system's top is where the one before it ends, so it holds what stands over its staves.
    return system.IsFirstOnPage() ? top : top + std::max(0.0f, system.y);
}

bool VideoFrameRenderer::IsSounding(const Event& event) const {
    return std::ranges::find(sounding_, &event) != sounding_.end();
}

void VideoFrameRenderer::PlayUntil(int32_t ms) {
    int firstSystem = -1;
    for (size_t taken = 0; nextEvent_ < events_.size() && events_[nextEvent_].ms < ms && taken < MaxEventsPerFrame;
         ++nextEvent_, ++taken) {
        const PlayedNotes* played = FindPlayedNotes(noteLinks_, events_[nextEvent_].tag);
        if (!played) continue;
        const bool starts = played->kind == PlayedNotes::Kind::NoteOn;
        for (const Note* note : played->notes) {
            const Event* event = note->event;
            if (std::ranges::find(changed_, event) == changed_.end()) changed_.push_back(event);
            std::erase(sounding_, event);
            if (!starts) continue;
            sounding_.push_back(event);
            const Measure* measure = event->GetMeasure();
            if (measure && measure->system && (firstSystem < 0 || measure->system->index < firstSystem))
                firstSystem = measure->system->index;
        }
    }
    if (firstSystem < 0 || firstSystem == shownSystem_) return;
    if (const System* system = score_.GetSystem(firstSystem)) {
        scrollMm_ = ScrollPosition(score_, *system);
        shownSystem_ = firstSystem;
        pictureStale_ = true;
    }
}

void VideoFrameRenderer::DrawScore(RasterImage& image) const {
    image.FillColour(colors::White);
    GraphicsContext context(image);
    {
        GdiPlusCanvas canvas(context, true);
        for (int page = 0; page < pages_.PageCount(); ++page) {
            const float top = (PageTop(score_, page) - scrollMm_) * scale_;
            if (top >= musicHeight_ || top + score_.pageHeight * scale_ <= 0) continue;
            pages_.DrawPage(canvas, page, Matrix4::Affine(scale_, 0, 0, scale_, left_, top));
        }
    }
    // The rows below the music stay blank.
    for (int y = int(musicHeight_); y < image.Height(); ++y) std::memset(image.Row(y), 0xFF, size_t(image.Width()) * 4);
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
    const RectF frame{0, 0, float(image.Width()), musicHeight_};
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
        PlayUntil(time + LeadMs);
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

void VideoFrameRenderer::Rewind() {
    nextEvent_ = 0;
    sounding_.clear();
    changed_.clear();
    scrollMm_ = 0;
    shownSystem_ = -1;
    frameIndex_ = 0;
    fade_ = 0;
    endBegun_ = false;
    pictureStale_ = true;
}

void VideoFrameRenderer::PassFrame(int32_t index) {
    const int32_t time = FrameTime(index);
    if (time >= durationMs_) return;
    if (time < musicMs_) {
        PlayUntil(time + LeadMs);
    } else {
        BeginEnd();
        fade_ = std::min(fade_ + fadeStep_, 255);
    }
}

bool VideoFrameRenderer::SeekToTime(int32_t ms) {
    const int32_t target = std::max(static_cast<int32_t>(ms * format_.frameRate * 0.001), 0);
    // The next frame as it is: drawn from the one before, as when the film plays on.
    if (target == frameIndex_) return true;
    if (target < frameIndex_) Rewind();
    for (; frameIndex_ < target; ++frameIndex_) PassFrame(frameIndex_);
    changed_.clear();
    pictureStale_ = true;
    return true;
}

std::vector<int32_t> VideoFrameRenderer::FramesDrawnWhole() {
    Rewind();
    std::vector<int32_t> whole;
    for (; FrameTime(frameIndex_) < durationMs_; ++frameIndex_) {
        PassFrame(frameIndex_);
        if (pictureStale_ || FrameTime(frameIndex_) >= musicMs_) whole.push_back(frameIndex_);
        pictureStale_ = false;
    }
    Rewind();
    return whole;
}

FrameSourceRef MakeScoreFilmFrames(const ScoreFilmPictures& pictures, int threads) {
    const SIZE size = pictures.size;
    const bool marked = !pictures.watermark.empty();
    // The watermark stands below the music, where the page's foot would otherwise be.
    const int musicHeight = marked ? WatermarkRenderer::LineTop(pictures.watermark, size.cx, size.cy) : size.cy;
    std::vector<FrameSourceRef> chains;
    std::vector<int32_t> wholeFrames;
    for (int thread = 0; thread < std::max(threads, 1); ++thread) {
        auto* renderer = new (std::nothrow)
            VideoFrameRenderer(pictures.score, size.cx, size.cy, pictures.frameRate, pictures.durationMs,
                               pictures.performance, pictures.noteLinks, musicHeight);
        FrameSourceRef chain(renderer);
        if (renderer && thread == 0) wholeFrames = renderer->FramesDrawnWhole();
        if (pictures.clock->IsGood()) {
            chain = MakeFrameFilter<TimeDisplayRenderer>(chain, pictures.clock);
            // The film shows the running time alone, without the level meter.
            if (auto* clock = dynamic_cast<TimeDisplayRenderer*>(chain.get())) clock->ShowLevel(false);
        }
        if (marked) chain = MakeFrameFilter<WatermarkRenderer>(chain, pictures.watermark);
        if (chain->IsFailed()) return FrameSourceRef();
        chains.push_back(std::move(chain));
    }
    return FrameSourceRef(new (std::nothrow) ParallelFrameSource(std::move(chains), wholeFrames));
}

}  // namespace varnelo
