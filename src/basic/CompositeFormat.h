#pragma once
// Composite formatting, the one text formatter of the shell: translations,
// label texts and number helpers all go through it, so a placeholder means
// the same everywhere.
//
// A format text holds literal text and placeholders "{index[,alignment][:format]}":
//   index      argument number, from 0;
//   alignment  minimum width in characters; positive pads on the left
//              (right-aligned), negative pads on the right;
//   format     a standard numeric format, a letter and an optional precision:
//              D (integers only: minimum digits), F (fixed decimals),
//              N (fixed decimals with "," thousands groups), X (integers only:
//              hexadecimal digits, two's complement of the value's own width
//              for negatives), P (percent, "12.50 %"), E (scientific,
//              "1.234560E+003"), G (shortest of fixed and scientific, with
//              significant digits), R (shortest round trip). The letter's case
//              chooses the case of hexadecimal digits and of the exponent
//              letter. Rounding goes half away from zero on the value's
//              exact digits (2.5 gives "3" under F0; 2.675, stored as
//              2.67499..., gives "2.67" under F2). A format on a string,
//              boolean or nothing is ignored.
// "{{" and "}}" stand for single braces.
//
// Text of a value without format: nothing is empty, booleans "True"/"False",
// integers plain decimal, fractions the shortest text that reads back to the
// same value, with "." as decimal separator whatever the locale.
//
// Thread-safe: pure functions.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tideshell {

// A format text that does not match its arguments: a placeholder without
// argument, malformed braces, or a format the value cannot take.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One argument of a placeholder. It keeps the kind it was made from: the
// plural choice of translations and the hexadecimal width depend on it.
class FormatArg {
public:
    using Value = std::variant<std::monostate, bool, std::int8_t, std::uint8_t, std::int16_t, std::uint16_t,
                               std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float, double, std::string>;

    FormatArg() = default;
    FormatArg(std::nullptr_t) {}
    FormatArg(bool value) : value_(value) {}
    FormatArg(char value) : value_(std::string(1, value)) {}
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    FormatArg(T value) : value_(FixedWidth(value)) {}
    FormatArg(float value) : value_(value) {}
    FormatArg(double value) : value_(value) {}
    FormatArg(const char* value) : value_(value ? Value(std::string(value)) : Value()) {}
    FormatArg(std::string value) : value_(std::move(value)) {}
    FormatArg(std::string_view value) : value_(std::string(value)) {}

    const Value& Get() const { return value_; }
    bool IsNothing() const { return std::holds_alternative<std::monostate>(value_); }

    bool operator==(const FormatArg&) const = default;

private:
    template <class T>
    static Value FixedWidth(T value) {
        if constexpr (std::is_signed_v<T>) {
            if constexpr (sizeof(T) == 1) return static_cast<std::int8_t>(value);
            else if constexpr (sizeof(T) == 2) return static_cast<std::int16_t>(value);
            else if constexpr (sizeof(T) == 4) return static_cast<std::int32_t>(value);
            else return static_cast<std::int64_t>(value);
        } else {
            if constexpr (sizeof(T) == 1) return static_cast<std::uint8_t>(value);
            else if constexpr (sizeof(T) == 2) return static_cast<std::uint16_t>(value);
            else if constexpr (sizeof(T) == 4) return static_cast<std::uint32_t>(value);
            else return static_cast<std::uint64_t>(value);
        }
    }

    Value value_;
};

using FormatArgs = std::vector<FormatArg>;

class CompositeFormat {
public:
    // Replaces every placeholder of format by its argument's text.
    // Throws FormatError for a placeholder whose index has no argument, for a
    // brace that is neither doubled nor part of a placeholder, and for a
    // numeric format the argument cannot take.
    static std::string Format(std::string_view format, std::span<const FormatArg> args);

    // The text of one value under a format part (empty: the plain text).
    static std::string FormatValue(const FormatArg& value, std::string_view format);

    // The plain text of a value, as "{0}" shows it.
    static std::string ToText(const FormatArg& value) { return FormatValue(value, {}); }
};

}  // namespace tideshell
