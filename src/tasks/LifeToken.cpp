/*
 * Gives each token a slot index and, when the token dies, changes that slot's generation so
 * handles taken from it stop matching before the index is reused.
 */
#include "tasks/LifeToken.h"

namespace tideshell {
namespace {

// Slots of dead tokens, reused last freed first.
std::vector<std::uint32_t>& FreeSlots() {
    static auto* free = new std::vector<std::uint32_t>();
    return *free;
}

}  // namespace

LifeToken::LifeToken() {
    if (generations_ == nullptr) generations_ = new std::vector<std::uint32_t>();
    std::vector<std::uint32_t>& free = FreeSlots();
    if (free.empty()) {
        index_ = static_cast<std::uint32_t>(generations_->size());
        // Starts at 1 because 0 marks a handle that is never alive.
        generations_->push_back(1);
    } else {
        index_ = free.back();
        free.pop_back();
    }
}

LifeToken::~LifeToken() {
    std::uint32_t& generation = (*generations_)[index_];
    // Skips 0 on wraparound: 4294967295 is followed by 1.
    generation = generation + 1 == 0 ? 1 : generation + 1;
    FreeSlots().push_back(index_);
}

}  // namespace tideshell
