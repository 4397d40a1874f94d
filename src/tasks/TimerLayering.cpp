#include "tasks/TimerLayering.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <string>

#include "engine/Clock.h"
#include "engine/Log.h"

namespace tideshell {

// One timer, or (without payload) the fixed head of a slot list.
struct TimerLayering::TimerNode {
    TimerNode* Prev = nullptr;
    TimerNode* Next = nullptr;
    Callback callback;
    std::int32_t Id = 0;
    std::uint32_t StartTime = 0;
    std::uint32_t ExpireTime = 0;
    std::uint32_t Interval = 0;
    bool IsLoop = false;
    bool IsRemoved = false;
    // Owned by the removal queue: only the drain gives the node back to the
    // pool, so a node released by a walk stays valid until then.
    bool queued = false;

    void AddAfter(TimerNode* other) {
        other->Prev = this;
        other->Next = Next;
        if (Next) Next->Prev = other;
        Next = other;
    }
    void Unlink() {
        if (Prev) Prev->Next = Next;
        if (Next) Next->Prev = Prev;
        Prev = nullptr;
        Next = nullptr;
    }
    void Release() {
        callback = nullptr;
        Prev = nullptr;
        Next = nullptr;
        IsRemoved = true;
    }
};

// Nodes live in fixed chunks, so a node never moves while callbacks run.
struct TimerLayering::NodePool {
    static constexpr std::size_t kChunkNodes = 1024;
    std::vector<std::unique_ptr<TimerNode[]>> chunks;
    TimerNode* free = nullptr;

    TimerNode* Acquire() {
        if (!free) Grow();
        TimerNode* node = free;
        free = node->Next;
        node->Next = nullptr;
        return node;
    }
    void Give(TimerNode* node) {
        node->Prev = nullptr;
        node->Next = free;
        free = node;
    }
    void Grow() {
        chunks.push_back(std::make_unique<TimerNode[]>(kChunkNodes));
        TimerNode* chunk = chunks.back().get();
        for (std::size_t i = kChunkNodes; i-- > 0;) Give(&chunk[i]);
    }
};

// id -> live node. Ids are handed out in sequence, so the id itself is the
// hash: neighbours land in neighbouring slots and probes stay short. Linear
// probing with backward-shift deletion keeps lookups free of tombstones.
class TimerLayering::IdTable {
public:
    IdTable() { entries_.resize(kInitialCapacity); }

    std::size_t Size() const { return size_; }

    void Insert(std::int32_t id, TimerNode* node) {
        if ((size_ + 1) * 2 > entries_.size()) Grow();
        Place(id, node);
        ++size_;
    }
    TimerNode* Find(std::int32_t id) const {
        if (id <= 0) return nullptr;
        std::size_t mask = entries_.size() - 1;
        for (std::size_t i = Home(id, mask);; i = (i + 1) & mask) {
            const Entry& entry = entries_[i];
            if (entry.id == id) return entry.node;
            if (entry.id == 0) return nullptr;
        }
    }
    TimerNode* Erase(std::int32_t id) {
        if (id <= 0) return nullptr;
        std::size_t mask = entries_.size() - 1;
        std::size_t hole = Home(id, mask);
        while (entries_[hole].id != id) {
            if (entries_[hole].id == 0) return nullptr;
            hole = (hole + 1) & mask;
        }
        TimerNode* node = entries_[hole].node;
        for (std::size_t j = (hole + 1) & mask; entries_[j].id != 0; j = (j + 1) & mask) {
            std::size_t home = Home(entries_[j].id, mask);
            // entries_[j] may fill the hole unless its home lies after the hole.
            if (((j - home) & mask) >= ((j - hole) & mask)) {
                entries_[hole] = entries_[j];
                hole = j;
            }
        }
        entries_[hole] = Entry{};
        --size_;
        return node;
    }

private:
    struct Entry {
        std::int32_t id = 0;
        TimerNode* node = nullptr;
    };
    static constexpr std::size_t kInitialCapacity = 1024;

    static std::size_t Home(std::int32_t id, std::size_t mask) { return static_cast<std::uint32_t>(id) & mask; }

    void Place(std::int32_t id, TimerNode* node) {
        std::size_t mask = entries_.size() - 1;
        std::size_t i = Home(id, mask);
        while (entries_[i].id != 0) i = (i + 1) & mask;
        entries_[i] = Entry{id, node};
    }
    void Grow() {
        std::vector<Entry> old(entries_.size() * 2);
        old.swap(entries_);
        for (const Entry& entry : old)
            if (entry.id != 0) Place(entry.id, entry.node);
    }

    std::vector<Entry> entries_;
    std::size_t size_ = 0;
};

namespace {

constexpr std::uint32_t kLevelShift[4] = {8, 14, 20, 26};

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

}  // namespace

TimerLayering::TimerLayering(TickSource tickSource)
    : tickSource_(tickSource ? std::move(tickSource) : TickSource(&engine::Clock::TickMilliseconds)),
      heads_(std::make_unique<TimerNode[]>(TVR_SIZE + 4 * TVN_SIZE)),
      tv1_(heads_.get()),
      tvn_{heads_.get() + TVR_SIZE, heads_.get() + TVR_SIZE + TVN_SIZE, heads_.get() + TVR_SIZE + 2 * TVN_SIZE,
           heads_.get() + TVR_SIZE + 3 * TVN_SIZE},
      timerNodes_(std::make_unique<IdTable>()),
      pool_(std::make_unique<NodePool>()) {
    lastTick_ = tickSource_();
}

TimerLayering::~TimerLayering() {
    // Callbacks go first, while the wheel is whole: a captured object may
    // remove its timer from its destructor.
    for (auto& chunk : pool_->chunks)
        for (std::size_t i = 0; i < NodePool::kChunkNodes; ++i) chunk[i].callback = nullptr;
}

std::int32_t TimerLayering::AddTimer(std::uint32_t intervalInMillionSeconds, bool isLoop, Callback callback) {
    std::uint32_t now = tickSource_();
    TimerNode* node = pool_->Acquire();
    node->Id = ++currentTimerId_;
    node->StartTime = now;
    node->ExpireTime = now + intervalInMillionSeconds;
    node->Interval = intervalInMillionSeconds;
    node->IsLoop = isLoop;
    node->IsRemoved = false;
    node->queued = false;
    node->callback = std::move(callback);
    FileNode(node);
    timerNodes_->Insert(node->Id, node);
    return node->Id;
}

void TimerLayering::RemoveTimer(std::int32_t timerId) {
    TimerNode* node = timerNodes_->Erase(timerId);
    if (!node) return;
    node->IsRemoved = true;
    node->queued = true;
    rmvQueue_.push_back(node);
}

std::size_t TimerLayering::LiveCount() const { return timerNodes_->Size(); }

bool TimerLayering::IsLive(std::int32_t timerId) const { return timerNodes_->Find(timerId) != nullptr; }

std::optional<TimerLayering::SlotPosition> TimerLayering::Locate(std::int32_t timerId) const {
    const TimerNode* node = timerNodes_->Find(timerId);
    if (!node) return std::nullopt;
    const TimerNode* first = heads_.get();
    auto isHead = [first](const TimerNode* candidate) {
        auto at = reinterpret_cast<std::uintptr_t>(candidate);
        auto begin = reinterpret_cast<std::uintptr_t>(first);
        return at >= begin && at < begin + (TVR_SIZE + 4 * TVN_SIZE) * sizeof(TimerNode);
    };
    const TimerNode* head = node->Prev;
    while (head && !isHead(head)) head = head->Prev;
    if (!head) return std::nullopt;
    auto offset = static_cast<std::uint32_t>(head - first);
    if (offset < TVR_SIZE) return SlotPosition{1, offset};
    offset -= TVR_SIZE;
    return SlotPosition{2 + static_cast<int>(offset / TVN_SIZE), offset % TVN_SIZE};
}

void TimerLayering::FileNode(TimerNode* node) {
    std::uint32_t expire = node->ExpireTime;
    std::uint32_t distance = expire - lastTick_;
    if (distance < TVR_SIZE) {
        std::uint32_t index = expire & TVR_MASK;
        SetBit(tv1Bits_, index);
        tv1_[index].AddAfter(node);
        return;
    }
    int level = distance < (1u << 14) ? 0 : distance < (1u << 20) ? 1 : distance < (1u << 26) ? 2 : 3;
    std::uint32_t index = (expire >> kLevelShift[level]) & TVN_MASK;
    tvnBits_[level] |= std::uint64_t{1} << index;
    tvn_[level][index].AddAfter(node);
}

std::uint32_t TimerLayering::Cascade(TimerNode* level, std::uint64_t* bits, std::uint32_t index) {
    if (!TestBit(bits, index)) return index;
    ClearBit(bits, index);
    TimerNode* node = level[index].Next;
    level[index].Next = nullptr;
    while (node) {
        TimerNode* next = node->Next;
        node->Prev = nullptr;
        node->Next = nullptr;
        FileNode(node);
        node = next;
    }
    return index;
}

void TimerLayering::CascadeAtBoundary() {
    std::uint32_t tick = lastTick_;
    if (Cascade(tvn_[0], &tvnBits_[0], (tick >> 8) & TVN_MASK) == 0 &&
        Cascade(tvn_[1], &tvnBits_[1], (tick >> 14) & TVN_MASK) == 0 &&
        Cascade(tvn_[2], &tvnBits_[2], (tick >> 20) & TVN_MASK) == 0) {
        Cascade(tvn_[3], &tvnBits_[3], tick >> 26);
    }
}

void TimerLayering::Run() {
    if (running_) return;
    running_ = true;
    DrainRemoved();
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
    TimerNode* node = tv1_[index].Next;
    tv1_[index].Next = nullptr;
    while (node) {
        // Read before handling: handling re-links or releases the node.
        TimerNode* next = node->Next;
        if (node->IsRemoved) {
            node->Release();
        } else {
            InvokeCallback(node, now);
            if (node->IsLoop) {
                node->StartTime = now;
                node->ExpireTime = now + node->Interval;
                node->Prev = nullptr;
                node->Next = nullptr;
                FileNode(node);
            } else {
                timerNodes_->Erase(node->Id);
                Finish(node);
            }
        }
        node = next;
    }
}

void TimerLayering::InvokeCallback(TimerNode* node, std::uint32_t now) {
    float elapsed = static_cast<float>(now - node->StartTime) / 1000.0f;
    try {
        node->callback(elapsed);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("执行定时器逻辑遇到错误：") + e.what());
    } catch (...) {
        engine::Log::Error("执行定时器逻辑遇到错误：unknown failure");
    }
}

void TimerLayering::Finish(TimerNode* node) {
    node->Release();
    if (!node->queued) pool_->Give(node);
}

void TimerLayering::DrainRemoved() {
    if (rmvQueue_.empty()) return;
    // Releasing a callback may remove further timers: those wait for the
    // next run in a fresh queue.
    std::vector<TimerNode*> draining;
    draining.swap(rmvQueue_);
    for (TimerNode* node : draining) {
        node->Unlink();
        node->Release();
        node->queued = false;
        pool_->Give(node);
    }
    if (rmvQueue_.empty()) {
        draining.clear();
        rmvQueue_.swap(draining);  // keep the capacity
    }
}

}  // namespace tideshell
