#pragma once
// Every fetch from the resource server: HTTPS GET into memory or into a
// file. Requests run on one I/O thread (libcurl multi, connections reused,
// HTTP/2 where offered); results complete their awaiters on the main thread
// during MainThreadQueue::Drain. Failures never throw: they arrive as the
// result's error text. TLS validates the chain and the host name against
// SysDefines::CaFile() (the system store when empty); there is no way to
// switch that off. Start requests on the main thread.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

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
};

class Downloader {
public:
    // Status 200 gives the whole body; anything else gives
    // "下载文件失败 url=<url> error=<client error>".
    static GameAwaiter<DownloadedBytes> DownloadToMemoryAsync(std::string url);
    // Streams the body into savePath (parent folders created, an existing
    // file replaced). Status 200 gives true; anything else gives
    // "下载文件失败 url=<url> savePath=<path> error=<client error>", and the
    // file may then be missing, truncated or hold the error body.
    static GameAwaiter<DownloadedFile> DownloadToFileAsync(std::string url, std::string savePath);
    // File downloads sent and not yet completed, across the process. Any thread.
    static std::int32_t DownloadFileTaskCount() { return _downloadFileTaskCount.load(); }

private:
    static inline std::atomic<std::int32_t> _downloadFileTaskCount{0};
};

}  // namespace tideshell
