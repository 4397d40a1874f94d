#include "luabind/State.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "luabind/Class.h"
#include "luabind/Error.h"

namespace luabind {
namespace {

// Exhausted memory is fatal: a Lua memory error could unwind through host
// frames holding C++ objects.
void* Reserve(std::size_t size) {
    void* block = std::malloc(size);
    if (!block) std::abort();
    return block;
}

}  // namespace

namespace detail {

// Blocks of up to kLargest bytes (most Lua objects: values, closures, small
// tables) are kept on free lists by size class, which spares malloc and free
// the churn of short-lived values; their memory goes back when the runtime
// closes. Larger blocks go to the C allocator.
class SmallBlocks {
public:
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kLargest = 128;
    static constexpr std::size_t kChunk = 64 * 1024;

    SmallBlocks() = default;
    SmallBlocks(const SmallBlocks&) = delete;
    SmallBlocks& operator=(const SmallBlocks&) = delete;
    ~SmallBlocks() {
        for (void* chunk : chunks_) std::free(chunk);
    }

    static bool Small(std::size_t size) { return size <= kLargest; }
    static std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

    void* Take(std::size_t size) {
        FreeBlock*& head = free_[ClassOf(size)];
        if (FreeBlock* block = head) [[likely]] {
            head = block->next;
            return block;
        }
        return Carve(size);
    }
    void Give(void* block, std::size_t size) {
        FreeBlock*& head = free_[ClassOf(size)];
        head = new (block) FreeBlock{head};
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    [[gnu::noinline]] void* Carve(std::size_t size) {
        std::size_t rounded = (ClassOf(size) + 1) * kGranule;
        if (static_cast<std::size_t>(end_ - cursor_) < rounded) {
            cursor_ = static_cast<char*>(Reserve(kChunk));
            end_ = cursor_ + kChunk;
            chunks_.push_back(cursor_);
        }
        void* block = cursor_;
        cursor_ += rounded;
        return block;
    }
    FreeBlock* free_[kLargest / kGranule] = {};
    std::vector<void*> chunks_;
    char* cursor_ = nullptr;
    char* end_ = nullptr;
};

}  // namespace detail

namespace {

// Growing, shrinking, and blocks too large for the free lists.
[[gnu::noinline]] void* Reallocate(detail::SmallBlocks& blocks, void* block, size_t oldSize, size_t size) {
    using Blocks = detail::SmallBlocks;
    bool wasSmall = block && Blocks::Small(oldSize);
    if (block && !wasSmall && size > Blocks::kLargest) {
        void* grown = std::realloc(block, size);
        if (!grown) std::abort();
        return grown;
    }
    if (wasSmall && Blocks::ClassOf(oldSize) == Blocks::ClassOf(size)) return block;
    void* moved = Blocks::Small(size) ? blocks.Take(size) : Reserve(size);
    if (block) {
        std::memcpy(moved, block, oldSize < size ? oldSize : size);
        if (wasSmall) blocks.Give(block, oldSize);
        else std::free(block);
    }
    return moved;
}

// Lua passes the old size of every existing block, which tells whether it
// came from the free lists; for a new block the old size is a type tag.
void* Allocate(void* data, void* block, size_t oldSize, size_t size) {
    using Blocks = detail::SmallBlocks;
    auto& blocks = *static_cast<Blocks*>(data);
    if (size == 0) {
        if (!block) return nullptr;
        if (Blocks::Small(oldSize)) blocks.Give(block, oldSize);
        else std::free(block);
        return nullptr;
    }
    if (!block && Blocks::Small(size)) return blocks.Take(size);
    return Reallocate(blocks, block, oldSize, size);
}

int Panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    engine::Log::Error(std::string("unprotected Lua error: ") + (message ? message : "?"));
    std::abort();
}

// Lua warnings (errors in finalizers among them) go to the engine log; a
// warning may come in pieces.
// Control messages ("@on", "@off") are not logged. Called from inside the
// Lua library: nothing may be thrown out of it.
void Warn(void* data, const char* message, int toContinue) noexcept {
    try {
        auto& text = *static_cast<std::string*>(data);
        text += message;
        if (toContinue) return;
        if (text.rfind('@', 0) != 0) engine::Log::Warning("[Lua] " + text);
        text.clear();
    } catch (...) {
    }
}

// No C++ exception may leave into the Lua library.
void PrintLine(const char* text) noexcept {
    try {
        engine::Log::Print(text);
    } catch (...) {
    }
}

// print goes to the terminal's standard output at any log level (the
// scripts talk to whoever runs the process), and to the log's listeners.
int Print(lua_State* L) {
    int count = lua_gettop(L);
    luaL_Buffer line;
    luaL_buffinit(L, &line);
    for (int i = 1; i <= count; ++i) {
        if (i > 1) luaL_addchar(&line, '\t');
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&line);
    }
    luaL_pushresult(&line);
    PrintLine(lua_tostring(L, -1));
    return 0;
}

int IsAlive(lua_State* L) {
    detail::Box* box = detail::ToBox(L, 1);
    lua_pushboolean(L, box && box->Get() != nullptr);
    return 1;
}

// Suspends the running coroutine until the awaiter completes; a failure of
// the resumed coroutine is raised to whoever completed the awaiter.
constexpr const char* kAwaitHelper = R"lua(
local host = ...
function host.Await(awaiter)
    if not awaiter.IsCompleted then
        local co, main = coroutine.running()
        if main then error("Host.Await must run inside a coroutine", 2) end
        awaiter:OnCompleted(function()
            local ok, err = coroutine.resume(co)
            if not ok then error(err, 0) end
        end)
        coroutine.yield()
    end
    return awaiter:GetResult()
end
)lua";

}  // namespace

State::State() {
    static std::atomic<std::uint64_t> serials{0};
    serial_ = ++serials;
    blocks_ = std::make_unique<detail::SmallBlocks>();
    L_ = lua_newstate(Allocate, blocks_.get());
    if (!L_) std::abort();
    lua_atpanic(L_, Panic);
    lua_setwarnf(L_, Warn, &warning_);
    core_ = std::make_shared<detail::Core>();
    core_->L = L_;
    *static_cast<State**>(lua_getextraspace(L_)) = this;
    luaL_openlibs(L_);
    lua_pushcfunction(L_, Print);
    lua_setglobal(L_, "print");

    lua_newtable(L_);
    lua_pushcfunction(L_, IsAlive);
    lua_setfield(L_, -2, "IsAlive");
    lua_setglobal(L_, kHostTableName);

    if (luaL_loadbufferx(L_, kAwaitHelper, std::char_traits<char>::length(kAwaitHelper), "=luabind", "t") != LUA_OK ||
        (lua_getglobal(L_, kHostTableName), lua_pcall(L_, 1, 0, 0)) != LUA_OK) {
        std::string message = lua_tostring(L_, -1);
        lua_close(L_);
        throw LuaError(message, {});
    }
    lua_getglobal(L_, kHostTableName);
    detail::MakeNamespace(L_, -1, kHostTableName);
    lua_pop(L_, 1);
}

State::~State() {
    lua_close(L_);
    std::lock_guard lock(core_->mutex);
    core_->L = nullptr;
    core_->released.clear();
}

std::shared_ptr<detail::Core> detail::CoreOf(lua_State* L) { return State::From(L).core_; }

std::vector<Ref> State::DoString(std::string_view code, const std::string& chunkName) {
    detail::StackRestore restore{L_, lua_gettop(L_)};
    int handler = detail::PushHandler(L_);
    int status = luaL_loadbufferx(L_, code.data(), code.size(), chunkName.c_str(), "t");
    if (status == LUA_OK) status = lua_pcall(L_, 0, LUA_MULTRET, handler);
    if (status != LUA_OK) detail::ThrowLuaError(L_, status, restore.top);
    std::vector<Ref> results;
    for (int i = handler + 1; i <= lua_gettop(L_); ++i) results.emplace_back(L_, i);
    return results;
}

Table State::Globals() const {
    lua_pushglobaltable(L_);
    Table table(L_, -1);
    lua_pop(L_, 1);
    return table;
}

Table State::HostTable() const {
    lua_getglobal(L_, kHostTableName);
    Table table(L_, -1);
    lua_pop(L_, 1);
    return table;
}

Table State::NewTable() const {
    lua_newtable(L_);
    Table table(L_, -1);
    lua_pop(L_, 1);
    return table;
}

State::TickResult State::Tick() {
    TickResult result;
    for (int anchor : core_->TakeReleased()) {
        luaL_unref(L_, LUA_REGISTRYINDEX, anchor);
        ++result.references;
    }
    detail::PurgeHandlers(L_);
    result.handles = detail::PurgeCache(L_);
    return result;
}

void State::FullGC() { lua_gc(L_, LUA_GCCOLLECT); }

std::size_t State::PendingReleases() const {
    std::lock_guard lock(core_->mutex);
    return core_->released.size();
}

}  // namespace luabind
