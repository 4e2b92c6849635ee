/*
 * Reads SVG from memory, a file or a resource and turns its elements, in document order, into
 * picture items. The walk is recursive: an element is skipped, merely declared for later
 * references, or drawn, and its style is handed down as a copy, so that siblings do not affect
 * each other. Work, outcome and the stack of open elements are shared by the whole walk; two
 * pointers tell whether text is being laid out and whether outlines go to a clip. Once the outcome
 * is no longer Done, no further element is entered, but items already added stay in the picture.
 */
#include <algorithm>

#include "../renderer.h"
#include "svg_shapes.h"
#include "svg_text.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/scope.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/graphics/svg_picture.h"

namespace vesk {
namespace {

// References can make a small document ask for any amount of work. Work is counted in characters read and points made.
constexpr uint64_t BaseWorkLimit = 4'000'000;
// A document of 100,000 bytes may cost 4,000,000 + 30 * 100,000 = 7,000,000.
constexpr uint64_t WorkLimitPerByte = 30;
constexpr size_t WorkPerElement = 100;
constexpr size_t PixelsPerWork = 32;
// Bounds the recursion through Within, and with it the call stack of the walk.
constexpr size_t DeepestNesting = 100;

bool IsAnyOf(std::wstring_view name, std::initializer_list<std::wstring_view> names) {
    return std::ranges::find(names, name) != names.end();
}

bool IsText(const XmlNode& node) {
    return node.name.empty() || node.name == XmlNode::CdataName;
}

// Counts elements that Visit skips too, such as those in `metadata`, so progress can end below the
// whole.
size_t CountElements(const XmlNode& node) {
    size_t count = IsText(node) ? 0 : 1;
    for (const XmlNode& child : node.children) count += CountElements(child);
    return count;
}

/// Walks a document in order and turns its elements into the items of a picture.
class SvgReader {
public:
    SvgReader(SvgPicture& picture, TaskContext& task, std::wstring_view folder, size_t documentSize)
        : picture_(picture),
          task_(task),
          folder_(folder),
          workLimit_(BaseWorkLimit + WorkLimitPerByte * documentSize) {}

    TaskResult Read(const XmlNode& root) {
        // At least 1, as ReportProgress divides by it.
        elementCount_ = std::max<size_t>(CountElements(root), 1);
        VisitChildren(root, {});
        if (!sizeKnown_) {
            // Without a usable size from an `svg` element, the picture reaches from the origin to
            // the far edges of its content.
            picture_.size = {std::round(contentExtent_.right), std::round(contentExtent_.bottom)};
        }
        return result_;
    }

private:
    /// Puts an element on the stack of those being read, if the read goes on.
    template <class Action>
    void Within(const XmlNode& element, const Action& action) {
        work_ += WorkPerElement;
        ReportProgress();
        // Replaces no outcome but Done. Work added elsewhere, by points or images for instance, is
        // held against the limit here, when the next element starts.
        if (result_ == TaskResult::Done && task_.IsCancelled()) {
            result_ = TaskResult::Cancelled;
        } else if (result_ == TaskResult::Done && (work_ > workLimit_ || open_.size() >= DeepestNesting)) {
            result_ = TaskResult::Failed;
        }
        if (result_ == TaskResult::Done) {
            open_.push_back(&element);
            action();
            open_.pop_back();
        }
    }

    /// The share of the document's elements read so far, in whole hundredths; an element that references bring in
    /// again counts again, up to the whole.
    void ReportProgress() {
        const size_t hundredths = std::min<size_t>(++elementsRead_ * 100 / elementCount_, 100);
        if (hundredths == reportedHundredths_) return;
        reportedHundredths_ = hundredths;
        task_.SetProgress(double(hundredths) / 100);
    }

    bool IsOpen(const XmlNode& element) const { return std::ranges::find(open_, &element) != open_.end(); }

    void VisitChildren(const XmlNode& parent, const SvgStyle& style) {
        for (auto child = parent.children.begin(); child != parent.children.end() && result_ == TaskResult::Done;
             ++child) {
            Visit(*child, style.ForChild());
        }
    }

    void Visit(const XmlNode& element, SvgStyle style) {
        const WideString& name = element.name;
        if (IsText(element)) {
            AddTextRun(element.GetText(), style);
        } else if (IsAnyOf(name, {L"defs", L"style", L"clipPath", L"linearGradient", L"radialGradient"})) {
            Declare(element);
        } else if (!IsAnyOf(name, {L"metadata", L"mask", L"title", L"desc", L"!--"})) {
            Within(element, [&] {
                declarations_.Register(element);
                ApplyAttributes(element, style);
                Draw(element, style);
            });
        }
    }

    /// Only makes an element, and those in it outside groups, available to later references.
    void Declare(const XmlNode& element) {
        Within(element, [&] {
            declarations_.Register(element);
            if (element.name == L"style") {
                declarations_.ReadStyleSheet(element);
            } else if (!IsAnyOf(element.name, {L"g", L"symbol", L"metadata", L"mask"})) {
                for (const XmlNode& child : element.children) {
                    Declare(child);
                }
            }
        });
    }

    void ApplyAttributes(const XmlNode& element, SvgStyle& style) {
        work_ += declarations_.ApplyAttributes(element, style);
        // Taken out of the style because Use applies a second element's attributes to the same
        // style, which could add this clip again. While a clip is being collected, further clips
        // are ignored, so a clip that refers to itself ends there.
        const XmlNode* clipPath = std::exchange(style.own.clipPath, nullptr);
        if (clipPath && clipPath->name == L"clipPath" && !clipOutline_) {
            style.clips.push_back(BuildClip(*clipPath, style));
        }
    }

    GraphicsPath BuildClip(const XmlNode& clipPath, const SvgStyle& clipped) {
        GraphicsPath outline;
        // Both values return to what they were when this method ends. Text inside the clip starts
        // a cursor of its own and leaves that of the clipped text alone.
        const ScopedValue collecting(clipOutline_, &outline);
        const ScopedValue outsideText(text_, nullptr);
        // Starts afresh, since paint and opacity play no part in a clip; position comes from the
        // clipped element.
        SvgStyle style;
        style.viewBox = clipped.viewBox;
        style.transform = clipped.transform;
        Within(clipPath, [&] {
            ApplyAttributes(clipPath, style);
            VisitChildren(clipPath, style);
        });
        return outline;
    }

    void Draw(const XmlNode& element, SvgStyle& style) {
        const WideString& name = element.name;
        if (auto outline = SvgShapeOutline(element, style)) {
            outline->SetFillMode(style.fillRule);
            AddOutline(std::move(*outline), style, false);
        } else if (name == L"use") {
            Use(style);
        } else if (name == L"image") {
            AddImage(style);
        } else if (IsAnyOf(name, {L"text", L"tspan", L"tref", L"textPath"})) {
            ReadText(element, style);
        } else {
            if (name == L"svg") {
                TakeSize(style);
            }
            VisitChildren(element, style);
        }
    }

    void TakeSize(const SvgStyle& style) {
        if (!style.viewBox.IsEmpty()) {
            picture_.viewBox = style.viewBox;
        }
        if (!sizeKnown_) {
            const auto side = [&](SvgMeasure measure, float ofViewBox) {
                // An `svg` without a width but with a view box 24 wide becomes 24 wide.
                return std::round(style.Measure(measure) > 0 ? style.Measure(measure) : ofViewBox);
            };
            picture_.size = {side(SvgMeasure::Width, style.viewBox.Width()),
                             side(SvgMeasure::Height, style.viewBox.Height())};
            // While a side is 0, a later `svg` may still give the size.
            sizeKnown_ = picture_.size.width > 0 && picture_.size.height > 0;
        }
    }

    /// The target is read as if its attributes followed those of the `use` element.
    void Use(SvgStyle& style) {
        const XmlNode* target = declarations_.FindHref(style.own.href);
        // An open target contains this very `use` and would be drawn without end. One that cannot
        // be found fails the read as well, while targets of kinds not listed below are passed
        // over.
        if (!target || IsOpen(*target)) {
            result_ = TaskResult::Failed;
        } else if (IsAnyOf(target->name, {L"path", L"line", L"rect", L"polyline", L"polygon", L"circle", L"ellipse",
                                          L"g", L"text", L"textPath"})) {
            // Puts the target on the stack too, so that a chain of references leading back to it
            // is noticed.
            Within(*target, [&] {
                ApplyAttributes(*target, style);
                Draw(*target, style);
            });
        }
    }

    void ReadText(const XmlNode& element, SvgStyle& style) {
        SvgTextCursor newCursor;
        // A nested `tspan` goes on with the cursor of the outer text. The outermost element makes
        // one, which is declared before the ScopedValue so as to outlive it.
        const ScopedValue inText(text_, text_ ? text_ : &newCursor);
        // Looked up before the target's attributes are applied, as these may replace `href`.
        const XmlNode* target = declarations_.FindHref(style.own.href);
        if (element.name == L"tref" && target) {
            ApplyAttributes(*target, style);
        }
        text_->Enter(style);
        if (element.name == L"tref") {
            AddTextRun(target ? target->GetText() : WideString(), style);
        } else if (element.name != L"textPath") {
            VisitChildren(element, style);
        } else if (target) {
            GraphicsPath path = ParseSvgPathData(target->GetAttribute(L"d"));
            path.Transform(ParseSvgTransformList(target->GetAttribute(L"transform")));
            // A curve can flatten to hundreds of points, each costing what a character of the data does.
            work_ += target->GetAttribute(L"d").size() + text_->FollowPath(path);
            VisitChildren(element, style);
            // Ends the path, so that text after this element does not follow it.
            text_->FollowPath({});
        }
        text_->Leave();
    }

    void AddTextRun(std::wstring_view text, const SvgStyle& style) {
        // The 1 makes empty runs count. The limit is tested here as well, because a long run would
        // otherwise be placed before the next element brings the test.
        work_ += 1 + text.size();
        if (text_ && work_ <= workLimit_) {
            AddOutline(text_->PlaceRun(text, style), style, true);
        }
    }

    /// Every outline is filled and stroked alike; text without a fill paint is filled in opaque black.
    void AddOutline(GraphicsPath outline, const SvgStyle& style, bool isText) {
        work_ += outline.Points().size();
        if (clipOutline_) {
            // Shapes in a clip can each have their own transform, so they are brought into the
            // picture's coordinates before being joined. Items keep theirs beside the outline.
            outline.Transform(style.transform);
            clipOutline_->AddPath(outline);
        } else if (!outline.IsEmpty()) {
            SvgItem& item = AddItem(std::move(outline), style);
            // `outline` has been moved from, so the paint takes its bounds from the item.
            item.fill = PaintOf(style.fill, style, item.outline);
            if (isText && item.fill.kind == PaintKind::None) {
                item.fill = Paint(Color{0, 0, 0});
            }
            if (style.StrokeWidth() > 0) {
                item.stroke = PaintOf(style.stroke, style, item.outline);
                item.strokeWidth = style.StrokeWidth();
                item.strokeStyle = SvgStrokeStyle(style);
            }
        }
    }

    void AddImage(const SvgStyle& style) {
        RasterImage image = clipOutline_ ? RasterImage() : LoadSvgImage(style.own.href, folder_);
        if (image.IsValid()) {
            // At 4 bytes a pixel, 640 by 480 costs 1,228,800 / 4 / 32 = 9,600.
            work_ += image.Info().BufferSize() / 4 / PixelsPerWork;
            SvgItem& item = AddItem(RectanglePath(SvgImageBounds(image, style)), style);
            item.image = std::move(image);
        }
    }

    SvgItem& AddItem(GraphicsPath outline, const SvgStyle& style) {
        // Half the stroke lies outside the outline. The bounds are taken here, before the outline
        // is moved into the item.
        contentExtent_.IncludeRect(
            style.transform.TransformBounds(outline.GetBounds().Inflated(style.StrokeWidth() / 2)));
        for (const GraphicsPath& clip : style.clips) {
            // Each item takes all clips of its style, so they are paid for again with every item:
            // 800 points cost 100.
            work_ += clip.Points().size() / 8;
        }
        return picture_.items.emplace_back(SvgItem{style.own.id, style.transform, style.clips, std::move(outline)});
    }

    Paint PaintOf(const SvgPaintSource& source, const SvgStyle& style, const GraphicsPath& outline) {
        const float alpha = source.alpha * style.Opacity();
        if (!source.gradient) {
            return source.color ? Paint(source.color->WithAlpha(static_cast<uint8_t>(alpha))) : Paint();
        }
        size_t work = 0;
        Paint paint = BuildSvgGradientPaint(*source.gradient, declarations_, style, outline.GetFlattenedBounds(), work);
        work_ += work / 8;
        for (GradientStop& stop : paint.stops) {
            // A stop with alpha 128 under a total of 127.5 gets 128 * 127.5 / 255 = 64.
            stop.color.alpha = static_cast<uint8_t>(stop.color.alpha * alpha / Color::Opaque);
        }
        return paint;
    }

    SvgPicture& picture_;
    TaskContext& task_;
    // A view: the text behind it must outlive the reader.
    std::wstring_view folder_;
    uint64_t workLimit_;
    size_t elementCount_ = 1;
    size_t elementsRead_ = 0;
    size_t reportedHundredths_ = 0;
    uint64_t work_ = 0;
    TaskResult result_ = TaskResult::Done;

    SvgDeclarations declarations_;
    std::vector<const XmlNode*> open_;
    SvgTextCursor* text_ = nullptr;        ///< Set inside a `text` element.
    GraphicsPath* clipOutline_ = nullptr;  ///< While set, outlines go here instead of into the picture.
    bool sizeKnown_ = false;
    RectF contentExtent_;
};

}  // namespace

TaskResult ReadSvgMemory(ByteSpan bytes, TaskContext& task, SvgPicture& picture, std::wstring_view folder) {
    // Parsing moves the progress from 0 to 0.2, and building goes on from there towards 1.
    constexpr double parsingShare = 0.2;
    picture = {};
    ForwardingTaskContext parsing(task, 0, parsingShare);
    const XmlDocument document = ParseXmlDocument(DecodeText(bytes), parsing);
    // Other outcomes go on, so whatever was parsed is still drawn and the reader's outcome is
    // returned.
    if (document.result == TaskResult::Cancelled) {
        return TaskResult::Cancelled;
    }
    ForwardingTaskContext building(task, parsingShare, 1 - parsingShare);
    return SvgReader(picture, building, folder, bytes.size()).Read(document.root);
}

TaskResult ReadSvgFile(const WideString& path, TaskContext& task, SvgPicture& picture) {
    const auto bytes = ReadWholeFile(path);
    // When the file cannot be read, `picture` keeps its old content; otherwise ReadSvgMemory
    // clears it first.
    return bytes ? ReadSvgMemory(*bytes, task, picture, SvgFolderOf(path)) : TaskResult::Failed;
}

TaskResult ReadSvgResource(int resourceId, SvgPicture& picture) {
    const ByteSpan bytes = ResourceBytes(MAKEINTRESOURCEW(resourceId), RT_RCDATA);
    PlainTaskContext task;
    return bytes.empty() ? TaskResult::Failed : ReadSvgMemory(bytes, task, picture);
}

}  // namespace vesk
