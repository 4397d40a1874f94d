#pragma once
// Named entries kept in the order they were first added (a package's file
// order), with an index beside them for lookups by name. Adding a name that
// is already there replaces its value in its first place, as a later entry
// of a package replaces an earlier one. Iteration yields
// std::pair<const-ish name, value> in that order. Not thread-safe; a value
// type.
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tideshell {

template <class Value>
class OrderedEntries {
public:
    using value_type = std::pair<std::string, Value>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = typename std::vector<value_type>::iterator;

    OrderedEntries() = default;
    OrderedEntries(std::initializer_list<value_type> entries) {
        for (const auto& entry : entries) insert_or_assign(entry.first, entry.second);
    }

    // Adds the entry at the end, or replaces the value of the entry of that name.
    void insert_or_assign(std::string name, Value value) {
        const auto [found, added] = index_.try_emplace(name, entries_.size());
        if (added) {
            entries_.emplace_back(std::move(name), std::move(value));
        } else {
            entries_[found->second].second = std::move(value);
        }
    }

    const_iterator find(const std::string& name) const {
        const auto found = index_.find(name);
        return found == index_.end() ? entries_.end() : entries_.begin() + static_cast<std::ptrdiff_t>(found->second);
    }
    iterator find(const std::string& name) {
        const auto found = index_.find(name);
        return found == index_.end() ? entries_.end() : entries_.begin() + static_cast<std::ptrdiff_t>(found->second);
    }
    bool contains(const std::string& name) const { return index_.contains(name); }
    // Throws std::out_of_range for a name that is not there.
    const Value& at(const std::string& name) const {
        const auto found = index_.find(name);
        if (found == index_.end()) throw std::out_of_range("no entry named '" + name + "'");
        return entries_[found->second].second;
    }

    // Iterators stay valid until the next insert_or_assign of a new name.
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Equal when the same entries stand in the same order.
    friend bool operator==(const OrderedEntries& a, const OrderedEntries& b) { return a.entries_ == b.entries_; }

private:
    std::vector<value_type> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace tideshell
