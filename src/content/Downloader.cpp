#include "content/Downloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "content/CurlFunctions.h"
#include "core/SysDefines.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/WorkerPool.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;

// What the I/O thread reports for one finished request.
struct Outcome {
    long status = 0;
    std::string error;  // empty when the request succeeded
    Bytes body;
    std::optional<std::string> mismatchedMd5;
    std::uint64_t bytesReceived = 0;  // body bytes this transfer wrote to the file
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

void RemoveQuietly(const std::string& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// Bodies from this size up are streamed into their partial file, with the
// server's validator beside it from the first byte on, so that even a killed
// process continues them. Smaller ones are collected in memory and written
// whole by a worker once complete (and into a partial file with its
// validator only when cut off): the I/O thread then never waits for the
// disk, and a folder that may hold thousands of files changes twice per file.
constexpr curl_off_t kContinuableBytes = 256 * 1024;

struct Transfer {
    std::string url;
    std::string savePath;  // empty: into memory
    std::optional<std::string> expectedMd5;
    std::string caFile;
    std::function<void(Outcome)> finished;  // called on the I/O thread or a worker

    // File downloads: where the bytes go until they are complete, and the
    // server's validator of those bytes beside them.
    std::string partialPath;
    std::string validatorPath;
    std::uint64_t resumeFrom = 0;  // bytes of an earlier transfer asked to be continued
    std::string resumeValidator;
    bool startedOver = false;  // a continuation was refused once: the next try is a plain one
    bool restartFromZero = false;
    bool resent = false;  // lost once with its connection: sent again on a new one
    bool validatorOnDisk = false;  // a validator file of this path may exist
    bool inMemory = false;  // a small body, collected in body and written whole when complete
    // The process's counts of file downloads in flight (this one is in it
    // while inSlot) and of those handed over to wait for a free slot (while
    // waiting): the I/O thread moves a waiting one from the one to the other
    // as it sends it.
    std::atomic<std::int32_t>* slotCount = nullptr;
    std::atomic<std::int32_t>* waitingCount = nullptr;
    bool inSlot = false;
    bool waiting = false;
    std::optional<SlotWait> wait;

    // The response as its headers arrive (reset for every response of a redirect chain).
    long status = 0;
    std::string entityTag;
    std::string lastModified;
    std::string contentRange;
    bool bodyDecided = false;
    bool keepBody = false;

    const CurlFunctions* curl = nullptr;  // set with easy
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::FILE* file = nullptr;
    int openErrno = 0;
    int writeErrno = 0;
    std::uint64_t bytesWritten = 0;  // this transfer's own, not those an earlier one left
    Bytes body;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (file) std::fclose(file);
        if (easy) curl->easyCleanup(easy);
        if (headers) curl->slistFreeAll(headers);
    }

    void ResetResponse() {
        status = 0;
        entityTag.clear();
        lastModified.clear();
        contentRange.clear();
        bodyDecided = false;
        keepBody = false;
        inMemory = false;
    }

    // A validator the server will compare in If-Range: a strong entity tag,
    // else the last-modified date. Empty when the response has neither.
    std::string Validator() const {
        if (!entityTag.empty() && !entityTag.starts_with("W/")) return entityTag;
        return lastModified;
    }

    // Decided once, when the first body bytes (or the end) of the final
    // response arrive. False aborts the transfer.
    bool DecideBody() {
        bodyDecided = true;
        if (status == 200) {
            keepBody = true;
            // The server sends the whole file (it changed, or it does not do
            // ranges): what a partial file held is dropped.
            resumeFrom = 0;
            curl_off_t length = -1;
            curl->easyGetinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length >= 0 && length < kContinuableBytes) {
                inMemory = true;
                body.reserve(static_cast<std::size_t>(length));
                return true;
            }
            if (!OpenPartialFile("wb")) return false;
            SaveValidator();
            return true;
        }
        if (status == 206) {
            if (resumeFrom > 0 && RangeStart() == resumeFrom) {
                keepBody = true;
                return OpenPartialFile("ab");
            }
            restartFromZero = true;
            return false;
        }
        keepBody = false;  // an error page is no part of the file
        return true;
    }

    std::optional<std::uint64_t> RangeStart() const {
        std::string_view range = Trimmed(contentRange);
        if (!range.starts_with("bytes ")) return std::nullopt;
        range.remove_prefix(6);
        std::uint64_t start = 0;
        const auto [stop, error] = std::from_chars(range.data(), range.data() + range.size(), start);
        if (error != std::errc{} || stop == range.data() + range.size() || *stop != '-') return std::nullopt;
        return start;
    }

    // The partial file, and the folders it goes into; false (with the
    // reason kept) when it cannot be made.
    bool OpenPartialFile(const char* mode) {
        std::error_code ignored;
        const fs::path target(savePath);
        if (target.has_parent_path()) fs::create_directories(target.parent_path(), ignored);
        file = std::fopen(partialPath.c_str(), mode);
        if (!file) openErrno = errno;
        return file != nullptr;
    }

    void SaveValidator() {
        const std::string validator = Validator();
        if (validator.empty()) {
            if (validatorOnDisk) RemoveQuietly(validatorPath);
            validatorOnDisk = false;
            return;
        }
        validatorOnDisk = true;
        // Written beside the bytes, not inside them: what it says is only
        // trusted together with the URL it was given for.
        std::ofstream out(validatorPath, std::ios::binary | std::ios::trunc);
        out << url << '\n' << validator << '\n';
    }

    // The validator an earlier transfer of this URL left, or empty.
    std::string LoadValidator() const {
        std::ifstream in(validatorPath, std::ios::binary);
        std::string savedUrl, validator;
        if (!std::getline(in, savedUrl) || !std::getline(in, validator) || savedUrl != url) return {};
        return validator;
    }
};

std::size_t WriteToMemory(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->body.insert(transfer->body.end(), data, data + size * count);
    return size * count;
}

std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (!transfer->bodyDecided && !transfer->DecideBody()) return 0;
    if (!transfer->keepBody) return length;
    if (transfer->inMemory) {
        transfer->body.insert(transfer->body.end(), data, data + length);
        transfer->bytesWritten += length;
        return length;
    }
    const std::size_t written = std::fwrite(data, 1, length, transfer->file);
    transfer->bytesWritten += written;
    if (written != length) transfer->writeErrno = errno ? errno : EIO;
    return written;
}

std::size_t ReadHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line = Trimmed(std::string_view(data, size * count));
    if (line.starts_with("HTTP/")) {
        transfer->ResetResponse();
        const std::size_t blank = line.find(' ');
        if (blank != std::string_view::npos) {
            const std::string_view code = line.substr(blank + 1);
            std::from_chars(code.data(), code.data() + code.size(), transfer->status);
        }
        return size * count;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return size * count;
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string value(Trimmed(line.substr(colon + 1)));
    if (name == "etag") transfer->entityTag = value;
    else if (name == "last-modified") transfer->lastModified = value;
    else if (name == "content-range") transfer->contentRange = value;
    return size * count;
}

// The transport failures of a connection that went away under a request:
// not those of one that could not be made or trusted.
bool LostWithConnection(CURLcode result) {
    return result == CURLE_HTTP2 || result == CURLE_HTTP2_STREAM || result == CURLE_SEND_ERROR ||
           result == CURLE_RECV_ERROR || result == CURLE_GOT_NOTHING;
}

// Flushes and closes the transfer's file; the first failure is kept.
void CloseFile(Transfer& transfer) {
    if (!transfer.file) return;
    if (std::fflush(transfer.file) != 0 && !transfer.writeErrno) transfer.writeErrno = errno;
    if (std::fclose(transfer.file) != 0 && !transfer.writeErrno) transfer.writeErrno = errno;
    transfer.file = nullptr;
}

// Writes a body collected in memory into the partial file; the reason when
// it cannot (the partial file is then gone).
std::optional<std::string> WriteBody(const Transfer& transfer) {
    std::error_code ignored;
    const fs::path target(transfer.savePath);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ignored);
    const int fd = ::open(transfer.partialPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return "cannot create '" + transfer.partialPath + "': " + std::strerror(errno);
    int error = 0;
    for (std::size_t done = 0; done < transfer.body.size() && !error;) {
        const ssize_t wrote = ::write(fd, transfer.body.data() + done, transfer.body.size() - done);
        if (wrote >= 0) done += static_cast<std::size_t>(wrote);
        else if (errno != EINTR) error = errno;
    }
    if (::close(fd) != 0 && !error) error = errno;
    if (!error) return std::nullopt;
    RemoveQuietly(transfer.partialPath);
    return "cannot write '" + transfer.partialPath + "': " + std::strerror(error);
}

// The last step of a complete file download, off the I/O thread when a
// digest must be taken or a body written: check, write, then move the file
// into place.
void Finish(Transfer& transfer) {
    Outcome outcome;
    outcome.status = 200;
    outcome.bytesReceived = transfer.bytesWritten;
    if (transfer.expectedMd5) {
        const std::string digest = transfer.inMemory ? Common::CalculateMd5(transfer.body)
                                                     : Common::CalculateFileMd5(transfer.partialPath);
        if (digest.empty() || !EqualsIgnoreCase(digest, *transfer.expectedMd5)) {
            RemoveQuietly(transfer.partialPath);
            RemoveQuietly(transfer.validatorPath);
            outcome.status = 0;
            outcome.mismatchedMd5 = digest;
            outcome.error = "the file's md5 " + digest + " is not the expected " + *transfer.expectedMd5;
            transfer.finished(std::move(outcome));
            return;
        }
    }
    if (transfer.inMemory) {
        if (auto failed = WriteBody(transfer)) {
            if (transfer.validatorOnDisk) RemoveQuietly(transfer.validatorPath);
            outcome.status = 0;
            outcome.error = std::move(*failed);
            transfer.finished(std::move(outcome));
            return;
        }
    }
    if (::rename(transfer.partialPath.c_str(), transfer.savePath.c_str()) != 0) {
        outcome.status = 0;
        outcome.error = "cannot move '" + transfer.partialPath + "' to '" + transfer.savePath + "': " +
                        std::strerror(errno);
        RemoveQuietly(transfer.partialPath);
    }
    if (transfer.validatorOnDisk) RemoveQuietly(transfer.validatorPath);
    transfer.finished(std::move(outcome));
}

// The one I/O thread and its multi handle. Created on first use (or by
// StartInBackground); stopped at process exit (requests still running then
// are dropped). The thread first loads libcurl, so that no request's sender
// waits for it; without libcurl it fails every request with the reason,
// logged once.
class HttpClient {
public:
    static HttpClient& Shared() {
        static HttpClient client;
        return client;
    }

    void Start(std::unique_ptr<Transfer> transfer) {
        const std::optional<SlotWait> wait = transfer->wait;
        const std::atomic<std::int32_t>& slots = *transfer->slotCount;
        CURLM* multi = nullptr;
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
            multi = multi_;
        }
        // One that waits for a slot while none is free is taken up when a
        // transfer ends, which the I/O thread sees without being woken (a
        // wake for each would cost it as much as a small transfer). A slot
        // freed since it took its queue makes this load see it.
        if (multi && wait && slots.load() >= wait->below) return;
        Wake(multi);
    }

    void Withdraw(std::uint64_t group) {
        CURLM* multi = nullptr;
        {
            std::lock_guard lock(mutex_);
            withdrawn_.push_back(group);
            multi = multi_;
        }
        Wake(multi);
    }

private:
    HttpClient() {
        // The queue and the pool must outlive this client's thread at process
        // exit: statics are destroyed in reverse order of construction.
        engine::MainThreadQueue::Pending();
        engine::WorkerPool::Shared();
        thread_ = std::thread([this] { Run(); });
    }

    ~HttpClient() {
        CURLM* multi = nullptr;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            multi = multi_;
        }
        Wake(multi);
        thread_.join();
        if (!multi_) return;
        for (auto& [easy, transfer] : running_) curl_->multiRemoveHandle(multi_, easy);
        running_.clear();
        curl_->multiCleanup(multi_);
    }

    // Until the multi handle exists the thread waits on the condition, and
    // takes up whatever was queued before it when it first looks.
    void Wake(CURLM* multi) {
        if (multi) {
            curl_->multiWakeup(multi);
        } else {
            wakeup_.notify_one();
        }
    }

    void Run() {
        std::string error = LoadCurlFunctions(functions_);
        if (error.empty()) {
            const CURLcode initialised = functions_.globalInit(CURL_GLOBAL_DEFAULT);
            if (initialised != CURLE_OK)
                error = std::string("libcurl could not be initialised: ") + functions_.easyStrerror(initialised);
        }
        if (!error.empty()) {
            FailEveryRequest(error);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            curl_ = &functions_;
            multi_ = curl_->multiInit();
        }
        curl_->multiSetopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        for (;;) {
            bool begun = false;
            if (!Take(begun)) return;
            int stillRunning = 0;
            curl_->multiPerform(multi_, &stillRunning);
            int queued = 0;
            bool ended = false;
            while (CURLMsg* message = curl_->multiInfoRead(multi_, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                End(message->easy_handle, message->data.result);
                ended = true;
            }
            HandOverFinishing();
            // The slots that just came free are filled before anything waits.
            if (ended) {
                if (!Take(begun)) return;
                if (begun) continue;
            }
            curl_->multiPoll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    // Takes up what was handed over: transfers of no wait begin, waiting ones
    // join the queue, those of withdrawn groups are dropped and waiting ones
    // are sent while slots are free, all decided under the lock that Start
    // and WithdrawWaiting take, so nothing withdrawn is sent once
    // WithdrawWaiting returned. begun tells whether a transfer began; false
    // when the client is stopping.
    bool Take(bool& begun) {
        std::deque<std::unique_ptr<Transfer>> starting;
        std::deque<std::unique_ptr<Transfer>> dropped;
        std::deque<std::unique_ptr<Transfer>> sending;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return false;
            for (auto& transfer : incoming_) (transfer->wait ? waiting_ : starting).push_back(std::move(transfer));
            incoming_.clear();
            if (!withdrawn_.empty()) {
                std::deque<std::unique_ptr<Transfer>> kept;
                for (auto& transfer : waiting_) {
                    const bool gone = std::find(withdrawn_.begin(), withdrawn_.end(), transfer->wait->group) != withdrawn_.end();
                    (gone ? dropped : kept).push_back(std::move(transfer));
                }
                waiting_.swap(kept);
                withdrawn_.clear();
            }
            while (!waiting_.empty() && waiting_.front()->slotCount->load() < waiting_.front()->wait->below) {
                std::unique_ptr<Transfer> transfer = std::move(waiting_.front());
                waiting_.pop_front();
                transfer->slotCount->fetch_add(1);
                transfer->inSlot = true;
                transfer->waitingCount->fetch_sub(1);
                transfer->waiting = false;
                sending.push_back(std::move(transfer));
            }
        }
        for (auto& transfer : dropped) Fail(std::move(transfer), "withdrawn before it was sent");
        begun = !starting.empty() || !sending.empty();
        for (auto& transfer : starting) Begin(std::move(transfer));
        for (auto& transfer : sending) Begin(std::move(transfer));
        return true;
    }

    void FailEveryRequest(const std::string& error) {
        engine::Log::Error(error);
        std::unique_lock lock(mutex_);
        for (;;) {
            wakeup_.wait(lock, [this] { return stopping_ || !incoming_.empty(); });
            if (stopping_) return;
            withdrawn_.clear();  // nothing waits for a slot here: every request fails at once
            std::deque<std::unique_ptr<Transfer>> failing;
            failing.swap(incoming_);
            lock.unlock();
            for (auto& transfer : failing) Fail(std::move(transfer), error);
            lock.lock();
        }
    }

    // The transfer is over: it leaves the counts it is in. Its place among
    // the file downloads in flight is free, also while a worker still
    // digests and writes what it received.
    static void LeaveCounts(Transfer& transfer) {
        if (std::exchange(transfer.inSlot, false)) transfer.slotCount->fetch_sub(1);
        if (std::exchange(transfer.waiting, false)) transfer.waitingCount->fetch_sub(1);
    }

    static void Fail(std::unique_ptr<Transfer> transfer, std::string error) {
        LeaveCounts(*transfer);
        Outcome outcome;
        outcome.error = std::move(error);
        outcome.bytesReceived = transfer->bytesWritten;
        transfer->finished(std::move(outcome));
    }

    // Whether an earlier transfer of the same URL left bytes and a validator
    // to continue from. The partial file is opened only once the response
    // shows where its body goes.
    static void FindPartial(Transfer& transfer) {
        std::error_code error;
        transfer.resumeFrom = 0;
        transfer.resumeValidator.clear();
        // Without a partial file there is nothing a validator could belong to.
        bool partialExists = transfer.startedOver;
        if (!transfer.startedOver) {
            const auto size = fs::file_size(transfer.partialPath, error);
            partialExists = !error;
            if (!error && size > 0) {
                transfer.resumeValidator = transfer.LoadValidator();
                if (!transfer.resumeValidator.empty()) transfer.resumeFrom = size;
            }
        }
        transfer.validatorOnDisk = transfer.resumeFrom > 0;
        if (transfer.resumeFrom == 0 && partialExists) RemoveQuietly(transfer.validatorPath);
    }

    void Begin(std::unique_ptr<Transfer> transfer) {
        const bool toFile = !transfer->savePath.empty();
        if (toFile) FindPartial(*transfer);
        CURL* easy = curl_->easyInit();
        transfer->curl = curl_;
        transfer->easy = easy;
        curl_->easySetopt(easy, CURLOPT_URL, transfer->url.c_str());
        curl_->easySetopt(easy, CURLOPT_HTTPGET, 1L);
        curl_->easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_->easySetopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
        // Only HTTPS, also after redirects: content must come over validated TLS.
        curl_->easySetopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        curl_->easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_->easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_->easySetopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_->easySetopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        curl_->easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_->easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!transfer->caFile.empty()) curl_->easySetopt(easy, CURLOPT_CAINFO, transfer->caFile.c_str());
        curl_->easySetopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_->easySetopt(easy, CURLOPT_WRITEFUNCTION, toFile ? WriteToFile : WriteToMemory);
        curl_->easySetopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_->easySetopt(easy, CURLOPT_HEADERFUNCTION, ReadHeader);
        curl_->easySetopt(easy, CURLOPT_PRIVATE, transfer.get());
        if (transfer->resent) curl_->easySetopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        if (transfer->resumeFrom > 0) {
            // Only the rest, and only if the server's file is still the one
            // those bytes came from; otherwise the server sends it whole.
            const std::string range = std::to_string(transfer->resumeFrom) + "-";
            curl_->easySetopt(easy, CURLOPT_RANGE, range.c_str());
            transfer->headers = curl_->slistAppend(nullptr, ("If-Range: " + transfer->resumeValidator).c_str());
            curl_->easySetopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
        }
        curl_->multiAddHandle(multi_, easy);
        running_.emplace_back(easy, std::move(transfer));
    }

    // The same request once more, as a new transfer of the same file.
    void SendAgain(std::unique_ptr<Transfer> transfer) {
        transfer->ResetResponse();
        if (transfer->headers) curl_->slistFreeAll(std::exchange(transfer->headers, nullptr));
        transfer->errorBuffer[0] = '\0';
        Begin(std::move(transfer));
    }

    void End(CURL* easy, CURLcode result) {
        curl_->multiRemoveHandle(multi_, easy);
        auto found = std::find_if(running_.begin(), running_.end(), [easy](const auto& entry) { return entry.first == easy; });
        if (found == running_.end()) return;
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        running_.erase(found);
        curl_->easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &transfer->status);
        curl_->easyCleanup(easy);
        transfer->easy = nullptr;
        if (!transfer->savePath.empty() && result == CURLE_OK && !transfer->bodyDecided) transfer->DecideBody();  // an empty body
        CloseFile(*transfer);
        if (transfer->openErrno) {
            std::string error = "cannot create '" + transfer->partialPath + "': " + std::strerror(transfer->openErrno);
            Fail(std::move(transfer), std::move(error));
            return;
        }

        // A request the server never answered because it was closing the
        // connection (an HTTP/2 server ends one after so many requests, and
        // what was sent as it did is lost with it) says nothing about the
        // file: once more, on a connection of its own. A second loss fails.
        if (LostWithConnection(result) && transfer->status == 0 && !transfer->bodyDecided &&
            transfer->bytesWritten == 0 && transfer->body.empty() && !transfer->resent && !transfer->writeErrno) {
            transfer->resent = true;
            SendAgain(std::move(transfer));
            return;
        }

        if (transfer->savePath.empty()) {
            Outcome outcome;
            outcome.status = transfer->status;
            if (result != CURLE_OK) {
                outcome.error = transfer->errorBuffer[0] ? transfer->errorBuffer : curl_->easyStrerror(result);
            } else if (outcome.status != 200) {
                outcome.error = "HTTP status " + std::to_string(outcome.status);
            }
            outcome.body = std::move(transfer->body);
            transfer->finished(std::move(outcome));
            return;
        }

        // A continuation the server would not give (the range no longer
        // fits, or an answer for other bytes): once more, from the start.
        const bool refused = transfer->restartFromZero || (transfer->resumeFrom > 0 && transfer->status == 416);
        if (refused && !transfer->startedOver && !transfer->writeErrno) {
            transfer->startedOver = true;
            transfer->restartFromZero = false;
            SendAgain(std::move(transfer));
            return;
        }

        const bool bodyOk = transfer->status == 200 || (transfer->status == 206 && transfer->keepBody);
        if (transfer->writeErrno) {
            // The disk refused the bytes: nothing of them is worth keeping.
            RemoveQuietly(transfer->partialPath);
            RemoveQuietly(transfer->validatorPath);
            std::string error = "cannot write '" + transfer->partialPath + "': " + std::strerror(transfer->writeErrno);
            Fail(std::move(transfer), std::move(error));
            return;
        }
        if (result != CURLE_OK) {
            // Cut off in the body of the right file: kept for the next try.
            if (!bodyOk) {
                RemoveQuietly(transfer->partialPath);
                RemoveQuietly(transfer->validatorPath);
            } else if (transfer->inMemory) {
                KeepCutOffBody(*transfer);
            }
            std::string error = transfer->errorBuffer[0] ? transfer->errorBuffer : curl_->easyStrerror(result);
            Fail(std::move(transfer), std::move(error));
            return;
        }
        if (!bodyOk) {
            RemoveQuietly(transfer->partialPath);
            RemoveQuietly(transfer->validatorPath);
            std::string error = "HTTP status " + std::to_string(transfer->status);
            Fail(std::move(transfer), std::move(error));
            return;
        }
        LeaveCounts(*transfer);
        if (!transfer->expectedMd5 && !transfer->inMemory) {
            Finish(*transfer);
        } else {
            // Digests and writes must not hold up the other transfers.
            finishing_.push_back(std::move(transfer));
        }
    }

    // The transfers that ended in one look at the line go to a worker
    // together: one wake of the pool instead of one for each.
    void HandOverFinishing() {
        if (finishing_.empty()) return;
        engine::WorkerPool::Shared().Submit([batch = std::make_shared<std::vector<std::unique_ptr<Transfer>>>(
                                                 std::exchange(finishing_, {}))] {
            for (auto& transfer : *batch) Finish(*transfer);
        });
    }

    // What a small body cut off in the middle brought is kept as a partial
    // file with its validator, as a streamed one would be, for the next try.
    static void KeepCutOffBody(Transfer& transfer) {
        if (!transfer.body.empty() && !transfer.Validator().empty() && !WriteBody(transfer)) {
            transfer.SaveValidator();
            return;
        }
        // Nothing to continue from: an earlier partial file is stale now.
        RemoveQuietly(transfer.partialPath);
        RemoveQuietly(transfer.validatorPath);
    }

    std::mutex mutex_;
    std::condition_variable wakeup_;  // while there is no multi handle
    std::deque<std::unique_ptr<Transfer>> incoming_;
    std::vector<std::uint64_t> withdrawn_;  // groups whose waiting transfers must not be sent
    bool stopping_ = false;
    std::deque<std::unique_ptr<Transfer>> waiting_;  // I/O thread only, in the order handed over
    CurlFunctions functions_;  // filled in by the I/O thread before curl_ is set
    // Set once by the I/O thread, under the mutex, with multi_; null without libcurl.
    const CurlFunctions* curl_ = nullptr;
    CURLM* multi_ = nullptr;
    std::vector<std::pair<CURL*, std::unique_ptr<Transfer>>> running_;  // I/O thread only
    std::vector<std::unique_ptr<Transfer>> finishing_;  // I/O thread only
    std::thread thread_;
};

}  // namespace

void Downloader::StartInBackground() { HttpClient::Shared(); }

bool Downloader::IsPartialDownloadName(std::string_view fileName) {
    return fileName.ends_with(kPartialSuffix) || fileName.ends_with(kValidatorSuffix);
}

GameAwaiter<DownloadedBytes> Downloader::DownloadToMemoryAsync(std::string url) {
    GameAwaiter<DownloadedBytes> awaiter;
    auto transfer = std::make_unique<Transfer>();
    transfer->url = url;
    transfer->caFile = SysDefines::CaFile();
    transfer->finished = [awaiter, url](Outcome outcome) {
        engine::MainThreadQueue::Post([awaiter, url, outcome = std::move(outcome)]() mutable {
            DownloadedBytes result;
            if (outcome.status == 200 && outcome.error.empty()) {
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

void Downloader::WithdrawWaiting(std::uint64_t group) {
    HttpClient::Shared().Withdraw(group);
}

GameAwaiter<DownloadedFile> Downloader::DownloadToFileAsync(std::string url, std::string savePath,
                                                            std::optional<std::string> expectedMd5,
                                                            std::optional<SlotWait> wait) {
    GameAwaiter<DownloadedFile> awaiter;
    auto transfer = std::make_unique<Transfer>();
    transfer->url = url;
    transfer->savePath = savePath;
    transfer->partialPath = savePath + std::string(kPartialSuffix);
    transfer->validatorPath = savePath + std::string(kValidatorSuffix);
    transfer->expectedMd5 = std::move(expectedMd5);
    transfer->caFile = SysDefines::CaFile();
    // The count drops on the I/O thread as the transfer ends, before the
    // caller sees the result (and before a worker has digested the file).
    transfer->slotCount = &_downloadFileTaskCount;
    transfer->waitingCount = &_waitingFileTaskCount;
    transfer->wait = wait;
    transfer->inSlot = !wait;
    transfer->waiting = wait.has_value();
    transfer->finished = [awaiter, url, savePath](Outcome outcome) {
        engine::MainThreadQueue::Post([awaiter, url, savePath, outcome = std::move(outcome)]() mutable {
            DownloadedFile result;
            result.bytesReceived = outcome.bytesReceived;
            if (outcome.error.empty()) {
                result.success = true;
            } else {
                result.error = "下载文件失败 url=" + url + " savePath=" + savePath + " error=" + outcome.error;
                result.mismatchedMd5 = std::move(outcome.mismatchedMd5);
            }
            awaiter.SetResult(std::move(result));
        });
    };
    (wait ? _waitingFileTaskCount : _downloadFileTaskCount).fetch_add(1);
    HttpClient::Shared().Start(std::move(transfer));
    return awaiter;
}

}  // namespace tideshell
