/*
 * Digests, compresses, saves and deletes data, and reads and writes zero-terminated strings in
 * package bytes. The MD5 routines, over memory or over a file read in pieces, share HexUpper, so
 * equal bytes give equal text. Asynchronous operations move their arguments into a job for
 * RunOnWorker. The persistent path lives in two function-local statics, its source and its cached
 * text, which change without a lock, so replacing the source must also empty the cache.
 */
#include "content/Common.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "content/FileBytes.h"
#include "content/Utf8.h"
#include "engine/Application.h"
#include "tasks/WorkerAwait.h"

namespace tideshell {
namespace {

// OpenSSL reads its configuration on first use. Read here, before main, on
// the main thread: read by the first worker that computes a digest, it left
// that worker with per-thread state that was never freed when the pool's
// threads ended at exit.
[[maybe_unused]] const bool kOpenSslConfigured = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1;

// Holds the replacement for the engine's persistent path; while the function is empty,
// persistentDataPath asks the engine.
std::function<std::string()>& PathSource() {
    static std::function<std::string()> source;
    return source;
}

std::string& CachedPersistentPath() {
    static std::string path;
    return path;
}

// Each byte gives two digits, high half first: 0xAF becomes 'A' at 2 * i and 'F' at 2 * i + 1, so
// the 16 bytes of an MD5 fill 32 characters.
std::string HexUpper(const unsigned char* digest, unsigned int length) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(length * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 0xF];
    }
    return text;
}


std::string Md5Of(const void* data, std::size_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(data, length, digest, &digestLength, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 digest failed");
    }
    return HexUpper(digest, digestLength);
}

}  // namespace

void Md5Stream::ContextDeleter::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Md5Stream::Md5Stream() : context_(EVP_MD_CTX_new()) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 digest could not start");
}

void Md5Stream::Update(std::span<const std::uint8_t> bytes) {
    if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) throw std::runtime_error("MD5 digest failed");
}

std::string Md5Stream::Finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &digestLength) != 1) throw std::runtime_error("MD5 digest failed");
    return HexUpper(digest, digestLength);
}

const std::string& Common::streamingAssetsPath() {
    static const std::string path = engine::Application::streamingAssetsPath().string();
    return path;
}

const std::string& Common::persistentDataPath() {
    auto& cached = CachedPersistentPath();
    // Empty text means "not cached", so a source that returns an empty path is asked again on the
    // next call.
    if (cached.empty()) cached = PathSource() ? PathSource()() : engine::Application::persistentDataPath().string();
    return cached;
}

void Common::SetPersistentDataPathSource(std::function<std::string()> source) {
    PathSource() = std::move(source);
    CachedPersistentPath().clear();
}

std::string Common::CalculateMd5(std::span<const std::uint8_t> data) { return Md5Of(data.data(), data.size()); }

std::string Common::CalculateMd5(std::string_view str) { return Md5Of(str.data(), str.size()); }

std::string Common::CalculateFileMd5(const std::string& fullPath) {
    try {
        Md5Stream digest;
        // Large asset bundles are streamed, never loaded whole; 1 MiB reads
        // keep the syscall count low without holding much memory.
        ReadFileInPieces(fullPath, std::size_t{1} << 20, [&](std::span<const std::uint8_t> piece) { digest.Update(piece); });
        return digest.Finish();
    } catch (const std::exception&) {
        // A successful digest has 32 digits, so empty text cannot be mistaken for one.
        return {};
    }
}

GameAwaiter<std::string> Common::CalculateFileMd5Async(std::string fullPath) {
    return RunOnWorker([path = std::move(fullPath)] { return CalculateFileMd5(path); });
}

GameAwaiter<bool> Common::SaveFileAsync(std::string fullPath, Bytes content) {
    // The job owns the path and the content, since the caller's own may be gone when the worker
    // runs. The directory must already exist: ofstream creates only the file.
    return RunOnWorker([path = std::move(fullPath), content = std::move(content)]() noexcept -> bool {
        try {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            if (!out) return false;
            out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
            // Closing writes out what is still buffered, so the state is tested afterwards; left
            // to the destructor, a failure at that point would go unreported. When the result is
            // false, the old content may already be gone.
            out.close();
            return !out.fail();
        } catch (...) {
            return false;
        }
    });
}

GameAwaiter<> Common::DeleteFileAsync(std::vector<std::string> files) {
    return RunOnWorker([files = std::move(files)]() noexcept {
        for (const auto& path : files) {
            std::error_code ignored;
            // Directories and missing paths fail this test and are left alone, so a path listed
            // twice is deleted once and then skipped.
            if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
        }
    });
}

void Common::QuitGame() { engine::Application::Quit(); }

std::int32_t Common::GetVersionCode() { return GetVersionCode(engine::Application::version()); }

std::int32_t Common::GetVersionCode(std::string_view versionName) {
    const auto dot = versionName.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? versionName : versionName.substr(dot + 1);
    std::int32_t code = 0;
    const char* begin = last.data();
    const char* end = last.data() + last.size();
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over: "1.0.+23"
    // gives 23.
    if (!last.empty() && *begin == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, code);
    // The whole piece must be consumed: "1.0.23b" stops before the b, "1.0." leaves an empty piece
    // and "1.2147483648" is out of range, so all three throw.
    if (last.empty() || error != std::errc{} || stop != end) {
        throw std::invalid_argument("version name '" + std::string(versionName) +
                                    "' does not end in a decimal version code");
    }
    return code;
}

Bytes Common::GZipCompress(std::span<const std::uint8_t> originalContent) {
    z_stream stream{};
    // windowBits 15 + 16: a gzip wrapper instead of zlib's.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("gzip compressor could not start");
    }
    // deflateBound gives the worst-case size for the settings just initialised, so a single
    // deflate call with Z_FINISH has room to complete; any status but Z_STREAM_END is therefore a
    // failure.
    Bytes out(deflateBound(&stream, static_cast<uLong>(originalContent.size())) + 32);
    stream.next_in = const_cast<Bytef*>(originalContent.data());
    stream.avail_in = static_cast<uInt>(originalContent.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("gzip compression failed");
    out.resize(produced);
    return out;
}

Bytes Common::GZipDecompress(std::span<const std::uint8_t> zipcontent) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) throw std::runtime_error("gzip decoder could not start");
    struct Ender {
        z_stream* s;
        ~Ender() { inflateEnd(s); }
    } ender{&stream};

    // The gzip trailer's size field is a hint from the file: trust it only
    // for the first allocation, bounded, and grow as the data proves itself.
    std::size_t capacity = 4096;
    // A gzip wrapper has at least a 10-byte header and an 8-byte trailer. The trailer's last four
    // bytes hold the uncompressed size modulo 2^32, lowest byte first: 10 27 00 00 reads as 10000.
    if (zipcontent.size() >= 18) {
        const std::uint8_t* t = zipcontent.data() + zipcontent.size() - 4;
        const std::size_t hinted = std::size_t{t[0]} | std::size_t{t[1]} << 8 | std::size_t{t[2]} << 16 |
                                   std::size_t{t[3]} << 24;
        // A 1000-byte input that claims 4 GB gets at most 1,100,001 bytes at first. The extra byte
        // keeps the buffer from being exactly full when the hint is right, so the end of the
        // stream is reached without a resize.
        const std::size_t bound = std::min<std::size_t>(kMaxDecompressedBytes, zipcontent.size() * 1100);
        capacity = std::max<std::size_t>(capacity, std::min(hinted, bound) + 1);
    }
    Bytes out(capacity);
    stream.next_in = const_cast<Bytef*>(zipcontent.data());
    stream.avail_in = static_cast<uInt>(zipcontent.size());
    std::size_t produced = 0;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() >= kMaxDecompressedBytes) throw std::runtime_error("decompressed data exceeds 1 GiB");
            out.resize(std::min(out.size() * 2, kMaxDecompressedBytes));
        }
        // The output pointer is set anew each round because resize may move the buffer. Room is
        // never 0 here, so Z_BUF_ERROR with no input left means that the data ended early; empty
        // input ends that way too.
        const std::size_t room = std::min<std::size_t>(out.size() - produced, 1u << 30);
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        if (status == Z_STREAM_END) break;
        if (status == Z_BUF_ERROR && stream.avail_in == 0) throw std::runtime_error("gzip stream is truncated");
        if (status != Z_OK && status != Z_BUF_ERROR) {
            throw std::runtime_error(std::string("gzip stream is damaged: ") + (stream.msg ? stream.msg : "error"));
        }
    }
    out.resize(produced);
    return out;
}

void Common::WriteUtf8String(Bytes& writer, std::string_view str) {
    // Tested before the first insert, so writer is unchanged when this throws. "AB" is written as
    // 41 42 00 and an empty string as a single 00.
    if (str.find('\0') != std::string_view::npos) {
        throw std::invalid_argument("a package string cannot hold a zero byte");
    }
    writer.insert(writer.end(), str.begin(), str.end());
    writer.push_back(0);
}

std::string Common::ReadUtf8String(ByteReader& reader) {
    const auto rest = reader.Rest();
    const void* zero = std::memchr(rest.data(), 0, rest.size());
    if (!zero) throw std::runtime_error("the data ends inside a string");
    const std::size_t length = static_cast<const std::uint8_t*>(zero) - rest.data();
    std::string text = DecodeUtf8(rest.first(length));
    // The cursor moves only after decoding, so a throw leaves it at the start of the string. With
    // 41 42 00 43 left, length is 2, three bytes are skipped and the next read starts at 43.
    reader.Skip(length + 1);
    return text;
}

}  // namespace tideshell
