#pragma once

#include "score/engrave/scene/element_object.h"
#include "score/model/score.h"

namespace varnelo {

/// The sheet with its number and watermark. Place it at the page's origin.
class PageObject : public LayoutObject {
public:
    explicit PageObject(const Page& page) : page_(&page) {}

    const Page& GetPage() const { return *page_; }
    bool ShowPageNumber(bool forOutput) const;

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;

    const Page* page_;
};

/// The title, a text beside it or the footer, once it has been measured. Place it at its top left corner.
class HeadingTextObject : public ObjectOf<ScoreHeading, ObjectKind::HeadingText> {
public:
    using ObjectOf::ObjectOf;

    Color GetColour(const DrawSettings&) const override { return HighlightOr(Element().color); }
    bool IsInBar() const override { return false; }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
};

}  // namespace varnelo
