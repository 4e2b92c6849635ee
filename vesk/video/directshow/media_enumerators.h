#pragma once

#include <atomic>
#include <new>
#include <vector>

#include "vesk/core/com_object.h"

#include "vesk/video/directshow/directshow_filters.h"

namespace vesk {

// An enumerator of a fixed list. `Give` hands out one item as the caller receives it: a pin with a reference, a
// media type as a new copy (null when memory ran out). `Skip` answers S_FALSE once the position passes `SkipLimit`.
template <class Interface, class Item, class Out, Out* (*Give)(const Item&), size_t SkipLimit>
class ListEnumerator final : public SingleInterfaceObject<Interface> {
public:
    explicit ListEnumerator(std::vector<Item> items) : items_(std::move(items)) {}
    // One item a call, whatever the count: a caller that asks for more gets S_FALSE and the count it got.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, Out** out, ULONG* fetched) override {
        if (!out || (count > 1 && !fetched)) return E_POINTER;
        ULONG given = 0;
        if (count > 0 && position_ < items_.size()) {
            out[0] = Give(items_[position_]);
            if (out[0]) {
                ++position_;
                given = 1;
            }
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        position_ += size_t(count);
        return position_ <= SkipLimit ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        position_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Interface**) override { return E_NOTIMPL; }

private:
    std::vector<Item> items_;
    size_t position_ = 0;
};

inline IPin* GivePin(const ComPtr<IPin>& pin) {
    return ComPtr<IPin>(pin).release();
}
inline AM_MEDIA_TYPE* GiveType(const MediaType& type) {
    return type.NewCopy();
}
// A skip of pins answers S_FALSE for any position but the first; a skip of types once it passes the one type.
using PinEnumerator = ListEnumerator<IEnumPins, ComPtr<IPin>, IPin, &GivePin, 0>;
using MediaTypeEnumerator = ListEnumerator<IEnumMediaTypes, MediaType, AM_MEDIA_TYPE, &GiveType, 1>;

/// Hands a new enumerator over `makeItems()` to a COM caller: E_OUTOFMEMORY, and no exception, when memory ran out.
template <class Enumerator, class Interface, class MakeItems>
HRESULT NewEnumerator(Interface** out, MakeItems makeItems) {
    *out = nullptr;
    try {
        *out = new (std::nothrow) Enumerator(makeItems());
    } catch (const std::bad_alloc&) {
        *out = nullptr;
    }
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace vesk
