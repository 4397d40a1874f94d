// Members of the shell's classes that scripts reach, driven from Lua on a
// runtime with every export: events, settings documents, layer tables, byte
// helpers and the keeper of persistent objects.
#include <gtest/gtest.h>

#include "content/AppSettings.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "luabind/Luabind.h"
#include "net/NetComponent.h"
#include "shell/GameDontDestroys.h"
#include "shell/ShellExports.h"

namespace tideshell {
namespace {

// Gives each test its own engine scope and Lua state, so a test can act on one side, Lua or C++,
// and check on the other. Members are destroyed in reverse order: the Lua state goes first, while
// the engine scope still stands.
class ShellSurfaceTest : public ::testing::Test {
protected:
    ShellSurfaceTest() { RegisterAllExports(lua); }
    // The destructor body runs before the members go, so the network singleton and the Lua
    // handlers added to it are dropped while the Lua state still exists. Without this the
    // singleton and the settings document would carry over into the next test.
    ~ShellSurfaceTest() override {
        NetComponent::DestroyInstance();
        AppSettings::Unload();
    }

    // Runs the expression as a return statement and converts its first result to T. The value is
    // read out of the stack slot before the pop gives that slot up.
    template <class T>
    T Eval(const std::string& expression) {
        lua.DoString("return " + expression).at(0).Push(lua.L());
        T value = luabind::Get<T>(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return value;
    }

    engine::EngineTestScope scope;
    luabind::State lua;
};

// The frame cipher from Lua: applied twice it gives the text back, over the
// given range only; a range outside the buffer raises.
TEST_F(ShellSurfaceTest, ScriptsRunTheFrameCipherOverARange) {
    // The range is a zero-based offset and a length: 2 and 5 cover hello in the seven bytes
    // xxhello, while Lua's sub counts from 1, so sub(3) is the same part. For abc, 1 + 5 = 6
    // passes the length 3, and pcall returns the message as its second value.
    lua.DoString(R"(
        local Net = Host.NetComponent
        local sealed = Net.Rc4Algorithm('key', 'xxhello', 2, 5)
        prefixKept = sealed:sub(1, 2) == 'xx' and sealed:sub(3) ~= 'hello'
        opened = Net.Rc4Algorithm('key', sealed, 2, 5)
        outside = select(2, pcall(Net.Rc4Algorithm, 'key', 'abc', 1, 5)))");
    EXPECT_TRUE(Eval<bool>("prefixKept"));
    EXPECT_EQ(Eval<std::string>("opened"), "xxhello");
    EXPECT_NE(Eval<std::string>("outside").find("outside the buffer"), std::string::npos) << Eval<std::string>("outside");
}

TEST_F(ShellSurfaceTest, NetEventsTakeLuaHandlersUntilRemoved) {
    // The handlers are globals so that a later DoString chunk can hand the same function to
    // Remove; locals would end with this chunk.
    lua.DoString(R"(
        net = Host.NetComponent.Instance
        seen = {}
        function onError(text) seen[#seen + 1] = 'error ' .. text end
        function onReconnect(action) seen[#seen + 1] = 'reconnect ' .. action end
        function onNotify(name, payload) seen[#seen + 1] = name .. ' ' .. #payload end
        net.NetErrorEvent:Add(onError)
        net.NetReconnectEvent:Add(onReconnect)
        net.RecvNtfEvent:Add(onNotify)
        net:Run())");
    NetComponent& net = NetComponent::Instance();
    const std::uint8_t payload[] = {1, 2, 3};
    net.NetErrorEvent.Raise("lost");
    net.NetReconnectEvent.Raise(1);
    // The three payload bytes reach Lua as a value of length 3, hence the entry FishNtf 3.
    net.RecvNtfEvent.Raise("FishNtf", payload);
    lua.DoString("net.NetErrorEvent:Remove(onError)");
    net.NetErrorEvent.Raise("again");
    EXPECT_EQ(Eval<std::vector<std::string>>("seen"),
              (std::vector<std::string>{"error lost", "reconnect 1", "FishNtf 3"}));
    lua.DoString("net:UnInit()");  // drops every subscriber
    net.NetReconnectEvent.Raise(2);
    EXPECT_EQ(Eval<int>("#seen"), 3);
    lua.DoString("net:Init()");
}

TEST_F(ShellSurfaceTest, SettingsDocumentIsReadAndWrittenAsTables) {
    // The raw text and the document are set separately: writing JsonObject leaves RawStringContent
    // as it was. Settings such as MaxDownloadTask are then read from the document's AppUpdate
    // part.
    lua.DoString(R"(
        Host.AppSettings.RawStringContent = '{"AppUpdate": {"AllowMinVersion": 7}}'
        Host.AppSettings.JsonObject = { AppUpdate = { AllowMinVersion = 7, DownloadUrl = 'https://x/app', MaxDownloadTask = 3 },
                                        Packages = { 'tables', 'languages' } })");
    ASSERT_TRUE(AppSettings::JsonObject);
    EXPECT_EQ((*AppSettings::JsonObject)["Packages"][1], "languages");
    EXPECT_EQ(AppSettings::RawStringContent, R"({"AppUpdate": {"AllowMinVersion": 7}})");
    EXPECT_TRUE(Eval<bool>("Host.AppSettings.AllowMinVersion == 7 and Host.AppSettings.MaxDownloadTask == 3 and "
                           "Host.AppSettings.AppDownloadUrl == 'https://x/app'"));
    // Lua lists start at 1, so Packages[2] is index 1 in C++. The subtype check shows that 7 comes
    // back as an integer, not as the float 7.0.
    EXPECT_TRUE(Eval<bool>("Host.AppSettings.JsonObject.Packages[2] == 'languages' and "
                           "math.type(Host.AppSettings.JsonObject.AppUpdate.AllowMinVersion) == 'integer'"));
    lua.DoString("Host.AppSettings.JsonObject = nil");
    EXPECT_FALSE(AppSettings::JsonObject);
    EXPECT_THROW(lua.DoString("Host.AppSettings.MaxDownloadTask = 9"), luabind::LuaError);
}

TEST_F(ShellSurfaceTest, LayerTablesByteHelpersAndPersistentObjects) {
    struct Case {
        const char* lua;
    };
    // Each entry is a Lua expression that yields a boolean. The longer ones wrap their steps in a
    // function called on the spot, since Eval can only put return before a single expression.
    const Case truths[] = {
        {"Host.GameLayerDefine.LAYER_NAME_FISH == 'Fish' and Host.GameLayerDefine.LAYER_UI == 5"},
        {"Host.GameLayerSortDefine.NameToLayer('High') == Host.GameLayerSortDefine.Layer_High_Int"},
        {"Host.BasicLib.BitUtils.ToInt32(Host.BasicLib.BitUtils.GetBytes(-2), 0) == -2"},
        {"Host.BasicLib.BitUtils.ToDouble(Host.BasicLib.BitUtils.GetBytes(0.5), 0) == 0.5"},
        {"#Host.BasicLib.BitUtils.GetBytesInt64(1) == Host.BasicLib.BitUtils.LONG_SIZE"},
        {"Host.BasicLib.AllocHelper.CreateVector3(1, 2, 3) == Host.Engine.Vector3(1, 2, 3)"},
        {"Host.BasicLib.AllocHelper.GetType('tideshell.UIWnd').Name == 'tideshell::UIWnd'"},
        // Collections are tables: copies are new tables, rows are distinct.
        {"#Host.BasicLib.AllocHelper.CreateList(8) == 0 and next(Host.BasicLib.AllocHelper.CreateQueue(-5)) == nil"},
        {"(function() local a = {1, 2, 3}; local b = Host.BasicLib.AllocHelper.CreateList(a); b[1] = 9;"
         " return a[1] == 1 and #b == 3 and b[3] == 3 end)()"},
        {"(function() local a = {k = 1}; local b = Host.BasicLib.AllocHelper.CreateDictionary(a); b.k = 2;"
         " return a.k == 1 and Host.BasicLib.AllocHelper.CreateDictionary(4).k == nil end)()"},
        {"(function() local rows = Host.BasicLib.AllocHelper.Create2DArray(3); rows[1][1] = 'x';"
         " return #rows == 3 and rows[2][1] == nil end)()"},
        {"not pcall(Host.BasicLib.AllocHelper.Create2DArray, -1)"},
    };
    for (const auto& c : truths) EXPECT_TRUE(Eval<bool>(c.lua)) << c.lua;

    // The keeper lists what is handed to it: at least Kept is in the list, and DestroyAll leaves
    // the list empty.
    lua.DoString(R"(
        keeper = Host.BasicLib.GameDontDestroys.Instance
        keeper:DontDestroyOnLoad(Host.Engine.GameObject('Kept'))
        kept = #keeper.dontdestroyObjects)");
    EXPECT_GE(Eval<int>("kept"), 1);
    lua.DoString("keeper:DestroyAll()");
    EXPECT_EQ(Eval<int>("#keeper.dontdestroyObjects"), 0);
}

}  // namespace
}  // namespace tideshell
