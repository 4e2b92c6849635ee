#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace varnelo {

/// As a position in a list: after the last element.
inline constexpr int AtEnd = std::numeric_limits<int>::max();

/// Moves `count` elements that start at `first` by `distance` places; those in between shift the other way. A block
/// that reaches past an end is cut to the elements there are, and a move stops at the ends. Answers how far the block
/// went.
template <class Element>
int MoveBlock(std::vector<Element>& elements, int first, int count, int distance) {
    const int size = static_cast<int>(std::min<size_t>(elements.size(), std::numeric_limits<int>::max()));
    first = std::clamp(first, 0, size);
    count = std::clamp(count, 0, size - first);
    distance = std::clamp(distance, -first, size - first - count);
    if (count == 0 || distance == 0) return 0;
    const auto block = elements.begin() + first;
    if (distance < 0) {
        std::rotate(block + distance, block, block + count);
    } else {
        std::rotate(block, block + count, block + count + distance);
    }
    return distance;
}

/// An ordered list that owns its records and hands them out by reference. A record keeps its address when it is
/// taken out and put back. As with a pointer, a const list does not make its records const.
template <class T>
class OwnedList {
    using Slots = std::vector<std::unique_ptr<T>>;

public:
    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        Iterator() = default;
        explicit Iterator(const std::unique_ptr<T>* slot) : slot_(slot) {}

        T& operator*() const { return **slot_; }
        T* operator->() const { return slot_->get(); }
        Iterator& operator++() { return *this = Iterator(slot_ + 1); }
        Iterator& operator--() { return *this = Iterator(slot_ - 1); }
        Iterator operator++(int) { return Iterator(slot_++); }
        Iterator operator--(int) { return Iterator(slot_--); }
        bool operator==(const Iterator&) const = default;

    private:
        const std::unique_ptr<T>* slot_ = nullptr;
    };

    /// A run of a list's records, valid until the list changes.
    struct Range {
        Iterator first;
        Iterator last;

        Iterator begin() const { return first; }
        Iterator end() const { return last; }
    };

    Iterator begin() const { return Iterator(slots_.data()); }
    Iterator end() const { return Iterator(slots_.data() + slots_.size()); }
    size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    T& operator[](size_t index) const { return *slots_[index]; }
    T& front() const { return *slots_.front(); }
    T& back() const { return *slots_.back(); }

    int Count() const { return static_cast<int>(slots_.size()); }
    /// Null when the index is out of range.
    T* At(int index) const { return index >= 0 && index < Count() ? slots_[index].get() : nullptr; }
    T* First() const { return At(0); }
    T* Last() const { return At(Count() - 1); }

    /// The part of `count` records from `first` on that exists.
    Range Slice(int first, int count) const {
        first = std::clamp(first, 0, Count());
        count = std::clamp(count, 0, Count() - first);
        return {Iterator(slots_.data() + first), Iterator(slots_.data() + first + count)};
    }

    /// -1 when absent. The search starts at the back, where the newest records are.
    int IndexOf(const T& record) const {
        int index = Count() - 1;
        while (index >= 0 && slots_[index].get() != &record) --index;
        return index;
    }

    /// The first record that satisfies the predicate, or null.
    template <class Predicate>
    T* Find(Predicate matches) const {
        for (T& record : *this) {
            if (matches(record)) return &record;
        }
        return nullptr;
    }

    /// An index beyond the list appends.
    T& Insert(int index, std::unique_ptr<T> record) {
        return **slots_.insert(slots_.begin() + std::clamp(index, 0, Count()), std::move(record));
    }
    void Insert(int index, OwnedList records) {
        slots_.insert(slots_.begin() + std::clamp(index, 0, Count()), std::make_move_iterator(records.slots_.begin()),
                      std::make_move_iterator(records.slots_.end()));
    }
    T& Append(std::unique_ptr<T> record) { return *slots_.emplace_back(std::move(record)); }
    template <class... Arguments>
    T& Emplace(Arguments&&... arguments) {
        return Append(std::make_unique<T>(std::forward<Arguments>(arguments)...));
    }

    /// Null when the list does not hold the record.
    std::unique_ptr<T> Take(const T& record) {
        const int index = IndexOf(record);
        return index < 0 ? nullptr : TakeAt(index);
    }
    std::unique_ptr<T> TakeAt(int index) {
        std::unique_ptr<T> record = std::move(slots_[index]);
        slots_.erase(slots_.begin() + index);
        return record;
    }
    OwnedList TakeRun(int first, int count) {
        const auto run = slots_.begin() + first;
        OwnedList taken;
        taken.slots_.assign(std::make_move_iterator(run), std::make_move_iterator(run + count));
        slots_.erase(run, run + count);
        return taken;
    }
    void Clear() { slots_.clear(); }

    int Move(int first, int count, int distance) { return MoveBlock(slots_, first, count, distance); }

    template <class Less>
    void StableSort(Less less) {
        const auto slotLess = [&](const auto& a, const auto& b) { return less(*a, *b); };
        if (!std::is_sorted(slots_.begin(), slots_.end(), slotLess)) {
            std::stable_sort(slots_.begin(), slots_.end(), slotLess);
        }
    }

private:
    Slots slots_;
};

}  // namespace varnelo
