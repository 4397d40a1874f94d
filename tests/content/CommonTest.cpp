/*
 * Checks the shared content helpers: digests, file identities, saving and deleting on workers,
 * version codes, string and gzip round trips, and the cached data path. File tests work in a
 * temporary folder, and those that start work on another thread pump the main thread before they
 * read the result. The application's version and data path are process-wide, so the tests that set
 * them reset them before they end.
 */
#include "content/Common.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "content/FileBytes.h"
#include "engine/Application.h"
#include "testkit/MainThreadPump.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

TEST(Common, Md5TextFormIsUpperCaseRfc1321) {
    EXPECT_EQ(Common::CalculateMd5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(Common::CalculateMd5(""), "D41D8CD98F00B204E9800998ECF8427E");
    const Bytes bytes{'a', 'b', 'c'};
    EXPECT_EQ(Common::CalculateMd5(bytes), Common::CalculateMd5("abc"));
}

TEST(Common, FileMd5StreamsAndAnswersEmptyForMissingFiles) {
    testkit::TempDir dir;
    // A missing file and a folder both answer with an empty string and do not throw.
    EXPECT_EQ(Common::CalculateFileMd5(dir / "missing"), "");
    EXPECT_EQ(Common::CalculateFileMd5(dir.path().string()), "");
    // Larger than one read chunk, so the stream crosses chunk boundaries.
    std::string big(3 * (1 << 20) + 17, 'x');
    // Changes a byte every 4093 places. That step does not divide 2^20, so the pattern falls
    // differently in each MiB and a chunk read twice or out of order would alter the digest.
    for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>(i);
    testkit::WriteFile(dir / "big.bin", big);
    auto digest = Common::CalculateFileMd5Async(dir / "big.bin");
    ASSERT_TRUE(testkit::PumpUntilCompleted(digest));
    EXPECT_EQ(digest.GetResult(), Common::CalculateMd5(big));
}

// An identity vouches for a read only when no write could have kept it:
// the file must be unchanged across the read and last changed before it.
TEST(Common, AFileIdentityVouchesOnlyForAReadOfAFileChangedBeforeIt) {
    testkit::TempDir dir;
    const std::string path = dir / "package.bin";
    const auto read = [&] { (void)ReadFileBytes(path); };
    // A missing file has no identity, even though the empty read itself succeeds.
    EXPECT_EQ(IdentityAcross(dir / "missing", [] {}), std::nullopt);

    testkit::WriteFile(path, "first");
    // Written in the tick the read begins in: a write later in it could go unseen.
    EXPECT_EQ(IdentityAcross(path, read), std::nullopt);
    // Past the file system clock's tick (at most 10 ms).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto settled = IdentityAcross(path, read);
    ASSERT_TRUE(settled.has_value());
    // The vouched identity equals a plain IdentityOf taken later, which is what lets a stored one
    // be compared with the file.
    EXPECT_EQ(settled, IdentityOf(path));

    // "first", "other" and "again" are all five bytes long, so size alone cannot reveal the first
    // two changes.
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"written in place, same size", [&] { testkit::WriteFile(path, "other"); }},
        {"replaced by a rename, same size",
         [&] {
             testkit::WriteFile(dir / "next", "again");
             std::filesystem::rename(dir / "next", path);
         }},
        {"grown", [&] { testkit::WriteFile(path, "grown bytes"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lets the write of the previous round age; otherwise the file would be too fresh and
        // before would be nullopt.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto before = IdentityAcross(path, read);
        ASSERT_TRUE(before.has_value());
        c.change();
        EXPECT_NE(IdentityOf(path), before);
        // Changed while being read.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // This change writes the same bytes as the one above, so comparing content or size would
        // miss it. The write itself must be noticed.
        EXPECT_EQ(IdentityAcross(path, [&] { c.change(); }), std::nullopt);
    }
}

// A failed save answers false and does not throw; the missing parent folders are not created for
// it.
TEST(Common, SaveAndDeleteOnWorkers) {
    testkit::TempDir dir;
    auto saved = Common::SaveFileAsync(dir / "a.bin", Bytes{1, 2, 0, 3});
    auto failed = Common::SaveFileAsync(dir / "no/such/folder/a.bin", Bytes{1});
    ASSERT_TRUE(testkit::PumpUntil([&] { return saved.IsCompleted() && failed.IsCompleted(); }));
    EXPECT_TRUE(saved.GetResult());
    EXPECT_FALSE(failed.GetResult());
    // The length is given because the content holds a zero byte, which would end a plain literal.
    EXPECT_EQ(testkit::ReadFile(dir / "a.bin"), std::string("\x01\x02\x00\x03", 4));

    testkit::WriteFile(dir / "b.bin", "b");
    // The missing path and the folder come first in the list, so the two files are deleted only if
    // the work goes on past entries it cannot remove.
    auto deleted = Common::DeleteFileAsync({dir / "missing", dir.path().string(), dir / "a.bin", dir / "b.bin"});
    ASSERT_TRUE(testkit::PumpUntilCompleted(deleted));
    deleted.GetResult();
    EXPECT_FALSE(std::filesystem::exists(dir / "a.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b.bin"));
    EXPECT_TRUE(std::filesystem::exists(dir.path()));
}

TEST(Common, VersionCodeIsTheLastPiece) {
    EXPECT_EQ(Common::GetVersionCode("2.3.105"), 105);
    EXPECT_EQ(Common::GetVersionCode("7"), 7);
    EXPECT_EQ(Common::GetVersionCode("1.0.23"), 23);
    // Without an argument the code comes from the application's version, here 105 from "2.0.105".
    engine::Application::SetVersion("2.0.105");
    EXPECT_EQ(Common::GetVersionCode(), 105);
    engine::Application::Reset();
    // An empty last piece, letters and a number beyond 32 bits all raise the same exception type.
    for (const char* bad : {"1.0.beta", "1.0.", "", "1.0.99999999999"}) {
        EXPECT_THROW(Common::GetVersionCode(bad), std::invalid_argument) << bad;
    }
}

TEST(Common, Utf8StringsRoundTrip) {
    Bytes buffer;
    Common::WriteUtf8String(buffer, "鱼");
    Common::WriteUtf8String(buffer, "");
    // A string with a zero byte is refused before anything is written: after the two good strings
    // are read back, the reader is at the end of the buffer.
    EXPECT_THROW(Common::WriteUtf8String(buffer, std::string_view("a\0", 2)), std::invalid_argument);
    ByteReader reader(buffer);
    EXPECT_EQ(Common::ReadUtf8String(reader), "鱼");
    EXPECT_EQ(Common::ReadUtf8String(reader), "");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_THROW(Common::ReadUtf8String(reader), std::runtime_error);
}

TEST(Common, GzipRoundTripAndPersistentPathCache) {
    const Bytes original(100000, 7);
    EXPECT_EQ(Common::GZipDecompress(Common::GZipCompress(original)), original);
    EXPECT_EQ(Common::GZipDecompress(Common::GZipCompress({})), Bytes{});

    int asked = 0;
    std::string answer;
    // The source counts its calls and returns whatever answer holds at that moment, which shows
    // when the cache is used.
    Common::SetPersistentDataPathSource([&] {
        ++asked;
        return answer;
    });
    EXPECT_EQ(Common::persistentDataPath(), "");
    answer = "/data";
    EXPECT_EQ(Common::persistentDataPath(), "/data");
    EXPECT_EQ(Common::persistentDataPath(), "/data");
    EXPECT_EQ(asked, 2);  // asked again while empty, then cached

    // Clearing the source must also drop the cached "/data", or the application's path set next
    // would not be seen.
    Common::SetPersistentDataPathSource(nullptr);
    engine::Application::SetPersistentDataPath(TIDESHELL_BINARY_ROOT "/testkit/data");
    EXPECT_EQ(Common::persistentDataPath(), TIDESHELL_BINARY_ROOT "/testkit/data");
    engine::Application::Reset();
    // Drops the path just cached from the application, so that later tests do not inherit it.
    Common::SetPersistentDataPathSource(nullptr);
}

}  // namespace
}  // namespace tideshell
