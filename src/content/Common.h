#pragma once
// Small file, digest and compression operations that the whole delivery
// chain relies on. Static; every operation but persistentDataPath may run on
// any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/ByteReader.h"
#include "tasks/GameAwaiter.h"

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

namespace tideshell {

using Bytes = std::vector<std::uint8_t>;

// MD5 of bytes fed in pieces, for data read or made in parts. One thread at
// a time; a move-only value.
class Md5Stream {
public:
    Md5Stream();  // throws std::runtime_error when the digest cannot start
    void Update(std::span<const std::uint8_t> bytes);
    // The digest text (32 upper-case hexadecimal digits) of everything fed;
    // the stream is spent afterwards.
    std::string Finish();

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
};

class Common {
public:
    // The engine's read-only directory of files shipped with the
    // application, taken once on first use. Main thread.
    static const std::string& streamingAssetsPath();

    // The engine's writable data directory, asked for on first use (and
    // again while the cached value is empty), then cached. Main thread:
    // background work receives the path from the main thread.
    static const std::string& persistentDataPath();
    // Makes persistentDataPath ask source instead of the engine (nullptr:
    // the engine again) and drops the cached value (tests).
    static void SetPersistentDataPathSource(std::function<std::string()> source);

    // MD5 (RFC 1321) as 32 upper-case hexadecimal digits.
    static std::string CalculateMd5(std::span<const std::uint8_t> data);
    static std::string CalculateMd5(std::string_view str);
    // Streams the file through MD5; the empty string when the file does not
    // exist or cannot be read. Never throws.
    static std::string CalculateFileMd5(const std::string& fullPath);
    // CalculateFileMd5 on a worker thread; completes on the main thread.
    static GameAwaiter<std::string> CalculateFileMd5Async(std::string fullPath);

    // On a worker thread: creates or replaces the file with exactly these
    // bytes. True on success, false on any error; never fails the awaiter.
    static GameAwaiter<bool> SaveFileAsync(std::string fullPath, Bytes content);
    // On a worker thread: deletes each existing file in order, ignoring errors.
    static GameAwaiter<> DeleteFileAsync(std::vector<std::string> files);

    // Asks the engine to quit the application.
    static void QuitGame();

    // GetVersionCode of the application's version text.
    static std::int32_t GetVersionCode();
    // The last "."-separated piece of the version name as a decimal integer
    // ("1.0.23" gives 23, "7" gives 7). Throws std::invalid_argument when that
    // piece is not a decimal 32-bit integer.
    static std::int32_t GetVersionCode(std::string_view versionName);

    // One gzip member (default level) of the whole input.
    static Bytes GZipCompress(std::span<const std::uint8_t> originalContent);
    // Decompresses one gzip member. Throws std::runtime_error on data that is
    // not gzip, a damaged or truncated stream, or an output above
    // kMaxDecompressedBytes.
    static Bytes GZipDecompress(std::span<const std::uint8_t> zipcontent);
    static constexpr std::size_t kMaxDecompressedBytes = std::size_t{1} << 30;

    // The string's UTF-8 bytes and one zero byte. Throws std::invalid_argument
    // for a string holding a zero byte: it could not be read back.
    static void WriteUtf8String(Bytes& writer, std::string_view str);
    // The bytes up to and excluding the next zero byte (consumed), decoded as
    // UTF-8 with U+FFFD for malformed sequences. Throws std::runtime_error
    // when the bytes end before a zero byte.
    static std::string ReadUtf8String(ByteReader& reader);
};

}  // namespace tideshell
