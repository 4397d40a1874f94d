/*
 * Tests the binding layer with small host types, a fresh Lua state for each test and scripts given
 * as strings. Nodes enter themselves into a static map by id, and handles in Lua resolve through
 * that map, so the use of a destroyed node is noticed instead of following a dead pointer. The
 * fixture binds a common set of classes; tests then add or redefine members on the same state,
 * hand in C++ values as globals and read results back with typed conversions. Failures cross as
 * LuaError, and Tick or a full collection is called where the moment of release matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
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
    // Adds tenths as whole shakes: a power of 0.5 adds 5, so after one plain shake the total
    // becomes 6. Fractions below a tenth are cut off. Like the overload without arguments, it
    // returns the new total, not the amount added.
    int Shake(double power) { return shakes += static_cast<int>(power * 10); }
    std::string Describe(const std::string& prefix) const { return prefix + name; }

    std::string name;
    int shakes = 0;
    // Key of this node in LiveNodes and also its handle in Lua. It comes from a counter that only
    // rises, so a later node at the same address gets a different id.
    int id;
};

struct Panel : Node {
    using Node::Node;
    std::string Kind() const override { return "panel"; }
    int layer = 4;
};

// Maps ids to living nodes without owning them: the constructor adds the entry and the destructor
// erases it. As a static inside a function, the map is built on first use.
std::unordered_map<int, Node*>& LiveNodes() {
    static std::unordered_map<int, Node*> nodes;
    return nodes;
}

Node::Node(std::string n) : name(std::move(n)) {
    static int next = 0;
    // Counting up before the assignment makes the first id 1.
    id = ++next;
    LiveNodes()[id] = this;
}
// Once the entry is gone, WeakReference::Resolve gives nullptr for this id, which is how a handle
// left in Lua is found to be dead.
Node::~Node() { LiveNodes().erase(id); }

// The values are neither zero-based nor consecutive, so a binding that handed out positions
// instead of the underlying numbers would fail the checks for 4 and 7.
enum class Layer { Normal = 4, Top = 7 };

struct Counter {
    // Shared by the whole process and not set back between tests. The first binding test expects
    // an exact total, so another test that calls Make could change what it sees.
    static int created;
    int value = 0;
};
int Counter::created = 0;

struct Vec {
    float x = 0, y = 0;
    Vec operator+(Vec o) const { return {x + o.x, y + o.y}; }
    Vec operator-(Vec o) const { return {x - o.x, y - o.y}; }
    Vec operator-() const { return {-x, -y}; }
    Vec operator*(float s) const { return {x * s, y * s}; }
    Vec operator/(float s) const { return {x / s, y / s}; }
    // Compares the floats exactly. The tests use small whole numbers, for which the arithmetic
    // above has no rounding error.
    bool operator==(const Vec&) const = default;
};

// An event the way the shell's classes hold them: subscribers by id.
struct Alarm {
    using Handler = std::function<void(const std::string&)>;
    // Ids start at 1 and rise, and handlers are kept in the order they were added. The same
    // function may be added more than once; each time it gets an entry and an id of its own.
    int Subscribe(Handler handler) {
        handlers.emplace_back(++lastId, std::move(handler));
        return lastId;
    }
    // An id that is not in the list removes nothing and is no error.
    void Unsubscribe(int id) { std::erase_if(handlers, [id](const auto& entry) { return entry.first == id; }); }
    void Raise(const std::string& text) {
        // The loop runs over a copy, so a handler may subscribe or unsubscribe during the call
        // without invalidating the iteration. A handler removed meanwhile is still called this
        // time, and a new one waits for the next Raise.
        auto snapshot = handlers;
        for (auto& entry : snapshot) entry.second(text);
    }
    std::vector<std::pair<int, Handler>> handlers;
    int lastId = 0;
};

struct Siren : Node {
    using Node::Node;
    Alarm Rang;
};

}  // namespace

// Covers Node itself as well as its subclasses, since std::derived_from accepts a class as its own
// base. It has to stand outside the unnamed namespace, because a specialization must be declared
// in a namespace that encloses the primary template.
template <class T>
    requires std::derived_from<T, Node>
struct luabind::WeakReference<T> {
    using Handle = int;
    static Handle Make(T* node) { return node->id; }
    // An unknown id gives nullptr. The downcast is not checked at run time, so an id must be
    // resolved as a type that the node really has, such as the one its handle was made with.
    static T* Resolve(Handle id) {
        auto found = LiveNodes().find(id);
        return found == LiveNodes().end() ? nullptr : static_cast<T*>(found->second);
    }
};

namespace {

using luabind::LuaError;

// Google Test builds a new fixture object for each test, so members added or redefined by one test
// do not reach the Lua state of the next. Static C++ data such as Counter::created does carry
// over.
class BindingTest : public ::testing::Test {
protected:
    BindingTest() {
        // The casts pick one overload each, as the bare name &Node::Shake would be ambiguous. A
        // property given only a getter, like shakes, is read-only to scripts.
        luabind::Class<Node>(state, "Scene.Node")
            .Function("Shake", static_cast<int (Node::*)()>(&Node::Shake),
                      static_cast<int (Node::*)(double)>(&Node::Shake))
            .Function("Describe", &Node::Describe)
            .Function("Kind", &Node::Kind)
            .Field("name", &Node::name)
            .Property("shakes", [](Node& n) { return n.shakes; })
            .Constant("MAX_SHAKE", 10);
        // Naming Node as the base gives panels its methods, fields and constants, so only layer
        // has to be bound here.
        luabind::Class<Panel>(state, "Scene.UI.Panel").Base<Node>().Field("layer", &Panel::layer);
        luabind::Enum<Layer>(state, "Scene.Layer", {{"Normal", Layer::Normal}, {"Top", Layer::Top}});
        luabind::Class<Counter>(state, "Counter")
            .StaticField("created", &Counter::created)
            .StaticFunction("Make", [] { ++Counter::created; return Counter{}; })
            .Field("value", &Counter::value)
            .StaticProperty("Limit", [] { return 99; });
    }

    // Puts "return" in front of the text, so it takes an expression; tests that need statements
    // wrap them in a function that is called on the spot. The first result is pushed, converted
    // and popped, which leaves the stack at its former height. With no result at all, at(0)
    // throws.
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
    // Enum members reach Lua as plain numbers, so Layer.Top can be stored in the int field and
    // arrives there as 7.
    state.DoString("panel.name = 'bag'; panel.layer = Host.Scene.Layer.Top");
    EXPECT_EQ(panel.name, "bag");
    EXPECT_EQ(panel.layer, 7);
    EXPECT_TRUE(Eval<bool>("panel == same"));  // a Node* of a Panel reaches Lua as the same Panel
    // Members added to a base after a derived class was bound reach the derived class too.
    luabind::Class<Node>(state, "Scene.Node").Function("Late", [](Node& n) { return n.name + "!"; }).Constant("LATE", 1);
    EXPECT_EQ(Eval<std::string>("panel:Late()"), "bag!");
    // LATE gives 1 and MAX_SHAKE gives 10. Both are constants of Node read through Panel, one of
    // them bound after Panel was.
    EXPECT_EQ(Eval<int>("Host.Scene.UI.Panel.LATE + Host.Scene.UI.Panel.MAX_SHAKE"), 11);
    EXPECT_EQ(Eval<int>("Host.Scene.Node.MAX_SHAKE"), 10);
    EXPECT_EQ(Eval<int>("Host.Scene.Layer.Normal"), 4);
    EXPECT_EQ(Eval<int>("(function() local c = Host.Counter.Make(); c.value = 3; return c.value end)()"), 3);
    state.DoString("Host.Counter.created = Host.Counter.created + 10");
    // Make raised the count to 1 just above, and the script then added 10 through the static
    // field.
    EXPECT_EQ(Counter::created, 11);

    try {
        state.DoString("panel:Shake('hard')");
        // FAIL reports and returns from the test, so reaching it means that the script raised
        // nothing.
        FAIL();
    } catch (const LuaError& e) {
        // The message counts the receiver among the arguments, and names the class that bound the
        // method, Scene.Node, though the call came through a panel.
        EXPECT_NE(std::string(e.what()).find("no overload of Scene.Node.Shake takes (Scene.UI.Panel, string)"),
                  std::string::npos) << e.what();
    }
    try {
        state.DoString("panel.Describe(42)");  // '.' instead of ':'
        FAIL();
    } catch (const LuaError& e) {
        // Called with a dot, the method gets 42 in the place of the receiver, so the complaint is
        // about argument 1.
        EXPECT_NE(std::string(e.what()).find("bad argument #1 (expected Scene.Node, got number)"), std::string::npos)
            << e.what();
    }
}

TEST_F(BindingTest, MembersRedefinedOnARuntimeAnswerTheirLatestDefinition) {
    Node node("shop");
    SetGlobal("node", &node);
    EXPECT_EQ(Eval<std::string>("node.name"), "shop");
    // Binding under a name already in use adds to that class and replaces members of equal name.
    // Here the field called name turns into a getter and setter pair, and the read-only property
    // shakes turns into a method.
    luabind::Class<Node>(state, "Scene.Node")
        .Property(
            "name", [](Node& n) { return "<" + n.name + ">"; }, [](Node& n, std::string v) { n.name = v + "."; })
        .Function("shakes", [](Node& n) { return n.shakes + 100; });
    state.FullGC();  // the replaced accessors are gone
    state.DoString("node.name = 'bag'");
    EXPECT_EQ(node.name, "bag.");
    // The setter stored "bag" with a dot after it, and the getter puts angle brackets around what
    // is stored. The result shows that both new accessors ran, and each only once.
    EXPECT_EQ(Eval<std::string>("node.name"), "<bag.>");
    EXPECT_EQ(Eval<int>("node:shakes()"), 100);  // a method took the getter's name
    // The metamethods called by hand with what a write or read never passes.
    const char* misuses[] = {
        "getmetatable(node).__newindex(node, 'name')",
        "return getmetatable(node).__index(io.stdout, 'name')",
        "return getmetatable(node).__index(42, 'name')",
    };
    // Each of these has to end as a Lua error. The first gives no value to write, and the other
    // two pass something that is not a node as the receiver.
    for (const char* lua : misuses) EXPECT_THROW(state.DoString(lua), LuaError) << lua;
    EXPECT_EQ(node.name, "bag.");
}

TEST_F(BindingTest, HostClassesAndObjectsAreStrictScriptTablesStayFree) {
    Panel panel("shop");
    SetGlobal("panel", &panel);
    struct Case {
        const char* lua;
        const char* error;
    };
    const Case cases[] = {
        {"return panel.missing", "Scene.UI.Panel has no member 'missing'"},
        {"panel.missing = 1", "cannot set 'missing': Scene.UI.Panel has no member of that name"},
        {"panel.shakes = 3", "cannot set 'shakes': Scene.UI.Panel.shakes is read-only"},
        {"panel.Shake = print", "cannot set 'Shake': Scene.UI.Panel.Shake is read-only"},
        {"return Host.Scene.Node.Nope", "Scene.Node has no static member 'Nope'"},
        {"Host.Scene.Node.Extra = 1", "cannot set 'Extra': Scene.Node has no static member of that name"},
        {"Host.Scene.Node.MAX_SHAKE = 3", "cannot set 'MAX_SHAKE': Scene.Node.MAX_SHAKE is read-only"},
        {"Host.Counter.Limit = 3", "cannot set 'Limit': Counter.Limit is read-only"},
        {"Host.Counter.Make = nil", "cannot set 'Make': Counter.Make is read-only"},
        {"return Host.Scene.Layer.Middle", "Scene.Layer has no static member 'Middle'"},
        {"Host.Scene.Layer.Top = 1", "cannot set 'Top': Scene.Layer.Top is read-only"},
        {"return Host.Nowhere", "Host has no class or namespace 'Nowhere'"},
        {"return Host.Scene.Nowhere", "Host.Scene has no class or namespace 'Nowhere'"},
        {"Host.Scene.Extra = {}", "cannot set 'Extra': Host.Scene is a namespace of host classes"},
    };
    // Messages are searched for rather than compared whole, so a position in front of them does no
    // harm. ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining cases.
    for (const auto& c : cases) {
        try {
            state.DoString(c.lua);
            ADD_FAILURE() << c.lua << " raised nothing";
        } catch (const LuaError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.lua << ": " << e.what();
        }
    }
    // Refused writes changed nothing.
    EXPECT_EQ(Eval<int>("Host.Scene.Node.MAX_SHAKE"), 10);
    EXPECT_EQ(Eval<int>("Host.Counter.Limit"), 99);
    EXPECT_EQ(Eval<int>("Host.Scene.Layer.Top"), 7);
    // Had the refused assignment to panel.Shake taken effect, print would run here; the result 1
    // is the first real shake.
    EXPECT_EQ(Eval<int>("panel:Shake()"), 1);
    EXPECT_EQ(Eval<std::string>("type(Host.Counter.Make)"), "function");
    // A script's own tables, also those built on host values, stay free.
    EXPECT_TRUE(Eval<bool>("(function() local t = setmetatable({}, { __index = Host.Scene.Node }); t.own = 1;"
                           " return t.own == 1 and t.MAX_SHAKE == 10 and rawget(t, 'missing') == nil end)()"));
    EXPECT_TRUE(Eval<bool>("(function() local t = {}; t.x = 1; return t.y == nil and t.x == 1 end)()"));
}

TEST_F(BindingTest, ValueTypesBehaveAsValues) {
    // The constructors are told apart by their arguments: V(1, 2) takes the first and V() the
    // second.
    luabind::Class<Vec>(state, "Math.Vec")
        .Constructor([](float x, float y) { return Vec{x, y}; }, [] { return Vec{}; })
        .Field("x", &Vec::x)
        .Field("y", &Vec::y)
        .ValueOperators()
        .ToString([](const Vec& v) { return "(" + std::to_string(v.x).substr(0, 3) + ", " +
                                            std::to_string(v.y).substr(0, 3) + ")"; });
    state.DoString("V = Host.Math.Vec");
    Panel panel("shop");
    SetGlobal("panel", &panel);
    // Scaling works with the number on either side, though Vec itself only has the form with the
    // number on the right. Comparison with another host type gives unequal instead of raising. The
    // text form keeps the first three characters of std::to_string, so 1.000000 becomes 1.0. In
    // the last case a + V() makes a new value, so writing b.x leaves a.x at 1.
    const char* truths[] = {
        "V(1, 2) + V(3, 4) == V(4, 6)",
        "V(5, 5) - V(1, 2) == V(4, 3)",
        "-V(1, 2) == V(-1, -2)",
        "V(1, 2) * 2 == V(2, 4) and 2 * V(1, 2) == V(2, 4)",
        "V(4, 2) / 2 == V(2, 1)",
        "V(1, 2) ~= V(1, 3)",
        "V(1, 2) ~= panel and V() == V(0, 0)",
        "tostring(V(1, 2)) == '(1.0, 2.0)'",
        "(function() local a = V(1, 2); local b = a + V(); b.x = 9; return a.x == 1 end)()",
    };
    for (const char* lua : truths) EXPECT_TRUE(Eval<bool>(lua)) << lua;
    // Adding a plain number has no matching operator, and no ordering is bound for the type, so
    // both this and the next script must raise.
    EXPECT_THROW(state.DoString("return V(1, 2) + 1"), LuaError);
    EXPECT_THROW(state.DoString("return V(1, 2) < V(2, 3)"), LuaError);
}

TEST_F(BindingTest, EventsTakeAndDropLuaHandlers) {
    luabind::Class<Siren>(state, "Scene.Siren").Base<Node>().Event("Rang", &Siren::Rang);
    auto siren = std::make_unique<Siren>("bell");
    SetGlobal("siren", siren.get());
    state.DoString(R"(
        heard = {}
        function loud(text) heard[#heard + 1] = 'loud ' .. text end
        function soft(text) heard[#heard + 1] = 'soft ' .. text end
        siren.Rang:Add(loud)
        siren.Rang:Add(soft)
        siren.Rang:Add(loud))");
    // The handlers are now loud, soft, loud, and the first three entries of heard follow that
    // order.
    siren->Rang.Raise("1");
    // The object's handle may be collected between Add and Remove.
    state.DoString("siren = nil; collectgarbage()");
    // The new handle is for the same siren, and Remove still finds the functions added through the
    // collected one, so the link between a function and its subscription must not live in the
    // handle alone.
    SetGlobal("siren", siren.get());
    // One Remove takes off one subscription, and here it is the later loud: the second Raise is
    // heard as loud, then soft. Removing print, which was not added, does nothing.
    state.DoString("siren.Rang:Remove(loud); siren.Rang:Remove(print)");
    siren->Rang.Raise("2");
    // The second Remove of loud finds nothing left and must not raise.
    state.DoString("siren.Rang:Remove(loud); siren.Rang:Remove(loud); siren.Rang:Remove(soft)");
    siren->Rang.Raise("3");
    EXPECT_EQ(Eval<std::vector<std::string>>("heard"),
              (std::vector<std::string>{"loud 1", "soft 1", "loud 1", "loud 2", "soft 2"}));
    EXPECT_TRUE(siren->Rang.handlers.empty());
    EXPECT_THROW(state.DoString("siren.Rang:Add(42)"), LuaError);
    EXPECT_THROW(state.DoString("siren.Rang = nil"), LuaError);
    // The event value is kept in a global and outlives the siren, so using it afterwards has to
    // report the destroyed owner instead of touching its handlers.
    state.DoString("siren.Rang:Add(loud); event = siren.Rang");
    siren.reset();
    try {
        state.DoString("event:Add(soft)");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_NE(std::string(e.what()).find("attempt to use a destroyed Scene.Siren"), std::string::npos) << e.what();
    }
    // The siren was destroyed with loud still subscribed, so the reference to that function was
    // dropped outside Lua; Tick is where such references are released.
    state.Tick();
}

TEST_F(BindingTest, RuntimeAndRecordAgreeOnMembersAndKinds) {
    using luabind::MemberKind;
    luabind::Class<Siren>(state, "Scene.Siren").Base<Node>().Event("Rang", &Siren::Rang);
    struct Case {
        const char* cls;
        const char* member;
        bool isStatic;
        // No value means that the lookup must not find the member, as for a constant asked for on
        // an instance or a method asked for as a static.
        std::optional<MemberKind> kind;
    };
    const Case cases[] = {
        {"Scene.Node", "Shake", false, MemberKind::Function},
        {"Scene.Node", "name", false, MemberKind::Property},
        {"Scene.Node", "shakes", false, MemberKind::ReadOnly},
        {"Scene.Node", "MAX_SHAKE", true, MemberKind::Constant},
        {"Scene.Node", "MAX_SHAKE", false, std::nullopt},
        {"Scene.Node", "Shake", true, std::nullopt},
        {"Scene.UI.Panel", "layer", false, MemberKind::Property},
        {"Scene.UI.Panel", "Describe", false, MemberKind::Function},
        {"Scene.Siren", "Rang", false, MemberKind::Event},
        {"Scene.Layer", "Top", true, MemberKind::Constant},
        {"Counter", "created", true, MemberKind::Property},
        {"Counter", "Limit", true, MemberKind::ReadOnly},
        {"Counter", "Make", true, MemberKind::Function},
    };
    for (const auto& c : cases) {
        // Asks the live Lua state, while api::Classes() below is the record kept on the C++ side.
        // The two are compared member by member.
        auto found = luabind::LookUpMember(state, c.cls, c.member, c.isStatic);
        EXPECT_TRUE(found.classFound) << c.cls;
        EXPECT_EQ(found.kind, c.kind) << c.cls << " " << c.member;
        const auto& members = luabind::api::Classes().at(c.cls).members;
        auto recorded = std::find_if(members.begin(), members.end(), [&](const luabind::ApiMember& m) {
            return m.name == c.member && m.isStatic == c.isStatic;
        });
        // Inherited members are recorded on their base only; enumerations hold values.
        if (c.kind && std::string(c.member) != "Describe" && std::string(c.cls) != "Scene.Layer") {
            // An assertion that stops the test here, because the next line would otherwise
            // dereference the end iterator.
            ASSERT_NE(recorded, members.end()) << c.cls << " " << c.member;
            EXPECT_EQ(recorded->kind, *c.kind) << c.cls << " " << c.member;
        }
    }
    EXPECT_FALSE(luabind::LookUpMember(state, "Scene", "Node", true).classFound);  // a namespace
    EXPECT_FALSE(luabind::LookUpMember(state, "Scene.Nothing", "x", true).classFound);

    const auto& node = luabind::api::Classes().at("Scene.Node");
    // Relies on Shake being the first member bound to Scene.Node in the fixture; binding another
    // one before it would change front().
    const auto& shake = node.members.front();
    ASSERT_EQ(shake.name, "Shake");
    ASSERT_EQ(shake.overloads.size(), 2u);
    EXPECT_TRUE(shake.overloads[0].params.empty());
    ASSERT_EQ(shake.overloads[1].params.size(), 1u);
    // The record holds functions that return the type names, hence the extra call. The double
    // parameter shows as "number" and the int result as "integer".
    EXPECT_EQ(shake.overloads[1].params[0](), "number");
    EXPECT_EQ(shake.overloads[1].results.at(0)(), "integer");
    const auto& layer = luabind::api::Classes().at("Scene.Layer");
    EXPECT_TRUE(layer.isEnum);
    EXPECT_EQ(layer.enumValues, (std::vector<std::pair<std::string, std::string>>{{"Normal", "4"}, {"Top", "7"}}));
}

TEST_F(BindingTest, ConversionsRoundTrip) {
    struct Case {
        const char* lua;
        std::string expected;  // the value converted back to Lua and printed
    };
    // Turns a value into text that can be compared, with its type in front so that 3 and '3'
    // differ. Tables are printed with sorted keys, because pairs has no fixed order. The keys were
    // turned into text for the sorting, so tonumber restores list indices: {3, 1, 2} becomes
    // {1=3,2=1,3=2}.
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
    // Most of these return their argument unchanged, so a value passes through both directions of
    // its conversion in one call.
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
    // 9007199254740993 is one above 2 to the power 53 and has no exact double, so it survives only
    // if integers stay integers. A whole float such as 3.0 is accepted as an int, and 2 comes back
    // from a map of doubles as 2.0. The byte strings hold a zero and must still count four bytes.
    // A tuple becomes separate results, here three, the second being 5.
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
    // The first is one above the largest 32-bit integer, and the second has a fraction. Both must
    // be refused rather than wrapped or cut.
    const char* rejected[] = {"Host.Counter.Int32(2147483648)", "Host.Counter.Int32(1.5)",
                              "Host.Counter.Int32('x')", "Host.Counter.List(5)", "Host.Counter.Map({1, 'x'})"};
    for (const char* lua : rejected) EXPECT_THROW(state.DoString(lua), LuaError) << lua;
}

TEST_F(BindingTest, PrintAndWarningsGoToTheEngineLog) {
    std::vector<std::string> lines;
    // The callback writes to lines by reference. As lines is declared first, it is destroyed after
    // the subscription.
    auto subscription = engine::Log::Subscribe(
        [&](const std::string& message, const std::string&, engine::LogType) { lines.push_back(message); });
    state.DoString("print('score', 12, nil, true)\nwarn('@on')\nwarn('low ', 'memory')");
    // The message '@on' is a control message that switches warnings on and leaves no line. The
    // pieces given to warn are joined as they are, while print puts tabs between its arguments.
    EXPECT_EQ(lines, (std::vector<std::string>{"score\t12\tnil\ttrue", "[Lua] low memory"}));
}

TEST_F(BindingTest, LuaErrorsBecomeExceptionsWithMessageAndTraceback) {
    try {
        // With a leading '=', Lua uses the rest of the chunk name as it stands, so positions read
        // "script:1:". Since outer calls inner as a plain statement, not a tail call, it is still
        // on the stack for the traceback.
        state.DoString("local function inner() error('boom') end\nfunction outer() inner() end\nouter()", "=script");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_STREQ(e.what(), "script:1: boom");
        EXPECT_NE(e.traceback().find("outer"), std::string::npos) << e.traceback();
    }
    EXPECT_THROW(state.DoString("this is not lua"), LuaError);
    // Neither the runtime error nor the syntax error may leave anything behind on the Lua stack.
    EXPECT_EQ(lua_gettop(state.L()), 0);

    auto bridge = state.DoString("return { Twice = function(self, x) return x * 2 end, value = 1 }").at(0);
    luabind::Table table;
    bridge.Push(state.L());
    table = luabind::Table(state.L(), -1);
    // The table object keeps its own reference to the value, so the stack slot can be popped
    // before it is used.
    lua_pop(state.L(), 1);
    // Plain tables are read directly, tables with a metatable (class instances) through their __index.
    auto instance = state.DoString("local class = { Twice = function(self, x) return x * self.factor end }\n"
                                   "return setmetatable({ factor = 3 }, { __index = class })").at(0);
    instance.Push(state.L());
    luabind::Table classInstance(state.L(), -1);
    lua_pop(state.L(), 1);
    EXPECT_EQ(table.CallMethod<int>("Twice", 21), 42);
    // The instance is passed as self, so factor comes from its own fields while Twice is found
    // through the metatable: 21 * 3 is 63.
    EXPECT_EQ(classInstance.CallMethod<int>("Twice", 21), 63);
    for (const auto& target : {table, classInstance}) {
        try {
            target.CallMethod("OnNetError", std::string("x"));
            FAIL();
        } catch (const LuaError& e) {
            // Compared whole: the message has no script position, and it is the same for both ways
            // of lookup.
            EXPECT_STREQ(e.what(), "no such function OnNetError");
        }
    }
    EXPECT_EQ(lua_gettop(state.L()), 0);
}

TEST_F(BindingTest, HostExceptionCrossesIntoLuaAndBackAfterItsObjectsAreGone) {
    // Static because member functions of a local struct cannot use automatic variables of the
    // enclosing function. Copies are counted too, so zero means that each object made was also
    // destroyed.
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
        // The text and the list are there to be live C++ objects when the exception starts. Level
        // 0 keeps Lua from putting a position in front, so the final message can be compared
        // whole; its closing 2 is the size of the list.
        state.DoString("local ok, err = pcall(Host.Counter.Fail, 'a long text that lives on the heap', {'x', 'y'})\n"
                       "assert(not ok)\n"
                       "error('again: ' .. err, 0)");
        FAIL();
    } catch (const LuaError& e) {
        EXPECT_STREQ(e.what(), "again: host failed: a long text that lives on the heap2");
    }
    // A jump out of the host function that skipped C++ destructors would leave this at 1.
    EXPECT_EQ(alive, 0);
    // Lua → host → Lua callback → error → host → Lua → C++.
    luabind::Class<Counter>(state, "Counter").StaticFunction("Call", [](std::function<int(int)> fn) {
        // A local that is alive during the callback, so an error raised in Lua has to unwind
        // through this frame as well. Its length also enters the result: for x + 1 the call gives
        // 2 + 100 = 102.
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

// Every callback signature scripts hand to the host, each called once.
TEST_F(BindingTest, LuaFunctionsAsCallbacksOfTheScriptSignatures) {
    Panel panel("row");
    SetGlobal("panel", &panel);
    // Captures the test's locals by reference, which holds because Take is called only by the
    // script further down, before the test ends.
    luabind::Class<Counter>(state, "Counter").StaticFunction("Take", [&](luabind::Table f) {
        using luabind::Ref;
        using luabind::Table;
        // Runs a chunk on the same state while a host function called from Lua is still active.
        Ref object = state.DoString("return panel").at(0);
        Table row(state.DoString("return { name = 'row' }").at(0));
        f.RawGet<std::function<void()>>("none")();
        EXPECT_EQ(f.RawGet<std::function<double(double, double)>>("combine")(1.5, 4), 6.0);
        f.RawGet<std::function<void(std::string)>>("text")("鱼");
        f.RawGet<std::function<void(double)>>("number")(0.5);
        f.RawGet<std::function<void(Ref)>>("object")(object);
        f.RawGet<std::function<void(std::vector<Ref>)>>("objects")({object, object});
        f.RawGet<std::function<void()>>("action")();
        f.RawGet<std::function<void(float)>>("actionFloat")(0.25f);
        f.RawGet<std::function<void(bool)>>("actionBool")(true);
        Ref routine = f.RawGet<std::function<Ref()>>("enumerator")();
        // The script returns a coroutine it has not started, and it must arrive as a thread, not
        // be run or unwrapped.
        EXPECT_EQ(routine.Type(), LUA_TTHREAD);
        EXPECT_EQ(f.RawGet<std::function<Table()>>("table")().RawGet<int>("n"), 1);
        f.RawGet<std::function<void(Table)>>("withTable")(row);
        f.RawGet<std::function<void(float)>>("single")(1.5f);
        // Two to the power 40 does not fit 32 bits; it must appear as 1099511627776, without a
        // decimal point.
        f.RawGet<std::function<void(std::int64_t)>>("big")(std::int64_t{1} << 40);
        f.RawGet<std::function<void(std::int32_t)>>("int")(-7);
        f.RawGet<std::function<void(float, float)>>("pair")(1, 2);
        f.RawGet<std::function<void(Ref, Ref)>>("twoObjects")(object, object);
        f.RawGet<std::function<void(Node*)>>("sceneObject")(&panel);
        f.RawGet<std::function<void(Vec)>>("record")(Vec{3, 4});
        EXPECT_EQ(f.RawGet<std::function<float()>>("sample")(), 0.25f);
        f.RawGet<std::function<void(Table, Ref, bool, std::int32_t)>>("item")(row, object, true, 3);
        f.RawGet<std::function<void(Table, std::int32_t, bool)>>("cell")(row, 2, false);
    });
    // Bound only after Take has been defined, but before the script runs. The record callback
    // reads r.x and r.y, so the fields must exist by then.
    luabind::Class<Vec>(state, "Math.Vec").Field("x", &Vec::x).Field("y", &Vec::y);
    // Callbacks without a result write to seen in the order Take calls them, so that list checks
    // the order as well as the values. Those that return something, such as combine and sample,
    // are checked on the host side and leave no entry.
    state.DoString(R"(
        seen = {}
        local function note(v) seen[#seen + 1] = tostring(v) end
        Host.Counter.Take({
            none = function() note('none') end,
            combine = function(a, b) return a * b end,
            text = note, number = note,
            object = function(o) note(o == panel) end,
            objects = function(list) note(#list) end,
            action = function() note('action') end, actionFloat = note, actionBool = note,
            enumerator = function() return coroutine.create(function() coroutine.yield(1) end) end,
            table = function() return { n = 1 } end,
            withTable = function(t) note(t.name) end,
            single = note, big = note, int = note,
            pair = function(a, b) note(a + b) end,
            twoObjects = function(a, b) note(rawequal(a, b)) end,
            sceneObject = function(node) note(node.name) end,
            record = function(r) note(r.x * r.y) end,
            sample = function() return 0.25 end,
            item = function(t, o, flag, index) note(t.name .. tostring(o == panel) .. tostring(flag) .. index) end,
            cell = function(t, index, flag) note(t.name .. index .. tostring(flag)) end,
        }))");
    EXPECT_EQ(Eval<std::vector<std::string>>("seen"),
              (std::vector<std::string>{"none", "鱼", "0.5", "true", "2", "action", "0.25", "true", "row", "1.5",
                                        "1099511627776", "-7", "3.0", "true", "row", "12.0", "rowtruetrue3",
                                        "row2false"}));
}

TEST_F(BindingTest, DestroyedObjectHandleRaisesClearError) {
    auto node = std::make_unique<Panel>("fish");
    SetGlobal("node", node.get());
    EXPECT_TRUE(Eval<bool>("Host.IsAlive(node)"));
    node.reset();
    EXPECT_FALSE(Eval<bool>("Host.IsAlive(node)"));
    // One use each of a method call, a read and a write, since every path has to check the handle
    // for itself.
    for (const char* use : {"node:Shake()", "return node.name", "node.layer = 1"}) {
        try {
            state.DoString(use);
            FAIL() << use;
        } catch (const LuaError& e) {
            EXPECT_NE(std::string(e.what()).find("attempt to use a destroyed Scene.UI.Panel"), std::string::npos)
                << e.what();
        }
    }
    // Turning a dead handle into text is allowed and does not raise, so scripts can still print
    // it.
    EXPECT_EQ(Eval<std::string>("tostring(node)"), "Scene.UI.Panel (destroyed)");
    // A new object at a reused address is never taken for the stale handle.
    Panel other("crab");
    SetGlobal("other", &other);
    EXPECT_FALSE(Eval<bool>("node == other"));
    // Only the handle of the destroyed node is dropped; the one for other is still in use.
    EXPECT_EQ(state.Tick().handles, 1u);
}

TEST_F(BindingTest, StoredCallbackSurvivesFullCollectionAndReleasesOnTick) {
    std::function<std::string(std::string)> stored;
    luabind::Class<Counter>(state, "Counter").StaticFunction("Store", [&](std::function<std::string(std::string)> fn) {
        stored = std::move(fn);
    });
    state.Tick();  // what registration dropped
    // The prefix is joined at run time and is local to the block, so nothing but the stored
    // closure refers to it. If the host's reference did not hold the closure, the two collections
    // below could take both.
    state.DoString("do local prefix = 'got ' .. 'it: '; Host.Counter.Store(function(s) return prefix .. s end) end");
    state.FullGC();
    state.FullGC();
    EXPECT_EQ(stored("x"), "got it: x");
    EXPECT_EQ(state.PendingReleases(), 0u);
    stored = nullptr;
    // Dropping the std::function only queues the release. The reference itself goes at the next
    // Tick, which reports the one it let go.
    EXPECT_EQ(state.PendingReleases(), 1u);
    EXPECT_EQ(state.Tick().references, 1u);
    EXPECT_EQ(state.PendingReleases(), 0u);
}

TEST_F(BindingTest, UniqueFunctionKeepsItsFunctionUntilDroppedAndReleasesItAtOnce) {
    std::optional<luabind::UniqueFunction<std::string(std::string)>> kept;
    luabind::Class<Counter>(state, "Counter").StaticFunction(
        "Keep", [&](luabind::UniqueFunction<std::string(std::string)> fn) { kept = std::move(fn); });
    state.Tick();  // what registration dropped
    // The table has weak keys, so it does not keep the function alive, and the entry vanishes once
    // the function is collected. Counting the entries thus tells whether the host still holds it.
    state.DoString(R"(
        seen = setmetatable({}, {__mode = 'k'})
        do local f = function(s) return 'kept: ' .. s end; seen[f] = true; Host.Counter.Keep(f) end)");
    const auto alive = [this] {
        return Eval<int>("(function() local n = 0 for _ in pairs(seen) do n = n + 1 end return n end)()");
    };
    state.FullGC();
    EXPECT_EQ(alive(), 1);
    EXPECT_EQ((*kept)("x"), "kept: x");
    // Moved, the one anchor goes along; dropped, it is released at once.
    auto moved = std::move(*kept);
    // Looks at the function inside the optional, which was emptied by the move; the optional
    // itself still has a value until the reset. Dropping that empty shell must not release the
    // anchor that moved now owns.
    EXPECT_FALSE(*kept);
    kept.reset();
    EXPECT_EQ(moved("y"), "kept: y");
    { auto dropped = std::move(moved); }
    // No Tick comes before this collection, so the count of zero shows that the release did not
    // wait in a queue.
    state.FullGC();
    EXPECT_EQ(alive(), 0);

    // Outliving its runtime: a call raises, the drop releases nothing.
    luabind::UniqueFunction<void()> orphan;
    {
        luabind::State other;
        other.DoString("function f() end");
        lua_getglobal(other.L(), "f");
        // Takes the function from the top of the stack. The pop after it is harmless, as the
        // holder has anchored the function by then.
        orphan = luabind::Convert<luabind::UniqueFunction<void()>>::Get(other.L(), -1);
        lua_pop(other.L(), 1);
        EXPECT_NO_THROW(orphan());
    }
    EXPECT_THROW(orphan(), luabind::LuaError);
}

TEST_F(BindingTest, ReleasedUniqueFunctionAnchorsAreReusedWithoutMixingFunctionsUp) {
    // Anchors let go in a shuffled order are taken again by new functions
    // while shared references are anchored between them: every holder calls
    // its own function, and no shared reference loses its value.
    state.DoString("function make(n) return function() return n end end");
    lua_State* L = state.L();
    // Gives a new closure that returns n, so calling a holder shows whose function it has. The
    // stack is left as it was.
    const auto take = [L](int n) {
        lua_getglobal(L, "make");
        lua_pushinteger(L, n);
        lua_call(L, 1, 1);
        auto fn = luabind::Convert<luabind::UniqueFunction<int()>>::Get(L, -1);
        lua_pop(L, 1);
        return fn;
    };
    std::vector<std::optional<luabind::UniqueFunction<int()>>> held;
    std::vector<int> expected;
    for (int n = 0; n < 64; ++n) held.emplace_back(take(n)), expected.push_back(n);
    std::vector<luabind::Ref> shared;
    for (int round = 1; round <= 3; ++round) {
        // 37 is odd and so shares no factor with 64, which makes each n of a round hit a different
        // slot, out of order: n = 2 frees slot 74 % 64 = 10. The step grows from 2 to 4, so each
        // round frees another pattern.
        for (int n = 0; n < 64; n += 1 + round) held[(n * 37) % 64].reset();
        for (int n = 0; n < 8; ++n) {
            lua_pushinteger(L, round * 100 + n);
            shared.emplace_back(L, -1);
            lua_pop(L, 1);
        }
        // Refills the emptied slots with numbers of the current round, such as 2010 for slot 10 in
        // round 2. Slots that were not emptied keep their function and their expected number.
        for (int n = 0; n < 64; ++n)
            if (!held[n]) held[n].emplace(take(round * 1000 + n)), expected[n] = round * 1000 + n;
    }
    for (int n = 0; n < 64; ++n) EXPECT_EQ((*held[n])(), expected[n]) << n;
    for (std::size_t k = 0; k < shared.size(); ++k) {
        shared[k].Push(L);
        // Each round added eight references, so k / 8 + 1 is the round and k % 8 the place in it:
        // k = 9 must hold 201.
        EXPECT_EQ(lua_tointeger(L, -1), static_cast<lua_Integer>((k / 8 + 1) * 100 + k % 8)) << k;
        lua_pop(L, 1);
    }
}

// Enough of an awaiter for the binding; the shell's GameAwaiter is tested
// with it in the Lua host's tests.
struct FakeAwaiter {
    struct Data {
        bool done = false;
        int result = 0;
        std::function<void()> next;
    };
    // Copies of an awaiter share this data, so a result set on the C++ side also completes the
    // copy held by Lua.
    std::shared_ptr<Data> data = std::make_shared<Data>();
    bool IsCompleted() const { return data->done; }
    // Runs the continuation at once if the result is already there. Otherwise it keeps just one,
    // and a second call replaces the first.
    void OnCompleted(std::function<void()> next) {
        if (data->done) next();
        else data->next = std::move(next);
    }
    int GetResult() const {
        if (!data->done) throw std::logic_error("not completed");
        return data->result;
    }
    void SetResult(int value) {
        // Done and result are set before the continuation runs, because it goes on to read the
        // result. It runs inside this call, so the coroutine has moved on by the time SetResult
        // returns.
        data->done = true;
        data->result = value;
        if (auto next = std::move(data->next)) next();
    }
};

// The coroutine stops at the first Await with only 'before' in the log. SetResult(7) resumes it,
// and the second Await returns the same result directly, which gives two entries of 7.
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
    // GetResult throws std::logic_error before completion, and the script sees it as a Lua error.
    EXPECT_THROW(state.DoString("awaiter:GetResult()"), LuaError);
    awaiter.SetResult(7);
    EXPECT_EQ(Eval<std::vector<std::string>>("log"), (std::vector<std::string>{"before", "7", "7"}));
    SetGlobal("pending", FakeAwaiter{});
    EXPECT_THROW(state.DoString("Host.Await(pending)"), LuaError);  // a main-thread wait would block
}

}  // namespace
