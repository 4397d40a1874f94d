/*
 * Turns a set of named assets into bundle bytes and back. FromBytes walks the input once through a
 * Reader, whose position moves forward past each checked field, and hands every asset to Add, so
 * parsed and hand-built containers obey the same rules. ToBytes writes the same fields in the same
 * sequence. The sorted map links the two: its iteration order is the path order that FromBytes
 * insists on.
 */
#include "engine/bundle/BundleContainer.h"

#include <cstring>
#include <limits>

namespace engine {
namespace {

// Invariant: position_ does not pass the end of bytes_, so the subtraction in Remaining cannot
// wrap. It views the caller's bytes without owning them.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Remaining() const { return bytes_.size() - position_; }

    std::uint32_t U32(const char* what) {
        if (Remaining() < 4) throw BundleFormatError(std::string("bundle ends inside the ") + what);
        const std::uint8_t* p = bytes_.data() + position_;
        position_ += 4;
        // Bytes 01 02 00 00 give 1 + 2 * 256 = 513 on any host byte order. Each byte is widened to
        // unsigned first, because shifting a promoted int by 24 could reach the sign bit.
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    }

    std::span<const std::uint8_t> Take(std::uint32_t length, const char* what) {
        // Comparing with what is left, instead of adding length to position_, cannot overflow
        // however large the claimed length is.
        if (length > Remaining()) {
            throw BundleFormatError(std::string("bundle ") + what + " length " + std::to_string(length) +
                                    " exceeds the " + std::to_string(Remaining()) + " bytes left");
        }
        const auto part = bytes_.subspan(position_, length);
        position_ += length;
        return part;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts bytes, not characters, and no terminator is written.
void PutString(std::vector<std::uint8_t>& out, std::string_view text) {
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

std::string Text(std::span<const std::uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

bool BundleContainer::HasMagic(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kMagic.size() && std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) == 0;
}

BundleContainer BundleContainer::FromBytes(std::span<const std::uint8_t> bytes) {
    if (!HasMagic(bytes)) throw BundleFormatError("not an asset bundle (magic \"TSBUNDLE\" missing)");
    Reader reader(bytes.subspan(kMagic.size()));
    const std::uint32_t version = reader.U32("format version");
    if (version != kFormatVersion) {
        throw BundleFormatError("unsupported bundle format version " + std::to_string(version));
    }
    // With 100 bytes left the limit is 100 / 14 = 7, so a count of 8 is refused before the loop
    // starts.
    const std::uint32_t count = reader.U32("asset count");
    // Each asset takes at least 12 bytes of lengths plus a path and a type.
    if (count > reader.Remaining() / 14) {
        throw BundleFormatError("bundle claims " + std::to_string(count) + " assets in " +
                                std::to_string(reader.Remaining()) + " bytes");
    }
    BundleContainer container;
    std::string previous;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The inner U32 runs before Take, so the length is consumed first and the span starts
        // right behind it.
        std::string path = Text(reader.Take(reader.U32("asset path length"), "asset path"));
        // Ascending order makes the bytes of a set of assets unique.
        if (i > 0 && !(previous < path)) {
            throw BundleFormatError("bundle asset " + std::to_string(i) + " '" + path + "' is out of path order");
        }
        // Copied here because path is moved into Add below.
        previous = path;
        std::string type = Text(reader.Take(reader.U32("asset type length"), "asset type"));
        const auto data = reader.Take(reader.U32("asset data length"), "asset data");
        try {
            // The data is copied, so the container does not depend on the input buffer afterwards.
            // A data length of zero is accepted and gives an empty vector.
            container.Add(std::move(path), std::move(type), std::vector<std::uint8_t>(data.begin(), data.end()));
        } catch (const std::invalid_argument& e) {
            // Rewrapped so that a broken rule of Add reaches the caller as a format error that
            // names the asset's index.
            throw BundleFormatError(std::string("bundle asset ") + std::to_string(i) + ": " + e.what());
        }
    }
    if (reader.Remaining() != 0) {
        throw BundleFormatError(std::to_string(reader.Remaining()) + " stray bytes after the last bundle asset");
    }
    return container;
}

// All checks come before the insertion, so a refused asset leaves the container as it was.
void BundleContainer::Add(std::string path, std::string type, std::vector<std::uint8_t> bytes) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        throw std::invalid_argument("asset path is empty or holds a zero byte");
    }
    if (type.empty() || type.find('\0') != std::string::npos) {
        throw std::invalid_argument("asset type of '" + path + "' is empty or holds a zero byte");
    }
    // The largest size accepted is 4294967295 bytes, which keeps the cast to a u32 length in
    // ToBytes lossless.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::invalid_argument("asset '" + path + "' is larger than 4 GiB");
    }
    if (assets_.contains(path)) throw std::invalid_argument("duplicate asset path '" + path + "'");
    assets_.emplace(std::move(path), BundleAsset{std::move(type), std::move(bytes)});
}

// The pointer stays valid across later Add calls, since map nodes do not move, but not beyond the
// container's life.
const BundleAsset* BundleContainer::Find(std::string_view path) const {
    const auto found = assets_.find(path);
    return found == assets_.end() ? nullptr : &found->second;
}

// One asset "a" of type "text" with 3 data bytes takes 16 header bytes plus 5 + 8 + 7, so 36 in
// all.
std::vector<std::uint8_t> BundleContainer::ToBytes() const {
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    PutU32(out, kFormatVersion);
    PutU32(out, static_cast<std::uint32_t>(assets_.size()));
    for (const auto& [path, asset] : assets_) {
        PutString(out, path);
        PutString(out, asset.type);
        PutU32(out, static_cast<std::uint32_t>(asset.bytes.size()));
        out.insert(out.end(), asset.bytes.begin(), asset.bytes.end());
    }
    return out;
}

}  // namespace engine
