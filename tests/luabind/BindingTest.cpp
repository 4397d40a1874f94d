#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"
#include "luabind/Luabind.h"

namespace {

// A scene-object stand-in: owned by the test, reached from Lua by handle.
struct Node {
    explicit Node(std::string n);
    virtual ~Node();
    virtual std::string Kind() const { return "node"; }
    int Shake() { return shakes += 1; }
    int Shake(double power) { return shakes += static_cast<int>(power * 10); }
    std::string Describe(const std::string& prefix) const { return prefix + name; }

    std::string name;
    int shakes = 0;
    int id;
};

struct Panel : Node {
    using Node::Node;
    std::string Kind() const override { return "panel"; }
    int layer = 4;
};

std::unordered_map<int, Node*>& LiveNodes() {
    static std::unordered_map<int, Node*> nodes;
    return nodes;
}

Node::Node(std::string n) : name(std::move(n)) {
    static int next = 0;
    id = ++next;
    LiveNodes()[id] = this;
}
Node::~Node() { LiveNodes().erase(id); }

enum class Layer { Normal = 4, Top = 7 };

struct Counter {
    static int created;
    int value = 0;
};
int Counter::created = 0;

}  // namespace

template <class T>
    requires std::derived_from<T, Node>
struct luabind::WeakReference<T> {
    using Handle = int;
    static Handle Make(T* node) { return node->id; }
    static T* Resolve(Handle id) {
        auto found = LiveNodes().find(id);
        return found == LiveNodes().end() ? nullptr : static_cast<T*>(found->second);
    }
};

namespace {

using luabind::LuaError;

class BindingTest : public ::testing::Test {
protected:
    BindingTest() {
        luabind::Class<Node>(state, "Scene.Node")
            .Function("Shake", static_cast<int (Node::*)()>(&Node::Shake),
                      static_cast<int (Node::*)(double)>(&Node::Shake))
            .Function("Describe", &Node::Describe)
            .Function("Kind", &Node::Kind)
            .Field("name", &Node::name)
            .Property("shakes", [](Node& n) { return n.shakes; })
            .Constant("MAX_SHAKE", 10);
        luabind::Class<Panel>(state, "Scene.UI.Panel").Base<Node>().Field("layer", &Panel::layer);
        luabind::Enum<Layer>(state, "Scene.Layer", {{"Normal", Layer::Normal}, {"Top", Layer::Top}});
        luabind::Class<Counter>(state, "Counter")
            .StaticField("created", &Counter::created)
            .StaticFunction("Make", [] { ++Counter::created; return Counter{}; })
            .Field("value", &Counter::value);
    }

    template <class T>
    T Eval(const std::string& expression) {
        auto results = state.DoString("return " + expression);
        results.at(0).Push(state.L());
        T value = luabind::Get<T>(state.L(), -1);
        lua_pop(state.L(), 1);
        return value;
    }

    void SetGlobal(const char* name, auto&& value) { state.Globals().RawSet(name, value); }

    luabind::State state;
};

TEST_F(BindingTest, ClassesReachableByFullNameWithOverloadsPropertiesAndBases) {
    Panel panel("shop");
    SetGlobal("panel", &panel);
    Node* asBase = &panel;
    SetGlobal("same", asBase);
    EXPECT_EQ(Eval<int>("panel:Shake()"), 1);
    EXPECT_EQ(Eval<int>("panel:Shake(0.5)"), 6);  // overload by argument count
    EXPECT_EQ(Eval<std::string>("panel:Describe('wnd ')"), "wnd shop");
    EXPECT_EQ(Eval<std::string>("panel:Kind()"), "panel");  // virtual through the base binding
    EXPECT_EQ(Eval<int>("panel.shakes"), 6);
    EXPECT_EQ(Eval<int>("panel.layer"), 4);
    state.DoString("panel.name = 'bag'; panel.layer = Host.Scene.Layer.Top");
    EXPECT_EQ(panel.name, "bag");
    EXPECT_EQ(panel.layer, 7);
    EXPECT_TRUE(Eval<bool>("panel == same"));  // a Node* of a Panel reaches Lua as the same Panel
    EXPECT_EQ(Eval<int>("Host.Scene.Node.MAX_SHAKE"), 10);
    EXPECT_EQ(Eval<int>("Host.Scene.Layer.Normal"), 4);
    EXPECT_EQ(Eval<int>("(function() local c = Host.Counter.Make(); c.value = 3; return c.value end)()"), 3);
    state.DoString("Host.Counter.created = Host.Counter.created + 10");
    EXPECT_EQ(Counter::created, 11);

    try {
        state.DoString("panel:Shake('hard')");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_NE(std::string(e.what()).find("no overload of Scene.Node.Shake takes (Scene.UI.Panel, string)"),
                  std::string::npos) << e.what();
    }
    try {
        state.DoString("panel.Describe(42)");  // '.' instead of ':'
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_NE(std::string(e.what()).find("bad argument #1 (expected Scene.Node, got number)"), std::string::npos)
            << e.what();
    }
    EXPECT_THROW(state.DoString("panel.missing = 1"), LuaError);
}

TEST_F(BindingTest, ConversionsRoundTrip) {
    struct Case {
        const char* lua;
        std::string expected;  // the value converted back to Lua and printed
    };
    state.DoString(R"(
        function show(v)
            if type(v) ~= 'table' then return type(v) .. ':' .. tostring(v) end
            local keys = {}
            for k in pairs(v) do keys[#keys + 1] = tostring(k) end
            table.sort(keys)
            local parts = {}
            for _, k in ipairs(keys) do parts[#parts + 1] = k .. '=' .. tostring(v[tonumber(k) or k]) end
            return '{' .. table.concat(parts, ',') .. '}'
        end)");
    luabind::Class<Counter>(state, "Counter")
        .StaticFunction("Int32", [](std::int32_t v) { return v; })
        .StaticFunction("Int64", [](std::int64_t v) { return v; })
        .StaticFunction("Float", [](float v) { return v; })
        .StaticFunction("Bool", [](bool v) { return v; })
        .StaticFunction("Text", [](std::string v) { return v; })
        .StaticFunction("Bytes", [](luabind::Bytes v) { return v; })
        .StaticFunction("Size", [](luabind::Bytes v) { return v.size(); })
        .StaticFunction("List", [](std::vector<int> v) { return v; })
        .StaticFunction("Map", [](std::map<std::string, double> v) { return v; })
        .StaticFunction("Maybe", [](std::optional<std::string> v) { return v; })
        .StaticFunction("Nothing", [] {})
        .StaticFunction("Pair", [](int a) { return std::tuple<bool, int, std::string>{true, a, "x"}; });
    const Case cases[] = {
        {"Host.Counter.Int32(-2147483648)", "number:-2147483648"},
        {"Host.Counter.Int64(9007199254740993)", "number:9007199254740993"},
        {"Host.Counter.Int32(3.0)", "number:3"},
        {"Host.Counter.Float(1.5)", "number:1.5"},
        {"Host.Counter.Bool(nil)", "boolean:false"},
        {"Host.Counter.Text('水族馆')", "string:水族馆"},
        {"Host.Counter.Size('a\\0b\\255')", "number:4"},
        {"#Host.Counter.Bytes('a\\0b\\255')", "number:4"},
        {"Host.Counter.List({3, 1, 2})", "{1=3,2=1,3=2}"},
        {"Host.Counter.Map({a = 1.5, b = 2})", "{a=1.5,b=2.0}"},
        {"Host.Counter.Maybe(nil)", "nil:nil"},
        {"Host.Counter.Maybe('y')", "string:y"},
        {"Host.Counter.Nothing()", "nil:nil"},
        {"select('#', Host.Counter.Pair(5)) .. ' ' .. select(2, Host.Counter.Pair(5))", "string:3 5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Eval<std::string>(std::string("show(") + c.lua + ")"), c.expected) << c.lua;
    }
    const char* rejected[] = {"Host.Counter.Int32(2147483648)", "Host.Counter.Int32(1.5)",
                              "Host.Counter.Int32('x')", "Host.Counter.List(5)", "Host.Counter.Map({1, 'x'})"};
    for (const char* lua : rejected) EXPECT_THROW(state.DoString(lua), LuaError) << lua;
}

TEST_F(BindingTest, PrintAndWarningsGoToTheEngineLog) {
    std::vector<std::string> lines;
    auto subscription = engine::Log::Subscribe(
        [&](const std::string& message, const std::string&, engine::LogType) { lines.push_back(message); });
    state.DoString("print('score', 12, nil, true)\nwarn('@on')\nwarn('low ', 'memory')");
    EXPECT_EQ(lines, (std::vector<std::string>{"score\t12\tnil\ttrue", "[Lua] low memory"}));
}

TEST_F(BindingTest, LuaErrorsBecomeExceptionsWithMessageAndTraceback) {
    try {
        state.DoString("local function inner() error('boom') end\nfunction outer() inner() end\nouter()", "=script");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_STREQ(e.what(), "script:1: boom");
        EXPECT_NE(e.traceback().find("outer"), std::string::npos) << e.traceback();
    }
    EXPECT_THROW(state.DoString("this is not lua"), LuaError);
    EXPECT_EQ(lua_gettop(state.L()), 0);

    auto bridge = state.DoString("return { Twice = function(self, x) return x * 2 end, value = 1 }").at(0);
    luabind::Table table;
    bridge.Push(state.L());
    table = luabind::Table(state.L(), -1);
    lua_pop(state.L(), 1);
    // Plain tables are read directly, tables with a metatable (class instances) through their __index.
    auto instance = state.DoString("local class = { Twice = function(self, x) return x * self.factor end }\n"
                                   "return setmetatable({ factor = 3 }, { __index = class })").at(0);
    instance.Push(state.L());
    luabind::Table classInstance(state.L(), -1);
    lua_pop(state.L(), 1);
    EXPECT_EQ(table.CallMethod<int>("Twice", 21), 42);
    EXPECT_EQ(classInstance.CallMethod<int>("Twice", 21), 63);
    for (const auto& target : {table, classInstance}) {
        try {
            target.CallMethod("OnNetError", std::string("x"));
            FAIL();
        } catch (const LuaError& e) {
            EXPECT_STREQ(e.what(), "no such function OnNetError");
        }
    }
    EXPECT_EQ(lua_gettop(state.L()), 0);
}

TEST_F(BindingTest, HostExceptionCrossesIntoLuaAndBackAfterItsObjectsAreGone) {
    static int alive = 0;
    struct Tracked {
        Tracked() { ++alive; }
        Tracked(const Tracked&) { ++alive; }
        ~Tracked() { --alive; }
    };
    luabind::Class<Counter>(state, "Counter").StaticFunction("Fail", [](std::string text, std::vector<std::string> list) {
        Tracked tracked;
        std::vector<std::string> copy = list;
        throw std::runtime_error("host failed: " + text + std::to_string(copy.size()));
        return 0;
    });
    try {
        state.DoString("local ok, err = pcall(Host.Counter.Fail, 'a long text that lives on the heap', {'x', 'y'})\n"
                       "assert(not ok)\n"
                       "error('again: ' .. err, 0)");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_STREQ(e.what(), "again: host failed: a long text that lives on the heap2");
    }
    EXPECT_EQ(alive, 0);
    // Lua → host → Lua callback → error → host → Lua → C++.
    luabind::Class<Counter>(state, "Counter").StaticFunction("Call", [](std::function<int(int)> fn) {
        std::string held(100, 'h');
        return fn(1) + static_cast<int>(held.size());
    });
    try {
        state.DoString("Host.Counter.Call(function(x) error('inner ' .. x, 0) end)");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_STREQ(e.what(), "inner 1");
    }
    EXPECT_EQ(Eval<int>("Host.Counter.Call(function(x) return x + 1 end)"), 102);
}

TEST_F(BindingTest, LuaFunctionsAsCallbacksOfTheScriptSignatures) {
    std::function<double(double, double)> combine;
    std::function<float()> sample;
    std::function<void(luabind::Table, luabind::Ref, bool, std::int32_t)> item;
    std::function<void(std::int64_t)> big;
    std::function<void(std::vector<luabind::Ref>)> objects;
    luabind::Class<Counter>(state, "Counter").StaticFunction("Take", [&](luabind::Table functions) {
        combine = functions.RawGet<decltype(combine)>("combine");
        sample = functions.RawGet<decltype(sample)>("sample");
        item = functions.RawGet<decltype(item)>("item");
        big = functions.RawGet<decltype(big)>("big");
        objects = functions.RawGet<decltype(objects)>("objects");
    });
    state.DoString(R"(
        seen = {}
        Host.Counter.Take({
            combine = function(a, b) return a * b end,
            sample = function() return 0.25 end,
            item = function(t, o, flag, index) seen[#seen + 1] = t.name .. tostring(o) .. tostring(flag) .. index end,
            big = function(n) seen[#seen + 1] = n end,
            objects = function(list) seen[#seen + 1] = #list end,
        }))");
    EXPECT_EQ(combine(1.5, 4), 6.0);
    EXPECT_EQ(sample(), 0.25f);
    item(luabind::Table(state.DoString("return { name = 'row' }").at(0)), state.DoString("return 'obj'").at(0), true, 3);
    big(std::int64_t{1} << 40);
    objects({state.DoString("return 1").at(0), state.DoString("return 2").at(0)});
    EXPECT_EQ(Eval<std::vector<std::string>>("seen"),
              (std::vector<std::string>{"rowobjtrue3", "1099511627776", "2"}));
}

TEST_F(BindingTest, DestroyedObjectHandleRaisesClearError) {
    auto node = std::make_unique<Panel>("fish");
    SetGlobal("node", node.get());
    EXPECT_TRUE(Eval<bool>("Host.IsAlive(node)"));
    node.reset();
    EXPECT_FALSE(Eval<bool>("Host.IsAlive(node)"));
    for (const char* use : {"node:Shake()", "return node.name", "node.layer = 1"}) {
        try {
            state.DoString(use);
            FAIL() << use;
        } catch (const LuaError& e) {
            EXPECT_NE(std::string(e.what()).find("attempt to use a destroyed Scene.UI.Panel"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(Eval<std::string>("tostring(node)"), "Scene.UI.Panel (destroyed)");
    // A new object at a reused address is never taken for the stale handle.
    Panel other("crab");
    SetGlobal("other", &other);
    EXPECT_FALSE(Eval<bool>("node == other"));
    EXPECT_EQ(state.Tick().handles, 1u);
}

TEST_F(BindingTest, StoredCallbackSurvivesFullCollectionAndReleasesOnTick) {
    std::function<std::string(std::string)> stored;
    luabind::Class<Counter>(state, "Counter").StaticFunction("Store", [&](std::function<std::string(std::string)> fn) {
        stored = std::move(fn);
    });
    state.Tick();  // what registration dropped
    state.DoString("do local prefix = 'got ' .. 'it: '; Host.Counter.Store(function(s) return prefix .. s end) end");
    state.FullGC();
    state.FullGC();
    EXPECT_EQ(stored("x"), "got it: x");
    EXPECT_EQ(state.PendingReleases(), 0u);
    stored = nullptr;
    EXPECT_EQ(state.PendingReleases(), 1u);
    EXPECT_EQ(state.Tick().references, 1u);
    EXPECT_EQ(state.PendingReleases(), 0u);
}

// Enough of an awaiter for the binding; the shell's GameAwaiter is tested
// with it in the Lua host's tests.
struct FakeAwaiter {
    struct Data {
        bool done = false;
        int result = 0;
        std::function<void()> next;
    };
    std::shared_ptr<Data> data = std::make_shared<Data>();
    bool IsCompleted() const { return data->done; }
    void OnCompleted(std::function<void()> next) {
        if (data->done) next();
        else data->next = std::move(next);
    }
    int GetResult() const {
        if (!data->done) throw std::logic_error("not completed");
        return data->result;
    }
    void SetResult(int value) {
        data->done = true;
        data->result = value;
        if (auto next = std::move(data->next)) next();
    }
};

TEST_F(BindingTest, CoroutineWaitsForAwaiter) {
    luabind::BindAwaiter<FakeAwaiter>(state, "Tasks.FakeAwaiter");
    FakeAwaiter awaiter;
    SetGlobal("awaiter", awaiter);
    state.DoString(R"(
        log = {}
        coroutine.wrap(function()
            log[#log + 1] = 'before'
            log[#log + 1] = Host.Await(awaiter)
            log[#log + 1] = Host.Await(awaiter)  -- already completed: no suspension
        end)())");
    EXPECT_EQ(Eval<std::vector<std::string>>("log"), (std::vector<std::string>{"before"}));
    EXPECT_THROW(state.DoString("awaiter:GetResult()"), LuaError);
    awaiter.SetResult(7);
    EXPECT_EQ(Eval<std::vector<std::string>>("log"), (std::vector<std::string>{"before", "7", "7"}));
    SetGlobal("pending", FakeAwaiter{});
    EXPECT_THROW(state.DoString("Host.Await(pending)"), LuaError);  // a main-thread wait would block
}

}  // namespace
