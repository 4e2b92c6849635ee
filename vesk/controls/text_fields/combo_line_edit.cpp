#include <algorithm>

#include "vesk/controls/line_edit.h"
#include "vesk/controls/text_fields/text_field_style.h"
#include "vesk/window/elements/element_container.h"

namespace vesk {
namespace {

using Kind = ElementEvent::Kind;

using namespace text_field;

}  // namespace

void ComboLineEdit::SetPopup(PopupList& popup) {
    ClosePopup();
    popup_ = std::static_pointer_cast<PopupList>(popup.shared_from_this());
}

void ComboLineEdit::AddItem(std::wstring_view text) {
    items_.emplace_back(text.substr(0, MaxItemLength));
}

void ComboLineEdit::AddItems(std::span<const WideString> texts) {
    for (const WideString& text : texts) AddItem(text);
}

void ComboLineEdit::ClearItems() {
    ClosePopup();
    items_.clear();
}

bool ComboLineEdit::IsPopupOpen() const {
    const auto popup = popup_.lock();
    return popup && popup->IsVisible() && popup->Parent();
}

void ComboLineEdit::OpenPopup() {
    const auto popup = popup_.lock();
    ElementContainer* const parent = popup ? popup->Parent() : nullptr;
    if (items_.empty() || !parent || IsPopupOpen()) return;
    popup->SetItems(&items_);
    popup->SetFont(Font());
    popup->SetTextColor(TextColor());
    popup->SetBackgroundColor(BackgroundColor());
    popup->SetSelected(0);
    popup->SetOnChosen([this, self = weak_from_this()](const WideString& text) {
        if (self.expired()) return;
        SetText(text);
    });
    // The list hangs one pixel below the field, wherever the two lie in the tree.
    const PointF origin = OriginInHost() - parent->OriginInHost();
    popup->SetBounds(
        RectF::FromSize(origin.x, origin.y + Bounds().Height() + 1, Bounds().Width(), popup->NeededHeight()));
    popup->SetVisible(true);
    parent->BringToFront(*popup);
}

void ComboLineEdit::ClosePopup() {
    const auto popup = popup_.lock();
    if (!IsPopupOpen()) return;
    popup->SetVisible(false);
    popup->SetOnChosen({});
    popup->SetItems(nullptr);
}

void ComboLineEdit::SetText(const WideString& text) {
    const bool shown = IsCaretShown();
    LineEdit::SetText(text);
    if (!shown && IsCaretShown()) Invalidate();
    ClosePopup();
}

bool ComboLineEdit::HandleEvent(const ElementEvent& event) {
    switch (event.kind) {
        case Kind::FocusLost:
            ClosePopup();
            return LineEdit::HandleEvent(event);
        case Kind::LeftDown:
        case Kind::LeftUp: {
            const bool used = LineEdit::HandleEvent(event);
            if (IsEnabled()) OpenPopup();
            return used;
        }
        case Kind::KeyDown:
            if (event.key == VK_ESCAPE) {
                ClosePopup();
            } else if (IsEnabled()) {
                OpenPopup();
            }
            return LineEdit::HandleEvent(event);
        default:
            return LineEdit::HandleEvent(event);
    }
}

PopupList::PopupList() {
    SetVisible(false);
}

void PopupList::OnCreated() {
    font_ = FontSpec(FontFace, CharHeightsToPixels(1), FontSizeUnit::Pixels);
    metrics_ = {.itemHeight = CharHeightsToPixels(0.4f) + CharHeightsToPixels(1.4f),
                .separatorHeight = CharHeightsToPixels(0.4f),
                .textInset = CharWidthsToPixels(2),
                .ruleInset = CharWidthsToPixels(1),
                .ruleMargin = CharHeightsToPixels(0.2f)};
}

float PopupList::NeededHeight() const {
    if (!items_) return 0;
    float height = 0;
    for (const WideString& item : *items_) height += item.empty() ? SeparatorHeight() : ItemHeight();
    return height;
}

void PopupList::SetSelected(int index) {
    selected_ = index;
    Change(hot_, index);
}

int PopupList::EntryAt(float y) const {
    if (!items_ || items_->empty()) return -1;
    float bottom = 0;
    for (size_t index = 0; index < items_->size(); ++index) {
        bottom += (*items_)[index].empty() ? SeparatorHeight() : ItemHeight();
        if (y <= bottom) return static_cast<int>(index);
    }
    return static_cast<int>(items_->size()) - 1;
}

void PopupList::SetHot(float y) {
    if (!items_ || items_->empty() || ItemHeight() <= 0) return;
    Change(hot_, EntryAt(y));
}

bool PopupList::HandleEvent(const ElementEvent& event) {
    switch (event.kind) {
        case Kind::LeftDown:
        case Kind::LeftDoubleClick:
            pressed_ = SetCapture();
            SetHot(event.point.y);
            return true;
        case Kind::MouseMove:
            SetHot(event.point.y);
            return true;
        case Kind::LeftUp: {
            if (std::exchange(pressed_, false)) ReleaseCapture();
            SetHot(event.point.y);
            selected_ = hot_;
            const bool exists = items_ && hot_ >= 0 && hot_ < static_cast<int>(items_->size());
            // Choosing may close the list, and with it end what it points at.
            if (exists && chosen_) {
                const WideString chosen = (*items_)[hot_];
                const auto notify = chosen_;
                notify(chosen);
            }
            return true;
        }
        case Kind::CaptureLost:
            pressed_ = false;
            return true;
        default:
            return false;
    }
}

void PopupList::PaintElement(GraphicsContext& context) {
    const RectF bounds = LocalBounds();
    const AliasedScope sharp(context);
    context.FillRectWithBrush(bounds, BackgroundColor());
    context.DrawRectangle(BorderColor, {bounds.left, bounds.top, bounds.right - 1, bounds.bottom - 1});
    if (!items_) return;
    context.SetFont(font_);
    const float inset = metrics_.textInset;
    const float lineInset = metrics_.ruleInset;
    const float rule = metrics_.ruleMargin;
    const float itemHeight = ItemHeight();
    const float separatorHeight = SeparatorHeight();
    const float lineHeight = TextMeasureContext(font_).MeasureCharacterRange(L"", 0).height;
    float top = 0;
    for (size_t index = 0; index < items_->size(); ++index) {
        const WideString& item = (*items_)[index];
        if (item.empty()) {
            context.DrawRectangle(separatorColor_,
                                  {lineInset, top + rule, bounds.right - lineInset, top + separatorHeight - rule});
            top += separatorHeight;
            continue;
        }
        if (static_cast<int>(index) == hot_)
            context.FillRectWithBrush({1, top, bounds.right - 1, top + itemHeight}, hotColor_);
        const SavedGraphicsState saved(context);
        context.SetClip({inset, top, bounds.right - inset, top + itemHeight});
        context.DrawStringAt({inset, top + std::round((itemHeight - lineHeight) / 2)}, item, textColor_);
        top += itemHeight;
    }
}

}  // namespace vesk
