/*
 * Exercises a list of typed variables that is read either through a moving cursor or by index, and
 * the pools behind both the list and its elements. Adding takes elements from per-kind pools, and
 * replacing an element or reusing a store gives them back, so several tests compare the inactive
 * count of a pool before and after a step. Those pools and the editor-check switch are static and
 * outlive a test. The last test builds, reads and copies stores from Lua.
 */
#include "basic/VarStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basic/BasicExports.h"
#include "luabind/Luabind.h"
#include "testkit/LogCapture.h"

namespace tideshell::BasicLib {
namespace {

using engine::LogType;

// The switch for editor checks is static and must be off again before the next test, which may
// expect silence. Destroying the store gives it back for reuse.
class VarStoreTest : public ::testing::Test {
protected:
    ~VarStoreTest() override {
        VarStore::SetEditorChecks(false);
        store->Destroy();
    }
    std::shared_ptr<VarStore> store = VarStore::CreateVarStore();
    testkit::LogCapture log;
};

TEST_F(VarStoreTest, CursorReadsInOrderAndPastTheEndWarnOnlyWithEditorChecks) {
    store->AddInt(1).AddString("a");
    EXPECT_EQ(1, store->GetInt());
    EXPECT_EQ("a", store->GetString());
    EXPECT_EQ(0, store->GetInt());
    EXPECT_TRUE(log.Messages(LogType::Warning).empty());
    VarStore::SetEditorChecks(true);
    EXPECT_EQ("", store->GetString());
    EXPECT_EQ(std::vector<std::string>{"VarStore GetString failed. var is null."}, log.Messages(LogType::Warning));
    // Four reads over two elements: the cursor moves on even when nothing is there to read.
    EXPECT_EQ(4, store->Position);
}

TEST_F(VarStoreTest, TypedReadsNeverConvertAndLogTheKindFound) {
    store->AddFloat(2.5f).AddUTF8Str("u");
    // Reading by index with the wrong kind gives the default and logs an error, whereas reading
    // past the end is at most a warning.
    EXPECT_EQ(0, store->GetInt(0));
    EXPECT_EQ("", store->GetString(1));
    EXPECT_EQ("u", store->GetUTF8Str(1));
    EXPECT_EQ((std::vector<std::string>{"VarStore GetInt failed. type = 4", "VarStore GetString failed. type = 17"}),
              log.Messages(LogType::Error));
    EXPECT_EQ(VarType::VT_NONE, store->GetVarType(2));
}

TEST_F(VarStoreTest, SettersConvertIntoTheElementsOwnKind) {
    store->AddString("x").AddBool(false);
    // The string element takes 5 as text, the bool takes 2 as false since 1 is the number that
    // reads as true, and index 7 is ignored without growing the store.
    store->SetInt(0, 5).SetInt(1, 2).SetInt(7, 1);
    EXPECT_EQ(VarType::VT_STRING, store->GetVarType(0));
    EXPECT_EQ("5", store->GetString(0));
    EXPECT_FALSE(store->GetBool(1));
    EXPECT_EQ(2, store->GetCount());
}

TEST_F(VarStoreTest, StoringTheElementAlreadyThereKeepsItOutOfItsPool) {
    store->AddInt(7);
    const int pooled = IntVar::mVarStores().countInactive();
    // Replacing an element releases the old one. Were that done here, the variable would sit in
    // the pool while the store still used it, and a later CreateVar could hand it out a second
    // time.
    store->SetVar(0, store->GetVar(0));
    EXPECT_EQ(7, store->GetInt(0));
    EXPECT_EQ(pooled, IntVar::mVarStores().countInactive());
    // A fresh variable is not the stored one.
    auto fresh = IntVar::CreateVar(1);
    EXPECT_NE(fresh, store->GetVar(0));
    store->SetVar(0, fresh);
    EXPECT_EQ(pooled + 1, IntVar::mVarStores().countInactive());
    EXPECT_EQ(1, store->GetInt(0));
}

TEST_F(VarStoreTest, RemovedAndPoppedElementsKeepTheirValueAndStayOutOfThePool) {
    store->AddInt(1).AddInt(2).AddInt(3);
    // Taken after the three adds, so the count shows just what Remove and PopVar do.
    const int pooled = IntVar::mVarStores().countInactive();
    EXPECT_FALSE(store->Remove(-1));
    EXPECT_FALSE(store->Remove(3));
    auto second = store->GetVar(1);
    EXPECT_TRUE(store->Remove(1));
    // Removal hands the element over to whoever still holds it; clearing or pooling it would wipe
    // the 2 under the caller.
    EXPECT_EQ(2, second->GetInt());
    EXPECT_EQ(3, store->PopVar()->GetInt());
    EXPECT_EQ(pooled, IntVar::mVarStores().countInactive());
    // One element is left after the removal and the pop, so index 3 lies outside and throws
    // instead of being clamped.
    EXPECT_THROW(store->Insert(second, 3), std::out_of_range);
    store->Insert(second, 0);
    EXPECT_EQ(2, store->GetInt(0));
}

TEST_F(VarStoreTest, CopiesMakeNewElementsSkippingEmptyCallbacks) {
    auto shared = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2});
    store->AddObject({}).AddDelegate({}).AddInt(7).AddBytes(shared, false, 0, 0);
    auto copy = store->Clone();
    // Four elements went in and the empty callback is dropped, so later ones move down: the int
    // from index 2 to 1, the bytes from 3 to 2.
    ASSERT_EQ(3, copy->GetCount());
    EXPECT_EQ(VarType::VT_OBJECT, copy->GetVarType(0));
    EXPECT_TRUE(std::holds_alternative<OtherObject>(copy->GetObject(0)));
    EXPECT_EQ(7, copy->GetInt(1));
    // The clone owns its own byte array, equal in content, so changing one store's bytes leaves
    // the other's alone.
    EXPECT_NE(shared, copy->GetBytes(2));
    EXPECT_EQ(*shared, *copy->GetBytes(2));
    // Copying a store into itself keeps its elements.
    copy->Copy(*copy, 1, 5);
    // Starting at 1 drops the object, and the 5 is cut to what is left: the int and the bytes.
    EXPECT_EQ(2, copy->GetCount());
    EXPECT_EQ(7, copy->GetInt(0));
    copy->Destroy();
}

TEST_F(VarStoreTest, TextFormsOfEveryKind) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 20});
    store->AddBool(true).AddInt(-3).AddFloat(1.5f).AddString("s").AddWideStr("w").AddObject({}).AddObject(std::int32_t{4});
    store->AddVector3({1, 2, 3}).AddBytes(bytes, false, 0, 0).AddBytes(nullptr, false, 0, 0);
    // Elements are joined without a separator. The first null is the wide string, whose text is
    // not printed, the second the empty object; bytes 1 and 20 run together as 120 with a trailing
    // comma, and the last null is the missing array.
    EXPECT_EQ("true-31.5snullnull4(1.00, 2.00, 3.00)120,null", store->ToString());
    EXPECT_EQ("null", VarStore::GetVarList(*store, 99));
}

TEST_F(VarStoreTest, TheStorePoolKeepsAtMostOneHundred) {
    auto& pool = VarStore::mVarStores();
    std::vector<std::shared_ptr<VarStore>> taken;
    while (pool.Count() > 0) taken.push_back(VarStore::CreateVarStore());
    // The pool was drained first, as earlier tests may have filled it. 101 fresh stores then
    // guarantee one more than it accepts, and the last one is dropped.
    for (int i = 0; i < 101; ++i) taken.push_back(std::make_shared<VarStore>());
    for (auto& s : taken) VarStore::CollectVarStore(s);
    EXPECT_EQ(100, pool.Count());
    EXPECT_FALSE(pool.Holds(taken.back()));
    VarStore::CollectVarStore(taken.front());
    EXPECT_EQ(100, pool.Count());
}

TEST_F(VarStoreTest, DestroyedStoresComeBackClearedAndTheirElementsPooled) {
    auto other = VarStore::CreateVarStore();
    other->AddInt64(9);
    const int pooled = Int64Var::mVarStores().countInactive();
    VarStore::CollectVarStore(other);  // without clearing
    // Collecting leaves the element inside the store. It reaches its own pool when CreateVarStore
    // hands that store out again, hence the higher count after the loop.
    EXPECT_EQ(pooled, Int64Var::mVarStores().countInactive());
    std::shared_ptr<VarStore> next;
    do next = VarStore::CreateVarStore();
    while (next != other);
    EXPECT_EQ(0, next->GetCount());
    EXPECT_EQ(pooled + 1, Int64Var::mVarStores().countInactive());
}

TEST(VarStoreLuaTest, ScriptsBuildReadAndPassStores) {
    luabind::State lua;
    RegisterBasicExports(lua);
    // Reads without an index follow the cursor through int, string and object, while indices count
    // from 0, so the bool is 3 and the callback 4. A C++ exception from Insert arrives as a Lua
    // error that pcall can catch.
    lua.DoString(R"(
        local B = Host.BasicLib
        local store = B.VarStore.CreateVarStore():AddInt(1):AddString('a'):AddObject({x = 7}):AddBool(true)
        seen = {}
        store:AddDelegate(function(s) seen.count = s:GetCount() end)
        first = store:GetInt()
        second = store:GetString()
        boxed = store:GetObject().x
        kind = store:GetVarType(3) == B.VarType.VT_BOOL
        store:GetDelegate(4)(store)
        store:SetInt(1, 12)
        converted = store:GetString(1)
        truncated = B.FloatVar.CreateVar(2.9):GetInt()
        local v = B.IntVar.CreateVar(2)
        asBool = v:GetBool()
        v:Destroy()
        local ok, message = pcall(function() store:Insert(B.IntVar.CreateVar(), 9) end)
        insertFailed = not ok and message:find('outside') ~= nil
        copy = store:Clone()
        copied = copy:GetCount()
        copy:Destroy()
        store:Destroy()
    )");
    auto globals = lua.Globals();
    EXPECT_EQ(1, globals.RawGet<int>("first"));
    EXPECT_EQ("a", globals.RawGet<std::string>("second"));
    EXPECT_EQ(7, globals.RawGet<int>("boxed"));
    EXPECT_TRUE(globals.RawGet<bool>("kind"));
    EXPECT_EQ(5, globals.RawGet<luabind::Table>("seen").RawGet<int>("count"));
    EXPECT_EQ("12", globals.RawGet<std::string>("converted"));
    EXPECT_EQ(2, globals.RawGet<int>("truncated"));
    EXPECT_FALSE(globals.RawGet<bool>("asBool"));
    EXPECT_TRUE(globals.RawGet<bool>("insertFailed"));
    // The callback is set this time, so the clone keeps all five elements.
    EXPECT_EQ(5, globals.RawGet<int>("copied"));
}

}  // namespace
}  // namespace tideshell::BasicLib
