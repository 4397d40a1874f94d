/*
 * Turns numbers into byte sequences and back by way of one 64-bit integer. Each GetBytes overload
 * first reduces its value to raw bits, then hands them with the type's byte size to Encode, for a
 * fresh vector, or to Write, for a caller's buffer. The To... readers go the other way: Read
 * gathers the bytes into an integer, which is then narrowed or reinterpreted as the target type.
 * The index checks sit in Write and Read, so the public methods carry none of their own.
 */
#include "basic/BitUtils.h"

#include <bit>
#include <stdexcept>
#include <string>

namespace tideshell {
namespace {

// Emits just the low size bytes of bits. The returned index can be passed straight to the next
// call: in a 6-byte buffer an int32 at 0 returns 4, an int16 at 4 returns 6, and a further write
// returns 6 and changes nothing.
int Write(std::span<std::uint8_t> bytes, std::uint64_t bits, int size, int startIndex) {
    // Must come before the size test: cast to size_t, -1 becomes huge, and adding 4 would wrap
    // round to 3 and pass.
    if (startIndex < 0) throw std::invalid_argument("startIndex must not be negative");
    if (bytes.size() < static_cast<std::size_t>(startIndex) + static_cast<std::size_t>(size)) return startIndex;
    // The highest byte goes first: for size 2 and bits 0x1234 the shifts are 8 and 0, giving 12
    // then 34.
    for (int i = 0; i < size; ++i)
        bytes[static_cast<std::size_t>(startIndex + i)] = static_cast<std::uint8_t>(bits >> (8 * (size - 1 - i)));
    return startIndex + size;
}

std::vector<std::uint8_t> Encode(std::uint64_t bits, int size) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // The vector has exactly size bytes, so the write from index 0 fits and its result can be
    // dropped.
    Write(bytes, bits, size, 0);
    return bytes;
}

// An empty array throws even at startIndex 0, since 0 is already at its end.
std::uint64_t Read(std::span<const std::uint8_t> bytes, int size, int startIndex) {
    if (startIndex < 0 || static_cast<std::size_t>(startIndex) >= bytes.size())
        throw std::out_of_range("startIndex " + std::to_string(startIndex) + " is outside the array of " +
                                std::to_string(bytes.size()) + " bytes");
    // The subtraction can't wrap, because the check above left startIndex below the array's size.
    if (bytes.size() - static_cast<std::size_t>(startIndex) < static_cast<std::size_t>(size))
        throw std::out_of_range("startIndex " + std::to_string(startIndex) + " leaves fewer than " +
                                std::to_string(size) + " bytes");
    std::uint64_t bits = 0;
    // Each step moves the earlier bytes up by eight bits, so 12 34 becomes 0x12 and then 0x1234.
    for (int i = 0; i < size; ++i) bits = (bits << 8) | bytes[static_cast<std::size_t>(startIndex + i)];
    return bits;
}

// Copies the bit pattern rather than converting the number, so 1.0f becomes 0x3F800000 and the
// sign of -0.0 survives.
std::uint64_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace

std::vector<std::uint8_t> BitUtils::GetBytes(bool value) { return Encode(value ? True : False, BOOLEAN_SIZE); }
std::vector<std::uint8_t> BitUtils::GetBytes(char16_t value) { return Encode(value, CHAR_SIZE); }
// Negative values go out in two's complement: -2 becomes 0xFFFE and is stored as FF FE.
std::vector<std::uint8_t> BitUtils::GetBytes(std::int16_t value) {
    return Encode(static_cast<std::uint16_t>(value), SHORT_SIZE);
}
std::vector<std::uint8_t> BitUtils::GetBytes(std::int32_t value) {
    return Encode(static_cast<std::uint32_t>(value), INT_SIZE);
}
std::vector<std::uint8_t> BitUtils::GetBytes(std::int64_t value) {
    return Encode(static_cast<std::uint64_t>(value), LONG_SIZE);
}
std::vector<std::uint8_t> BitUtils::GetBytes(float value) { return Encode(Bits(value), FLOAT_SIZE); }
std::vector<std::uint8_t> BitUtils::GetBytes(double value) { return Encode(Bits(value), DOUBLE_SIZE); }

int BitUtils::GetBytes(std::span<std::uint8_t> bytes, bool value, int startIndex) {
    return Write(bytes, value ? True : False, BOOLEAN_SIZE, startIndex);
}
int BitUtils::GetBytes(std::span<std::uint8_t> bytes, char16_t value, int startIndex) {
    return Write(bytes, value, CHAR_SIZE, startIndex);
}
int BitUtils::GetBytes(std::span<std::uint8_t> bytes, std::int16_t value, int startIndex) {
    return Write(bytes, static_cast<std::uint16_t>(value), SHORT_SIZE, startIndex);
}
int BitUtils::GetBytes(std::span<std::uint8_t> bytes, std::int32_t value, int startIndex) {
    return Write(bytes, static_cast<std::uint32_t>(value), INT_SIZE, startIndex);
}
int BitUtils::GetBytes(std::span<std::uint8_t> bytes, std::int64_t value, int startIndex) {
    return Write(bytes, static_cast<std::uint64_t>(value), LONG_SIZE, startIndex);
}
int BitUtils::GetBytes(std::span<std::uint8_t> bytes, float value, int startIndex) {
    return Write(bytes, Bits(value), FLOAT_SIZE, startIndex);
}
int BitUtils::GetBytes(std::span<std::uint8_t> bytes, double value, int startIndex) {
    return Write(bytes, Bits(value), DOUBLE_SIZE, startIndex);
}

// Accepts every non-zero byte as true, not just the 1 that GetBytes writes.
bool BitUtils::ToBoolean(std::span<const std::uint8_t> value, int startIndex) {
    return Read(value, BOOLEAN_SIZE, startIndex) != 0;
}
char16_t BitUtils::ToChar(std::span<const std::uint8_t> value, int startIndex) {
    return static_cast<char16_t>(Read(value, CHAR_SIZE, startIndex));
}
// Narrowing to 16 bits before the signed cast brings the sign back: FF FE is read as 65534 and
// becomes -2.
std::int16_t BitUtils::ToInt16(std::span<const std::uint8_t> value, int startIndex) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(Read(value, SHORT_SIZE, startIndex)));
}
std::int32_t BitUtils::ToInt32(std::span<const std::uint8_t> value, int startIndex) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Read(value, INT_SIZE, startIndex)));
}
std::int64_t BitUtils::ToInt64(std::span<const std::uint8_t> value, int startIndex) {
    return static_cast<std::int64_t>(Read(value, LONG_SIZE, startIndex));
}
// The cast to 32 bits is required, as bit_cast compiles only between types of equal size.
float BitUtils::ToFloat(std::span<const std::uint8_t> value, int startIndex) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(Read(value, FLOAT_SIZE, startIndex)));
}
double BitUtils::ToDouble(std::span<const std::uint8_t> value, int startIndex) {
    return std::bit_cast<double>(Read(value, DOUBLE_SIZE, startIndex));
}

}  // namespace tideshell
