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
// Stale entries tolerated beyond half the live timers before the run drops
// them all from the slots, as it would unlink removed nodes from lists.
// Compaction costs the entries it walks, at most three per stale entry it
// drops, paid for by the removals that made them stale.
constexpr std::size_t kStaleSlack = 4096;
// How far ahead the drain of removed timers starts loading nodes.
constexpr std::size_t kDrainLookahead = 8;
// Pending removals tolerated beyond twice the nodes before they are checked
// without waiting for a run: removals of ids that are not live cost memory
// until checked.
constexpr std::size_t kPendingSlack = 4096;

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

TimerLayering::CallbackCells::CellCall TimerLayering::CallbackCells::callers_[kCallerCapacity] = {&InvokeSide};

std::uint32_t TimerLayering::CallbackCells::RegisterCaller(std::atomic<std::uint32_t>& index, CellCall call) {
    // Wheels on two threads may register one type at once: each gets a
    // place, and either index serves.
    static std::atomic<std::uint32_t> used{1};
    std::uint32_t taken = used.fetch_add(1, std::memory_order_relaxed);
    if (taken < kCallerCapacity) {
        callers_[taken] = call;
    } else {
        taken = kNoCaller;
        used.store(kCallerCapacity, std::memory_order_relaxed);
    }
    index.store(taken, std::memory_order_release);
    return taken;
}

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

void TimerLayering::IdBuffer::Push(std::int32_t id) {
    if (size_ == capacity_) {
        const std::uint32_t capacity = capacity_ * 2;
        std::unique_ptr<std::int32_t[]> data(new std::int32_t[capacity]);
        std::copy(begin(), end(), data.get());
        data_ = std::move(data);
        capacity_ = capacity;
    }
    data_[size_++] = id;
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
      pendingRemovals_(kPendingSlack),
      callbacks_(kInitialNodes),
      tags_(kInitialNodes),
      placeMask_(kInitialNodes - 1),
      growAt_(kInitialNodes / 8 * 7) {
    lastTick_ = tickSource_();
}

TimerLayering::~TimerLayering() {
    // Callbacks go first, while the wheel is whole: a captured object may
    // remove its timer from its destructor.
    std::vector<Callback> dying;
    for (std::size_t place = 0; place < tags_.size(); ++place)
        if (tags_[place] != 0 && callbacks_.HasDestructor(place)) dying.push_back(callbacks_.TakeSide(place));
    for (auto& [id, node] : overflow_) dying.push_back(std::move(node.callback));
    dying.clear();
}

TimerLayering::State TimerLayering::StateOf(std::int32_t id) const {
    if (id <= 0) return State::Absent;
    std::int32_t tag = tags_[PlaceOf(id)];
    if (tag == id) return State::Live;
    if (tag == -id) return State::Removed;
    if (overflow_.empty()) return State::Absent;
    auto found = overflow_.find(id);
    if (found == overflow_.end()) return State::Absent;
    return found->second.removed ? State::Removed : State::Live;
}

bool TimerLayering::RemovalPending(std::int32_t id) const {
    return std::find(pendingRemovals_.begin(), pendingRemovals_.end(), id) != pendingRemovals_.end();
}

bool TimerLayering::IsLive(std::int32_t timerId) const {
    return StateOf(timerId) == State::Live && !RemovalPending(timerId);
}

std::size_t TimerLayering::LiveCount() const {
    if (pendingRemovals_.Empty()) return liveCount_;
    std::vector<std::int32_t> pending(pendingRemovals_.begin(), pendingRemovals_.end());
    std::sort(pending.begin(), pending.end());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    std::size_t removed = 0;
    for (std::int32_t id : pending) removed += StateOf(id) == State::Live ? 1 : 0;
    return liveCount_ - removed;
}

void TimerLayering::AllocateSlow(std::int32_t id, std::uint32_t start, Callback callback) {
    // Never grown inside a run: callbacks run in place in the table, so
    // while one runs, a full table sends new nodes to the overflow map.
    if (!running_ && nodesUsed_ >= growAt_) GrowNodes();
    ++nodesUsed_;
    std::size_t place = PlaceOf(id);
    if (tags_[place] == 0) {
        callbacks_.Construct(place, start, std::move(callback));
        tags_[place] = id;
        return;
    }
    OverflowNode& node = overflow_[id];
    node.callback = std::move(callback);
    node.start = start;
    node.removed = false;
}

void TimerLayering::GrowNodes() {
    const std::size_t size = tags_.size() * 2;
    CallbackCells oldCallbacks(size);
    std::swap(oldCallbacks, callbacks_);
    std::vector<std::int32_t> oldTags(size);
    oldTags.swap(tags_);
    placeMask_ = size - 1;
    growAt_ = size / 8 * 7;
    std::unordered_map<std::int32_t, OverflowNode> overflow;
    overflow.swap(overflow_);
    // Ids on distinct places modulo the old size stay distinct modulo the
    // new one, so the table's nodes all find free places; the tag's sign
    // says removed, as in the overflow map the node's own flag does.
    for (std::size_t k = 0; k < oldTags.size(); ++k) {
        if (oldTags[k] == 0) continue;
        const std::size_t target = PlaceOf(oldTags[k] < 0 ? -oldTags[k] : oldTags[k]);
        oldCallbacks.MoveTo(k, callbacks_, target);
        tags_[target] = oldTags[k];
    }
    for (auto& [id, node] : overflow) {
        const std::size_t target = PlaceOf(id);
        if (tags_[target] == 0) {
            callbacks_.Construct(target, node.start, std::move(node.callback));
            tags_[target] = node.removed ? -id : id;
        } else {
            overflow_[id] = std::move(node);
        }
    }
}

void TimerLayering::RemoveTimerSlow(std::int32_t id) {
    if (running_) {
        // A callback's removal holds at once: the timer may be due later in
        // this run.
        MarkRemoved(id);
        return;
    }
    if (pendingRemovals_.Size() >= 2 * nodesUsed_ + kPendingSlack) {
        for (std::int32_t pendingId : pendingRemovals_) MarkRemoved(pendingId);
        pendingRemovals_.Clear();
    }
    pendingRemovals_.Push(id);
}

// Marks a live timer removed and queues its release; other ids are ignored.
void TimerLayering::MarkRemoved(std::int32_t id) {
    if (id <= 0) return;
    std::int32_t& tag = tags_[PlaceOf(id)];
    if (tag == id) {
        tag = -id;
    } else {
        if (overflow_.empty()) return;
        auto found = overflow_.find(id);
        if (found == overflow_.end() || found->second.removed) return;
        found->second.removed = true;
    }
    --liveCount_;
    ++staleEntries_;
    rmvQueue_.push_back(id);
}

// A released callback dies after its node is gone: its captures'
// destructors may add or remove timers, and must find the place taken by
// neither a live timer nor a free one.
void TimerLayering::ReleaseTableNode(std::size_t place, bool mayHaveDestructor) {
    if (!mayHaveDestructor || !callbacks_.HasDestructor(place)) [[likely]] {
        tags_[place] = 0;
        --nodesUsed_;
        return;
    }
    tags_[place] = kReleasingTag;
    callbacks_.DestroySide(place);
    tags_[place] = 0;
    --nodesUsed_;
}

void TimerLayering::ReleaseOverflowNode(std::int32_t id) {
    auto found = overflow_.find(id);
    if (found == overflow_.end()) return;
    Callback dying = std::move(found->second.callback);
    overflow_.erase(found);
    --nodesUsed_;
}

void TimerLayering::ReleaseIfRemoved(std::int32_t id) {
    const std::size_t place = PlaceOf(id);
    if (tags_[place] == -id) {
        ReleaseTableNode(place);
    } else if (!overflow_.empty()) {
        auto found = overflow_.find(id);
        if (found != overflow_.end() && found->second.removed) ReleaseOverflowNode(id);
    }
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
    // of timers no longer live are dropped on the way; only removals leave
    // such entries, so without any there is nothing to check. The checks are
    // branch-free: after many removals about any share of the entries can be
    // stale, in no order a predictor could learn.
    if (staleEntries_ == 0) {
        if (level == 0) {
            // A level-2 slot reached at its block boundary holds only timers
            // due within that block: all go to level 1. The cells' address
            // and the place mask are read once, not after every store.
            const auto prefetch = callbacks_.PrefetcherOf();
            const std::size_t mask = placeMask_;
            for (std::uint32_t k = moving.Size(); k-- > 0;) {
                const Entry entry = moving[k];
                prefetch(static_cast<std::uint32_t>(IdOf(entry)) & mask);
                LinkInFirstLevel(entry, true);
            }
        } else if (level == 1) {
            // A level-3 slot at its boundary holds timers due within 2^14
            // ticks: each goes to level 1 or 2.
            for (std::uint32_t k = moving.Size(); k-- > 0;) {
                if (moving[k].expire - lastTick_ < TVR_SIZE) [[unlikely]]
                    FileInFirstLevel(moving[k], true);
                else
                    FileInUpperLevel(0, moving[k], true);
            }
        } else {
            for (std::uint32_t k = moving.Size(); k-- > 0;) File(moving[k]);
        }
    } else {
        std::size_t dropped = 0;
        if (overflow_.empty()) {
            for (std::uint32_t k = moving.Size(); k-- > 0;) {
                const Entry& entry = moving[k];
                const bool live = tags_[PlaceOf(IdOf(entry))] == IdOf(entry);
                File(entry, live);
                dropped += live ? 0 : 1;
            }
        } else {
            for (std::uint32_t k = moving.Size(); k-- > 0;) {
                const Entry& entry = moving[k];
                const bool live = StateOf(IdOf(entry)) == State::Live;
                File(entry, live);
                dropped += live ? 0 : 1;
            }
        }
        staleEntries_ -= std::min(dropped, staleEntries_);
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
        const std::uint32_t key = slot[k].key;
        const std::int32_t id = static_cast<std::int32_t>(key & ~kLoopBit);
        // With no removed timer's entry left in the slots and no node outside
        // the table, the entry's timer is live in the table: no tag to read.
        if ((staleEntries_ | overflow_.size()) != 0 && tags_[PlaceOf(id)] != id) [[unlikely]] {
            FireOutsideTable(slot[k], now);
            continue;
        }
        // In place: nodes do not move during a run (see AllocateSlow).
        // Stays set when the callback fails: the release then looks.
        bool mayHaveDestructor = true;
        firingId_ = id;
        InvokeCallback([&] { mayHaveDestructor = callbacks_.Invoke(PlaceOf(id), now); });
        if (key & kLoopBit) [[unlikely]] {
            const std::size_t place = PlaceOf(id);
            const std::uint32_t interval = slot[k].expire - callbacks_.Start(place);
            callbacks_.SetStart(place, now);
            File(Entry{now + interval, key});
            continue;
        }
        // The callback may have removed its own timer: then it is no longer
        // counted live. A callback can only raise the stale count, so while
        // it is 0 the timer is still live.
        const std::size_t place = PlaceOf(id);
        if (staleEntries_ == 0 || tags_[place] == id) --liveCount_;
        ReleaseTableNode(place, mayHaveDestructor);
    }
    slot.EraseFront(count);
}

void TimerLayering::Run() {
    if (running_) return;
    running_ = true;
    if (!pendingRemovals_.Empty()) ReleasePendingRemovals();
    if (!rmvQueue_.empty()) DrainRemoved();
    if (staleEntries_ > liveCount_ / 2 + kStaleSlack) CompactSlots();
    if (nodesUsed_ > growAt_) GrowNodes();
    std::uint32_t now = tickSource_();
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
    if (found == overflow_.end() || found->second.removed) {
        if (staleEntries_ > 0) --staleEntries_;
        ReleaseIfRemoved(id);
        return;
    }
    // The map keeps the node's address while others are added.
    OverflowNode& node = found->second;
    firingId_ = id;
    InvokeCallback([&] { node.callback(Seconds(now - node.start)); });
    if (entry.key & kLoopBit) {
        const std::uint32_t interval = entry.expire - node.start;
        node.start = now;
        File(Entry{now + interval, entry.key});
    } else {
        if (!node.removed) --liveCount_;
        ReleaseOverflowNode(id);
    }
}

void TimerLayering::DrainRemoved() {
    // Releasing a callback may remove further timers: those wait for the
    // next run in a fresh queue.
    std::vector<std::int32_t> draining;
    draining.swap(rmvQueue_);
    const std::size_t count = draining.size();
    for (std::size_t k = 0; k < count; ++k) {
        if (k + kDrainLookahead < count) {
            const std::size_t ahead = PlaceOf(draining[k + kDrainLookahead]);
            __builtin_prefetch(&tags_[ahead]);
            callbacks_.Prefetch(ahead);
        }
        ReleaseIfRemoved(draining[k]);
    }
    if (rmvQueue_.empty()) {
        draining.clear();
        rmvQueue_.swap(draining);  // keep the capacity
    }
}

void TimerLayering::ReleasePendingRemovals() {
    // Releasing a callback may remove further timers: inside the run those
    // go to the removal queue, and the pending list is not touched.
    const std::uint32_t count = pendingRemovals_.Size();
    for (std::uint32_t k = 0; k < count; ++k) {
        if (k + kDrainLookahead < count) {
            const std::size_t ahead = PlaceOf(pendingRemovals_[k + kDrainLookahead]);
            __builtin_prefetch(&tags_[ahead], 1);
            callbacks_.PrefetchForRelease(ahead);
        }
        const std::int32_t id = pendingRemovals_[k];
        if (id <= 0) continue;
        const std::size_t place = PlaceOf(id);
        if (tags_[place] == id) {
            --liveCount_;
            ++staleEntries_;
            ReleaseTableNode(place);
        } else if (!overflow_.empty()) {
            auto found = overflow_.find(id);
            if (found == overflow_.end() || found->second.removed) continue;
            --liveCount_;
            ++staleEntries_;
            ReleaseOverflowNode(id);
        }
    }
    pendingRemovals_.Clear();
}

void TimerLayering::CompactSlots() {
    auto compact = [this](EntryList& slot) {
        if (overflow_.empty()) {
            // Branch-free, as in cascades; the tags are read at random.
            slot.Filter([this](const Entry& entry) { return tags_[PlaceOf(IdOf(entry))] == IdOf(entry); },
                        [this](const Entry& ahead) { __builtin_prefetch(&tags_[PlaceOf(IdOf(ahead))]); });
        } else {
            slot.Filter([this](const Entry& entry) { return StateOf(IdOf(entry)) == State::Live; },
                        [](const Entry&) {});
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
