/*
 * Checks that bundle manifests load into shared lookup tables and that the JSON reader under them
 * takes exactly the forms it should. The fixture points the persistent data path at a temporary
 * folder, writes version.json files there and pumps the main thread until a load completes;
 * lookups then read the tables that the load filled. Those tables outlive a test, so the fixture
 * empties them at the end. The VersionManifest tests need no fixture: they hand text straight to
 * the parser, the writer and the splitter and compare items or error messages.
 */
#include "content/AssetBundleManifest.h"

#include <gtest/gtest.h>

#include "content/Common.h"
#include "content/VersionManifest.h"
#include "testkit/MainThreadPump.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

using Strings = std::vector<std::string>;

class AssetBundleManifestTest : public ::testing::Test {
protected:
    // The path source captures this and reads data_ when it is called, so it is valid only while
    // the fixture lives.
    AssetBundleManifestTest() {
        Common::SetPersistentDataPathSource([this] { return data_.path().string(); });
    }
    // This body runs before data_ is destroyed, so the source is gone before the folder it names.
    // The tables are static: without UnloadAll, a module loaded in one test would still count as
    // loaded in the next.
    ~AssetBundleManifestTest() override {
        AssetBundleManifest::UnloadAll();
        Common::SetPersistentDataPathSource(nullptr);
    }
    // Takes the folder as it stands on disk. The tests write to "lobby" and load "Lobby", which
    // relies on the loader lowering the module name to find the folder.
    void Manifest(const std::string& folder, const std::string& json) {
        testkit::WriteFile(data_.path() / folder / "version.json", json);
    }
    // Pumps until the load completes, then returns its result. A failed load throws from
    // GetResult, so a test that expects a failure must call LoadAsync itself. EXPECT is used
    // because gtest's ASSERT macros cannot stand in a function that returns a value.
    static bool Load(const std::string& module, bool force) {
        auto load = AssetBundleManifest::LoadAsync(module, force);
        EXPECT_TRUE(testkit::PumpUntilCompleted(load));
        return load.GetResult();
    }
    testkit::TempDir data_;
};

TEST_F(AssetBundleManifestTest, LoadsOnceAndAnswersLookups) {
    // The three items differ in shape on purpose: one has an unknown key, one puts md5 before name
    // and has no size, and one has neither assets nor dependencies. All of them must load.
    Manifest("lobby", R"([
        {"name": "lobby/ui.bundle", "size": 10, "md5": "ab", "assets": ["Lobby/UI/Main.prefab"],
         "dependencies": ["lobby/shared.bundle"], "extra": 1},
        {"md5": "cd", "name": "lobby/shared.bundle", "assets": ["Lobby/Shared/Font.ttf"], "dependencies": []},
        {"name": "lobby/scripts.bytes", "size": 3, "md5": "ef"}])");
    EXPECT_TRUE(Load("Lobby", false));
    EXPECT_EQ(AssetBundleManifest::GetAssetBundleName("Lobby/UI/Main.prefab"), "lobby/ui.bundle");
    EXPECT_EQ(AssetBundleManifest::GetDependencies("lobby/ui.bundle"), Strings{"lobby/shared.bundle"});
    // A listed bundle answers with an empty list whether its dependencies are an empty array or
    // absent. Only a bundle that no manifest lists answers nullopt, so callers can tell the two
    // apart.
    EXPECT_EQ(AssetBundleManifest::GetDependencies("lobby/shared.bundle"), Strings{});
    EXPECT_EQ(AssetBundleManifest::GetDependencies("lobby/scripts.bytes"), Strings{});
    EXPECT_EQ(AssetBundleManifest::GetDependencies("lobby/none.bundle"), std::nullopt);
    EXPECT_EQ(AssetBundleManifest::GetAssetBundleName("Lobby/none"), std::nullopt);

    // Loaded once: the second call answers at once without the disk.
    std::filesystem::remove(data_.path() / "lobby" / "version.json");
    auto again = AssetBundleManifest::LoadAsync("Lobby", false);
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_TRUE(again.GetResult());
    // Recorded as "Lobby": the lower-case name is another module and reads again.
    EXPECT_FALSE(Load("lobby", false));
    // Loading never removes entries.
    EXPECT_EQ(AssetBundleManifest::GetAssetBundleName("Lobby/UI/Main.prefab"), "lobby/ui.bundle");
}

// Each call passes force as false, so the last one can succeed only if the two false results
// before it left no "loaded" record. A missing file and an empty array both answer false.
TEST_F(AssetBundleManifestTest, MissingOrEmptyManifestIsNotMarkedLoaded) {
    EXPECT_FALSE(Load("Lobby", false));
    Manifest("lobby", "[]");
    EXPECT_FALSE(Load("Lobby", false));
    Manifest("lobby", R"([{"name": "lobby/a.bundle", "assets": ["Lobby/A"]}])");
    EXPECT_TRUE(Load("Lobby", false));
}

// Both modules claim the asset Shared/Icon, so its owner shows which load wrote last: Lobby, then
// Fish, then Lobby again gives lobby/a.bundle, fish/b.bundle, lobby/a.bundle.
TEST_F(AssetBundleManifestTest, LaterModulesWinAndEmptyNameReadsEveryFolder) {
    Manifest("lobby", R"([{"name": "lobby/a.bundle", "assets": ["Shared/Icon"]}])");
    Manifest("fish", R"([{"name": "fish/b.bundle", "assets": ["Shared/Icon"], "dependencies": ["fish/c"]}])");
    EXPECT_TRUE(Load("Lobby", false));
    EXPECT_TRUE(Load("Fish", false));
    EXPECT_EQ(AssetBundleManifest::GetAssetBundleName("Shared/Icon"), "fish/b.bundle");
    // Force is needed here: Lobby is already recorded as loaded, so a plain call would return
    // without writing its entries over Fish's.
    EXPECT_TRUE(Load("Lobby", true));
    EXPECT_EQ(AssetBundleManifest::GetAssetBundleName("Shared/Icon"), "lobby/a.bundle");

    AssetBundleManifest::UnloadAll();
    EXPECT_EQ(AssetBundleManifest::GetAssetBundleName("Shared/Icon"), std::nullopt);
    // The order in which the folders are read is not pinned, so the checks below ask for each
    // bundle by name and leave the contested Shared/Icon alone.
    EXPECT_TRUE(Load("", false));
    EXPECT_EQ(AssetBundleManifest::GetDependencies("fish/b.bundle"), Strings{"fish/c"});
    EXPECT_TRUE(AssetBundleManifest::GetDependencies("lobby/a.bundle").has_value());
}

// The damaged text starts with a good item and breaks in the second, whose name is a number. The
// load must fail as a whole, and the entry from the earlier load must still answer.
TEST_F(AssetBundleManifestTest, DamagedManifestFailsTheLoadAndKeepsTheTables) {
    Manifest("lobby", R"([{"name": "lobby/a.bundle", "assets": ["Lobby/A"]}])");
    EXPECT_TRUE(Load("Lobby", false));
    Manifest("lobby", R"([{"name": "lobby/a.bundle", "assets": ["Lobby/A"]}, {"name": 5}])");
    auto load = AssetBundleManifest::LoadAsync("Lobby", true);
    ASSERT_TRUE(testkit::PumpUntilCompleted(load));
    EXPECT_THROW(load.GetResult(), std::runtime_error);
    EXPECT_EQ(AssetBundleManifest::GetAssetBundleName("Lobby/A"), "lobby/a.bundle");
}

TEST(VersionManifest, RejectsMalformedItemsAndUnsafeNames) {
    const char* bad[] = {
        "", "{}", "[1]", R"([{"size": 1}])", R"([{"name": "a", "size": "1"}])", R"([{"name": "a", "size": -1}])",
        R"([{"name": "a", "size": 4294967296}])", R"([{"name": "a", "md5": 5}])", R"([{"name": "a", "assets": "x"}])",
        R"([{"name": "a", "dependencies": [1]}])", R"([{"name": "../etc/passwd"}])", R"([{"name": "/abs"}])",
        R"([{"name": "lobby/../../x"}])", R"([{"name": "lobby\\x"}])", R"([{"name": "lobby//x"}])",
        R"([{"name": ""}])", "[{\"name\": \"a\\u0000b\"}]",
    };
    for (const char* text : bad) EXPECT_THROW(ParseVersionManifest(text), std::runtime_error) << text;
    try {
        ParseVersionManifest(R"([{"name": "lobby/a"}, {"name": "lobby/a"}])");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "manifest item 1: name 'lobby/a' is listed twice");
    }

    // Writing and parsing again must keep the order and the fields; the second item has both lists
    // empty.
    const std::vector<VersionManifestItem> items{{"lobby/a.bundle", 12, "AB", {"Lobby/A"}, {"lobby/b.bundle"}},
                                                 {"lobby/scripts.bytes", 3, "cd", {}, {}}};
    const auto parsed = ParseVersionManifest(WriteVersionManifest(items));
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0].name, "lobby/a.bundle");
    EXPECT_EQ(parsed[0].size, 12);
    EXPECT_EQ(parsed[0].dependencies, Strings{"lobby/b.bundle"});
    EXPECT_EQ(parsed[1].md5, "cd");
}

// The reader is written for this document shape; these are the JSON forms
// a hand-written reader most easily gets wrong.
TEST(VersionManifest, ReadsEveryJsonFormAndRefusesWhatIsNotJson) {
    struct Readable {
        std::string text;
        std::string name;
        std::int32_t size;
        std::string md5;
        Strings assets;
    };
    const Readable readable[] = {
        {"\xEF\xBB\xBF [ {\"na\\u006de\" : \"lobby/a\" } ]\r\n\t", "lobby/a", 0, "", {}},
        {R"([{"name":"lobby/\u00e9\ud83d\ude00 \/x","md5":"\"\\\b\f\n\r\t"}])", "lobby/\xC3\xA9\xF0\x9F\x98\x80 /x", 0,
         "\"\\\b\f\n\r\t", {}},
        {R"([{"x":{"name":"lobby/no","y":[1,-2.5e-3,{"z":null},"]}"],"w":true},"name":"lobby/a","size":3,"q":[]}])",
         "lobby/a", 3, "", {}},
        {R"([{"name":"lobby/a","size":1,"size":7,"md5":5,"md5":"ab","assets":[1],"assets":["A"]}])", "lobby/a", 7, "ab",
         {"A"}},
        {R"([{"name":"lobby/a","size":null,"md5":null,"assets":null,"dependencies":null}])", "lobby/a", 0, "", {}},
        {R"([{"name":"lobby/a","size":-0,"extra":1e-400}])", "lobby/a", 0, "", {}},
        {"[{\"name\":\"lobby/\xE4\xB8\xAD\xF4\x8F\xBF\xBF\",\"size\":2147483647}]", "lobby/\xE4\xB8\xAD\xF4\x8F\xBF\xBF",
         2147483647, "", {}},
    };
    for (const auto& c : readable) {
        SCOPED_TRACE(c.text);
        const auto items = ParseVersionManifest(c.text);
        // Stops here on a wrong count, since items[0] would be read out of bounds if the list were
        // empty.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].name, c.name);
        EXPECT_EQ(items[0].size, c.size);
        EXPECT_EQ(items[0].md5, c.md5);
        EXPECT_EQ(items[0].assets, c.assets);
    }

    struct Refused {
        std::string text;
        std::string error;  // the start of the message
    };
    // Separates text that breaks JSON's grammar from valid JSON with an unsuitable item, whose
    // message names the item by its index from zero.
    const std::string notJson = "manifest is not JSON: ";
    // The explicit length 21 keeps the zero byte after the 20 characters of text. The byte cases
    // are an overlong form (C0 AF), an encoded surrogate (ED A0 80), a code point above U+10FFFF
    // (F4 90 80 80) and a cut sequence. The last rows fix which fault is reported: the first bad
    // item in order wins, so a repeat at item 2 comes before the bad name at item 3, but broken
    // JSON anywhere wins over bad items, even earlier ones.
    const Refused refused[] = {
        {"[", notJson},
        {R"([{"name":"lobby/a"},])", notJson},
        {R"([{"name":"lobby/a",}])", notJson},
        {R"([{"name":"lobby/a"}] x)", notJson},
        {R"([{"name":"lobby/a"}][])", notJson},
        {std::string("[{\"name\":\"lobby/a\"}]\0", 21), notJson},
        {R"([{"name":"lobby/a})", notJson},
        {R"([{"name":"lobby/\x"}])", notJson},
        {R"([{"name":"lobby/\u12"}])", notJson},
        {R"([{"name":"lobby/\ud800"}])", notJson},
        {R"([{"name":"lobby/\udc00\ud800"}])", notJson},
        {"[{\"name\":\"lobby/\xC0\xAF\"}]", notJson},
        {"[{\"name\":\"lobby/\xED\xA0\x80\"}]", notJson},
        {"[{\"name\":\"lobby/\xF4\x90\x80\x80\"}]", notJson},
        {"[{\"name\":\"lobby/\xE4\xB8\"}]", notJson},
        {"[{\"name\":\"lobby/\ta\"}]", notJson},
        {R"([{"name":"lobby/a","size":01}])", notJson},
        {R"([{"name":"lobby/a","size":1.}])", notJson},
        {R"([{"name":"lobby/a","size":-}])", notJson},
        {R"([{"name":"lobby/a","size":1e999}])", notJson},
        {R"([{"name":"lobby/a","x":[}]}])", notJson},
        {R"([{"name":"lobby/a","x":{"a" 1}}])", notJson},
        {R"([{"name":"lobby/a","x":tru}])", notJson},
        {R"({"name":"lobby/a"} 5)", notJson},
        {R"([{"name":"lobby/a","size":1.0}])", "manifest item 0: \"size\" is not an integer"},
        {R"([{"name":"lobby/a","size":18446744073709551616}])", "manifest item 0: \"size\" is not an integer"},
        {R"([{"name":"lobby/a","size":2147483648}])", "manifest item 0: \"size\" is out of range"},
        {R"([{"name":"lobby/a","dependencies":[null]}])", "manifest item 0: \"dependencies\" holds"},
        {R"([{"name":"lobby/a"},{"name":"lobby/b"},{"name":"lobby/a"},{"name":5}])", "manifest item 2: name 'lobby/a' is listed twice"},
        {R"([{"name":"lobby/a"},{"name":5},{"name":"lobby/a"}])", "manifest item 1: has no \"name\" string"},
        {R"([{"name":"lobby/a"},[],{"name":5} x])", notJson},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        try {
            ParseVersionManifest(c.text);
            // Reached only if the parser accepted the text; without it such a row would pass
            // silently.
            ADD_FAILURE() << "read without a fault";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(std::string_view(e.what()).starts_with(c.error)) << e.what();
        }
    }
}

// A large record is read in pieces on several threads: the cuts must fall
// between items whatever the strings and nested members hold.
TEST(VersionManifest, PiecesOfAManifestHoldExactlyItsItems) {
    std::string text = "\xEF\xBB\xBF [\n";
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        text += R"( {"name":"lobby/)" + n + R"(,]}{\"",  "x" : [ {"y":"],\\"}, [], "\\"], "size":)" + n +
                R"(,"assets":["A)" + n + R"("]})" + (i < 39 ? ",\n" : "\n");
    }
    text += "]\r\n";
    const auto whole = ParseVersionManifest(text);
    ASSERT_EQ(whole.size(), 40u);
    // 40 matches the number of items and 100 exceeds it, so the splitter may return fewer pieces
    // than asked for, but not more.
    for (const std::size_t parts : {1, 2, 3, 7, 40, 100}) {
        SCOPED_TRACE(parts);
        const auto pieces = SplitVersionManifest(text, parts);
        ASSERT_TRUE(pieces.has_value());
        EXPECT_LE(pieces->size(), parts);
        // Without this a splitter that returned the whole array as one piece would pass every
        // other check.
        if (parts > 1) {
            EXPECT_GT(pieces->size(), 1u);
        }
        // Joining the pieces in order must give the same sequence as the whole parse, so a cut may
        // not drop, repeat or reorder an item.
        std::vector<VersionManifestItem> joined;
        for (const auto piece : *pieces) {
            for (auto& item : ParseVersionManifestPiece(piece)) joined.push_back(std::move(item));
        }
        ASSERT_EQ(joined.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(joined[i].name, whole[i].name);
            EXPECT_EQ(joined[i].size, whole[i].size);
            EXPECT_EQ(joined[i].assets, whole[i].assets);
        }
    }
    // An empty array gives an empty list of pieces, while text that is not one closed array gives
    // nullopt.
    EXPECT_EQ(SplitVersionManifest(" [ ] ", 4), std::vector<std::string_view>{});
    for (const char* notAnArray : {"", "{}", "[", R"([{"name":"lobby/a"})", R"([{"name":"lobby/a"}] x)", R"(["])"}) {
        EXPECT_EQ(SplitVersionManifest(notAnArray, 2), std::nullopt) << notAnArray;
    }
    // What the cuts let through, the pieces refuse.
    for (const char* broken : {R"([{"name":"lobby/a"},,{"name":"lobby/b"}])", R"([{"name":"lobby/a"},])", R"([1])"}) {
        const auto pieces = SplitVersionManifest(broken, 1);
        ASSERT_TRUE(pieces.has_value()) << broken;
        // The loop stands inside the macro so that the throw may come from whichever piece holds
        // the fault.
        EXPECT_THROW(for (const auto piece : *pieces) ParseVersionManifestPiece(piece), std::runtime_error) << broken;
    }
}

}  // namespace
}  // namespace tideshell
