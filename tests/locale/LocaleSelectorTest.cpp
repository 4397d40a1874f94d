/*
 * Checks how LocaleSelector picks a language and loads its texts into I18n, from built-in resource
 * files or from a languages package in the data directory. The choice goes from the saved
 * preference to the device language and then to the environment's locale; a language that cannot
 * be loaded gives way to English. The fixture points both sources at temporary directories, so a
 * test sets the stage by writing files and preferences, reloads, and then reads the language, the
 * texts and the log. LanguageHelper is tested as a second way to the same state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <cstdlib>
#include <string>

#include "content/Common.h"
#include "content/PackageFileParser.h"
#include "engine/Application.h"
#include "engine/EngineTestScope.h"
#include "engine/PlayerPrefs.h"
#include "engine/Resources.h"
#include "locale/I18n.h"
#include "locale/LanguageHelper.h"
#include "locale/LocaleSelector.h"
#include "testkit/LogCapture.h"
#include "testkit/MainThreadPump.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;
using engine::LogType;

// The English texts equal their keys, and a missing key also returns itself. A lookup that gives
// "Retry" therefore proves little alone, and CurrentLanguage or the log has to confirm that
// English is loaded.
constexpr const char* kEnglish = R"({"Retry": "Retry", "Hello": "Hello"})";
constexpr const char* kChinese = R"({"Retry": "重试", "Hello": "你好"})";
constexpr const char* kErrcodes = R"({"1001": "Account frozen", "1002": "Room is full"})";

class LocaleSelectorTest : public ::testing::Test {
protected:
    // Both static classes are cleared before the sources are set, so each test begins with no
    // package, with English and Chinese built in, and with nothing loaded.
    void SetUp() override {
        I18n::Reset();
        LocaleSelector::Reset();
        Common::SetPersistentDataPathSource([this] { return data_.path().string(); });
        UseBuiltin({{"English", kEnglish}, {"ChineseSimplified", kChinese}});
    }
    void TearDown() override {
        LocaleSelector::Reset();
        I18n::Reset();
    }

    // Built-in texts: a resources root holding exactly these locales.
    void UseBuiltin(const std::map<std::string, std::string>& locales) {
        // Old files go first, so a second call can also take a language away.
        fs::remove_all(resources_.path());
        fs::create_directories(resources_.path());
        for (const auto& [name, text] : locales) testkit::WriteFile(resources_.path() / "Locales" / (name + ".json"), text);
        engine::Resources::SetRoot(resources_.path());
    }

    // Writes to the place the selector reads from, replacing an earlier package. The order of the
    // entries matters, because SupportedLanguages reports it.
    void WritePackage(const PackageEntries& entries) {
        Bytes bytes = PackageFileParser::Write(entries);
        testkit::WriteFile(data_.path() / "languages.pkg",
                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // Turns an async load into a plain bool by pumping the main thread until it completes.
    static bool Await(GameAwaiter<bool> awaiter) {
        EXPECT_TRUE(testkit::PumpUntilCompleted(awaiter));
        return awaiter.GetResult();
    }

    bool Logged(LogType type, const std::string& message) const {
        for (const auto& m : log_.Messages(type)) {
            if (m == message) return true;
        }
        return false;
    }

    // Members are destroyed in reverse order, so the engine scope outlives the directories and the
    // log capture. TearDown runs before that, while all of them still stand.
    engine::EngineTestScope engine_;
    testkit::TempDir data_;
    testkit::TempDir resources_;
    testkit::LogCapture log_;
};

TEST_F(LocaleSelectorTest, SavedChoiceInAnyCaseUsesItsBuiltinTextOrEnglish) {
    UseBuiltin({{"English", kEnglish}, {"French", R"({"Retry": "Réessayer"})"}});
    // The saved choice wins over the device's Chinese, and its lower case must still match French.
    engine::PlayerPrefs::SetString("system_language", "french");
    engine::Application::SetSystemLanguage("ChineseSimplified");
    ASSERT_TRUE(LocaleSelector::Reload());
    EXPECT_EQ(LocaleSelector::CurrentLanguage(), SystemLanguage::French);
    EXPECT_EQ(I18n::Translate("Retry"), "Réessayer");
    EXPECT_TRUE(Logged(LogType::Info, "[Language Reload] 重载语言成功 _language=French"));

    // Without a built-in French text the load falls back to English.
    UseBuiltin({{"English", kEnglish}});
    // Drops the loaded state but not the saved preference, so the next Reload looks for French
    // again and misses it.
    LocaleSelector::Reset();
    ASSERT_TRUE(LocaleSelector::Reload());
    EXPECT_EQ(LocaleSelector::CurrentLanguage(), SystemLanguage::English);
    EXPECT_TRUE(Logged(LogType::Warning, "[Language Reload] 未找到配置：French 正在尝试切换到英文"));
    EXPECT_EQ(I18n::Language(), SystemLanguage::English);
}

// A saved value counts when it names a language in any case or gives its number, as "40" does;
// "Klingon" does neither, so the device decides. The locale is asked only when the device name is
// empty: "Elvish" ends as Unknown although en_US is set.
TEST_F(LocaleSelectorTest, ChoosingTheLanguage) {
    const struct {
        const char* saved;
        const char* device;  // the engine's system language name
        const char* locale;  // the environment's locale, used when the name is empty
        SystemLanguage expected;
    } cases[] = {
        {"", "German", "", SystemLanguage::German},
        {"CHINESESIMPLIFIED", "German", "", SystemLanguage::ChineseSimplified},
        {"40", "German", "", SystemLanguage::ChineseSimplified},
        {"Klingon", "Japanese", "", SystemLanguage::Japanese},
        {"", "", "zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {"", "", "zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        {"", "", "pt_BR", SystemLanguage::Portuguese},
        {"", "", "C.UTF-8", SystemLanguage::Unknown},
        {"", "Elvish", "en_US", SystemLanguage::Unknown},
    };
    // Every row sets all three inputs, so none carries over from the row before. Only the choice
    // is checked; nothing is loaded.
    for (const auto& c : cases) {
        engine::PlayerPrefs::SetString("system_language", c.saved);
        engine::Application::SetSystemLanguage(c.device);
        ::setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(LocaleSelector::_currentSystemLanguage(), c.expected) << c.saved << "/" << c.device << "/" << c.locale;
    }
    ::unsetenv("LC_ALL");
}

TEST_F(LocaleSelectorTest, UnknownDeviceLanguageFallsBackToEnglish) {
    engine::Application::SetSystemLanguage("Unknown");
    ASSERT_TRUE(LocaleSelector::Reload());
    // Unknown is looked up like any other language, and the miss is what leads to English.
    EXPECT_TRUE(Logged(LogType::Warning, "[Language Reload] 未找到配置：Unknown 正在尝试切换到英文"));
    EXPECT_TRUE(Logged(LogType::Info, "[Language Reload] 重载语言成功 _language=English"));
    EXPECT_EQ(LocaleSelector::CurrentLanguage(), SystemLanguage::English);
    EXPECT_EQ(I18n::Translate("Hello"), "Hello");
}

TEST_F(LocaleSelectorTest, NoEnglishEitherFails) {
    // Leaves a resources root without any locale, and no package is written either, so the sync
    // and the async load both run out of sources. Each logs the failure under its own prefix.
    UseBuiltin({});
    engine::Application::SetSystemLanguage("ChineseSimplified");
    EXPECT_FALSE(LocaleSelector::Reload());
    EXPECT_TRUE(Logged(LogType::Error, "[Language Reload] 无法加载：English"));
    EXPECT_FALSE(Await(LocaleSelector::ReloadAsync(false)));
    EXPECT_TRUE(Logged(LogType::Error, "[Language ReloadAsync] 无法加载：English"));
    EXPECT_EQ(I18n::Language(), SystemLanguage::Unknown);
}

TEST_F(LocaleSelectorTest, PackageReplacesBuiltinTextsAndCarriesTheErrorCodes) {
    engine::Application::SetSystemLanguage("ChineseSimplified");
    ASSERT_TRUE(LocaleSelector::Reload());
    EXPECT_EQ(I18n::Translate("Retry"), "重试");
    // Error codes and the list of supported languages come from the package alone; built-in texts
    // provide neither.
    EXPECT_EQ(LocaleSelector::GetLanguageKeyByProtocolErrcode("1001"), std::nullopt);
    EXPECT_TRUE(LocaleSelector::SupportedLanguages().empty());

    // The Chinese text differs from the built-in one, so the lookup below shows which source won.
    WritePackage({{"LanguageErrcode", kErrcodes},
                  {"English", kEnglish},
                  {"ChineseSimplified", R"({"Retry": "再试一次"})"}});
    ASSERT_TRUE(Await(LocaleSelector::ReloadAsync(false)));
    EXPECT_TRUE(Logged(LogType::Info, "[Language ReloadAsync] 重载语言成功 language=ChineseSimplified"));
    EXPECT_EQ(I18n::Translate("Retry"), "再试一次");
    EXPECT_EQ(LanguageHelper::GetLanguageKeyByProtocolErrcode("1002"), "Room is full");
    EXPECT_EQ(LanguageHelper::GetLanguageKeyByProtocolErrcode("9999"), std::nullopt);
    // In the package's order, not by name.
    std::vector<SystemLanguage> both = {SystemLanguage::English, SystemLanguage::ChineseSimplified};
    EXPECT_EQ(LanguageHelper::SupportedLanguages(), both);

    // Once a package is loaded the built-in texts are not read again, even
    // for a language the package lacks: it falls back to the package's English.
    UseBuiltin({{"French", R"({"Retry": "Réessayer"})"}});
    // The callback writes to these locals, so the test waits for it before reading them.
    bool done = false, result = false;
    LanguageHelper::SetLanguageAsync(SystemLanguage::French, [&](bool ok) {
        done = true;
        result = ok;
    });
    ASSERT_TRUE(testkit::PumpUntil([&] { return done; }));
    // True means that some language was loaded, not that it was the one asked for.
    EXPECT_TRUE(result);
    EXPECT_EQ(LocaleSelector::CurrentLanguage(), SystemLanguage::English);
    EXPECT_EQ(engine::PlayerPrefs::GetString("system_language"), "French");  // the choice stays
    // Reading the resources again would have given "Réessayer", as French is now the only built-in
    // text.
    EXPECT_EQ(I18n::Translate("Retry"), "Retry");
}

TEST_F(LocaleSelectorTest, ReloadAsyncTwiceChangesNothing) {
    WritePackage({{"LanguageErrcode", kErrcodes}, {"English", kEnglish}});
    ASSERT_TRUE(Await(LocaleSelector::ReloadAsync(false)));
    // Mark the lookup: an unchanged package and language must not configure it again.
    ASSERT_TRUE(I18n::Configure(R"({"Hello": "marked"})", SystemLanguage::English));
    ASSERT_TRUE(Await(LocaleSelector::ReloadAsync(false)));
    // The mark survives only if the second load left I18n alone, although it reported success.
    EXPECT_EQ(I18n::Translate("Hello"), "marked");
    EXPECT_EQ(LocaleSelector::CurrentLanguage(), SystemLanguage::English);

    // A new package (new digest) is loaded again.
    WritePackage({{"LanguageErrcode", "{}"}, {"English", R"({"Hello": "Hi"})"}});
    ASSERT_TRUE(Await(LocaleSelector::ReloadAsync(false)));
    EXPECT_EQ(I18n::Translate("Hello"), "Hi");
    // The new package's empty table replaces the old codes; the two are not merged.
    EXPECT_EQ(LocaleSelector::GetLanguageKeyByProtocolErrcode("1001"), std::nullopt);
}

TEST_F(LocaleSelectorTest, SyncAndAsyncLoadsAgree) {
    WritePackage({{"LanguageErrcode", kErrcodes}, {"English", kEnglish}, {"ChineseSimplified", kChinese}});
    engine::Application::SetSystemLanguage("ChineseSimplified");
    ASSERT_TRUE(LocaleSelector::Reload());
    EXPECT_EQ(I18n::Translate("Hello"), "你好");
    // The package's Chinese text is the same as the built-in one, so the error code and the list
    // of two languages are what prove that the sync load read the package.
    EXPECT_EQ(LocaleSelector::GetLanguageKeyByProtocolErrcode("1001"), "Account frozen");
    EXPECT_EQ(LocaleSelector::SupportedLanguages().size(), 2u);
}

TEST_F(LocaleSelectorTest, SetLanguageAsyncWithTheActiveLanguageTouchesNothing) {
    // Nothing is saved at this point, so English is active without having been chosen by the
    // player.
    ASSERT_TRUE(LocaleSelector::Reload());
    ASSERT_EQ(LocaleSelector::CurrentLanguage(), SystemLanguage::English);
    EXPECT_TRUE(Await(LocaleSelector::SetLanguageAsync(SystemLanguage::English)));
    // Asking for the active language succeeds without writing the preference, so it does not turn
    // into a saved choice. Choosing Chinese below does save its name.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("system_language"));
    EXPECT_FALSE(engine::PlayerPrefs::dirty());

    EXPECT_TRUE(Await(LocaleSelector::SetLanguageAsync(SystemLanguage::ChineseSimplified)));
    EXPECT_EQ(engine::PlayerPrefs::GetString("system_language"), "ChineseSimplified");
    EXPECT_EQ(I18n::Translate("Hello"), "你好");
}

TEST_F(LocaleSelectorTest, MalformedTranslationFallsBackToEnglish) {
    // The package lists Chinese, but its text does not parse, so the fallback is taken after the
    // entry was found. The load still succeeds, with English from the same package.
    WritePackage({{"LanguageErrcode", kErrcodes}, {"English", kEnglish}, {"ChineseSimplified", "{broken"}});
    engine::Application::SetSystemLanguage("ChineseSimplified");
    ASSERT_TRUE(Await(LocaleSelector::ReloadAsync(false)));
    EXPECT_EQ(LocaleSelector::CurrentLanguage(), SystemLanguage::English);
    // The fallback must add no error of its own.
    EXPECT_EQ(log_.Messages(LogType::Error).size(), 1u);  // the lookup's parse error
}

// The shipped texts: both languages translate every key the shell itself shows.
TEST(BuiltinLocales, CoverTheShellsKeys) {
    engine::EngineTestScope engine;  // resources from the checkout
    for (const char* language : {"English", "ChineseSimplified"}) {
        // Goes through the resource loader, while the loop below reads the same languages straight
        // from the source tree.
        EXPECT_TRUE(LocaleSelector::_loadLanguageFromResource(language).has_value()) << language;
    }
    // The list is kept by hand: a key missing here is not checked for a translation.
    const char* keys[] = {
        "Loading configuration", "Network connection failed", "The current game version is too low",
        "Go to update", "Exit game", "Loading: {0}", "Download data package failed: {0}", "Entering game",
        "Retry", "Exit", "Downloading: {0}", "Comparing differences", "Resource hot update failed: {0}",
        "Confirm", "Cancel", "Yes", "No", "Got it", "Automatic close for {0} seconds remaining",
    };
    for (const char* language : {"English", "ChineseSimplified"}) {
        std::string text =
            testkit::ReadFile(std::filesystem::path(TIDESHELL_SOURCE_ROOT) / "resources/Locales" / (std::string(language) + ".json"));
        ASSERT_TRUE(I18n::Configure(text, *LanguageFromName(language))) << language;
        // Created after Configure, so it holds only what the lookups log.
        testkit::LogCapture log;
        for (const char* key : keys) {
            // The counts 0, 1 and 5 reach the "zero", "one" and "other" forms, so a plural entry
            // lacking one of them logs a warning and fails below.
            for (int count : {0, 1, 5}) {
                std::string shown = I18n::Translate(key, FormatArgs{count});
                // A brace left in the result means a placeholder was not filled.
                EXPECT_EQ(shown.find('{'), std::string::npos) << language << ": " << key;
            }
        }
        // The message is built only when the check fails, so front() is called only when there is
        // a line.
        EXPECT_TRUE(log.Lines().empty()) << language << ": " << log.Lines().front().message;
    }
    // Relies on the loop ending with ChineseSimplified, whose table is still active.
    EXPECT_EQ(I18n::Translate("Automatic close for {0} seconds remaining", FormatArgs{3}), "3秒后自动关闭");
    // This test has no fixture to clear the static table, so it does so itself.
    I18n::Reset();
}

}  // namespace
}  // namespace tideshell
