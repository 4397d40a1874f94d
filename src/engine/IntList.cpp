/*
 * Implements the index and search operations of the list; those that take an index from the caller
 * check it before touching the vector.
 */
#include "engine/IntList.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace engine {

// count is the exclusive limit, apart from the Count() shown in the message. With 3 elements, Get
// accepts 0 to 2, while Insert passes 4 and so also accepts 3, the append position.
void IntList::CheckIndex(int index, int count) const {
    if (index < 0 || index >= count) {
        throw std::out_of_range("index " + std::to_string(index) + " is out of range (Count " +
                                std::to_string(Count()) + ")");
    }
}

std::int32_t IntList::Get(int index) const {
    CheckIndex(index, Count());
    return values_[static_cast<std::size_t>(index)];
}

void IntList::Set(int index, std::int32_t value) {
    CheckIndex(index, Count());
    values_[static_cast<std::size_t>(index)] = value;
}

void IntList::Insert(int index, std::int32_t value) {
    CheckIndex(index, Count() + 1);
    values_.insert(values_.begin() + index, value);
}

void IntList::RemoveAt(int index) {
    CheckIndex(index, Count());
    values_.erase(values_.begin() + index);
}

bool IntList::Remove(std::int32_t value) {
    const int index = IndexOf(value);
    if (index < 0) return false;
    // No CheckIndex needed: IndexOf found this position just above.
    values_.erase(values_.begin() + index);
    return true;
}

int IntList::IndexOf(std::int32_t value) const {
    auto found = std::find(values_.begin(), values_.end(), value);
    return found == values_.end() ? -1 : static_cast<int>(found - values_.begin());
}

}  // namespace engine
