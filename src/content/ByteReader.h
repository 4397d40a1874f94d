#pragma once
// A forward-only cursor over bytes, used to read package payloads and the
// strings written by Common::WriteUtf8String. Does not own the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tideshell {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool AtEnd() const { return position_ >= bytes_.size(); }
    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return bytes_.size() - position_; }
    // The bytes not yet read.
    std::span<const std::uint8_t> Rest() const { return bytes_.subspan(position_); }
    // Moves the cursor forward; count must not exceed Remaining().
    void Skip(std::size_t count) { position_ += count; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace tideshell
