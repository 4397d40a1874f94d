#pragma once
// Reader of package files: one gzip member whose payload is a version byte
// (1) followed by pairs of zero-terminated UTF-8 strings (name, text).
// Static and stateless: parses share nothing, so any number may run at once
// on worker threads.
//
// The payload is inflated in pieces and the entries are cut from each piece
// as it comes, so it is never held whole beside the entries made from it.
// A gzip stream that fails (damaged, truncated, over the size limit) yields
// no entries, as if it had been inflated whole before any entry was read; a
// payload that fails keeps the entries before the failure.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "content/ByteReader.h"
#include "content/Common.h"
#include "content/OrderedEntries.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

// Entry name to entry text, in the package's file order; names compare by
// ordinal value, and a later entry of a name replaces the earlier one's text.
using PackageEntries = OrderedEntries<std::string>;

class PackageFileParser {
public:
    static constexpr std::uint8_t kFormatVersion = 1;

    // Decompresses and reads the entries. Never throws: on any failure logs
    // "加载package文件失败：" with the reason and returns the entries read
    // before it (a pair cut off inside its text is not stored).
    static PackageEntries Parse(std::span<const std::uint8_t> fileContent);
    // Reads the whole file and parses it; nothing (without a log line) when
    // the file cannot be read.
    static std::optional<PackageEntries> ParseFile(const std::string& fullPath);
    // ParseFile on a worker thread; completes on the main thread.
    static GameAwaiter<std::optional<PackageEntries>> ParseFileAsync(std::string fullPath);

    // What ReadFileWithDigest found.
    struct FileRead {
        std::string fileMd5;     // digest text of the whole file, as Common::CalculateFileMd5 gives it
        PackageEntries entries;  // what Parse gives for the file's bytes
        std::string failure;     // why Parse would log, not logged; empty when nothing failed
    };
    // Reads the file once: every piece read is digested and inflated before
    // the next is read. Nothing when the file cannot be read (as ParseFile).
    // Never logs; any thread.
    static std::optional<FileRead> ReadFileWithDigest(const std::string& fullPath);

    // Like Parse, but a failure is thrown (std::runtime_error with the same
    // reason text) instead of logged; for tools that must reject bad input.
    static PackageEntries ParseStrict(std::span<const std::uint8_t> fileContent);

    // The package file for these entries: version byte, pairs in their
    // order, gzip. Throws std::invalid_argument for a name or text holding a zero byte.
    static Bytes Write(const PackageEntries& entries);

    static Bytes _zipDecode(std::span<const std::uint8_t> zipcontent) { return Common::GZipDecompress(zipcontent); }
    static std::string _readUtf8String(ByteReader& reader) { return Common::ReadUtf8String(reader); }
};

}  // namespace tideshell
