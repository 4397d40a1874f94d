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
#include <atomic>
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
    // Cancels a live timer: it never fires again, and the next Run releases
    // its callback. Ids that are not live are ignored.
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
    // interval started at is kept with the callback, which a firing reads
    // anyway; the interval in force is expire - start.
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
    // walked or cascaded (or the slots are compacted) and is dropped then.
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

    // Callbacks by table place, built in place: a callback exists exactly
    // while its place's tag is non-zero, so filing one only writes its cell.
    // A cell holds the timer's start tick and the index of the function that
    // calls its callable. A plain callable of one word (a lambda capturing a
    // pointer, say) lives in the cell's last eight bytes: four cells a line,
    // so the cells a run fires stay few lines. Any other callable is built
    // as a whole Callback in the place's side cell, which its cell points to.
    class CallbackCells {
        struct Cell;

    public:
        explicit CallbackCells(std::size_t count) : cells_(new Cell[count]), sides_(new SideCell[count]) {}
        template <class F>
        void Construct(std::size_t place, std::uint32_t start, F&& callback) {
            using Stored = std::decay_t<F>;
            Cell& cell = cells_[place];
            if constexpr (kFitsCell<Stored>) {
                std::uint32_t caller = callerOf_<Stored>.load(std::memory_order_acquire);
                if (caller - 1 >= kCallerCapacity - 1) [[unlikely]]
                    caller = caller == kUnregistered ? RegisterCaller(callerOf_<Stored>, &InvokeInCell<Stored>) : caller;
                if (caller != kNoCaller) [[likely]] {
                    new (cell.bytes) Stored(std::forward<F>(callback));
                    cell.caller = caller;
                    cell.start = start;
                    return;
                }
            }
            Callback* side = new (&sides_[place]) Callback(std::forward<F>(callback));
            std::memcpy(cell.bytes, &side, sizeof side);
            cell.caller = kSideCaller;
            cell.start = start;
        }
        std::uint32_t Start(std::size_t place) const { return cells_[place].start; }
        void SetStart(std::size_t place, std::uint32_t start) { cells_[place].start = start; }
        // Calls with the milliseconds elapsed since the start tick up to now,
        // turned into seconds by the typed caller: a callable that ignores
        // them does not pay for that. Returns HasDestructor(place), known to
        // the caller without a load.
        bool Invoke(std::size_t place, std::uint32_t now) {
            Cell& cell = cells_[place];
            return callers_[cell.caller](cell.bytes, now - cell.start);
        }
        // False when the callback can simply be forgotten.
        bool HasDestructor(std::size_t place) const { return cells_[place].caller == kSideCaller; }
        // Destroys a callback that has a destructor.
        void DestroySide(std::size_t place) { Side(place).~Callback(); }
        // Moves out a callback that has a destructor; the place holds none
        // afterwards.
        Callback TakeSide(std::size_t place) {
            Callback taken = std::move(Side(place));
            Side(place).~Callback();
            return taken;
        }
        // Moves the callback to a free place of another table.
        void MoveTo(std::size_t place, CallbackCells& target, std::size_t targetPlace) {
            if (HasDestructor(place)) {
                target.Construct(targetPlace, Start(place), std::move(Side(place)));
                Side(place).~Callback();
            } else {
                target.cells_[targetPlace] = cells_[place];
            }
        }
        // Starts loading the cells a firing or a release reads, from the
        // cells' address taken once: a loop that also stores through other
        // pointers keeps it in a register.
        struct Prefetcher {
            const Cell* cells;
            void operator()(std::size_t place) const { __builtin_prefetch(cells + place); }
        };
        Prefetcher PrefetcherOf() const { return Prefetcher{cells_.get()}; }
        void Prefetch(std::size_t place) const { PrefetcherOf()(place); }
        // The same for a release, which also reads the side cell of a
        // callback with a destructor.
        void PrefetchForRelease(std::size_t place) const {
            Prefetch(place);
            __builtin_prefetch(&sides_[place], 1);
        }

    private:
        using CellCall = bool (*)(unsigned char* bytes, std::uint32_t elapsedMs);
        struct Cell {
            std::uint32_t caller;
            std::uint32_t start;
            alignas(void*) unsigned char bytes[sizeof(void*)];
        };
        static_assert(sizeof(Cell) == 16);
        // The typed callers in use, by index; index 0 calls a side cell's
        // Callback. A callable type gets its index on its first filing; past
        // the table's end further types go to side cells. The index of a
        // type is a constant-initialised variable: filing reads it with no
        // guard.
        static constexpr std::uint32_t kSideCaller = 0;
        static constexpr std::uint32_t kUnregistered = 0;
        static constexpr std::uint32_t kNoCaller = ~std::uint32_t{0};
        static constexpr std::uint32_t kCallerCapacity = 256;
        template <class T>
        static inline std::atomic<std::uint32_t> callerOf_{kUnregistered};
        [[gnu::noinline]] static std::uint32_t RegisterCaller(std::atomic<std::uint32_t>& index, CellCall call);
        static CellCall callers_[kCallerCapacity];
        struct SideCell {
            alignas(Callback) unsigned char bytes[sizeof(Callback)];
        };
        template <class T>
        static constexpr bool kFitsCell = sizeof(T) <= sizeof(void*) && alignof(T) <= alignof(void*) &&
                                          std::is_trivially_copyable_v<T> && !std::same_as<T, Callback>;
        template <class T>
        static bool InvokeInCell(unsigned char* bytes, std::uint32_t elapsedMs) {
            (*std::launder(reinterpret_cast<T*>(bytes)))(Seconds(elapsedMs));
            return false;
        }
        static bool InvokeSide(unsigned char* bytes, std::uint32_t elapsedMs) {
            Callback* side;
            std::memcpy(&side, bytes, sizeof side);
            (*side)(Seconds(elapsedMs));
            return true;
        }
        Callback& Side(std::size_t place) { return *std::launder(reinterpret_cast<Callback*>(&sides_[place])); }
        std::unique_ptr<Cell[]> cells_;
        std::unique_ptr<SideCell[]> sides_;
    };

    // Ids in arrival order. Queuing one within the capacity is a store and a
    // count: it is what a cancelled timer costs its caller.
    class IdBuffer {
    public:
        explicit IdBuffer(std::uint32_t capacity) : data_(new std::int32_t[capacity]), capacity_(capacity) {}
        bool HasRoom() const { return size_ < capacity_; }
        void PushWithinCapacity(std::int32_t id) { data_[size_++] = id; }
        // Doubles the capacity when full.
        void Push(std::int32_t id);
        std::uint32_t Size() const { return size_; }
        bool Empty() const { return size_ == 0; }
        std::int32_t operator[](std::uint32_t k) const { return data_[k]; }
        const std::int32_t* begin() const { return data_.get(); }
        const std::int32_t* end() const { return data_.get() + size_; }
        void Clear() { size_ = 0; }

    private:
        std::unique_ptr<std::int32_t[]> data_;
        std::uint32_t size_ = 0;
        std::uint32_t capacity_;
    };

    // An id whose table place is held by an older live timer, or that comes
    // while a run has the table full, keeps its node here.
    struct OverflowNode {
        Callback callback;
        std::uint32_t start = 0;
        bool removed = false;
    };

    enum class State { Absent, Live, Removed };
    std::size_t PlaceOf(std::int32_t id) const { return static_cast<std::uint32_t>(id) & placeMask_; }
    State StateOf(std::int32_t id) const;
    [[gnu::noinline]] void AllocateSlow(std::int32_t id, std::uint32_t start, Callback callback);
    void GrowNodes();
    [[gnu::noinline]] void RemoveTimerSlow(std::int32_t id);
    void MarkRemoved(std::int32_t id);
    bool RemovalPending(std::int32_t id) const;
    void ReleasePendingRemovals();
    // mayHaveDestructor false: the caller knows the callback has none.
    void ReleaseTableNode(std::size_t place, bool mayHaveDestructor = true);
    void ReleaseOverflowNode(std::int32_t id);
    void ReleaseIfRemoved(std::int32_t id);
    void File(const Entry& entry, bool keep = true);
    // The two halves of File, for cascades that know which one applies.
    // FileInFirstLevel takes an entry due within 256 ticks and leaves its tag
    // alone (File prefetches it while removed timers have entries left);
    // LinkInFirstLevel is the same once the callback's cell is prefetched.
    // FileInUpperLevel files into tvn_[level], level 0 being level 2.
    void FileInFirstLevel(const Entry& entry, bool keep);
    void LinkInFirstLevel(const Entry& entry, bool keep);
    void FileInUpperLevel(int level, const Entry& entry, bool keep);
    std::uint32_t Cascade(int level, std::uint32_t index);
    void CascadeAtBoundary();
    void ProcessSlot(std::uint32_t index, std::uint32_t now);
    [[gnu::noinline]] void FireOutsideTable(Entry entry, std::uint32_t now);
    void DrainRemoved();
    void CompactSlots();

    TickSource tickSource_;
    EntryList tv1_[TVR_SIZE];
    EntryList tvn_[4][TVN_SIZE];  // tv2_ .. tv5_
    // One bit per slot, set while the slot holds entries.
    std::uint64_t tv1Bits_[TVR_SIZE / 64] = {};
    std::uint64_t tvnBits_[4] = {};
    std::uint32_t lastTick_ = 0;
    // Removals made by callbacks, released by the next run.
    std::vector<std::int32_t> rmvQueue_;
    // Removals made between runs, unchecked until the next run.
    IdBuffer pendingRemovals_;
    std::int32_t currentTimerId_ = 0;
    std::int32_t firingId_ = 0;
    // Nodes by id: ids come in sequence, so the id's low bits pick the node's
    // place in the table. The table grows only outside callbacks, so a node
    // stays put while its callback runs.
    CallbackCells callbacks_;
    // Per place: the id of the live timer held there, its negation once
    // removed (until released), 0 when free. Four bytes a place keep the
    // liveness checks of removal and of the slot walks on dense lines.
    std::vector<std::int32_t> tags_;
    // The tag of a place whose callback is being destroyed: no id matches it
    // and adding skips it.
    static constexpr std::int32_t kReleasingTag = INT32_MIN;
    std::size_t placeMask_ = 0;
    std::size_t nodesUsed_ = 0;
    std::size_t growAt_ = 0;  // the table grows when a node would pass this
    std::unordered_map<std::int32_t, OverflowNode> overflow_;
    std::size_t liveCount_ = 0;  // pending removals still counted
    // Removals whose entries may still sit in slots; bounds the slot memory.
    std::size_t staleEntries_ = 0;
    bool running_ = false;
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
        callbacks_.Construct(place, now, std::forward<F>(callback));
        tags_[place] = id;
        ++nodesUsed_;
    } else {
        AllocateSlow(id, now, Callback(std::forward<F>(callback)));
    }
    ++liveCount_;
    File(Entry{now + intervalInMillionSeconds, static_cast<std::uint32_t>(id) | (isLoop ? kLoopBit : 0u)});
    return id;
}

[[gnu::always_inline]] inline void TimerLayering::RemoveTimer(std::int32_t timerId) {
    // Outside a run nothing can fire before the next one, so the removal
    // only queues the id; that run checks and releases it before walking.
    if (!running_ && pendingRemovals_.HasRoom()) [[likely]]
        pendingRemovals_.PushWithinCapacity(timerId);
    else
        RemoveTimerSlow(timerId);
}

[[gnu::always_inline]] inline void TimerLayering::FileInFirstLevel(const Entry& entry, bool keep) {
    // Due within 256 ticks: start loading the callback its firing calls.
    callbacks_.Prefetch(PlaceOf(IdOf(entry)));
    LinkInFirstLevel(entry, keep);
}

[[gnu::always_inline]] inline void TimerLayering::LinkInFirstLevel(const Entry& entry, bool keep) {
    const std::uint32_t index = entry.expire & TVR_MASK;
    tv1Bits_[index >> 6] |= std::uint64_t{keep} << (index & 63);
    tv1_[index].Push(entry, keep);
}

[[gnu::always_inline]] inline void TimerLayering::FileInUpperLevel(int level, const Entry& entry, bool keep) {
    const std::uint32_t index = (entry.expire >> (TVR_BITS + TVN_BITS * level)) & TVN_MASK;
    tvnBits_[level] |= std::uint64_t{keep} << index;
    tvn_[level][index].Push(entry, keep);
}

[[gnu::always_inline]] inline void TimerLayering::File(const Entry& entry, bool keep) {
    const std::uint32_t distance = entry.expire - lastTick_;
    if (distance < TVR_SIZE) {
        // The tag is read at firing only while removed timers may have
        // entries left.
        if (staleEntries_ != 0) __builtin_prefetch(&tags_[PlaceOf(IdOf(entry))]);
        FileInFirstLevel(entry, keep);
        return;
    }
    // Branch-free: added intervals vary in no order a predictor could learn.
    const int level = static_cast<int>(distance >= (1u << 14)) + static_cast<int>(distance >= (1u << 20)) +
                      static_cast<int>(distance >= (1u << 26));
    FileInUpperLevel(level, entry, keep);
}

}  // namespace tideshell
