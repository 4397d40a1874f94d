/*
 * Pins how I18n turns a JSON table and a list of arguments into a shown text: lookup by key,
 * choice of a plural form, placeholder formatting, and the fallbacks when one of these fails. The
 * I18n state is static, so the fixture resets it around each test and captures the log, where
 * failed lookups leave their trace. Tests that need texts configure a table first, at once or
 * through the main thread pump, and then translate. The count and numeric checks need no table,
 * because they look at the arguments alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "locale/I18n.h"
#include "testkit/LogCapture.h"
#include "testkit/MainThreadPump.h"

namespace tideshell {
namespace {

class I18nTest : public ::testing::Test {
protected:
    void SetUp() override { I18n::Reset(); }
    void TearDown() override { I18n::Reset(); }

    // Compares the whole message, so a changed prefix or a key missing from the warning fails the
    // test too.
    bool Logged(engine::LogType type, const std::string& message) const {
        for (const auto& m : log_.Messages(type)) {
            if (m == message) return true;
        }
        return false;
    }

    testkit::LogCapture log_;
};

// Each entry leads to another outcome: a plain text, an empty text, a value of the wrong type, a
// full plural object and one without a "zero" form. Tests rely on that gap in "Coins".
constexpr const char* kTable = R"({
  "Loading: {0}": "正在加载：{0}",
  "Retry": "重试",
  "Empty": "",
  "Number": 5,
  "Fish": {"zero": "no fish", "one": "{0} fish", "other": "{0} fishes"},
  "Coins": {"one": "one coin", "other": "{0} coins"}
})";

TEST_F(I18nTest, LooksUpAndFormats) {
    ASSERT_TRUE(I18n::Configure(kTable, SystemLanguage::ChineseSimplified));
    EXPECT_EQ(I18n::Language(), SystemLanguage::ChineseSimplified);
    EXPECT_EQ(I18n::Translate("Loading: {0}", FormatArgs{"tables.pkg"}), "正在加载：tables.pkg");
    EXPECT_EQ(I18n::Translate("Retry"), "重试");
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(I18nTest, MissingKeyReturnsTheKeyUnformattedWithWarning) {
    ASSERT_TRUE(I18n::Configure(kTable, SystemLanguage::English));
    EXPECT_EQ(I18n::Translate("Downloading: {0}", FormatArgs{"a.bundle"}), "Downloading: {0}");
    EXPECT_TRUE(Logged(engine::LogType::Warning, "Missing translation for:Downloading: {0}"));
    // A value that is neither string nor object counts as no translation.
    EXPECT_EQ(I18n::Translate("Number", FormatArgs{1}), "Number");
    EXPECT_TRUE(Logged(engine::LogType::Warning, "Missing translation for:Number"));
}

TEST_F(I18nTest, NoTableReturnsTheKey) {
    // Nothing was configured after the fixture's reset, so even a key that kTable holds is missing
    // here.
    EXPECT_EQ(I18n::Translate("Retry"), "Retry");
    EXPECT_EQ(I18n::Translate(""), "");
    EXPECT_TRUE(Logged(engine::LogType::Warning, "Missing translation for:Retry"));
}

TEST_F(I18nTest, EmptyTranslationIsReturnedAndWarned) {
    ASSERT_TRUE(I18n::Configure(kTable, SystemLanguage::English));
    // An empty text counts as found for the result, which is not the key, yet it is warned about
    // like a missing one.
    EXPECT_EQ(I18n::Translate("Empty"), "");
    EXPECT_TRUE(Logged(engine::LogType::Warning, "Missing translation for:Empty"));
}

TEST_F(I18nTest, PluralFormByFirstArgument) {
    ASSERT_TRUE(I18n::Configure(kTable, SystemLanguage::English));
    // The form follows the size of the first argument: -1 takes "one", and a non-numeric value
    // such as the string "1" counts as zero. Fractions near zero, 0.5 and -0.4, take "other",
    // since "no fish" would be wrong for them. The smallest 64-bit integer is listed because its
    // magnitude does not fit its own type.
    const std::pair<FormatArg, const char*> cases[] = {
        {0, "no fish"},        {1, "1 fish"},          {1.0, "1 fish"},   {1.5, "1.5 fishes"},
        {0.5, "0.5 fishes"},   {2, "2 fishes"},        {-1, "-1 fish"},   {"1", "no fish"},
        {true, "True fish"},   {false, "no fish"},     {2.5, "2.5 fishes"}, {-0.4, "-0.4 fishes"},
        {std::int64_t{-9223372036854775807LL - 1}, "-9223372036854775808 fishes"},
        {std::uint32_t{1}, "no fish"},  // unsigned is not numeric
        {std::int8_t{1}, "no fish"},    // nor are 8-bit integers
        {std::int16_t{1}, "1 fish"},
        {1e300, "1E+300 fishes"},
    };
    for (const auto& [arg, expected] : cases) {
        EXPECT_EQ(I18n::Translate("Fish", FormatArgs{arg}), expected) << expected;
    }
    // No argument counts as zero.
    EXPECT_EQ(I18n::Translate("Fish"), "no fish");
}

TEST_F(I18nTest, MissingPluralFormWarnsAndFormatsTheKey) {
    ASSERT_TRUE(I18n::Configure(kTable, SystemLanguage::English));
    // A count of 0 asks for "zero", which this entry lacks; a count of 3 below finds "other" in
    // the same entry.
    EXPECT_EQ(I18n::Translate("Coins", FormatArgs{0}), "Coins");
    EXPECT_TRUE(Logged(engine::LogType::Warning, "Missing singPlurKey:zero for:Coins"));
    EXPECT_FALSE(Logged(engine::LogType::Warning, "Missing translation for:Coins"));
    EXPECT_EQ(I18n::Translate("Coins", FormatArgs{3}), "3 coins");
}

TEST_F(I18nTest, CountAmount) {
    EXPECT_EQ(I18n::GetCountAmount({}), 0);
    EXPECT_EQ(I18n::GetCountAmount(FormatArgs{7, "x"}), 7);
    EXPECT_EQ(I18n::GetCountAmount(FormatArgs{-7.5}), 8);  // halves to even
    // This half tells the rounding rules apart: half-up would give 7, while 7.5 becomes 8 under
    // either rule.
    EXPECT_EQ(I18n::GetCountAmount(FormatArgs{6.5}), 6);
    EXPECT_EQ(I18n::GetCountAmount(FormatArgs{std::nan("")}), 2);
    // 2^40 is held at the largest 32-bit integer. Cutting it to its low 32 bits would give 0 and
    // so the "zero" form.
    EXPECT_EQ(I18n::GetCountAmount(FormatArgs{std::int64_t{1} << 40}), 2147483647);
    // Only the first argument counts: null gives 0 and the 1 behind it is ignored.
    EXPECT_EQ(I18n::GetCountAmount(FormatArgs{nullptr, 1}), 0);
}

TEST_F(I18nTest, PlaceholderWithoutArgumentIsAFormatError) {
    ASSERT_TRUE(I18n::Configure(R"({"Two": "{0} and {1}", "Brace": "{0"})", SystemLanguage::English));
    EXPECT_THROW(I18n::Translate("Two", FormatArgs{"a"}), FormatError);
    // An unclosed brace throws as well, even though its argument is there.
    EXPECT_THROW(I18n::Translate("Brace", FormatArgs{"a"}), FormatError);
    // Without arguments nothing is formatted.
    EXPECT_EQ(I18n::Translate("Two"), "{0} and {1}");
}

TEST_F(I18nTest, MalformedTableKeepsThePreviousOne) {
    ASSERT_TRUE(I18n::Configure(kTable, SystemLanguage::ChineseSimplified));
    EXPECT_FALSE(I18n::Configure("{\"Retry\": ", SystemLanguage::English));
    // A failed call still clears the language while the old texts stay, so Language() does not
    // tell whether a table is loaded.
    EXPECT_EQ(I18n::Language(), SystemLanguage::Unknown);
    EXPECT_EQ(I18n::Translate("Retry"), "重试");
    auto errors = log_.Messages(engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    // rfind from position 0 tests for the prefix only; the parser's own words follow it.
    EXPECT_EQ(errors[0].rfind("多语言文本解析失败 error=", 0), 0u) << errors[0];
    EXPECT_FALSE(I18n::Configure("[1, 2]", SystemLanguage::English));
}

TEST_F(I18nTest, ConfigureAsyncSwapsOnTheMainThread) {
    auto awaiter = I18n::ConfigureAsync(kTable, SystemLanguage::ChineseSimplified);
    // Checked before the pump runs: the call alone must not change the state yet.
    EXPECT_EQ(I18n::Language(), SystemLanguage::Unknown);
    ASSERT_TRUE(testkit::PumpUntilCompleted(awaiter));
    EXPECT_TRUE(awaiter.GetResult());
    EXPECT_EQ(I18n::Translate("Retry"), "重试");

    auto failing = I18n::ConfigureAsync("not json", SystemLanguage::English);
    ASSERT_TRUE(testkit::PumpUntilCompleted(failing));
    EXPECT_FALSE(failing.GetResult());
    EXPECT_EQ(I18n::Language(), SystemLanguage::Unknown);
    EXPECT_EQ(I18n::Translate("Retry"), "重试");
}

TEST_F(I18nTest, NumericKinds) {
    // Bool is numeric, and so are signed integers from 16 bits up and both floating types.
    // Unsigned and 8-bit integers are not, which is why they read "no fish" in the plural test.
    const std::pair<FormatArg, bool> cases[] = {
        {true, true},  {std::int16_t{1}, true}, {1, true},  {std::int64_t{1}, true}, {1.0f, true}, {1.0, true},
        {nullptr, false}, {"1", false}, {std::uint8_t{1}, false}, {std::int8_t{1}, false},
        {std::uint16_t{1}, false}, {std::uint64_t{1}, false},
    };
    for (const auto& [value, numeric] : cases) {
        EXPECT_EQ(I18n::IsNumeric(value), numeric) << CompositeFormat::ToText(value);
    }
}

}  // namespace
}  // namespace tideshell
