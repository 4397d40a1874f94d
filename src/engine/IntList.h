#pragma once
// IntList: a growable list of 32-bit integers that scripts fill and hand to
// the host, indexed from 0 as the host sees it. Index access outside
// 0..Count-1 throws std::out_of_range naming the index and the count.
#include <cstdint>
#include <vector>

namespace engine {

class IntList {
public:
    IntList() = default;
    explicit IntList(std::vector<std::int32_t> values) : values_(std::move(values)) {}

    int Count() const { return static_cast<int>(values_.size()); }
    void Add(std::int32_t value) { values_.push_back(value); }
    std::int32_t Get(int index) const;
    void Set(int index, std::int32_t value);
    // Inserts before index (index == Count appends).
    void Insert(int index, std::int32_t value);
    void RemoveAt(int index);
    // Removes the first equal value; answers whether there was one.
    bool Remove(std::int32_t value);
    bool Contains(std::int32_t value) const { return IndexOf(value) >= 0; }
    // The first index holding value, or -1.
    int IndexOf(std::int32_t value) const;
    void Clear() { values_.clear(); }
    const std::vector<std::int32_t>& values() const { return values_; }

    bool operator==(const IntList&) const = default;

private:
    void CheckIndex(int index, int count) const;
    std::vector<std::int32_t> values_;
};

}  // namespace engine
