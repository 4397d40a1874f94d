#include "content/Downloader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/SysDefines.h"
#include "testkit/HttpsServer.h"
#include "testkit/MainThreadPump.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

using testkit::PumpUntilCompleted;

class DownloaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        files_ = new testkit::TempDir();
        testkit::WriteFile(files_->path() / "res" / "hello.txt", "hello 鱼");
        std::string big(300000, 'b');
        for (std::size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>(i);
        testkit::WriteFile(files_->path() / "res" / "big.bin", big);
        server_ = new testkit::HttpsServer(files_->path());
    }
    static void TearDownTestSuite() {
        delete server_;
        delete files_;
    }

    static inline testkit::TempDir* files_ = nullptr;
    static inline testkit::HttpsServer* server_ = nullptr;
    testkit::ScopedResourceServer scope_{*server_};
    testkit::TempDir target_;
};

DownloadedBytes Fetch(const std::string& url) {
    auto download = Downloader::DownloadToMemoryAsync(url);
    EXPECT_TRUE(PumpUntilCompleted(download));
    return download.GetResult();
}

DownloadedFile FetchFile(const std::string& url, const std::string& path) {
    auto download = Downloader::DownloadToFileAsync(url, path);
    EXPECT_TRUE(PumpUntilCompleted(download));
    return download.GetResult();
}

TEST_F(DownloaderTest, Status200IntoMemoryAndIntoNewFolders) {
    const auto memory = Fetch(server_->Url("/res/hello.txt"));
    EXPECT_EQ(memory.error, "");
    ASSERT_TRUE(memory.content.has_value());
    EXPECT_EQ(std::string(memory.content->begin(), memory.content->end()), "hello 鱼");

    const std::string path = target_ / "lobby/ui/big.bin";
    testkit::WriteFile(target_ / "lobby/ui/big.bin", std::string(400000, 'x'));  // replaced, not appended
    const auto file = FetchFile(server_->Url("/res/big.bin"), path);
    EXPECT_TRUE(file.success);
    EXPECT_EQ(file.error, "");
    EXPECT_EQ(testkit::ReadFile(path), testkit::ReadFile(files_->path() / "res" / "big.bin"));
    EXPECT_EQ(Downloader::DownloadFileTaskCount(), 0);
}

TEST_F(DownloaderTest, AnyStatusOtherThan200Fails) {
    for (const char* path : {"/res/missing.txt", "/status/204", "/status/304", "/status/500"}) {
        const std::string url = server_->Url(path);
        const auto memory = Fetch(url);
        EXPECT_FALSE(memory.content.has_value()) << path;
        EXPECT_EQ(memory.error.rfind("下载文件失败 url=" + url + " error=", 0), 0u) << memory.error;

        const std::string save = target_ / "out.bin";
        const auto file = FetchFile(url, save);
        EXPECT_FALSE(file.success) << path;
        EXPECT_EQ(file.error.rfind("下载文件失败 url=" + url + " savePath=" + save + " error=", 0), 0u) << file.error;
    }
    EXPECT_NE(Fetch(server_->Url("/res/missing.txt")).error.find("404"), std::string::npos);
}

TEST_F(DownloaderTest, TransportFailuresCarryTheClientsText) {
    // A port that nothing listens on.
    testkit::ScopedResourceServer refused("https://127.0.0.1:1", testkit::TrustedCaFile());
    const auto memory = Fetch("https://127.0.0.1:1/res/hello.txt");
    EXPECT_FALSE(memory.content.has_value());
    EXPECT_GT(memory.error.size(), std::string("下载文件失败 url=https://127.0.0.1:1/res/hello.txt error=").size());

    // Plain HTTP is refused outright: content only comes over validated TLS.
    const auto plain = Fetch("http://127.0.0.1:" + std::to_string(server_->port()) + "/res/hello.txt");
    EXPECT_FALSE(plain.content.has_value());
}

TEST_F(DownloaderTest, UntrustedCertificateIsRefused) {
    testkit::ScopedResourceServer untrusted(server_->BaseUrl(), testkit::UntrustedCaFile());
    const auto memory = Fetch(server_->Url("/res/hello.txt"));
    EXPECT_FALSE(memory.content.has_value());
    EXPECT_NE(memory.error.find("certificate"), std::string::npos) << memory.error;
    const auto file = FetchFile(server_->Url("/res/hello.txt"), target_ / "hello.txt");
    EXPECT_FALSE(file.success);
}

TEST_F(DownloaderTest, CertificateForAnotherHostIsRefused) {
    testkit::HttpsServer otherHost(files_->path(), testkit::HttpsServer::Certificate::OtherHost);
    const auto memory = Fetch(otherHost.Url("/res/hello.txt"));
    EXPECT_FALSE(memory.content.has_value());
    EXPECT_NE(memory.error.find("host name"), std::string::npos) << memory.error;
    // Both loopback names of the regular certificate are accepted.
    const std::string localhost = "https://localhost:" + std::to_string(server_->port()) + "/res/hello.txt";
    EXPECT_TRUE(Fetch(localhost).content.has_value()) << Fetch(localhost).error;
}

TEST_F(DownloaderTest, InFlightCountDropsBeforeTheCallerSeesTheResult) {
    std::vector<GameAwaiter<DownloadedFile>> downloads;
    for (int i = 0; i < 3; ++i) {
        downloads.push_back(
            Downloader::DownloadToFileAsync(server_->Url("/res/big.bin"), target_ / ("f" + std::to_string(i))));
    }
    EXPECT_EQ(Downloader::DownloadFileTaskCount(), 3);
    std::vector<int> seen;
    for (auto& download : downloads) {
        download.OnCompleted([&] { seen.push_back(Downloader::DownloadFileTaskCount()); });
    }
    ASSERT_TRUE(testkit::PumpUntil([&] { return seen.size() == 3; }));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    for (auto& download : downloads) EXPECT_TRUE(download.GetResult().success);

    // A file that cannot be created still completes once and restores the count.
    testkit::WriteFile(target_ / "blocker", "x");
    const auto blocked = FetchFile(server_->Url("/res/hello.txt"), target_ / "blocker/inside.txt");
    EXPECT_FALSE(blocked.success);
    EXPECT_EQ(Downloader::DownloadFileTaskCount(), 0);
}

}  // namespace
}  // namespace tideshell
