#pragma once

#include <atomic>
#include <vector>

#include "vesk/core/com_object.h"

#include "vesk/video/directshow/directshow_filters.h"

namespace vesk {

// An enumerator of a fixed list. `Give` hands out one item as the caller receives it: a pin with a reference, a
// media type as a new copy (null when memory ran out).
template <class Interface, class Item, class Out, Out* (*Give)(const Item&)>
class ListEnumerator final : public SingleInterfaceObject<Interface> {
public:
    explicit ListEnumerator(std::vector<Item> items) : items_(std::move(items)) {}
    HRESULT STDMETHODCALLTYPE Next(ULONG count, Out** out, ULONG* fetched) override {
        if (!out || (count > 1 && !fetched)) return E_POINTER;
        ULONG given = 0;
        for (; given < count && position_ < items_.size(); ++given) {
            out[given] = Give(items_[position_++]);
            if (!out[given]) break;
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        position_ = std::min(items_.size(), position_ + size_t(count));
        return position_ < items_.size() ? S_OK : S_FALSE;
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
using PinEnumerator = ListEnumerator<IEnumPins, ComPtr<IPin>, IPin, &GivePin>;
using MediaTypeEnumerator = ListEnumerator<IEnumMediaTypes, MediaType, AM_MEDIA_TYPE, &GiveType>;

}  // namespace vesk
