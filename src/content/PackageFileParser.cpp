#include "content/PackageFileParser.h"

#include <stdexcept>

#include "content/FileBytes.h"
#include "engine/Log.h"
#include "tasks/WorkerAwait.h"

namespace tideshell {
namespace {

// Fills entries as it goes so that a failure leaves what was read before it.
void ReadEntries(std::span<const std::uint8_t> fileContent, PackageEntries& entries) {
    const Bytes payload = PackageFileParser::_zipDecode(fileContent);
    if (payload.empty()) throw std::runtime_error("package payload is empty (no version byte)");
    if (payload[0] != PackageFileParser::kFormatVersion) {
        throw std::runtime_error("无法识别的pkg版本号(" + std::to_string(payload[0]) + ")");
    }
    ByteReader reader(payload);
    reader.Skip(1);
    while (!reader.AtEnd()) {
        std::string name = PackageFileParser::_readUtf8String(reader);
        std::string text = PackageFileParser::_readUtf8String(reader);
        entries.insert_or_assign(std::move(name), std::move(text));
    }
}

}  // namespace

PackageEntries PackageFileParser::Parse(std::span<const std::uint8_t> fileContent) {
    PackageEntries entries;
    try {
        ReadEntries(fileContent, entries);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("加载package文件失败：") + e.what());
    }
    return entries;
}

PackageEntries PackageFileParser::ParseStrict(std::span<const std::uint8_t> fileContent) {
    PackageEntries entries;
    ReadEntries(fileContent, entries);
    return entries;
}

std::optional<PackageEntries> PackageFileParser::ParseFile(const std::string& fullPath) {
    Bytes content;
    try {
        content = ReadFileBytes(fullPath);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return Parse(content);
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
