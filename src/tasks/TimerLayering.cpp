#include "tasks/TimerLayering.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <string>
#include <utility>

#include "engine/Clock.h"
#include "engine/Log.h"

namespace tideshell {
namespace {

constexpr std::uint32_t kLevelShift[4] = {8, 14, 20, 26};
constexpr std::size_t kInitialNodes = 1024;
// Stale entries tolerated beyond twice the live timers before the slots are
// compacted; compaction costs the entries it walks, paid for by the removals
// that made them stale.
constexpr std::size_t kStaleSlack = 4096;

void SetBit(std::uint64_t* bits, std::uint32_t index) { bits[index >> 6] |= std::uint64_t{1} << (index & 63); }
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

void InvokeCallback(const TimerLayering::Callback& callback, float elapsed) {
    try {
        callback(elapsed);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("执行定时器逻辑遇到错误：") + e.what());
    } catch (...) {
        engine::Log::Error("执行定时器逻辑遇到错误：unknown failure");
    }
}

}  // namespace

TimerLayering::TimerLayering(TickSource tickSource)
    : tickSource_(tickSource ? std::move(tickSource) : TickSource(&engine::Clock::TickMilliseconds)),
      tv1_(TVR_SIZE),
      tvn_{std::vector<Slot>(TVN_SIZE), std::vector<Slot>(TVN_SIZE), std::vector<Slot>(TVN_SIZE),
           std::vector<Slot>(TVN_SIZE)},
      metas_(kInitialNodes),
      callbacks_(kInitialNodes),
      tags_(kInitialNodes) {
    lastTick_ = tickSource_();
}

TimerLayering::~TimerLayering() {
    // Callbacks go first, while the wheel is whole: a captured object may
    // remove its timer from its destructor.
    std::vector<Callback> dying;
    for (std::size_t place = 0; place < tags_.size(); ++place)
        if (tags_[place] != 0) dying.push_back(std::move(callbacks_[place]));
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
    return found->second.meta.removed ? State::Removed : State::Live;
}

TimerLayering::Node TimerLayering::Lookup(std::int32_t id) {
    if (id <= 0) return {nullptr, nullptr};
    std::size_t place = PlaceOf(id);
    std::int32_t tag = tags_[place];
    if (tag == id || tag == -id) return {&metas_[place], &callbacks_[place]};
    if (overflow_.empty()) return {nullptr, nullptr};
    auto found = overflow_.find(id);
    if (found == overflow_.end()) return {nullptr, nullptr};
    return {&found->second.meta, &found->second.callback};
}

TimerLayering::Node TimerLayering::Allocate(std::int32_t id) {
    // Never grown inside a run: callbacks run in place in the table, so
    // while one runs, a full table sends new nodes to the overflow map.
    if (!running_ && NodesCrowded(1)) GrowNodes();
    ++nodesUsed_;
    std::size_t place = PlaceOf(id);
    if (tags_[place] == 0) {
        tags_[place] = id;
        metas_[place].id = id;
        return {&metas_[place], &callbacks_[place]};
    }
    NodeData& node = overflow_[id];
    node.meta.id = id;
    node.meta.removed = false;
    return {&node.meta, &node.callback};
}

bool TimerLayering::NodesCrowded(std::size_t adding) const {
    return (nodesUsed_ + adding) * 8 > metas_.size() * 7;
}

void TimerLayering::GrowNodes() {
    std::vector<Meta> oldMetas(metas_.size() * 2);
    oldMetas.swap(metas_);
    std::vector<Callback> oldCallbacks(callbacks_.size() * 2);
    oldCallbacks.swap(callbacks_);
    std::vector<std::int32_t> oldTags(tags_.size() * 2);
    oldTags.swap(tags_);
    std::unordered_map<std::int32_t, NodeData> overflow;
    overflow.swap(overflow_);
    // In the table the tag's sign says removed; in the overflow map the
    // node's own flag does.
    auto place = [this](Meta& meta, Callback& callback, bool removed) {
        std::size_t target = PlaceOf(meta.id);
        if (tags_[target] == 0) {
            tags_[target] = removed ? -meta.id : meta.id;
            metas_[target] = meta;
            callbacks_[target] = std::move(callback);
        } else {
            NodeData& node = overflow_[meta.id];
            node.meta = meta;
            node.meta.removed = removed;
            node.callback = std::move(callback);
        }
    };
    for (std::size_t k = 0; k < oldTags.size(); ++k)
        if (oldTags[k] != 0) place(oldMetas[k], oldCallbacks[k], oldTags[k] < 0);
    for (auto& [id, node] : overflow) place(node.meta, node.callback, node.meta.removed);
}

void TimerLayering::ReleaseNode(std::int32_t id) {
    if (Node node = Lookup(id)) ReleaseNode(id, node);
}

void TimerLayering::ReleaseNode(std::int32_t id, Node node) {
    // The callback dies after the node is gone: its captures' destructors
    // may add or remove timers.
    Callback dying = std::move(*node.callback);
    std::size_t place = PlaceOf(id);
    if (node.meta == &metas_[place]) {
        tags_[place] = 0;
        node.meta->id = 0;
        *node.callback = nullptr;
    } else {
        overflow_.erase(id);
    }
    --nodesUsed_;
}

std::int32_t TimerLayering::AddTimer(std::uint32_t intervalInMillionSeconds, bool isLoop, Callback callback) {
    std::uint32_t now = tickSource_();
    std::int32_t id = ++currentTimerId_;
    Node node = Allocate(id);
    node.meta->start = now;
    node.meta->interval = intervalInMillionSeconds;
    node.meta->loop = isLoop;
    *node.callback = std::move(callback);
    ++liveCount_;
    File(Entry{now + intervalInMillionSeconds, id});
    return id;
}

void TimerLayering::RemoveTimer(std::int32_t timerId) {
    if (timerId <= 0) return;
    // A table node is marked in its tag alone: removal touches no node line.
    std::int32_t& tag = tags_[PlaceOf(timerId)];
    if (tag == timerId) {
        tag = -timerId;
    } else {
        if (overflow_.empty()) return;
        auto found = overflow_.find(timerId);
        if (found == overflow_.end() || found->second.meta.removed) return;
        found->second.meta.removed = true;
    }
    --liveCount_;
    ++staleEntries_;
    rmvQueue_.push_back(timerId);
}

std::size_t TimerLayering::LiveCount() const { return liveCount_; }

bool TimerLayering::IsLive(std::int32_t timerId) const { return StateOf(timerId) == State::Live; }

std::optional<TimerLayering::SlotPosition> TimerLayering::Locate(std::int32_t timerId) const {
    if (!IsLive(timerId)) return std::nullopt;
    auto holds = [timerId](const Slot& slot) {
        return std::any_of(slot.begin(), slot.end(), [timerId](const Entry& entry) { return entry.id == timerId; });
    };
    for (std::uint32_t index = 0; index < TVR_SIZE; ++index)
        if (holds(tv1_[index])) return SlotPosition{1, index};
    for (int level = 0; level < 4; ++level)
        for (std::uint32_t index = 0; index < TVN_SIZE; ++index)
            if (holds(tvn_[level][index])) return SlotPosition{2 + level, index};
    return std::nullopt;
}

void TimerLayering::File(Entry entry) {
    std::uint32_t distance = entry.expire - lastTick_;
    if (distance < TVR_SIZE) {
        std::uint32_t index = entry.expire & TVR_MASK;
        // Due within 256 ticks: start loading the node its firing will read.
        std::size_t place = PlaceOf(entry.id);
        __builtin_prefetch(&metas_[place], 1);
        __builtin_prefetch(&callbacks_[place], 1);
        SetBit(tv1Bits_, index);
        tv1_[index].push_back(entry);
        return;
    }
    int level = distance < (1u << 14) ? 0 : distance < (1u << 20) ? 1 : distance < (1u << 26) ? 2 : 3;
    std::uint32_t index = (entry.expire >> kLevelShift[level]) & TVN_MASK;
    tvnBits_[level] |= std::uint64_t{1} << index;
    tvn_[level][index].push_back(entry);
}

std::uint32_t TimerLayering::Cascade(int level, std::uint32_t index) {
    if (!TestBit(&tvnBits_[level], index)) return index;
    tvnBits_[level] &= ~(std::uint64_t{1} << index);
    Slot moving;
    moving.swap(tvn_[level][index]);
    // Most recently filed first, each to the head of its new slot.
    for (std::size_t k = moving.size(); k-- > 0;) {
        // An entry whose node is already released can go now, off the tags;
        // a removed node not yet released keeps its entry for its release.
        // Only removals leave such entries: without any, nothing to check.
        if (staleEntries_ > 0 && StateOf(moving[k].id) == State::Absent) {
            if (staleEntries_ > 0) --staleEntries_;
            continue;
        }
        File(moving[k]);
    }
    moving.clear();
    if (tvn_[level][index].empty()) moving.swap(tvn_[level][index]);  // keep the capacity
    return index;
}

void TimerLayering::CascadeAtBoundary() {
    std::uint32_t tick = lastTick_;
    if (Cascade(0, (tick >> 8) & TVN_MASK) == 0 && Cascade(1, (tick >> 14) & TVN_MASK) == 0 &&
        Cascade(2, (tick >> 20) & TVN_MASK) == 0) {
        Cascade(3, tick >> 26);
    }
}

void TimerLayering::Run() {
    if (running_) return;
    running_ = true;
    if (!rmvQueue_.empty()) DrainRemoved();
    if (staleEntries_ > 2 * liveCount_ + kStaleSlack) CompactSlots();
    if (NodesCrowded(0)) GrowNodes();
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

void TimerLayering::ProcessSlot(std::uint32_t index, std::uint32_t now) {
    ClearBit(tv1Bits_, index);
    Slot walk;
    walk.swap(tv1_[index]);
    for (std::size_t k = walk.size(); k-- > 0;) {
        const std::int32_t id = walk[k].id;
        State state = StateOf(id);
        if (state != State::Live) {
            if (staleEntries_ > 0) --staleEntries_;
            if (state == State::Removed) ReleaseNode(id);
            continue;
        }
        Node node = Lookup(id);
        // In place: nodes do not move during a run (see Allocate).
        InvokeCallback(*node.callback, static_cast<float>(now - node.meta->start) / 1000.0f);
        if (node.meta->loop) {
            node.meta->start = now;
            File(Entry{now + node.meta->interval, id});
        } else {
            if (StateOf(id) == State::Live) --liveCount_;
            ReleaseNode(id, node);
        }
    }
    walk.clear();
    if (tv1_[index].empty()) walk.swap(tv1_[index]);  // keep the capacity
}

void TimerLayering::DrainRemoved() {
    // Releasing a callback may remove further timers: those wait for the
    // next run in a fresh queue.
    std::vector<std::int32_t> draining;
    draining.swap(rmvQueue_);
    for (std::int32_t id : draining) {
        if (StateOf(id) == State::Removed) ReleaseNode(id);
    }
    if (rmvQueue_.empty()) {
        draining.clear();
        rmvQueue_.swap(draining);  // keep the capacity
    }
}

void TimerLayering::CompactSlots() {
    auto compact = [this](Slot& slot) {
        std::erase_if(slot, [this](const Entry& entry) { return StateOf(entry.id) != State::Live; });
        return !slot.empty();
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
