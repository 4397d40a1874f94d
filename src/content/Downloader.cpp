#include "content/Downloader.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/SysDefines.h"
#include "engine/MainThreadQueue.h"

namespace tideshell {
namespace {

// What the I/O thread reports for one finished request.
struct Outcome {
    long status = 0;
    std::string error;  // the client's own text; empty when the request ran
    Bytes body;
};

struct Transfer {
    std::string url;
    std::string savePath;  // empty: into memory
    std::string caFile;
    std::function<void(Outcome)> finished;  // called on the I/O thread

    CURL* easy = nullptr;
    std::FILE* file = nullptr;
    int writeErrno = 0;
    Bytes body;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (file) std::fclose(file);
        if (easy) curl_easy_cleanup(easy);
    }
};

std::size_t WriteToMemory(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->body.insert(transfer->body.end(), data, data + size * count);
    return size * count;
}

std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t written = std::fwrite(data, 1, size * count, transfer->file);
    if (written != size * count) transfer->writeErrno = errno ? errno : EIO;
    return written;
}

// The one I/O thread and its multi handle. Created on first use; stopped
// at process exit (requests still running then are dropped).
class HttpClient {
public:
    static HttpClient& Shared() {
        static HttpClient client;
        return client;
    }

    void Start(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi_);
    }

private:
    HttpClient() {
        // The queue must outlive this client's thread at process exit:
        // statics are destroyed in reverse order of construction.
        engine::MainThreadQueue::Pending();
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        thread_ = std::thread([this] { Run(); });
    }

    ~HttpClient() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
        thread_.join();
        for (auto& [easy, transfer] : running_) curl_multi_remove_handle(multi_, easy);
        running_.clear();
        curl_multi_cleanup(multi_);
    }

    void Run() {
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> starting;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                starting.swap(incoming_);
            }
            for (auto& transfer : starting) Begin(std::move(transfer));
            int stillRunning = 0;
            curl_multi_perform(multi_, &stillRunning);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg == CURLMSG_DONE) End(message->easy_handle, message->data.result);
            }
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    void Begin(std::unique_ptr<Transfer> transfer) {
        if (!transfer->savePath.empty()) {
            std::error_code ignored;
            const std::filesystem::path target(transfer->savePath);
            if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);
            transfer->file = std::fopen(transfer->savePath.c_str(), "wb");
            if (!transfer->file) {
                Outcome outcome;
                outcome.error = "cannot create '" + transfer->savePath + "': " + std::strerror(errno);
                transfer->finished(std::move(outcome));
                return;
            }
        }
        CURL* easy = curl_easy_init();
        transfer->easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
        // Only HTTPS, also after redirects: content must come over validated TLS.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!transfer->caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, transfer->caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, transfer->file ? WriteToFile : WriteToMemory);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        curl_multi_add_handle(multi_, easy);
        running_.emplace_back(easy, std::move(transfer));
    }

    void End(CURL* easy, CURLcode result) {
        curl_multi_remove_handle(multi_, easy);
        auto found = std::find_if(running_.begin(), running_.end(), [easy](const auto& entry) { return entry.first == easy; });
        if (found == running_.end()) return;
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        running_.erase(found);

        Outcome outcome;
        if (transfer->file) {
            if (std::fclose(transfer->file) != 0 && !transfer->writeErrno) transfer->writeErrno = errno;
            transfer->file = nullptr;
        }
        if (result != CURLE_OK) {
            if (transfer->writeErrno) {
                outcome.error = "cannot write '" + transfer->savePath + "': " + std::strerror(transfer->writeErrno);
            } else {
                outcome.error = transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(result);
            }
        } else {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &outcome.status);
            if (outcome.status != 200) outcome.error = "HTTP status " + std::to_string(outcome.status);
        }
        outcome.body = std::move(transfer->body);
        transfer->finished(std::move(outcome));
    }

    std::mutex mutex_;
    std::deque<std::unique_ptr<Transfer>> incoming_;
    bool stopping_ = false;
    CURLM* multi_ = nullptr;
    std::vector<std::pair<CURL*, std::unique_ptr<Transfer>>> running_;  // I/O thread only
    std::thread thread_;
};

}  // namespace

GameAwaiter<DownloadedBytes> Downloader::DownloadToMemoryAsync(std::string url) {
    GameAwaiter<DownloadedBytes> awaiter;
    auto transfer = std::make_unique<Transfer>();
    transfer->url = url;
    transfer->caFile = SysDefines::CaFile();
    transfer->finished = [awaiter, url](Outcome outcome) {
        engine::MainThreadQueue::Post([awaiter, url, outcome = std::move(outcome)]() mutable {
            DownloadedBytes result;
            if (outcome.status == 200) {
                result.content = std::move(outcome.body);
            } else {
                result.error = "下载文件失败 url=" + url + " error=" + outcome.error;
            }
            awaiter.SetResult(std::move(result));
        });
    };
    HttpClient::Shared().Start(std::move(transfer));
    return awaiter;
}

GameAwaiter<DownloadedFile> Downloader::DownloadToFileAsync(std::string url, std::string savePath) {
    GameAwaiter<DownloadedFile> awaiter;
    auto transfer = std::make_unique<Transfer>();
    transfer->url = url;
    transfer->savePath = savePath;
    transfer->caFile = SysDefines::CaFile();
    transfer->finished = [awaiter, url, savePath](Outcome outcome) {
        engine::MainThreadQueue::Post([awaiter, url, savePath, outcome = std::move(outcome)]() mutable {
            // The count drops before the caller sees the result, so a caller
            // starting the next download from its continuation sees a free slot.
            _downloadFileTaskCount.fetch_sub(1);
            DownloadedFile result;
            if (outcome.status == 200) {
                result.success = true;
            } else {
                result.error = "下载文件失败 url=" + url + " savePath=" + savePath + " error=" + outcome.error;
            }
            awaiter.SetResult(std::move(result));
        });
    };
    HttpClient::Shared().Start(std::move(transfer));
    _downloadFileTaskCount.fetch_add(1);
    return awaiter;
}

}  // namespace tideshell
