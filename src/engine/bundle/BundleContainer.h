#pragma once
// The engine's asset bundle container: a binary file of named assets, each
// an in-bundle path, an asset type name and its bytes. Little-endian:
//
//   "TSBUNDLE"  8 bytes magic
//   u32         format version (1)
//   u32         asset count
//   per asset, in ascending path order:
//     u32 path length,  path bytes (UTF-8, unique, non-empty)
//     u32 type length,  type bytes (non-empty, e.g. "bytes", "text")
//     u32 data length,  data bytes
//
// Nothing follows the last asset. Writing the same assets always gives the
// same bytes. Values are plain data; any thread.
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Bytes that are not a well-formed container; the text says what is wrong.
class BundleFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BundleAsset {
    std::string type;
    std::vector<std::uint8_t> bytes;
};

class BundleContainer {
public:
    static constexpr std::string_view kMagic{"TSBUNDLE"};
    static constexpr std::uint32_t kFormatVersion = 1;

    // Reads a container; every length is checked against the bytes left
    // before anything is allocated. Throws BundleFormatError.
    static BundleContainer FromBytes(std::span<const std::uint8_t> bytes);
    // Whether the bytes start with the magic (a cheap test for tools).
    static bool HasMagic(std::span<const std::uint8_t> bytes);

    // Adds an asset; throws std::invalid_argument for an empty or duplicate
    // path, an empty type, a zero byte in either, or more than 4 GiB of data.
    void Add(std::string path, std::string type, std::vector<std::uint8_t> bytes);
    // The asset at the in-bundle path, or nullptr.
    const BundleAsset* Find(std::string_view path) const;
    // Path to asset, in ascending path order.
    const std::map<std::string, BundleAsset, std::less<>>& Assets() const { return assets_; }

    std::vector<std::uint8_t> ToBytes() const;

private:
    std::map<std::string, BundleAsset, std::less<>> assets_;
};

}  // namespace engine
