#include "tasks/TimerLayering.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "engine/Clock.h"
#include "engine/Log.h"

namespace tideshell {
namespace {

constexpr std::size_t kInitialNodes = 1024;
// How far ahead the release of removed callbacks starts loading nodes.
constexpr std::size_t kReleaseLookahead = 8;

void ClearBit(std::uint64_t* bits, std::uint32_t index) { bits[index >> 6] &= ~(std::uint64_t{1} << (index & 63)); }
bool TestBit(const std::uint64_t* bits, std::uint32_t index) { return (bits[index >> 6] >> (index & 63)) & 1; }

// Offset from index of the first set bit in [index, index + span), or -1.
// index + span <= 256.
int NextOccupied(const std::uint64_t* bits, std::uint32_t index, std::uint32_t span) {
    std::uint32_t end = index + span;
    std::uint32_t word = index >> 6;
    std::uint64_t value = bits[word] & (~std::uint64_t{0} << (index & 63));
    for (;;) {
        if (value != 0) {
            std::uint32_t position = (word << 6) + static_cast<std::uint32_t>(std::countr_zero(value));
            return position < end ? static_cast<int>(position - index) : -1;
        }
        if (++word > ((end - 1) >> 6)) return -1;
        value = bits[word];
    }
}

template <class Call>
[[gnu::always_inline]] inline void InvokeCallback(Call call) {
    try {
        call();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("执行定时器逻辑遇到错误：") + e.what());
    } catch (...) {
        engine::Log::Error("执行定时器逻辑遇到错误：unknown failure");
    }
}

}  // namespace

TimerLayering::EntryList::~EntryList() {
    if (data_ != nullptr) std::free(data_);
}

void TimerLayering::EntryList::EraseFront(std::uint32_t count) {
    if (count < size_) std::memmove(data_, data_ + count, sizeof(Entry) * (size_ - count));
    size_ -= count;
}

void TimerLayering::EntryList::Swap(EntryList& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
}

void TimerLayering::EntryList::Grow() {
    std::uint32_t capacity = capacity_ == 0 ? 8 : capacity_ * 2;
    auto* data = static_cast<Entry*>(std::realloc(data_, sizeof(Entry) * capacity));
    if (data == nullptr) throw std::bad_alloc();
    data_ = data;
    capacity_ = capacity;
}


TimerLayering::TimerLayering(TickSource tickSource)
    : tickSource_(tickSource ? std::move(tickSource) : TickSource(&engine::Clock::TickMilliseconds)),
      nodes_(new Node[kInitialNodes]),
      tags_(new std::uint32_t[kInitialNodes]()),
      placeMask_(kInitialNodes - 1),
      growAt_(kInitialNodes / 8 * 7) {
    lastTick_ = tickSource_();
}

TimerLayering::~TimerLayering() {
    // Callbacks go first, while the wheel is whole: a captured object may
    // remove its timer from its destructor.
    std::vector<Callback> dying;
    for (std::size_t place = 0; place <= placeMask_; ++place)
        if (tags_[place] & kReleaseBit) dying.push_back(std::move(nodes_[place].callback));
    for (auto& [id, node] : overflow_) dying.push_back(std::move(node.callback));
    dying.clear();
}

bool TimerLayering::IsLive(std::int32_t timerId) const {
    if (timerId <= 0) return false;
    if (Holds(tags_[PlaceOf(timerId)], timerId)) return !(firingRemoved_ && timerId == firingId_);
    if (overflow_.empty()) return false;
    auto found = overflow_.find(timerId);
    return found != overflow_.end() && !found->second.removed;
}

std::size_t TimerLayering::LiveCount() const { return liveCount_; }

void TimerLayering::AllocateSlow(std::int32_t id, std::uint32_t start, Callback callback) {
    // Never grown inside a run or a release: callbacks run and die in place
    // in the table, so meanwhile a full table sends new nodes to the
    // overflow map.
    if (!running_ && releasing_ == 0 && nodesUsed_ >= growAt_) {
        if (!pendingReleases_.empty()) ReleasePending();
        if (nodesUsed_ >= growAt_) GrowNodes();
    }
    ++nodesUsed_;
    const std::size_t place = PlaceOf(id);
    if (tags_[place] == 0) {
        Node& node = nodes_[place];
        node.callback = std::move(callback);
        node.start = start;
        tags_[place] = TagOf(id, node.callback);
        return;
    }
    OverflowNode& overflowNode = overflow_[id];
    overflowNode.callback = std::move(callback);
    overflowNode.start = start;
    overflowNode.removed = false;
}

void TimerLayering::GrowNodes() {
    const std::size_t oldSize = placeMask_ + 1;
    const std::size_t size = oldSize * 2;
    std::unique_ptr<Node[]> oldNodes = std::move(nodes_);
    std::unique_ptr<std::uint32_t[]> oldTags = std::move(tags_);
    nodes_.reset(new Node[size]);
    tags_.reset(new std::uint32_t[size]());
    placeMask_ = size - 1;
    growAt_ = size / 8 * 7;
    std::unordered_map<std::int32_t, OverflowNode> overflow;
    overflow.swap(overflow_);
    // Never inside a callback or a release, and with no release pending, so
    // every tag is a live timer's.
    // Ids on distinct places modulo the old size stay distinct modulo the
    // new one, so the table's nodes all find free places.
    for (std::size_t k = 0; k < oldSize; ++k) {
        const std::uint32_t tag = oldTags[k];
        if (tag == 0) continue;
        const std::size_t target = PlaceOf(static_cast<std::int32_t>(tag & kIdMask));
        nodes_[target].callback = std::move(oldNodes[k].callback);
        nodes_[target].start = oldNodes[k].start;
        tags_[target] = tag;
    }
    for (auto& [id, node] : overflow) {
        const std::size_t target = PlaceOf(id);
        if (tags_[target] == 0) {
            nodes_[target].callback = std::move(node.callback);
            nodes_[target].start = node.start;
            tags_[target] = TagOf(id, nodes_[target].callback);
        } else {
            overflow_[id] = std::move(node);
        }
    }
}

void TimerLayering::RemoveTimerSlow(std::int32_t id) {
    if (id <= 0) return;
    const std::size_t place = PlaceOf(id);
    if (Holds(tags_[place], id)) {
        // Only the firing timer comes here: its callback is running in its
        // node, so the walk releases it once the callback returns. Its entry
        // is being walked and leaves no stale one.
        if (!firingRemoved_) --liveCount_;
        firingRemoved_ = true;
        return;
    }
    if (overflow_.empty()) return;
    auto found = overflow_.find(id);
    if (found == overflow_.end() || found->second.removed) return;
    --liveCount_;
    if (id == firingId_) {
        found->second.removed = true;
        return;
    }
    ++staleEntries_;
    ReleaseOverflowNode(id);
}

// A released callback dies after its place stops matching its id: its
// captures' destructors may add or remove timers, and must find the place
// taken by neither a live timer nor a free one.
void TimerLayering::ReleaseTableNode(std::size_t place) {
    if ((tags_[place] & kReleaseBit) == 0) [[likely]] {
        tags_[place] = 0;
        --nodesUsed_;
        return;
    }
    tags_[place] = kReleasingTag;
    ++releasing_;
    nodes_[place].callback.Reset();
    --releasing_;
    tags_[place] = 0;
    --nodesUsed_;
}

void TimerLayering::ReleasePending() {
    // Releasing a callback may remove further timers: those wait for the
    // next pass in a fresh list.
    std::vector<std::uint32_t> draining;
    draining.swap(pendingReleases_);
    const std::size_t count = draining.size();
    ++releasing_;
    for (std::size_t k = 0; k < count; ++k) {
        if (k + kReleaseLookahead < count) __builtin_prefetch(&nodes_[draining[k + kReleaseLookahead]], 1);
        const std::uint32_t place = draining[k];
        nodes_[place].callback.Reset();
        tags_[place] = 0;
        --nodesUsed_;
    }
    --releasing_;
    if (pendingReleases_.empty()) {
        draining.clear();
        pendingReleases_.swap(draining);  // keep the capacity
    }
}

void TimerLayering::ReleaseOverflowNode(std::int32_t id) {
    auto found = overflow_.find(id);
    if (found == overflow_.end()) return;
    Callback dying = std::move(found->second.callback);
    overflow_.erase(found);
    --nodesUsed_;
    ++releasing_;
    dying.Reset();
    --releasing_;
}

std::optional<TimerLayering::SlotPosition> TimerLayering::Locate(std::int32_t timerId) const {
    if (!IsLive(timerId)) return std::nullopt;
    auto holds = [timerId](const EntryList& slot) {
        return std::any_of(slot.begin(), slot.end(), [timerId](const Entry& entry) { return IdOf(entry) == timerId; });
    };
    for (std::uint32_t index = 0; index < TVR_SIZE; ++index)
        if (holds(tv1_[index])) return SlotPosition{1, index};
    for (int level = 0; level < 4; ++level)
        for (std::uint32_t index = 0; index < TVN_SIZE; ++index)
            if (holds(tvn_[level][index])) return SlotPosition{2 + level, index};
    return std::nullopt;
}

std::uint32_t TimerLayering::Cascade(int level, std::uint32_t index) {
    const std::uint64_t bit = std::uint64_t{1} << index;
    if ((tvnBits_[level] & bit) == 0) return index;
    tvnBits_[level] &= ~bit;
    EntryList moving;
    moving.Swap(tvn_[level][index]);
    // Most recently filed first, each to the head of its new slot. Entries
    // of removed timers move along unchecked through the upper levels, and
    // are dropped on their way into level 1, where the node is loaded for
    // the firing anyway.
    if (level == 0) {
        // A level-2 slot reached at its block boundary holds only timers due
        // within that block: all go to level 1. The nodes' address and the
        // place mask are read once, not after every store.
        const Node* nodes = nodes_.get();
        const std::uint32_t* tags = tags_.get();
        const std::size_t mask = placeMask_;
        const auto place = [mask](const Entry& entry) { return static_cast<std::uint32_t>(IdOf(entry)) & mask; };
        if (staleEntries_ == 0) {
            // Both lines the firing reads start loading: the node and the
            // tag, which no walk has read since the timer was filed.
            for (std::uint32_t k = moving.Size(); k-- > 0;) {
                const Entry entry = moving[k];
                __builtin_prefetch(nodes + place(entry));
                __builtin_prefetch(tags + place(entry));
                LinkInFirstLevel(entry);
            }
        } else {
            // The tags are dense and read some places ahead, where the node
            // of a live entry starts loading (a stale one's loads a node
            // already near). The check is branch-free: after many removals
            // about any share of the entries can be stale, in no order a
            // predictor could learn. A node outside the table needs the map.
            constexpr std::uint32_t kAhead = 8;
            std::size_t dropped = 0;
            for (std::uint32_t k = moving.Size(); k-- > 0;) {
                if (k >= kAhead) {
                    const Entry ahead = moving[k - kAhead];
                    const std::size_t at = place(ahead);
                    __builtin_prefetch(nodes + (Holds(tags[at], IdOf(ahead)) ? at : 0));
                }
                const Entry entry = moving[k];
                const bool live = Holds(tags[place(entry)], IdOf(entry)) || (!overflow_.empty() && IsLive(IdOf(entry)));
                LinkInFirstLevel(entry, live);
                dropped += live ? 0 : 1;
            }
            staleEntries_ -= std::min(dropped, staleEntries_);
        }
    } else if (level == 1) {
        // A level-3 slot at its boundary holds timers due within 2^14 ticks:
        // each goes to level 1 or 2.
        for (std::uint32_t k = moving.Size(); k-- > 0;) {
            if (moving[k].expire - lastTick_ < TVR_SIZE) [[unlikely]]
                FileInFirstLevel(moving[k]);
            else
                FileInUpperLevel(0, moving[k]);
        }
    } else {
        for (std::uint32_t k = moving.Size(); k-- > 0;) File(moving[k]);
    }
    moving.Clear();
    if (tvn_[level][index].Empty()) moving.Swap(tvn_[level][index]);  // keep the capacity
    return index;
}

void TimerLayering::CascadeAtBoundary() {
    std::uint32_t tick = lastTick_;
    if (Cascade(0, (tick >> 8) & TVN_MASK) == 0 && Cascade(1, (tick >> 14) & TVN_MASK) == 0 &&
        Cascade(2, (tick >> 20) & TVN_MASK) == 0) {
        Cascade(3, tick >> 26);
    }
}

// Inline: a run calls it for every occupied tick.
[[gnu::always_inline]] inline void TimerLayering::ProcessSlot(std::uint32_t index, std::uint32_t now) {
    // Walked in place, over the entries present at the start only: an entry
    // a callback files into this slot waits for the slot's next turn, and
    // the entries before it stay as they are (callbacks only append).
    EntryList& slot = tv1_[index];
    const std::uint32_t count = slot.Size();
    ClearBit(tv1Bits_, index);
    for (std::uint32_t k = count; k-- > 0;) {
        const Entry entry = slot[k];
        const std::int32_t id = IdOf(entry);
        const std::size_t place = PlaceOf(id);
        if (!Holds(tags_[place], id)) [[unlikely]] {
            FireOutsideTable(entry, now);
            continue;
        }
        // In place: nodes do not move during a run (see AllocateSlow).
        Node& node = nodes_[place];
        firingId_ = id;
        InvokeCallback([&] { node.callback(Seconds(now - node.start)); });
        firingId_ = 0;
        // Removed by its own callback: no longer counted live.
        if (!firingRemoved_) [[likely]] {
            if (entry.key & kLoopBit) [[unlikely]] {
                const std::uint32_t interval = entry.expire - node.start;
                node.start = now;
                File(Entry{now + interval, entry.key});
                continue;
            }
            --liveCount_;
        }
        firingRemoved_ = false;
        ReleaseTableNode(place);
    }
    slot.EraseFront(count);
}

void TimerLayering::RunWithUpkeep() {
    if (running_) return;
    running_ = true;
    if (!pendingReleases_.empty()) ReleasePending();
    if (staleEntries_ > liveCount_ / 2 + kStaleSlack) CompactSlots();
    if (nodesUsed_ > growAt_ && pendingReleases_.empty()) GrowNodes();
    running_ = false;
    Advance(tickSource_());
}

void TimerLayering::Advance(std::uint32_t now) {
    running_ = true;
    while (lastTick_ != now) {
        std::uint32_t index = lastTick_ & TVR_MASK;
        if (index == 0) {
            // With level 1 empty and levels 2..k empty too, the boundaries
            // before the next multiple of 2^(8 + 6(k-1)) would only cascade
            // empty slots: go straight to that multiple.
            if ((tv1Bits_[0] | tv1Bits_[1] | tv1Bits_[2] | tv1Bits_[3]) == 0) {
                std::uint32_t bits = TVR_BITS;
                for (int level = 0; level < 4 && tvnBits_[level] == 0; ++level) bits += TVN_BITS;
                std::uint32_t remaining = now - lastTick_;
                if (bits >= 32) {
                    lastTick_ = now;
                    break;
                }
                std::uint32_t distance = (0u - lastTick_) & ((1u << bits) - 1);
                if (distance >= remaining) {
                    lastTick_ = now;
                    break;
                }
                lastTick_ += distance;
            }
            CascadeAtBoundary();
        }
        std::uint32_t remaining = now - lastTick_;
        std::uint32_t span = std::min(TVR_SIZE - index, remaining);
        int offset = NextOccupied(tv1Bits_, index, span);
        if (offset < 0) {
            lastTick_ += span;
            continue;
        }
        lastTick_ += static_cast<std::uint32_t>(offset);
        ProcessSlot(lastTick_ & TVR_MASK, now);
        lastTick_ += 1;
    }
    running_ = false;
}

// An entry whose timer is not live in the table: live in the overflow map,
// or stale. Taken by value: the callback may file into the entry's slot.
void TimerLayering::FireOutsideTable(Entry entry, std::uint32_t now) {
    const std::int32_t id = IdOf(entry);
    auto found = overflow_.empty() ? overflow_.end() : overflow_.find(id);
    if (found == overflow_.end()) {
        if (staleEntries_ > 0) --staleEntries_;
        return;
    }
    // The map keeps the node's address while others are added or erased.
    OverflowNode& node = found->second;
    firingId_ = id;
    InvokeCallback([&] { node.callback(Seconds(now - node.start)); });
    firingId_ = 0;
    if (!node.removed) {
        if (entry.key & kLoopBit) {
            const std::uint32_t interval = entry.expire - node.start;
            node.start = now;
            File(Entry{now + interval, entry.key});
            return;
        }
        --liveCount_;
    }
    ReleaseOverflowNode(id);
}

void TimerLayering::CompactSlots() {
    auto compact = [this](EntryList& slot) {
        if (overflow_.empty()) {
            // Branch-free, as in cascades; the tags are read at random.
            const std::uint32_t* tags = tags_.get();
            const std::size_t mask = placeMask_;
            const auto place = [mask](const Entry& entry) { return static_cast<std::uint32_t>(IdOf(entry)) & mask; };
            slot.Filter([tags, place](const Entry& entry) { return Holds(tags[place(entry)], IdOf(entry)); },
                        [tags, place](const Entry& ahead) { __builtin_prefetch(&tags[place(ahead)]); });
        } else {
            slot.Filter([this](const Entry& entry) { return IsLive(IdOf(entry)); }, [](const Entry&) {});
        }
        return !slot.Empty();
    };
    for (std::uint32_t index = 0; index < TVR_SIZE; ++index)
        if (TestBit(tv1Bits_, index) && !compact(tv1_[index])) ClearBit(tv1Bits_, index);
    for (int level = 0; level < 4; ++level)
        for (std::uint32_t index = 0; index < TVN_SIZE; ++index)
            if (TestBit(&tvnBits_[level], index) && !compact(tvn_[level][index]))
                tvnBits_[level] &= ~(std::uint64_t{1} << index);
    staleEntries_ = 0;
}

}  // namespace tideshell
