#include "content/PackageFileParser.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include "content/FileBytes.h"
#include "content/Utf8.h"
#include "engine/Log.h"
#include "tasks/WorkerAwait.h"

namespace tideshell {
namespace {

// Pieces in which files are read and payloads inflated: large enough to keep
// the calls few, small enough to stay in cache between the inflater and the
// cutter.
constexpr std::size_t kPieceBytes = std::size_t{256} << 10;

// One gzip member inflated as its bytes arrive; each inflated piece goes to
// the sink. Bytes after the member's end are ignored.
class GzipInflater {
public:
    GzipInflater() : out_(std::make_unique_for_overwrite<std::uint8_t[]>(kPieceBytes)) {
        if (inflateInit2(&stream_, 15 + 16) != Z_OK) throw std::runtime_error("gzip decoder could not start");
    }
    ~GzipInflater() { inflateEnd(&stream_); }
    GzipInflater(const GzipInflater&) = delete;
    GzipInflater& operator=(const GzipInflater&) = delete;

    bool ended() const { return ended_; }

    // Throws std::runtime_error for a damaged stream or an output above
    // Common::kMaxDecompressedBytes. input holds at most kPieceBytes.
    template <class Sink>
    void Feed(std::span<const std::uint8_t> input, Sink&& sink) {
        stream_.next_in = const_cast<Bytef*>(input.data());
        stream_.avail_in = static_cast<uInt>(input.size());
        while (!ended_) {
            stream_.next_out = out_.get();
            stream_.avail_out = static_cast<uInt>(kPieceBytes);
            const int status = inflate(&stream_, Z_NO_FLUSH);
            const std::size_t produced = kPieceBytes - stream_.avail_out;
            inflated_ += produced;
            if (inflated_ > Common::kMaxDecompressedBytes) throw std::runtime_error("decompressed data exceeds 1 GiB");
            if (produced > 0) sink(std::span<const std::uint8_t>(out_.get(), produced));
            if (status == Z_STREAM_END) {
                ended_ = true;
            } else if (status == Z_BUF_ERROR) {
                return;  // no progress without more input
            } else if (status != Z_OK) {
                throw std::runtime_error(std::string("gzip stream is damaged: ") + (stream_.msg ? stream_.msg : "error"));
            } else if (stream_.avail_in == 0 && stream_.avail_out > 0) {
                return;  // the input is used up and the output flushed
            }
        }
    }

private:
    z_stream stream_{};
    std::unique_ptr<std::uint8_t[]> out_;
    std::size_t inflated_ = 0;
    bool ended_ = false;
};

// Cuts the entries from the payload as it arrives: the version byte, then
// names and texts, each ended by a zero byte.
class EntryCutter {
public:
    explicit EntryCutter(PackageEntries& entries) : entries_(entries) {}

    // Throws std::runtime_error for a wrong version byte.
    void Feed(std::span<const std::uint8_t> payload) {
        if (payload.empty()) return;
        if (!versionRead_) {
            versionRead_ = true;
            if (payload[0] != PackageFileParser::kFormatVersion)
                throw std::runtime_error("无法识别的pkg版本号(" + std::to_string(payload[0]) + ")");
            payload = payload.subspan(1);
        }
        while (!payload.empty()) {
            const void* zero = std::memchr(payload.data(), 0, payload.size());
            if (!zero) {
                pending_.append(reinterpret_cast<const char*>(payload.data()), payload.size());
                return;
            }
            const std::size_t length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - payload.data());
            pending_.append(reinterpret_cast<const char*>(payload.data()), length);
            payload = payload.subspan(length + 1);
            EndString();
        }
    }

    // The payload's end. Throws std::runtime_error when it ended before the
    // version byte or inside a pair.
    void Finish() const {
        if (!versionRead_) throw std::runtime_error("package payload is empty (no version byte)");
        if (haveName_ || !pending_.empty()) throw std::runtime_error("the data ends inside a string");
    }

private:
    void EndString() {
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(pending_.data()), pending_.size());
        // Well-formed text (the normal case) is kept as gathered, not copied,
        // unless growing it in pieces left much unused room.
        std::string text = IsValidUtf8(bytes) ? std::move(pending_) : DecodeUtf8(bytes);
        if (text.capacity() - text.size() > text.size() / 8 + 64) text.shrink_to_fit();
        pending_.clear();
        if (!haveName_) {
            name_ = std::move(text);
            haveName_ = true;
            return;
        }
        entries_.insert_or_assign(std::move(name_), std::move(text));
        name_.clear();
        haveName_ = false;
    }

    PackageEntries& entries_;
    std::string pending_;  // the string being gathered, without its terminator
    std::string name_;     // the pair's name, once read
    bool haveName_ = false;
    bool versionRead_ = false;
};

// A package's bytes fed in pieces. Never throws: the first failure is kept
// with the entries as the header describes them.
class PackageReader {
public:
    void Feed(std::span<const std::uint8_t> bytes) {
        if (gzipFailed_ || inflater_.ended()) return;
        try {
            inflater_.Feed(bytes, [this](std::span<const std::uint8_t> payload) {
                if (!payloadFailure_.empty()) return;  // the stream is still checked to its end
                try {
                    cutter_.Feed(payload);
                } catch (const std::exception& e) {
                    payloadFailure_ = e.what();
                }
            });
        } catch (const std::exception& e) {
            FailGzip(e.what());
        }
    }
    // After the last piece: the failure, if any (empty when none).
    std::string Finish() {
        if (gzipFailed_) return gzipFailure_;
        if (!inflater_.ended()) {
            FailGzip("gzip stream is truncated");
            return gzipFailure_;
        }
        if (!payloadFailure_.empty()) return payloadFailure_;
        try {
            cutter_.Finish();
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    PackageEntries entries;

private:
    void FailGzip(std::string failure) {
        gzipFailed_ = true;
        gzipFailure_ = std::move(failure);
        entries = {};
    }

    GzipInflater inflater_;
    EntryCutter cutter_{entries};
    std::string payloadFailure_;
    std::string gzipFailure_;
    bool gzipFailed_ = false;
};

// Entries and failure of the whole content.
std::pair<PackageEntries, std::string> ReadContent(std::span<const std::uint8_t> fileContent) {
    PackageReader reader;
    for (std::size_t at = 0; at < fileContent.size(); at += kPieceBytes)
        reader.Feed(fileContent.subspan(at, std::min(kPieceBytes, fileContent.size() - at)));
    std::string failure = reader.Finish();
    return {std::move(reader.entries), std::move(failure)};
}

// Reads the file in pieces into reader, each piece digested first when a
// digest is given; false when the file cannot be read.
bool ReadFileInto(const std::string& fullPath, PackageReader& reader, Md5Stream* digest) {
    try {
        ReadFileInPieces(fullPath, kPieceBytes, [&](std::span<const std::uint8_t> piece) {
            if (digest) digest->Update(piece);
            reader.Feed(piece);
        });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void LogFailure(const std::string& failure) {
    if (!failure.empty()) engine::Log::Error("加载package文件失败：" + failure);
}

}  // namespace

PackageEntries PackageFileParser::Parse(std::span<const std::uint8_t> fileContent) {
    auto [entries, failure] = ReadContent(fileContent);
    LogFailure(failure);
    return std::move(entries);
}

PackageEntries PackageFileParser::ParseStrict(std::span<const std::uint8_t> fileContent) {
    auto [entries, failure] = ReadContent(fileContent);
    if (!failure.empty()) throw std::runtime_error(failure);
    return std::move(entries);
}

std::optional<PackageEntries> PackageFileParser::ParseFile(const std::string& fullPath) {
    PackageReader reader;
    if (!ReadFileInto(fullPath, reader, nullptr)) return std::nullopt;
    LogFailure(reader.Finish());
    return std::move(reader.entries);
}

std::optional<PackageFileParser::FileRead> PackageFileParser::ReadFileWithDigest(const std::string& fullPath) {
    PackageReader reader;
    Md5Stream digest;
    if (!ReadFileInto(fullPath, reader, &digest)) return std::nullopt;
    FileRead read;
    read.failure = reader.Finish();
    read.entries = std::move(reader.entries);
    read.fileMd5 = digest.Finish();
    return read;
}

GameAwaiter<std::optional<PackageEntries>> PackageFileParser::ParseFileAsync(std::string fullPath) {
    return RunOnWorker([path = std::move(fullPath)] { return ParseFile(path); });
}

Bytes PackageFileParser::Write(const PackageEntries& entries) {
    Bytes payload{kFormatVersion};
    for (const auto& [name, text] : entries) {
        Common::WriteUtf8String(payload, name);
        Common::WriteUtf8String(payload, text);
    }
    return Common::GZipCompress(payload);
}

}  // namespace tideshell
