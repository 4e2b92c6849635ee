#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace vesk {

/// Keeps a list in ascending order of keys as items arrive: the item goes after every item whose key is not greater,
/// so items of equal key keep the order in which they came.
template <class Item, class KeyOf>
void InsertByKey(std::vector<Item>& items, Item item, KeyOf keyOf) {
    const auto place = std::ranges::upper_bound(items, std::invoke(keyOf, item), {}, keyOf);
    items.insert(place, std::move(item));
}

}  // namespace vesk
