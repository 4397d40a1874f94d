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
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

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
    using Callback = std::function<void(float)>;
    // The 32-bit millisecond tick; wraps after 2^32 ms.
    using TickSource = std::function<std::uint32_t()>;

    // The wheel starts at the tick source's current tick. An empty source
    // means engine::Clock::TickMilliseconds.
    explicit TimerLayering(TickSource tickSource = {});
    ~TimerLayering();
    TimerLayering(const TimerLayering&) = delete;
    TimerLayering& operator=(const TimerLayering&) = delete;

    // Files a timer due interval ms after the current tick and returns its
    // id (1 upward, never reused). The callback is kept until the timer
    // finishes or is removed.
    std::int32_t AddTimer(std::uint32_t intervalInMillionSeconds, bool isLoop, Callback callback);
    // Cancels a live timer; ids that are not live are ignored. The node is
    // unlinked at the next Run.
    void RemoveTimer(std::int32_t timerId);
    // Processes every tick from the last processed one up to now - 1.
    void Run();

    // The next tick the wheel will process.
    std::uint32_t LastTick() const { return lastTick_; }
    // Live timers (added, not yet finished or removed).
    std::size_t LiveCount() const;
    bool IsLive(std::int32_t timerId) const;

    // Where a live timer is linked: level 1..5 and slot index (diagnostics).
    struct SlotPosition {
        int level;
        std::uint32_t index;
        bool operator==(const SlotPosition&) const = default;
    };
    std::optional<SlotPosition> Locate(std::int32_t timerId) const;

private:
    // A slot holds (expiry, id) pairs in filing order; walking it from the
    // back gives the most recently filed first. A removed timer's pair stays
    // until its slot is walked (or the slots are compacted) and is skipped.
    struct Entry {
        std::uint32_t expire;
        std::int32_t id;
    };
    using Slot = std::vector<Entry>;
    struct Meta {
        std::int32_t id = 0;  // 0: free
        std::uint32_t start = 0;
        std::uint32_t interval = 0;
        bool loop = false;
        bool removed = false;  // overflow nodes; a table node's tag says it
    };
    struct Node {
        Meta* meta;
        Callback* callback;
        explicit operator bool() const { return meta != nullptr; }
    };
    // A node of the overflow map; table nodes keep the parts apart.
    struct NodeData {
        Meta meta;
        Callback callback;
    };

    enum class State { Absent, Live, Removed };
    std::size_t PlaceOf(std::int32_t id) const { return static_cast<std::uint32_t>(id) & (metas_.size() - 1); }
    State StateOf(std::int32_t id) const;
    Node Lookup(std::int32_t id);
    Node Allocate(std::int32_t id);
    bool NodesCrowded(std::size_t adding) const;
    void GrowNodes();
    void ReleaseNode(std::int32_t id);
    void ReleaseNode(std::int32_t id, Node node);
    void File(Entry entry);
    std::uint32_t Cascade(int level, std::uint32_t index);
    void CascadeAtBoundary();
    void ProcessSlot(std::uint32_t index, std::uint32_t now);
    void DrainRemoved();
    void CompactSlots();

    TickSource tickSource_;
    std::vector<Slot> tv1_;
    std::vector<Slot> tvn_[4];  // tv2_ .. tv5_
    // One bit per slot, set while the slot holds entries.
    std::uint64_t tv1Bits_[TVR_SIZE / 64] = {};
    std::uint64_t tvnBits_[4] = {};
    std::uint32_t lastTick_ = 0;
    std::vector<std::int32_t> rmvQueue_;
    std::int32_t currentTimerId_ = 0;
    // Nodes by id: ids come in sequence, so the id's low bits pick the node's
    // place; an id whose place is held by an older live timer, or that comes
    // while a run has the table full, lives in overflow_. The table grows
    // only outside callbacks, so a node stays put while its callback runs.
    // The table keeps a node's record and its callback in separate arrays
    // by place, so adds write and firings read dense lines.
    std::vector<Meta> metas_;
    std::vector<Callback> callbacks_;
    // Per place of the table: the id of the live timer held there, its negation
    // once removed (until released), 0 when free. Four bytes a place keep
    // the liveness checks of removal and of the slot walk off the node lines.
    std::vector<std::int32_t> tags_;
    std::unordered_map<std::int32_t, NodeData> overflow_;
    std::size_t nodesUsed_ = 0;
    std::size_t liveCount_ = 0;
    // Removals whose entries may still sit in slots; bounds the slot memory.
    std::size_t staleEntries_ = 0;
    bool running_ = false;
};

}  // namespace tideshell
