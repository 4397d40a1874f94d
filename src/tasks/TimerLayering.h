#pragma once
// TimerLayering: the hierarchical timing wheel behind every timer of the
// shell. Five levels, one millisecond resolution, driven by Run once per
// frame. Adding and removing cost constant time; a run costs one step per
// elapsed millisecond plus the timers that fall due, where empty slots are
// skipped through an occupancy bitmap per level (the result is the same as a
// walk of every millisecond).
//
// Firing rules callers rely on:
// - a timer due at tick T fires in the first run whose now is later than T;
// - timers due on one tick fire most recently filed first; a cascade
//   refiles a slot's timers in that order, which reverses it;
// - a repeating timer is re-armed from the run's now and fires at most once
//   per run;
// - all tick arithmetic is modulo 2^32, so the tick source may wrap.
//
// Thread: main thread only, no locks. Callbacks may add and remove timers
// (their own included); a removed timer that is due later in the same run
// does not fire. Run is not re-entrant: a Run called from inside a callback
// returns at once. Destroying the wheel from inside a callback is undefined.
// The process-wide wheel is held by TimerCore.
#include <climits>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tasks/TimerCallback.h"

namespace tideshell {

class TimerLayering {
public:
    static constexpr std::uint32_t TVR_BITS = 8;
    static constexpr std::uint32_t TVN_BITS = 6;
    static constexpr std::uint32_t TVR_SIZE = 1u << TVR_BITS;
    static constexpr std::uint32_t TVN_SIZE = 1u << TVN_BITS;
    static constexpr std::uint32_t TVR_MASK = TVR_SIZE - 1;
    static constexpr std::uint32_t TVN_MASK = TVN_SIZE - 1;

    // Called with the seconds elapsed since the timer's interval started,
    // measured at the now of the run that fires it.
    using Callback = TimerCallback;
    // The 32-bit millisecond tick; wraps after 2^32 ms.
    using TickSource = std::function<std::uint32_t()>;

    // The wheel starts at the tick source's current tick. An empty source
    // means engine::Clock::TickMilliseconds.
    explicit TimerLayering(TickSource tickSource = {});
    ~TimerLayering();
    TimerLayering(const TimerLayering&) = delete;
    TimerLayering& operator=(const TimerLayering&) = delete;

    // Files a timer due interval ms after the current tick and returns its
    // id (1 upward, never reused). The callback (anything a Callback can
    // hold) is built in the wheel's own storage and kept until the timer
    // finishes or is removed.
    template <class F>
        requires std::constructible_from<Callback, F&&>
    std::int32_t AddTimer(std::uint32_t intervalInMillionSeconds, bool isLoop, F&& callback);
    // Cancels a live timer: it never fires again. A callback without a
    // destructor is released at once; one with a destructor by the next Run,
    // before it fires anything (a timer removing itself from inside its own
    // callback: once that callback returns). Ids that are not live are
    // ignored.
    void RemoveTimer(std::int32_t timerId);
    // Processes every tick from the last processed one up to now - 1.
    void Run();

    // The next tick the wheel will process.
    std::uint32_t LastTick() const { return lastTick_; }
    // Inside a timer's callback: that timer's id.
    std::int32_t FiringTimerId() const { return firingId_; }
    // Live timers (added, not yet finished or removed).
    std::size_t LiveCount() const;
    bool IsLive(std::int32_t timerId) const;

    // Where a live timer is filed: level 1..5 and slot index (diagnostics).
    struct SlotPosition {
        int level;
        std::uint32_t index;
        bool operator==(const SlotPosition&) const = default;
    };
    std::optional<SlotPosition> Locate(std::int32_t timerId) const;

private:
    // A slot entry: eight bytes, so cascades move little. The tick its
    // interval started at is kept in the node, which a firing reads anyway;
    // the interval in force is expire - start.
    struct Entry {
        std::uint32_t expire;
        std::uint32_t key;  // the id, with kLoopBit for a repeating timer
    };
    static constexpr std::uint32_t kLoopBit = 0x80000000u;
    // What a callback is called with: the elapsed milliseconds in seconds.
    static float Seconds(std::uint32_t elapsedMs) { return static_cast<float>(elapsedMs) / 1000.0f; }
    static std::int32_t IdOf(const Entry& entry) { return static_cast<std::int32_t>(entry.key & ~kLoopBit); }

    // A slot: entries in filing order; walking from the back gives the most
    // recently filed first. A removed timer's entry stays until its slot is
    // walked (or the slots are compacted) and is dropped then.
    class EntryList {
    public:
        EntryList() = default;
        ~EntryList();
        EntryList(const EntryList&) = delete;
        EntryList& operator=(const EntryList&) = delete;
        void Swap(EntryList& other) noexcept;
        std::uint32_t Size() const { return size_; }
        bool Empty() const { return size_ == 0; }
        const Entry& operator[](std::uint32_t k) const { return data_[k]; }
        const Entry* begin() const { return data_; }
        const Entry* end() const { return data_ + size_; }
        // Writes the entry behind the last one and keeps it only when keep
        // holds, so a filtering walk needs no branch per entry.
        void Push(const Entry& entry, bool keep = true) {
            if (size_ == capacity_) [[unlikely]] Grow();
            data_[size_] = entry;
            size_ += keep ? 1 : 0;
        }
        void Clear() { size_ = 0; }
        // Drops the first count entries, keeping the rest in order.
        void EraseFront(std::uint32_t count);
        // Keeps the entries for which keep(entry) holds, in order, without a
        // branch per entry; lookahead(entry) is told of each entry some
        // places before keep is asked about it.
        template <class Keep, class Lookahead>
        void Filter(Keep keep, Lookahead lookahead) {
            constexpr std::uint32_t kAhead = 16;
            std::uint32_t kept = 0;
            for (std::uint32_t k = 0; k < size_; ++k) {
                if (k + kAhead < size_) lookahead(data_[k + kAhead]);
                const Entry entry = data_[k];
                data_[kept] = entry;
                kept += keep(entry) ? 1 : 0;
            }
            size_ = kept;
        }

    private:
        [[gnu::noinline]] void Grow();
        Entry* data_ = nullptr;
        std::uint32_t size_ = 0;
        std::uint32_t capacity_ = 0;
    };

    // A timer's node, one cache line: its start tick and its callable. The
    // node's tag, whether it is live and whether its callable needs a
    // destructor, is kept apart in a dense array: removing a timer whose
    // callable has none writes the tag alone, and a walk drops a removed
    // timer's entry on its tag without loading the node.
    struct alignas(64) Node {
        std::uint32_t start = 0;
        Callback callback;
    };
    static_assert(sizeof(Node) == 64);
    // A tag: the id of the live timer held at the place, with kReleaseBit
    // when its callable has a destructor to run; 0 when free.
    static constexpr std::uint32_t kReleaseBit = 0x80000000u;
    static constexpr std::uint32_t kIdMask = ~kReleaseBit;
    // The tag of a place whose callback waits for its release or is being
    // destroyed: no id matches it and adding skips it.
    static constexpr std::uint32_t kReleasingTag = kReleaseBit;
    static bool Holds(std::uint32_t tag, std::int32_t id) { return (tag & kIdMask) == static_cast<std::uint32_t>(id); }
    static std::uint32_t TagOf(std::int32_t id, const Callback& callback) {
        return static_cast<std::uint32_t>(id) | (callback.Plain() ? 0u : kReleaseBit);
    }

    // An id whose table place is held by an older live timer, or that comes
    // while a run has the table full, keeps its node here.
    struct OverflowNode {
        Callback callback;
        std::uint32_t start = 0;
        bool removed = false;
    };

    std::size_t PlaceOf(std::int32_t id) const { return static_cast<std::uint32_t>(id) & placeMask_; }
    [[gnu::noinline]] void AllocateSlow(std::int32_t id, std::uint32_t start, Callback callback);
    void GrowNodes();
    [[gnu::noinline]] void RemoveTimerSlow(std::int32_t id);
    // Frees the node; its callback dies after the place stops matching its id.
    void ReleaseTableNode(std::size_t place);
    void ReleaseOverflowNode(std::int32_t id);
    // Destroys the callbacks of the places in pendingReleases_.
    void ReleasePending();
    void File(const Entry& entry);
    // The two halves of File, for cascades that know which one applies.
    // FileInFirstLevel takes an entry due within 256 ticks and starts
    // loading the node its firing reads; LinkInFirstLevel is the same once
    // that is done. FileInUpperLevel files into tvn_[level], level 0 being
    // level 2.
    void FileInFirstLevel(const Entry& entry);
    void LinkInFirstLevel(const Entry& entry, bool keep = true);
    void FileInUpperLevel(int level, const Entry& entry);
    std::uint32_t Cascade(int level, std::uint32_t index);
    void CascadeAtBoundary();
    void ProcessSlot(std::uint32_t index, std::uint32_t now);
    [[gnu::noinline]] void FireOutsideTable(Entry entry, std::uint32_t now);
    // Stale entries tolerated beyond half the live timers before the run drops
    // them all from the slots, as it would unlink removed nodes from lists.
    // Compaction costs the entries it walks, at most three per stale entry it
    // drops, paid for by the removals that made them stale. Below that bound a
    // stale entry is dropped on its way into level 1, on its tag.
    static constexpr std::size_t kStaleSlack = 4096;
    // Releases, compaction or growth that a run does before it steps.
    bool UpkeepDue() const {
        return !pendingReleases_.empty() || staleEntries_ > liveCount_ / 2 + kStaleSlack || nodesUsed_ > growAt_;
    }
    // Run with its upkeep first, then Advance.
    [[gnu::noinline]] void RunWithUpkeep();
    // Steps every tick up to now - 1.
    [[gnu::noinline]] void Advance(std::uint32_t now);
    void CompactSlots();

    TickSource tickSource_;
    EntryList tv1_[TVR_SIZE];
    EntryList tvn_[4][TVN_SIZE];  // tv2_ .. tv5_
    // One bit per slot, set while the slot holds entries.
    std::uint64_t tv1Bits_[TVR_SIZE / 64] = {};
    std::uint64_t tvnBits_[4] = {};
    std::uint32_t lastTick_ = 0;
    std::int32_t currentTimerId_ = 0;
    std::int32_t firingId_ = 0;
    // Nodes by id: ids come in sequence, so the id's low bits pick the node's
    // place in the table. The table grows only outside callbacks and
    // releases, so a node stays put while its callback runs or dies.
    std::unique_ptr<Node[]> nodes_;
    std::unique_ptr<std::uint32_t[]> tags_;  // by place, as the nodes
    // Set when the firing timer's callback removes that timer: the walk
    // releases it once the callback returns.
    bool firingRemoved_ = false;
    // Places of removed timers whose callbacks have destructors, released
    // together by the next run: one pass that loads each node ahead of its
    // release, where releasing at the removal would wait on every one.
    std::vector<std::uint32_t> pendingReleases_;
    std::size_t placeMask_ = 0;
    std::size_t nodesUsed_ = 0;
    std::size_t growAt_ = 0;  // the table grows when a node would pass this
    std::unordered_map<std::int32_t, OverflowNode> overflow_;
    std::size_t liveCount_ = 0;
    // Entries of removed timers still in the slots; bounds the slot memory.
    std::size_t staleEntries_ = 0;
    bool running_ = false;
    // Callbacks being destroyed outside a run: the table must not grow
    // under them either.
    int releasing_ = 0;
};

// The add and remove paths are inline, their rare branches out of line:
// they are what callers pay per timer.

template <class F>
    requires std::constructible_from<TimerLayering::Callback, F&&>
[[gnu::always_inline]] inline std::int32_t TimerLayering::AddTimer(std::uint32_t intervalInMillionSeconds, bool isLoop,
                                                                   F&& callback) {
    const std::uint32_t now = tickSource_();
    const std::int32_t id = ++currentTimerId_;
    const std::size_t place = PlaceOf(id);
    if (nodesUsed_ < growAt_ && tags_[place] == 0) [[likely]] {
        Node& node = nodes_[place];
        if constexpr (std::same_as<std::remove_cvref_t<F>, Callback>)
            node.callback = std::move(callback);
        else
            node.callback.Emplace(std::forward<F>(callback));
        node.start = now;
        tags_[place] = TagOf(id, node.callback);
        ++nodesUsed_;
    } else {
        AllocateSlow(id, now, Callback(std::forward<F>(callback)));
    }
    ++liveCount_;
    File(Entry{now + intervalInMillionSeconds, static_cast<std::uint32_t>(id) | (isLoop ? kLoopBit : 0u)});
    return id;
}

[[gnu::always_inline]] inline void TimerLayering::RemoveTimer(std::int32_t timerId) {
    // A live timer in the table, not the one firing: its node is released at
    // once, and its entry is left to be dropped where its slot is walked. A
    // callable without a destructor is released by clearing its tag.
    if (timerId > 0) [[likely]] {
        const std::size_t place = PlaceOf(timerId);
        const std::uint32_t tag = tags_[place];
        if (Holds(tag, timerId) && timerId != firingId_) [[likely]] {
            --liveCount_;
            ++staleEntries_;
            if (tag & kReleaseBit) {
                tags_[place] = kReleasingTag;
                pendingReleases_.push_back(static_cast<std::uint32_t>(place));
            } else {
                tags_[place] = 0;
                --nodesUsed_;
            }
            return;
        }
    }
    RemoveTimerSlow(timerId);
}

// A quiet run is taken inline: no upkeep is due, the next tick is no level
// boundary, and the ticks up to now - 1 lie in its bitmap word with none of
// their slots occupied. Anything else steps out of line.
[[gnu::always_inline]] inline void TimerLayering::Run() {
    if (running_ || UpkeepDue()) [[unlikely]] {
        RunWithUpkeep();
        return;
    }
    const std::uint32_t now = tickSource_();
    const std::uint32_t remaining = now - lastTick_;
    const std::uint32_t index = lastTick_ & TVR_MASK;
    const std::uint32_t bit = index & 63;
    // remaining in 1 .. 64 - bit, so both shifts stay below 64.
    if (index != 0 && remaining - 1 < 64 - bit &&
        (tv1Bits_[index >> 6] & ((~std::uint64_t{0} >> (64 - remaining)) << bit)) == 0) [[likely]] {
        lastTick_ = now;
        return;
    }
    Advance(now);
}

[[gnu::always_inline]] inline void TimerLayering::FileInFirstLevel(const Entry& entry) {
    // Due within 256 ticks: start loading the node its firing reads.
    __builtin_prefetch(&nodes_[PlaceOf(IdOf(entry))]);
    __builtin_prefetch(&tags_[PlaceOf(IdOf(entry))]);
    LinkInFirstLevel(entry);
}

[[gnu::always_inline]] inline void TimerLayering::LinkInFirstLevel(const Entry& entry, bool keep) {
    const std::uint32_t index = entry.expire & TVR_MASK;
    tv1Bits_[index >> 6] |= std::uint64_t{keep} << (index & 63);
    tv1_[index].Push(entry, keep);
}

[[gnu::always_inline]] inline void TimerLayering::FileInUpperLevel(int level, const Entry& entry) {
    const std::uint32_t index = (entry.expire >> (TVR_BITS + TVN_BITS * level)) & TVN_MASK;
    tvnBits_[level] |= std::uint64_t{1} << index;
    tvn_[level][index].Push(entry);
}

[[gnu::always_inline]] inline void TimerLayering::File(const Entry& entry) {
    const std::uint32_t distance = entry.expire - lastTick_;
    if (distance < TVR_SIZE) {
        FileInFirstLevel(entry);
        return;
    }
    // Branch-free: added intervals vary in no order a predictor could learn.
    const int level = static_cast<int>(distance >= (1u << 14)) + static_cast<int>(distance >= (1u << 20)) +
                      static_cast<int>(distance >= (1u << 26));
    FileInUpperLevel(level, entry);
}

}  // namespace tideshell
