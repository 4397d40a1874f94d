#pragma once
// Every fetch from the resource server: HTTPS GET into memory or into a
// file. Requests run on one I/O thread (libcurl multi, connections reused,
// HTTP/2 where offered); results complete their awaiters on the main thread
// during MainThreadQueue::Drain. Failures never throw: they arrive as the
// result's error text. TLS validates the chain and the host name against
// SysDefines::CaFile() (the system store when empty); there is no way to
// switch that off. Start requests on the main thread. libcurl is loaded at
// run time, not linked (content/CurlFunctions.h), by the I/O thread before
// its first request: without it every request fails with "libcurl could not
// be loaded: <reason>", which is also logged once.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "content/Common.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

// Success: content present and error empty.
struct DownloadedBytes {
    std::optional<Bytes> content;
    std::string error;
};

// Success: true with an empty error.
struct DownloadedFile {
    bool success = false;
    std::string error;
    // Set when an expected digest was given and the whole file had another.
    std::optional<std::string> mismatchedMd5;
    // Body bytes that came over the line for this file: less than its size
    // when an earlier run's partial download was continued.
    std::uint64_t bytesReceived = 0;
};

// A file download handed over before a slot is free: it waits in the
// downloader until fewer than `below` file downloads are in flight in the
// process, and the I/O thread sends it the moment one ends, in the order
// handed over. WithdrawWaiting(group) ends those of a group not yet sent.
struct SlotWait {
    std::int32_t below = 0;
    std::uint64_t group = 0;
};

class Downloader {
public:
    // Starts the I/O thread now, which loads libcurl and sets it up (about
    // 10 ms), instead of at the first request; later calls do nothing. While
    // it loads, no other thread can be started (the dynamic loader's lock).
    static void StartInBackground();

    // Status 200 gives the whole body; anything else gives
    // "下载文件失败 url=<url> error=<client error>".
    static GameAwaiter<DownloadedBytes> DownloadToMemoryAsync(std::string url);

    // Fetches url into savePath (parent folders created). The body is
    // streamed into savePath + kPartialSuffix (one under 256 KB is collected
    // in memory and written there whole by a worker) and moved over savePath
    // in one rename only once every byte was written, flushed and closed (and, with
    // an expectedMd5, once the digest of the whole file matched it, letter
    // case ignored): a failed, cut-off or mismatching download never touches
    // what savePath held. A transfer cut off in the body keeps its partial
    // file and the server's validator (entity tag, else last-modified date)
    // beside it; the next download to the same path and URL asks only for
    // the rest (a range request with If-Range) and starts over when the
    // server's file changed. Status 200 (or 206 for such a rest) gives true;
    // anything else gives "下载文件失败 url=<url> savePath=<path> error=<reason>",
    // where a write failure's reason is the system's ("No space left on
    // device"). Only one download at a time may target one savePath.
    // With a wait the request is sent only once a slot is free (see SlotWait);
    // a withdrawn one ends with "... error=withdrawn before it was sent" and
    // leaves no file.
    static GameAwaiter<DownloadedFile> DownloadToFileAsync(std::string url, std::string savePath,
                                                           std::optional<std::string> expectedMd5 = std::nullopt,
                                                           std::optional<SlotWait> wait = std::nullopt);
    // File downloads sent and not yet completed, across the process. A
    // download leaves the count as its transfer ends, before its digest is
    // taken and before its caller sees the result. Any thread.
    static std::int32_t DownloadFileTaskCount() { return _downloadFileTaskCount.load(); }
    // File downloads handed over with a SlotWait and not yet sent or
    // withdrawn. Any thread.
    static std::int32_t WaitingFileTaskCount() { return _waitingFileTaskCount.load(); }
    // A group no waiting download belongs to yet. Any thread.
    static std::uint64_t NewWaitGroup() { return _nextWaitGroup.fetch_add(1) + 1; }
    // None of the group's waiting downloads is sent after this returns; they
    // complete as withdrawn. Main thread.
    static void WithdrawWaiting(std::uint64_t group);

    // The files a download to savePath keeps while it is unfinished.
    static constexpr std::string_view kPartialSuffix = ".part";
    static constexpr std::string_view kValidatorSuffix = ".part.validator";
    // True for a file name that only an unfinished download leaves behind.
    static bool IsPartialDownloadName(std::string_view fileName);

private:
    static inline std::atomic<std::int32_t> _downloadFileTaskCount{0};
    static inline std::atomic<std::int32_t> _waitingFileTaskCount{0};
    static inline std::atomic<std::uint64_t> _nextWaitGroup{0};
};

}  // namespace tideshell
