/*
 * Compares the export manifests with what the exports really register in a Lua runtime, in both
 * directions: each listed member must be reachable as listed, and each registered member must be
 * listed. Names declared as left out must not be reachable at all. The fixture fills a new runtime
 * and reads the manifests, and its tests only look things up in the two. A last test, without the
 * fixture, searches the headers for component declarations and compares them with the registered
 * types. Findings are collected and reported together at the end, so one run shows them all.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "luabind/Luabind.h"
#include "shell/ShellComponents.h"
#include "shell/ShellExports.h"
#include "testkit/ExportManifest.h"

namespace tideshell {
namespace {

using luabind::MemberKind;

// Ends each entry with a newline; an empty list gives an empty text.
std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

class ExportManifestTest : public ::testing::Test {
protected:
    ExportManifestTest() { RegisterAllExports(lua); }
    luabind::State lua;
    testkit::Manifest manifest = testkit::ReadExportManifests();
};

// Checks each line in steps: the class, the member on the listed side, its kind, then the refusal
// of writes. The first fault ends the checks for that line, since the later ones rest on it.
TEST_F(ExportManifestTest, EveryListedMemberIsReachableAsListed) {
    EXPECT_TRUE(manifest.problems.empty()) << Join(manifest.problems);
    // An empty manifest would let the loop below pass without checking anything, so the test stops
    // here.
    ASSERT_FALSE(manifest.lines.empty());
    // TryWrite walks a dotted name such as 'Engine.Tweens' down from Host, then assigns 0 to the
    // member under pcall. It returns true only if the write failed, the error names class and
    // member, and the raw stored value is still the same. The last argument of find turns patterns
    // off, as the dots would otherwise match any character.
    lua.DoString(R"(
        function TryWrite(className, member)
            local cls = Host
            for part in className:gmatch('[^.]+') do cls = cls[part] end
            local before = rawget(getmetatable(cls)['luabind.statics'], member)
            local ok, err = pcall(function() cls[member] = 0 end)
            local after = rawget(getmetatable(cls)['luabind.statics'], member)
            return not ok and err:find(className .. '.' .. member, 1, true) ~= nil and rawequal(before, after)
        end)");
    std::vector<std::string> faults;
    for (const auto& line : manifest.lines) {
        std::string where = line.file + ":" + std::to_string(line.number) + ": " + line.text + ": ";
        auto found = luabind::LookUpMember(lua, line.className, line.member, line.isStatic);
        if (!found.classFound) {
            faults.push_back(where + "no class Host." + line.className);
            continue;
        }
        if (!found.kind) {
            // Looks on the opposite side so the fault can tell a member listed as static but found
            // on instances from one that does not exist.
            auto other = luabind::LookUpMember(lua, line.className, line.member, !line.isStatic);
            faults.push_back(where + (other.kind ? std::string("the member is ") + (line.isStatic ? "instance" : "static")
                                                 : std::string("no such member")));
            continue;
        }
        if (luabind::MemberKindName(*found.kind) != line.kind) {
            faults.push_back(where + "the member is " + luabind::MemberKindName(*found.kind));
            continue;
        }
        // Only static members are probed, because TryWrite assigns through the class table and has
        // no object to write to.
        bool refusesWrites = line.kind == "readonly" || line.kind == "constant" || line.kind == "function";
        if (line.isStatic && refusesWrites &&
            !lua.Globals().Get<luabind::Function>("TryWrite").Call<bool>(line.className, line.member)) {
            faults.push_back(where + "a write was not refused with an error naming it, or changed it");
        }
    }
    EXPECT_TRUE(faults.empty()) << Join(faults);
}

// Keeps the manifests whole: whatever the exports register is listed.
TEST_F(ExportManifestTest, EveryRegisteredMemberIsListed) {
    std::set<std::string> listed;
    for (const auto& line : manifest.lines) {
        // The side is part of the key, so a name that exists both as static and as instance member
        // needs two lines.
        listed.insert(line.className + " " + line.member + " " + (line.isStatic ? "static" : "instance"));
    }
    std::vector<std::string> missing;
    for (const auto& [name, cls] : luabind::api::Classes()) {
        if (!luabind::LookUpMember(lua, name, "", true).classFound) continue;  // not registered by the exports
        auto note = [&](const std::string& member, bool isStatic, MemberKind kind) {
            std::string key = name + " " + member + " " + (isStatic ? "static" : "instance");
            // The kind is only shown, not compared; a wrong kind is caught by the test above.
            if (!listed.contains(key)) missing.push_back(key + " " + luabind::MemberKindName(kind));
        };
        for (const auto& member : cls.members) note(member.name, member.isStatic, member.kind);
        // Enum values are kept apart from the members but are listed as static constants.
        for (const auto& value : cls.enumValues) note(value.first, true, MemberKind::Constant);
    }
    std::sort(missing.begin(), missing.end());
    EXPECT_TRUE(missing.empty()) << "registered but in no src/*/lua-exports.txt (add each line to the file of the "
                                    "folder that registers it):\n"
                                 << Join(missing);
}

// What the manifests say is left out (obsolete, editor-only, security and
// platform-less engine members) is said once and stays unreachable.
TEST_F(ExportManifestTest, WhatIsLeftOutIsSaidOnceAndScriptsFindNoneOfIt) {
    // Must be fatal: front() below needs an element.
    ASSERT_EQ(manifest.leftOut.size(), 1u) << "one 'left-out' line in all src/*/lua-exports.txt";
    std::vector<std::string> reachable;
    for (const auto& name : manifest.leftOut.front().names) {
        // A dotted name can be a nested class or a member, so it is tried as a class first.
        // Otherwise it is split at the last dot: "A.B.c" becomes member "c" of class "A.B".
        if (luabind::LookUpMember(lua, name, "", true).classFound) {
            reachable.push_back(name + " is a class");
            continue;
        }
        const auto dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string cls = name.substr(0, dot), member = name.substr(dot + 1);
        if (luabind::LookUpMember(lua, cls, member, true).kind || luabind::LookUpMember(lua, cls, member, false).kind) {
            reachable.push_back(name + " is a member");
        }
    }
    EXPECT_TRUE(reachable.empty()) << Join(reachable);
}

// Every ENGINE_COMPONENT of the sources is registered by the one function.
TEST(ShellComponentsTest, EveryComponentTypeOfTheSourcesIsRegistered) {
    std::set<std::string> registered;
    for (const auto* type : RegisterShellComponents()) {
        std::string name = type->name();
        // Strips the namespaces, as the headers give bare names. Without a colon, rfind returns
        // npos and adding 1 wraps to 0, which keeps the whole name.
        registered.insert(name.substr(name.rfind(':') + 1));
        EXPECT_EQ(engine::TypeRegistry::FindComponent(name), type);
    }
    // Captures the first macro argument. The anchor allows only blanks before the macro, so a
    // #define of it or a commented-out use does not match.
    std::regex declaration(R"(^\s*ENGINE_COMPONENT\((\w+),)");
    std::vector<std::string> missing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(TIDESHELL_SOURCE_ROOT) + "/src")) {
        if (entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line)) {
            if (std::regex_search(line, match, declaration) && !registered.contains(match[1])) {
                missing.push_back(entry.path().filename().string() + ": " + match[1].str());
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << "not registered by RegisterShellComponents:\n" << Join(missing);
}

}  // namespace
}  // namespace tideshell
