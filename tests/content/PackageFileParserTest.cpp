/*
 * Checks the package format in both directions: a gzip stream holding a version byte and then
 * names and texts in turn, each ended by a zero byte. Hand-made payloads pin down the lenient
 * rules of Parse, which logs one error and keeps the complete entries before the damage, and the
 * strict ones of ParseStrict, which throws. A large generated package takes the path that reads a
 * file in pieces and digests it on the way. Its entries are compared with those that parsing the
 * same bytes in memory gives.
 */
#include "content/PackageFileParser.h"

#include <gtest/gtest.h>

#include "content/Utf8.h"
#include "testkit/LogCapture.h"
#include "testkit/MainThreadPump.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

using engine::LogType;

Bytes Payload(std::string_view raw) { return Bytes(raw.begin(), raw.end()); }
Bytes Gzip(std::string_view raw) { return Common::GZipCompress(Payload(raw)); }
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
const std::string kFailure = "加载package文件失败：";

TEST(PackageFileParser, ReadsPayloadCases) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string payload;
        PackageEntries expected;
        bool logsError;
    };
    // The literals are split because escapes would swallow what follows: "\x01b" is the single
    // byte 1B, and "\01" is an octal escape and not a zero followed by a digit. The s suffix keeps
    // the embedded zeros.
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
        // One capture for each case, so the messages counted below belong to this payload alone.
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
    // The length 5 is 1 + 2 + 2 bytes; without it the string would end at the first zero. The pair
    // is well formed, so the version alone causes the empty result.
    EXPECT_TRUE(PackageFileParser::Parse(Gzip(std::string("\x02" "a\0" "b\0", 5))).empty());
    EXPECT_EQ(log.Messages(LogType::Error), std::vector<std::string>{kFailure + "无法识别的pkg版本号(2)"});
}

TEST(PackageFileParser, RejectsDataThatIsNotAWholeGzipStream) {
    const Bytes good = Gzip(std::string("\x01" "a\0" "b\0", 5));
    const Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes damaged = good;
    // A gzip header without optional fields takes 10 bytes, so this flips bits in the data behind
    // it and leaves the stream recognisable as gzip.
    damaged[12] ^= 0x5A;
    for (const Bytes& input : {Payload("plain text, not gzip"), truncated, damaged, Bytes{}}) {
        testkit::LogCapture log;
        EXPECT_TRUE(PackageFileParser::Parse(input).empty());
        // Counted before the strict call, so whatever that call does cannot add to the number.
        EXPECT_EQ(log.Messages(LogType::Error).size(), 1u);
        EXPECT_THROW(PackageFileParser::ParseStrict(input), std::runtime_error);
    }
}

// Tables of a shipped game: large enough that the file is read, and the
// payload inflated, in many pieces, so that names, texts, Chinese characters
// and a malformed sequence fall across the pieces' boundaries.
PackageEntries LargeEntries() {
    // The last word is the first two bytes of 鱼. A decimal number follows each word, and a digit
    // cannot continue a UTF-8 sequence, so it is malformed wherever it falls.
    static const std::vector<std::string> kWords = {"fish", "coral ", "鱼", "珊瑚礁", "\n", "42,", "\xE9\xB1"};
    PackageEntries entries;
    // A fixed seed gives the same tables in every run; the arithmetic wraps modulo 2^32.
    std::uint32_t seed = 7;
    for (int t = 0; t < 24; ++t) {
        std::string text;
        // The texts grow from 60000 bytes for Table0 to 129000 for Table23, over 2.2 MB together.
        while (text.size() < 60'000 + static_cast<std::size_t>(t) * 3'000) {
            // The word and the number are taken from the upper bits because the low bits of such a
            // generator repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            text += kWords[(seed >> 16) % kWords.size()] + std::to_string(seed >> 12);
        }
        entries.insert_or_assign("Table" + std::to_string(t), std::move(text));
    }
    return entries;
}

// What the parser reads back: the truncated character (E9 B1, then no third
// byte) becomes U+FFFD.
PackageEntries AsRead(const PackageEntries& written) {
    PackageEntries read;
    for (const auto& [name, text] : written) read.insert_or_assign(name, DecodeUtf8(Payload(text)));
    return read;
}

TEST(PackageFileParser, AFileReadInPiecesGivesItsEntriesDigestAndFailure) {
    testkit::TempDir dir;
    const PackageEntries written = LargeEntries();
    const PackageEntries expected = AsRead(written);
    const Bytes package = PackageFileParser::Write(written);
    // More than 512 KiB, so the cut at three quarters below comes after more than 384 KiB of good
    // data.
    ASSERT_GT(package.size(), 2u * (256u << 10));
    // Bytes after the gzip member are digested with the file but read as nothing.
    Bytes trailed = package;
    trailed.insert(trailed.end(), {'t', 'a', 'i', 'l'});
    testkit::WriteFile(dir / "tables.pkg", AsText(trailed));
    {
        testkit::LogCapture log;
        const auto read = PackageFileParser::ReadFileWithDigest(dir / "tables.pkg");
        ASSERT_TRUE(read.has_value());
        // EXPECT_EQ would print both sides on a failure, megabytes of text.
        EXPECT_TRUE(read->entries == expected);
        EXPECT_EQ(read->fileMd5, Common::CalculateMd5(trailed));
        EXPECT_EQ(read->failure, "");
        EXPECT_TRUE(PackageFileParser::Parse(package) == expected);
        EXPECT_TRUE(log.Messages(LogType::Error).empty());
    }
    // A stream cut short after many pieces yields no entries, as a stream
    // inflated whole would; the reason comes back unlogged.
    const Bytes cut(package.begin(), package.begin() + static_cast<long>(package.size() * 3 / 4));
    testkit::WriteFile(dir / "cut.pkg", AsText(cut));
    testkit::LogCapture log;
    const auto read = PackageFileParser::ReadFileWithDigest(dir / "cut.pkg");
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->entries.empty());
    EXPECT_EQ(read->failure, "gzip stream is truncated");
    EXPECT_EQ(read->fileMd5, Common::CalculateMd5(cut));
    EXPECT_TRUE(log.Messages(LogType::Error).empty());
    // The same failure through ParseFile is logged, which is why the log had to be empty just
    // before.
    EXPECT_TRUE(PackageFileParser::ParseFile(dir / "cut.pkg")->empty());
    EXPECT_EQ(log.Messages(LogType::Error), std::vector<std::string>{kFailure + "gzip stream is truncated"});
    // A payload cut inside a text keeps the entries before it.
    Bytes payload{PackageFileParser::kFormatVersion};
    for (const auto& [name, text] : written) {
        Common::WriteUtf8String(payload, name);
        Common::WriteUtf8String(payload, text);
    }
    // The last text has at least 129000 bytes, so the cut falls inside it and costs that one
    // entry: 23 of 24 remain.
    payload.resize(payload.size() - 1000);
    const auto kept = PackageFileParser::Parse(Common::GZipCompress(payload));
    EXPECT_EQ(kept.size(), written.size() - 1);
    EXPECT_EQ(kept.at("Table0"), expected.at("Table0"));
    EXPECT_FALSE(PackageFileParser::ReadFileWithDigest(dir / "missing.pkg").has_value());
}

TEST(PackageFileParser, WriteRoundTripsChineseAndRejectsZeroBytes) {
    const PackageEntries entries{{"LanguageErrcode", "{\"1\":\"错误\"}"},
                                 {"ChineseSimplified", "{\"Hello\":\"你好，{0}\"}"},
                                 {"", ""}};
    EXPECT_EQ(PackageFileParser::ParseStrict(PackageFileParser::Write(entries)), entries);
    // A zero inside a name would shift what follows: this entry would read back as name a with
    // text b, and then x as a name without a text.
    EXPECT_THROW(PackageFileParser::Write({{std::string("a\0b", 3), "x"}}), std::invalid_argument);
}

// Separates two outcomes: no value if the file cannot be read, and an empty set of entries if it
// can be read but is no package.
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
    // An optional equals a plain value only if it holds one, so this also proves that junk is not
    // reported as unreadable.
    EXPECT_EQ(PackageFileParser::ParseFile(dir / "junk.pkg"), PackageEntries{});
}

TEST(PackageFileParser, ConcurrentParsesDoNotInterfere) {
    std::vector<Bytes> packages;
    std::vector<PackageEntries> expected;
    for (int p = 0; p < 8; ++p) {
        PackageEntries entries;
        for (int e = 0; e < 200; ++e) {
            // Names carry the package number and texts its letter, so data that strayed from
            // another thread's package would show.
            entries.insert_or_assign("p" + std::to_string(p) + "/" + std::to_string(e), std::string(100 + e, char('a' + p)));
        }
        packages.push_back(PackageFileParser::Write(entries));
        expected.push_back(std::move(entries));
    }
    std::vector<std::thread> threads;
    // Sized before the threads start: each writes its own element and the vector does not move
    // under them.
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
