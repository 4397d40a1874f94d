#pragma once
// One Lua runtime with the host-class table. Owns the lua_State.
//
// Thread: every operation on the main thread, except that references (Ref)
// may be dropped on any thread: their release is queued and done by Tick.
// Memory: the runtime's allocator aborts the process when memory runs out,
// so the Lua API never raises memory errors; the only Lua errors a host
// function can meet are those of calls it protects itself.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "luabind/Ref.h"

namespace luabind {

namespace detail {
class SmallBlocks;
class MemberIndex;
}

// Name of the global table through which scripts reach host classes by full
// name ("Host.HotPatch.LuaManager").
inline constexpr const char* kHostTableName = "Host";

class State {
public:
    // Opens the standard libraries and creates the host-class table with the
    // helpers every runtime has (Host.Await, Host.IsAlive).
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    lua_State* L() const { return L_; }
    // The State owning the runtime of L (any of its threads).
    static State& From(lua_State* L) { return **static_cast<State**>(lua_getextraspace(L)); }
    // Unique for the process run, never reused (unlike addresses).
    std::uint64_t serial() const { return serial_; }

    // Runs a chunk in the global environment and answers its results.
    // Throws LuaError on a syntax or run-time error.
    std::vector<Ref> DoString(std::string_view code, const std::string& chunkName = "chunk");

    Table Globals() const;
    Table HostTable() const;
    Table NewTable() const;

    // Maintenance: releases references the host dropped and forgets cached
    // handles of destroyed objects. Returns how many of each were released.
    struct TickResult {
        std::size_t references = 0;
        std::size_t handles = 0;
    };
    TickResult Tick();
    // A full garbage collection (tests and restart).
    void FullGC();
    // References dropped by the host and not yet released.
    std::size_t PendingReleases() const;

    // The binding's member indexes of this runtime by class id (null where a
    // class has none yet).
    std::vector<std::unique_ptr<detail::MemberIndex>>& memberIndexes() { return memberIndexes_; }

private:
    friend std::shared_ptr<detail::Core> detail::CoreOf(lua_State* L);
    std::uint64_t serial_;
    std::unique_ptr<detail::SmallBlocks> blocks_;  // the runtime's small blocks; outlives L_
    lua_State* L_ = nullptr;
    std::string warning_;  // a warning arriving in pieces
    std::shared_ptr<detail::Core> core_;
    // Outlive L_: pointers into it stay valid while finalizers run at close.
    std::vector<std::unique_ptr<detail::MemberIndex>> memberIndexes_;
};

}  // namespace luabind
