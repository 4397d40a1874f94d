/*
 * Checks how script packages are registered, reloaded, looked up and read ahead. The registry is
 * static; a ScriptPackages object empties it when created and again when destroyed, and points the
 * data path at its own temporary folder. Tests write package files, load them, and then look at
 * the package list, the script contents and the log. The MD5 digest kept with a package shows
 * whether its file has changed since the last load.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/WorkerPool.h"
#include "lua/LuaScriptManager.h"
#include "ScriptPackages.h"
#include "testkit/LogCapture.h"

namespace tideshell {
namespace {

using testing::ScriptPackages;
using testkit::LogCapture;

// Lists the names in the order of registration, which also decides which package wins a lookup.
std::vector<std::string> ModuleNames() {
    std::vector<std::string> names;
    for (const auto& package : LuaScriptManager::Packages()) names.push_back(package->ModuleName);
    return names;
}

TEST(LuaScriptManagerTest, UnchangedReloadLogsOnceAndChangedReloadKeepsPosition) {
    ScriptPackages packages;
    packages.Write("lobby", {{"Lobby/Scripts/Main.lua.txt", "return 1"}, {"Lobby/Scripts/UI/Shop.lua.txt", "x"}});
    packages.Write("fish", {{"Fish/Scripts/Entry.lua.txt", "return {}"}});
    LogCapture log;
    ScriptPackages::Load("Lobby");
    // The file is unchanged, so this load does nothing and logs nothing: three loads give two
    // messages.
    ScriptPackages::Load("Lobby");
    ScriptPackages::Load("Fish");
    EXPECT_EQ(log.Messages(engine::LogType::Info),
              (std::vector<std::string>{"[LuaScriptManager] lobby/scripts.bytes加载完成，脚本数量: 2",
                                        "[LuaScriptManager] fish/scripts.bytes加载完成，脚本数量: 1"}));
    EXPECT_EQ(ModuleNames(), (std::vector<std::string>{"Lobby", "Fish"}));  // case kept
    // Keeps hold of the old package so that its digest can be compared after its place in the list
    // has been taken. An MD5 of 16 bytes is 32 hex digits.
    auto first = LuaScriptManager::Packages()[0];
    EXPECT_EQ(first->Md5.size(), 32u);

    packages.Write("lobby", {{"Lobby/Scripts/Main.lua.txt", "return 2"}});
    // The new package takes the old one's place in the list and replaces it whole. Shop is not in
    // the new file, so it can no longer be found.
    ScriptPackages::Load("Lobby");
    EXPECT_EQ(ModuleNames(), (std::vector<std::string>{"Lobby", "Fish"}));
    EXPECT_NE(LuaScriptManager::Packages()[0]->Md5, first->Md5);
    EXPECT_EQ(LuaScriptManager::GetScriptContent("Lobby/Scripts/Main.lua.txt"), "return 2");
    EXPECT_EQ(LuaScriptManager::GetScriptContent("Lobby/Scripts/UI/Shop.lua.txt"), std::nullopt);
    EXPECT_EQ(log.Messages(engine::LogType::Error).back(), "[LuaScriptManager] 无法找到脚本: Lobby/Scripts/UI/Shop.lua.txt");

    LuaScriptManager::Unload();
    EXPECT_EQ(LuaScriptManager::GetScriptContent("Lobby/Scripts/Main.lua.txt"), std::nullopt);
    ScriptPackages::Load("Lobby");  // read again unconditionally after Unload
    // Unload dropped Fish as well, and only Lobby was loaded again.
    EXPECT_EQ(ModuleNames(), (std::vector<std::string>{"Lobby"}));
}

TEST(LuaScriptManagerTest, FirstRegisteredPackageWinsDuplicateEntry) {
    ScriptPackages packages;
    packages.Write("a", {{"Shared/Scripts/Util.lua.txt", "from a"}});
    packages.Write("b", {{"Shared/Scripts/Util.lua.txt", "from b"}});
    ScriptPackages::Load("A");
    ScriptPackages::Load("B");
    // Lookup goes by the full entry path, not by the package's name, so both packages match and
    // the one registered first answers.
    EXPECT_EQ(LuaScriptManager::GetScriptContent("Shared/Scripts/Util.lua.txt"), "from a");
    packages.Write("b", {{"Shared/Scripts/Util.lua.txt", "from b, changed"}});
    // A reload keeps B in second place, so its changed script still does not come before the one
    // in A.
    ScriptPackages::Load("B");
    EXPECT_EQ(LuaScriptManager::GetScriptContent("Shared/Scripts/Util.lua.txt"), "from a");
    EXPECT_EQ(ModuleNames(), (std::vector<std::string>{"A", "B"}));
}

TEST(LuaScriptManagerTest, MissingDamagedAndUnsafeModules) {
    ScriptPackages packages;
    LogCapture log;
    ScriptPackages::Load("Empty");  // no file: registered without scripts, once
    ScriptPackages::Load("Empty");
    ASSERT_EQ(LuaScriptManager::Packages().size(), 1u);
    // With no file there is nothing to digest, so the digest stays empty.
    EXPECT_EQ(LuaScriptManager::Packages()[0]->Md5, "");
    EXPECT_EQ(log.Messages(engine::LogType::Info),
              (std::vector<std::string>{"[LuaScriptManager] empty/scripts.bytes加载完成，脚本数量: 0"}));

    // A damaged file keeps its digest so it is not parsed again until it changes.
    packages.WriteRaw("broken", "not a package at all");
    ScriptPackages::Load("Broken");
    ASSERT_EQ(LuaScriptManager::Packages().size(), 2u);
    EXPECT_TRUE(LuaScriptManager::Packages()[1]->Files.empty());
    // The digest is taken from the bytes as they lie on disk, before any decoding, so it exists
    // even for a file that cannot be parsed.
    EXPECT_EQ(LuaScriptManager::Packages()[1]->Md5, Common::CalculateMd5(std::string_view("not a package at all")));

    // Names that could lead out of the data folder or into a subfolder are refused with an
    // exception. Unlike a missing file, they leave no empty package behind.
    for (const char* name : {"../outside", "a/b", "/abs", "a\\b", ".."}) {
        EXPECT_THROW(ScriptPackages::Load(name), std::invalid_argument) << name;
    }
    EXPECT_EQ(LuaScriptManager::Packages().size(), 2u);
}

// The boot reads its module's package ahead; the load takes that read only
// while the file is the one read, and keeps the caller's spelling of the name.
TEST(LuaScriptManagerTest, APackageReadAheadIsUsedOnlyForTheFileItRead) {
    // The two contents have the same length, so the file size cannot give the change away.
    const PackageEntries first{{"Lobby/Scripts/Main.lua.txt", "return 'first'"}};
    const PackageEntries later{{"Lobby/Scripts/Main.lua.txt", "return 'later'"}};
    struct Case {
        const char* what;
        bool writtenBefore;
        std::function<void(const ScriptPackages&)> afterRead;
        std::string expected;
    } cases[] = {
        {"unchanged", true, [](const ScriptPackages&) {}, "return 'first'"},
        {"written in place, same size", true, [&](const ScriptPackages& p) { p.Write("lobby", later); },
         "return 'later'"},
        {"missing when read", false, [&](const ScriptPackages& p) { p.Write("lobby", later); }, "return 'later'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case empties the registry, so no case sees the package of the one
        // before.
        ScriptPackages packages;
        if (c.writtenBefore) {
            packages.Write("lobby", first);
            // Past the file system clock's tick, so that the read can be vouched for.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        LuaScriptManager::ReadPackageAhead("Lobby");
        // The read runs on a worker. It has to finish before the file is changed, or it might pick
        // up the later content and the case would prove nothing.
        ASSERT_TRUE(testkit::PumpUntil([] { return engine::WorkerPool::Shared().Idle(); }));
        c.afterRead(packages);
        // Read ahead as "Lobby" but loaded as "lobby": both mean the same folder, and the package
        // is listed under the name given to the load.
        ScriptPackages::Load("lobby");
        EXPECT_EQ(ModuleNames(), std::vector<std::string>{"lobby"});
        EXPECT_EQ(LuaScriptManager::GetScriptContent("Lobby/Scripts/Main.lua.txt"), c.expected);
    }
    ScriptPackages packages;
    // A bad name is refused in the call itself, on the caller's thread.
    EXPECT_THROW(LuaScriptManager::ReadPackageAhead("../outside"), std::invalid_argument);
}

}  // namespace
}  // namespace tideshell
