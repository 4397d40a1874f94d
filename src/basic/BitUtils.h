#pragma once
// BitUtils: scalars to and from big-endian bytes (most significant first),
// whatever the processor's own order. The scripts build and read byte
// records with it.
//
// Writers into a buffer return the index just after what they wrote, or
// startIndex unchanged (writing nothing) when fewer than the type's size
// bytes remain; callers detect the shortfall that way. A negative startIndex
// is an argument error. Readers raise std::out_of_range when startIndex is
// negative, at or past the end, or leaves fewer than the size bytes.
// Stateless; any thread.
#include <cstdint>
#include <span>
#include <vector>

namespace tideshell {

class BitUtils {
public:
    static constexpr int BOOLEAN_SIZE = 1;
    static constexpr int CHAR_SIZE = 2;
    static constexpr int SHORT_SIZE = 2;
    static constexpr int INT_SIZE = 4;
    static constexpr int LONG_SIZE = 8;
    static constexpr int FLOAT_SIZE = 4;
    static constexpr int DOUBLE_SIZE = 8;
    static constexpr std::uint8_t True = 1;
    static constexpr std::uint8_t False = 0;

    static std::vector<std::uint8_t> GetBytes(bool value);
    static std::vector<std::uint8_t> GetBytes(char16_t value);
    static std::vector<std::uint8_t> GetBytes(std::int16_t value);
    static std::vector<std::uint8_t> GetBytes(std::int32_t value);
    static std::vector<std::uint8_t> GetBytes(std::int64_t value);
    static std::vector<std::uint8_t> GetBytes(float value);
    static std::vector<std::uint8_t> GetBytes(double value);

    static int GetBytes(std::span<std::uint8_t> bytes, bool value, int startIndex);
    static int GetBytes(std::span<std::uint8_t> bytes, char16_t value, int startIndex);
    static int GetBytes(std::span<std::uint8_t> bytes, std::int16_t value, int startIndex);
    static int GetBytes(std::span<std::uint8_t> bytes, std::int32_t value, int startIndex);
    static int GetBytes(std::span<std::uint8_t> bytes, std::int64_t value, int startIndex);
    static int GetBytes(std::span<std::uint8_t> bytes, float value, int startIndex);
    static int GetBytes(std::span<std::uint8_t> bytes, double value, int startIndex);

    static bool ToBoolean(std::span<const std::uint8_t> value, int startIndex);
    static char16_t ToChar(std::span<const std::uint8_t> value, int startIndex);
    static std::int16_t ToInt16(std::span<const std::uint8_t> value, int startIndex);
    static std::int32_t ToInt32(std::span<const std::uint8_t> value, int startIndex);
    static std::int64_t ToInt64(std::span<const std::uint8_t> value, int startIndex);
    static float ToFloat(std::span<const std::uint8_t> value, int startIndex);
    static double ToDouble(std::span<const std::uint8_t> value, int startIndex);
};

}  // namespace tideshell
