#include "content/PackageFileParser.h"

#include <gtest/gtest.h>

#include "testkit/LogCapture.h"
#include "testkit/MainThreadPump.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

using engine::LogType;

Bytes Payload(std::string_view raw) { return Bytes(raw.begin(), raw.end()); }
Bytes Gzip(std::string_view raw) { return Common::GZipCompress(Payload(raw)); }
const std::string kFailure = "加载package文件失败：";

TEST(PackageFileParser, ReadsPayloadCases) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string payload;
        PackageEntries expected;
        bool logsError;
    };
    const Case cases[] = {
        {"version byte only", "\x01"s, {}, false},
        {"entries in file order", "\x01" "b\0" "1\0" "a\0" "2\0" "c\0" "3\0"s, {{"b", "1"}, {"a", "2"}, {"c", "3"}}, false},
        {"a duplicate keeps its first place and the later text", "\x01" "k\0" "first\0" "j\0" "x\0" "k\0" "second\0"s,
         {{"k", "second"}, {"j", "x"}}, false},
        {"empty name and text", "\x01" "\0" "\0" "x\0" "\0"s, {{"", ""}, {"x", ""}}, false},
        {"ends after a name", "\x01" "a\0" "1\0" "b\0"s, {{"a", "1"}}, true},
        {"text without terminator", "\x01" "a\0" "1\0" "b\0" "cut"s, {{"a", "1"}}, true},
        {"name without terminator", "\x01" "a\0" "1\0" "nam"s, {{"a", "1"}}, true},
        {"empty payload", ""s, {}, true},
        {"malformed utf-8 is replaced", "\x01" "k\0" "a\xFF" "b\0"s, {{"k", "a\xEF\xBF\xBD" "b"}}, false},
    };
    for (const auto& c : cases) {
        testkit::LogCapture log;
        EXPECT_EQ(PackageFileParser::Parse(Gzip(c.payload)), c.expected) << c.what;
        const auto errors = log.Messages(LogType::Error);
        if (c.logsError) {
            ASSERT_EQ(errors.size(), 1u) << c.what;
            EXPECT_EQ(errors[0].rfind(kFailure, 0), 0u) << c.what;
        } else {
            EXPECT_TRUE(errors.empty()) << c.what;
        }
    }
}

TEST(PackageFileParser, WrongVersionLogsTheVersionMessage) {
    testkit::LogCapture log;
    EXPECT_TRUE(PackageFileParser::Parse(Gzip(std::string("\x02" "a\0" "b\0", 5))).empty());
    EXPECT_EQ(log.Messages(LogType::Error), std::vector<std::string>{kFailure + "无法识别的pkg版本号(2)"});
}

TEST(PackageFileParser, RejectsDataThatIsNotAWholeGzipStream) {
    const Bytes good = Gzip(std::string("\x01" "a\0" "b\0", 5));
    const Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes damaged = good;
    damaged[12] ^= 0x5A;
    for (const Bytes& input : {Payload("plain text, not gzip"), truncated, damaged, Bytes{}}) {
        testkit::LogCapture log;
        EXPECT_TRUE(PackageFileParser::Parse(input).empty());
        EXPECT_EQ(log.Messages(LogType::Error).size(), 1u);
        EXPECT_THROW(PackageFileParser::ParseStrict(input), std::runtime_error);
    }
}

TEST(PackageFileParser, WriteRoundTripsChineseAndRejectsZeroBytes) {
    const PackageEntries entries{{"LanguageErrcode", "{\"1\":\"错误\"}"},
                                 {"ChineseSimplified", "{\"Hello\":\"你好，{0}\"}"},
                                 {"", ""}};
    EXPECT_EQ(PackageFileParser::ParseStrict(PackageFileParser::Write(entries)), entries);
    EXPECT_THROW(PackageFileParser::Write({{std::string("a\0b", 3), "x"}}), std::invalid_argument);
}

TEST(PackageFileParser, ParseFileAnswersNothingOnlyForUnreadableFiles) {
    testkit::TempDir dir;
    EXPECT_FALSE(PackageFileParser::ParseFile(dir / "missing.pkg").has_value());
    EXPECT_FALSE(PackageFileParser::ParseFile(dir.path().string()).has_value());  // a directory

    const Bytes package = PackageFileParser::Write({{"t", "v"}});
    testkit::WriteFile(dir / "tables.pkg", std::string(package.begin(), package.end()));
    testkit::WriteFile(dir / "junk.pkg", "junk");
    auto parsed = PackageFileParser::ParseFileAsync(dir / "tables.pkg");
    ASSERT_TRUE(testkit::PumpUntilCompleted(parsed));
    EXPECT_EQ(parsed.GetResult(), (PackageEntries{{"t", "v"}}));
    testkit::LogCapture log;
    EXPECT_EQ(PackageFileParser::ParseFile(dir / "junk.pkg"), PackageEntries{});
}

TEST(PackageFileParser, ConcurrentParsesDoNotInterfere) {
    std::vector<Bytes> packages;
    std::vector<PackageEntries> expected;
    for (int p = 0; p < 8; ++p) {
        PackageEntries entries;
        for (int e = 0; e < 200; ++e) {
            entries.insert_or_assign("p" + std::to_string(p) + "/" + std::to_string(e), std::string(100 + e, char('a' + p)));
        }
        packages.push_back(PackageFileParser::Write(entries));
        expected.push_back(std::move(entries));
    }
    std::vector<std::thread> threads;
    std::vector<PackageEntries> results(packages.size());
    for (std::size_t i = 0; i < packages.size(); ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 20; ++round) results[i] = PackageFileParser::Parse(packages[i]);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(results, expected);
}

}  // namespace
}  // namespace tideshell
