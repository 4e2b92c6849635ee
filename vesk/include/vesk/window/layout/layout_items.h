#pragma once

#include "vesk/window/dialog_items.h"
#include "vesk/window/layout/layout_node.h"

namespace vesk {

/// A dialog item.
class LayoutItem : public LayoutNode {
public:
    LayoutItem(const DialogItems& owner, ItemId id, const LayoutSizing& initial)
        : LayoutNode(initial), owner_(owner), id_(id) {}

    void Place(const ItemRect& rect) override { owner_.SetDlgItemPos(id_, rect); }
    void ShowItems(bool show) override { owner_.ShowDlgItem(id_, show); }
    bool IsVisible() const override { return owner_.Item(id_).IsVisible(); }
    ItemId GetId() const override { return id_; }

protected:
    const DialogItems& Owner() const { return owner_; }

private:
    const DialogItems& owner_;
    ItemId id_;
};

/// A combo box that is as high as a button.
class ComboLayoutItem : public LayoutItem {
public:
    using LayoutItem::LayoutItem;
    void Place(const ItemRect& rect) override;
};

/// An up-down control together with its edit box.
class UpDownLayoutItem : public LayoutItem {
public:
    using LayoutItem::LayoutItem;
    void Place(const ItemRect& rect) override { Owner().Spin(GetId()).PlacePair(rect); }
    void ShowItems(bool show) override { Owner().ShowDlgItemRange(GetId(), GetId() + 1, show); }
};

/// A label that wraps, and is as high as its text needs at the width it gets.
class TextLayoutItem : public LayoutItem {
public:
    using LayoutItem::LayoutItem;
    void SetWidth(int width) override;
};

/// A child window that has no id, such as a panel. The object must outlive the layout.
class WindowLayoutItem : public LayoutNode {
public:
    WindowLayoutItem(const NativeWindow& window, const LayoutSizing& initial) : LayoutNode(initial), window_(window) {}

    void Place(const ItemRect& rect) override { window_.Move(rect); }
    void ShowItems(bool show) override { window_.Show(show); }
    bool IsVisible() const override { return window_.IsVisible(); }

private:
    const NativeWindow& window_;
};

/// Hands its rectangle to a function.
class CallbackLayoutItem : public LayoutNode {
public:
    CallbackLayoutItem(std::function<void(const ItemRect&)> place, const LayoutSizing& initial)
        : LayoutNode(initial), place_(std::move(place)) {}

    void Place(const ItemRect& rect) override { place_(rect); }

private:
    std::function<void(const ItemRect&)> place_;
};

}  // namespace vesk
