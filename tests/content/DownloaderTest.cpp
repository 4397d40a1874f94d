/*
 * Runs Downloader against a TLS server on the loopback interface and checks both the result a
 * caller gets and what is left on disk. The suite shares one server and one folder of served
 * files, while a test gets its own target folder and its own resource server scope. A test starts
 * a download, pumps the main thread until the awaiter completes and then reads the result, since
 * completions are delivered on that thread. Tests about slots, cut-off bodies or lost connections
 * start a further server with limits and lay its scope over the fixture's. The in-flight and
 * waiting counts are static and outlive a test, so a download left running would disturb the
 * counts of the next one.
 */
#include "content/Downloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <optional>

#include "content/Common.h"
#include "core/SysDefines.h"
#include "testkit/HttpsServer.h"
#include "testkit/MainThreadPump.h"
#include "testkit/SmallFilesystem.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;
using testkit::PumpUntilCompleted;

class DownloaderTest : public ::testing::Test {
protected:
    // Built once for the suite, since the tests only read these files.
    static void SetUpTestSuite() {
        files_ = new testkit::TempDir();
        testkit::WriteFile(files_->path() / "res" / "hello.txt", "hello 鱼");
        std::string big(300000, 'b');
        // Position marks: the byte at i holds i modulo 256, so the content includes zero bytes and
        // bytes that are not text. The pattern repeats after 97 * 256 = 24832 bytes, so a piece
        // written at a wrong offset shows unless it is off by a multiple of that.
        for (std::size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>(i);
        testkit::WriteFile(files_->path() / "res" / "big.bin", big);
        // Under the size from which bodies stream into their file: collected
        // in memory and written whole by a worker.
        testkit::WriteFile(files_->path() / "res" / "small.bin", big.substr(0, 120000));
        server_ = new testkit::HttpsServer(files_->path());
    }
    static void TearDownTestSuite() {
        // The server goes first because it serves out of the folder that the next line removes.
        delete server_;
        delete files_;
    }

    static inline testkit::TempDir* files_ = nullptr;
    static inline testkit::HttpsServer* server_ = nullptr;
    // Evaluated when a test's fixture is constructed, which gtest does after SetUpTestSuite, so
    // server_ is set by then.
    testkit::ScopedResourceServer scope_{*server_};
    testkit::TempDir target_;
};

// Blocks the test by pumping the main thread until the result is there. EXPECT is used since a
// fatal ASSERT may stand only in a function that returns void, and this one returns the result.
DownloadedBytes Fetch(const std::string& url) {
    auto download = Downloader::DownloadToMemoryAsync(url);
    EXPECT_TRUE(PumpUntilCompleted(download));
    return download.GetResult();
}

// Same as Fetch, but into a file. Without a digest the download is accepted by its status alone;
// with one, the received bytes must match it before the file takes its name.
DownloadedFile FetchFile(const std::string& url, const std::string& path,
                         std::optional<std::string> expectedMd5 = std::nullopt) {
    auto download = Downloader::DownloadToFileAsync(url, path, std::move(expectedMd5));
    EXPECT_TRUE(PumpUntilCompleted(download));
    return download.GetResult();
}

TEST_F(DownloaderTest, Status200IntoMemoryAndIntoNewFolders) {
    const auto memory = Fetch(server_->Url("/res/hello.txt"));
    EXPECT_EQ(memory.error, "");
    ASSERT_TRUE(memory.content.has_value());
    EXPECT_EQ(std::string(memory.content->begin(), memory.content->end()), "hello 鱼");

    const std::string path = target_ / "lobby/ui/big.bin";
    // The old file is 100000 bytes longer than the new body, so overwriting it in place without
    // cutting it would leave a tail of x and fail the comparison below.
    testkit::WriteFile(target_ / "lobby/ui/big.bin", std::string(400000, 'x'));  // replaced, not appended
    const auto file = FetchFile(server_->Url("/res/big.bin"), path);
    EXPECT_TRUE(file.success);
    EXPECT_EQ(file.error, "");
    EXPECT_EQ(testkit::ReadFile(path), testkit::ReadFile(files_->path() / "res" / "big.bin"));
    EXPECT_EQ(Downloader::DownloadFileTaskCount(), 0);
}

TEST_F(DownloaderTest, AnyStatusOtherThan200Fails) {
    // 204 and 304 are no errors in HTTP, but they bring no content to save, so they count as
    // failures here like 404 and 500.
    for (const char* path : {"/res/missing.txt", "/status/204", "/status/304", "/status/500"}) {
        const std::string url = server_->Url(path);
        const auto memory = Fetch(url);
        EXPECT_FALSE(memory.content.has_value()) << path;
        // rfind with position 0 can match only at the start, which makes this a prefix test: the
        // fixed text and the URL come first, the reason follows.
        EXPECT_EQ(memory.error.rfind("下载文件失败 url=" + url + " error=", 0), 0u) << memory.error;

        const std::string save = target_ / "out.bin";
        const auto file = FetchFile(url, save);
        EXPECT_FALSE(file.success) << path;
        EXPECT_EQ(file.error.rfind("下载文件失败 url=" + url + " savePath=" + save + " error=", 0), 0u) << file.error;
        // An error page is no part of any file.
        EXPECT_TRUE(fs::is_empty(target_.path())) << path;
    }
    // The reason names the status, so a log line tells a missing file from a server fault.
    EXPECT_NE(Fetch(server_->Url("/res/missing.txt")).error.find("404"), std::string::npos);
}

TEST_F(DownloaderTest, TransportFailuresCarryTheClientsText) {
    // A port that nothing listens on.
    testkit::ScopedResourceServer refused("https://127.0.0.1:1", testkit::TrustedCaFile());
    // The URL must match the text measured two lines below: an error longer than that prefix
    // proves that a reason follows it, without fixing the wording of the client library.
    const auto memory = Fetch("https://127.0.0.1:1/res/hello.txt");
    EXPECT_FALSE(memory.content.has_value());
    EXPECT_GT(memory.error.size(), std::string("下载文件失败 url=https://127.0.0.1:1/res/hello.txt error=").size());

    // Plain HTTP is refused outright: content only comes over validated TLS.
    const auto plain = Fetch("http://127.0.0.1:" + std::to_string(server_->port()) + "/res/hello.txt");
    EXPECT_FALSE(plain.content.has_value());
}

TEST_F(DownloaderTest, UntrustedCertificateIsRefused) {
    // Same server and same URL as in the passing tests; only the CA file differs, so the refusal
    // can come from nothing but the certificate check.
    testkit::ScopedResourceServer untrusted(server_->BaseUrl(), testkit::UntrustedCaFile());
    const auto memory = Fetch(server_->Url("/res/hello.txt"));
    EXPECT_FALSE(memory.content.has_value());
    EXPECT_NE(memory.error.find("certificate"), std::string::npos) << memory.error;
    const auto file = FetchFile(server_->Url("/res/hello.txt"), target_ / "hello.txt");
    EXPECT_FALSE(file.success);
}

TEST_F(DownloaderTest, CertificateForAnotherHostIsRefused) {
    // The fixture's scope stays in force, so the CA is the usual one and the name in the
    // certificate is what fails.
    testkit::HttpsServer otherHost(files_->path(), testkit::HttpsServer::Certificate::OtherHost);
    const auto memory = Fetch(otherHost.Url("/res/hello.txt"));
    EXPECT_FALSE(memory.content.has_value());
    EXPECT_NE(memory.error.find("host name"), std::string::npos) << memory.error;
    // Both loopback names of the regular certificate are accepted.
    const std::string localhost = "https://localhost:" + std::to_string(server_->port()) + "/res/hello.txt";
    // The second Fetch runs only if the expectation fails, because gtest evaluates the streamed
    // message in that case alone.
    EXPECT_TRUE(Fetch(localhost).content.has_value()) << Fetch(localhost).error;
}

TEST_F(DownloaderTest, InFlightCountDropsBeforeTheCallerSeesTheResult) {
    std::vector<GameAwaiter<DownloadedFile>> downloads;
    for (int i = 0; i < 3; ++i) {
        downloads.push_back(
            Downloader::DownloadToFileAsync(server_->Url("/res/big.bin"), target_ / ("f" + std::to_string(i))));
    }
    // The count rises within the call itself, before the main thread is pumped again.
    EXPECT_EQ(Downloader::DownloadFileTaskCount(), 3);
    std::vector<int> seen;
    for (auto& download : downloads) {
        // Values are recorded in the order of completion, not of starting. 2, 1, 0 passes and so
        // does 0, 0, 0 when the transfers ended before the first callback ran; a 3 would mean that
        // a transfer still counted itself.
        download.OnCompleted([&] { seen.push_back(Downloader::DownloadFileTaskCount()); });
    }
    ASSERT_TRUE(testkit::PumpUntil([&] { return seen.size() == 3; }));
    // The k-th caller to see its result sees at most the 3 - k others still
    // counted: a transfer leaves the count as it ends, before its result
    // reaches the main thread.
    for (std::size_t k = 0; k < seen.size(); ++k) EXPECT_LE(seen[k], 2 - static_cast<int>(k)) << "result " << k;
    for (auto& download : downloads) EXPECT_TRUE(download.GetResult().success);

    // A file that cannot be created still completes once and restores the count.
    testkit::WriteFile(target_ / "blocker", "x");
    // "blocker" is a plain file, so the folder that inside.txt needs cannot be made. The failure
    // arises on the local side, yet it must take the same way out as a finished transfer, or the
    // count would stay at 1.
    const auto blocked = FetchFile(server_->Url("/res/hello.txt"), target_ / "blocker/inside.txt");
    EXPECT_FALSE(blocked.success);
    EXPECT_EQ(Downloader::DownloadFileTaskCount(), 0);
}

TEST_F(DownloaderTest, AFullDiskFailsWithTheSystemsReasonAndLeavesTheOldFile) {
    // 65536 bytes: room for the old copy, but for neither of the two bodies.
    testkit::SmallFilesystem disk(64 * 1024);
    TIDESHELL_SKIP_UNLESS_MOUNTED(disk);
    // Streamed by the I/O thread, and written whole by a worker with and
    // without a digest to check first.
    struct Case {
        const char* url;
        // The digest given in the last case is the true one of small.bin, so the full disk and not
        // a mismatch has to fail that download.
        std::optional<std::string> md5;
    } cases[] = {
        {"/res/big.bin", std::nullopt},  // 300 kB onto 64 kB
        {"/res/small.bin", std::nullopt},  // 120 kB
        {"/res/small.bin", Common::CalculateMd5(std::string_view(testkit::ReadFile(files_->path() / "res/small.bin")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string path = (disk.path() / "target.bin").string();
        // Written anew for each case, so a case that damaged the file cannot affect the next one.
        testkit::WriteFile(path, "the good copy");
        const auto file = FetchFile(server_->Url(c.url), path, c.md5);
        EXPECT_FALSE(file.success);
        EXPECT_NE(file.error.find("No space left on device"), std::string::npos) << file.error;
        // The old copy survives only if the new bytes go to another name first and take this one
        // after they are complete.
        EXPECT_EQ(testkit::ReadFile(path), "the good copy");
        // Nothing half-written is left to fill the disk.
        EXPECT_EQ(std::distance(fs::directory_iterator(disk.path()), fs::directory_iterator()), 1);
        EXPECT_EQ(Downloader::DownloadFileTaskCount(), 0);
    }
}

TEST_F(DownloaderTest, DownloadsHandedOverBeforeASlotIsFreeAreSentOnlyIntoFreeSlots) {
    // A slow line keeps transfers in flight long enough to be looked at.
    testkit::HttpsServer slow(files_->path(), testkit::HttpsServer::Options{.rateLimit = 600 * 1024});
    testkit::ScopedResourceServer scope(slow);
    const std::string url = slow.Url("/res/big.bin");
    const std::string whole = testkit::ReadFile(files_->path() / "res" / "big.bin");
    // One download of no group takes a slot; four of a group may use two.
    std::vector<GameAwaiter<DownloadedFile>> downloads;
    // Given no SlotWait, so it is sent at once and does not queue, yet it counts towards the limit
    // that the group below has to respect.
    downloads.push_back(Downloader::DownloadToFileAsync(url, target_ / "other.bin"));
    // The limit of 2 applies to the in-flight count as a whole, not to the group's own transfers.
    const SlotWait wait{2, Downloader::NewWaitGroup()};
    for (int i = 0; i < 4; ++i) {
        downloads.push_back(Downloader::DownloadToFileAsync(url, target_ / ("f" + std::to_string(i)), std::nullopt, wait));
    }
    // Five downloads are handed over: the ungrouped one and one of the group fill the two slots,
    // which leaves three waiting.
    ASSERT_TRUE(testkit::PumpUntil([] { return Downloader::WaitingFileTaskCount() == 3; }));
    EXPECT_EQ(Downloader::DownloadFileTaskCount(), 2);
    // Those of a withdrawn group end at once and leave nothing on disk.
    const SlotWait withdrawn{2, Downloader::NewWaitGroup()};
    // Both slots are taken and the main thread is not pumped before the withdrawal, so these two
    // are still waiting when their group is withdrawn.
    for (int i = 0; i < 2; ++i) {
        downloads.push_back(Downloader::DownloadToFileAsync(url, target_ / ("w" + std::to_string(i)), std::nullopt, withdrawn));
    }
    Downloader::WithdrawWaiting(withdrawn.group);
    // The highest count seen while polling. Comparing it for equality with 2 checks two things:
    // the limit held, and freed slots were used again instead of the rest running one by one.
    int most = 0;
    ASSERT_TRUE(testkit::PumpUntil([&] {
        most = std::max(most, Downloader::DownloadFileTaskCount());
        return std::all_of(downloads.begin(), downloads.end(), [](const auto& d) { return d.IsCompleted(); });
    }, std::chrono::seconds(30)));
    EXPECT_EQ(most, 2);
    // Index 0 is the ungrouped download and 1 to 4 are the first group; 5 and 6 are the withdrawn
    // ones.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(downloads[i].GetResult().success) << downloads[i].GetResult().error;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(testkit::ReadFile(target_ / ("f" + std::to_string(i))), whole);
    for (std::size_t i = 5; i < downloads.size(); ++i) {
        const DownloadedFile& result = downloads[i].GetResult();
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.error.ends_with(" error=withdrawn before it was sent")) << result.error;
    }
    EXPECT_FALSE(fs::exists(target_ / "w0"));
    EXPECT_FALSE(fs::exists(target_ / "w0.part"));
    // Five requests for seven downloads: the withdrawn two did not reach the server.
    EXPECT_EQ(slow.Requests("/res/big.bin"), 5);
    EXPECT_EQ(Downloader::DownloadFileTaskCount(), 0);
    EXPECT_EQ(Downloader::WaitingFileTaskCount(), 0);
}

TEST_F(DownloaderTest, ASmallBodyCutOffIsKeptWithItsValidatorForTheNextTry) {
    // Held by pointer so that the server can be destroyed in the middle of the transfer.
    auto slow = std::make_unique<testkit::HttpsServer>(files_->path(), testkit::HttpsServer::Options{.rateLimit = 40 * 1024});
    const std::string url = slow->Url("/res/small.bin");
    const std::string path = target_ / "small.bin";
    DownloadedFile result;
    {
        testkit::ScopedResourceServer scope(*slow);
        auto running = Downloader::DownloadToFileAsync(url, path);
        // Some of the body has come by now; then the server goes away.
        testkit::PumpUntil([] { return false; }, std::chrono::milliseconds(700));
        // The pump above waits for a condition that stays false, so it runs its full 700 ms. If
        // the download were complete by now there would be nothing to cut off.
        ASSERT_FALSE(running.IsCompleted());
        slow.reset();
        ASSERT_TRUE(PumpUntilCompleted(running));
        result = running.GetResult();
    }
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(fs::exists(path));
    const std::string whole = testkit::ReadFile(files_->path() / "res" / "small.bin");
    // A body of this size is collected in memory, so the .part file exists only because the
    // failure path writes out what had come.
    const std::string partial = testkit::ReadFile(path + ".part");
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), whole.size());
    EXPECT_EQ(partial, whole.substr(0, partial.size()));
    // The result counts what was received, and all of it was kept.
    EXPECT_EQ(result.bytesReceived, partial.size());
    // The URL on the first line ties the partial file to its source; the server's validator
    // follows on the next.
    EXPECT_TRUE(testkit::ReadFile(path + ".part.validator").starts_with(url + "\n"));
}

TEST_F(DownloaderTest, TheFileTakesItsNameOnlyWithTheExpectedDigest) {
    const std::string url = server_->Url("/res/hello.txt");
    const std::string path = target_ / "hello.txt";
    testkit::WriteFile(path, "old");
    const std::string digest = Common::CalculateMd5(std::string_view("hello 鱼"));

    // A digest that the body does not have. The result then reports the digest of what did arrive.
    const auto wrong = FetchFile(url, path, std::string(32, '0'));
    EXPECT_FALSE(wrong.success);
    EXPECT_EQ(wrong.mismatchedMd5, digest);
    EXPECT_EQ(testkit::ReadFile(path), "old");
    // Only the old file remains. Unlike a body that was cut off, one with the wrong digest is not
    // kept as a .part file, since continuing it could not make it right.
    EXPECT_EQ(std::distance(fs::directory_iterator(target_.path()), fs::directory_iterator()), 1);

    std::string lower = digest;
    // The digest is accepted in lower case too. The cast matters because tolower is undefined for
    // negative char values.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto right = FetchFile(url, path, lower);
    EXPECT_TRUE(right.success) << right.error;
    EXPECT_EQ(testkit::ReadFile(path), "hello 鱼");
}

// nginx ends an HTTP/2 connection after so many requests; requests that
// were multiplexed onto it as it ended are lost with it, unanswered. With
// one request per connection and many transfers in flight, plenty are.
TEST_F(DownloaderTest, TransfersLostWithAConnectionTheServerEndedAreSentAgain) {
    testkit::HttpsServer ending(files_->path(), testkit::HttpsServer::Options{.requestsPerConnection = 1});
    testkit::ScopedResourceServer scope(ending);
    constexpr int kTransfers = 400;
    constexpr int kInFlight = 20;
    int started = 0;
    int finished = 0;
    std::vector<std::string> failures;
    // Starts one transfer, whose completion starts the next. The 20 calls below thus keep 20 in
    // flight until all 400 have been started; the last 20 to finish start nothing.
    std::function<void()> startNext = [&] {
        const std::string path = target_ / ("copy" + std::to_string(started++));
        auto download = Downloader::DownloadToFileAsync(ending.Url("/res/hello.txt"), path);
        // The awaiter and the path are captured by copy because the locals are gone when the
        // callback runs; the counters and startNext itself are captured by reference and live
        // until the test ends.
        download.OnCompleted([&, download, path]() mutable {
            ++finished;
            const DownloadedFile result = download.GetResult();
            if (!result.success) failures.push_back(result.error);
            else if (testkit::ReadFile(path) != "hello 鱼") failures.push_back(path + " holds other bytes");
            if (started < kTransfers) startNext();
        });
    };
    for (int i = 0; i < kInFlight; ++i) startNext();
    ASSERT_TRUE(testkit::PumpUntil([&] { return finished == kTransfers; }, std::chrono::seconds(60)));
    // Comparing with an empty list makes gtest print the collected reasons, where a bare count
    // would hide them.
    EXPECT_EQ(failures, std::vector<std::string>{});
}

TEST_F(DownloaderTest, APartialFileContinuesOnlyWhileTheServersFileIsTheSame) {
    // A slow line, so that a download can be looked at half-way.
    testkit::HttpsServer slow(files_->path(), testkit::HttpsServer::Options{.rateLimit = 300 * 1024});
    testkit::ScopedResourceServer scope(slow);
    const std::string url = slow.Url("/res/big.bin");
    const std::string whole = testkit::ReadFile(files_->path() / "res" / "big.bin");
    const std::string first = target_ / "first.bin";
    auto running = Downloader::DownloadToFileAsync(url, first);
    // What a transfer cut off now would leave: part of the body and the
    // server's validator of it.
    ASSERT_TRUE(testkit::PumpUntil([&] {
        // The error_code overloads do not throw, so a validator file that is not there yet just
        // means another round of polling.
        std::error_code missing;
        return fs::exists(first + ".part.validator", missing) && fs::file_size(first + ".part", missing) >= 50000;
    }));
    const std::string validator = testkit::ReadFile(first + ".part.validator");
    // At least 50000 bytes, but the exact size varies from run to run, so the expectations below
    // are computed from prefix.size().
    const std::string prefix = testkit::ReadFile(first + ".part");
    // The first transfer has to finish before the cases start, or its bytes would be counted among
    // theirs.
    ASSERT_TRUE(PumpUntilCompleted(running, std::chrono::seconds(30)));
    ASSERT_TRUE(running.GetResult().success) << running.GetResult().error;
    EXPECT_FALSE(fs::exists(first + ".part"));
    EXPECT_FALSE(fs::exists(first + ".part.validator"));

    const std::string staleValidator = url + "\n\"0-stale\"\n";
    struct Case {
        const char* what;
        std::string partial;
        std::string validator;
        bool continued;
    } cases[] = {
        {"the same file: only the rest", prefix, validator, true},
        {"the server's file changed: all of it", std::string(prefix.size(), 'x'), staleValidator, false},
        {"a partial longer than the file: all of it", whole + "tail", validator, false},
    };
    // The first download was one request. The cases add 1, 1 and 2, so the totals waited for are
    // 2, 3 and 5.
    int requests = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = target_ / "again.bin";
        testkit::WriteFile(path + ".part", c.partial);
        testkit::WriteFile(path + ".part.validator", c.validator);
        // Waits until the server has accounted for the earlier requests; one recorded late would
        // be added to this case's bytes.
        ASSERT_TRUE(slow.WaitForRequests(requests, "/res/big.bin"));
        const std::int64_t before = slow.BodyBytesSent("/res/big.bin");
        const auto again = FetchFile(url, path);
        ASSERT_TRUE(again.success) << again.error;
        // The refused continuation is a request of its own.
        requests += c.partial.size() > whole.size() ? 2 : 1;
        ASSERT_TRUE(slow.WaitForRequests(requests, "/res/big.bin"));
        EXPECT_EQ(testkit::ReadFile(path), whole);
        // With a prefix of 50000 bytes a continued download sends 250000, while one that starts
        // over sends at least the full 300000.
        const std::int64_t sent = slow.BodyBytesSent("/res/big.bin") - before;
        if (c.continued) {
            EXPECT_EQ(sent, static_cast<std::int64_t>(whole.size() - prefix.size()));
        } else {
            EXPECT_GE(sent, static_cast<std::int64_t>(whole.size()));  // and the refusal's own page
        }
        // The next case must find only the partial file and the validator it writes itself.
        fs::remove(path);
    }
}

}  // namespace
}  // namespace tideshell
