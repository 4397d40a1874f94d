/*
 * Expands format texts with placeholders such as {0,8:F2} into finished strings. Format walks the
 * text, parses each placeholder, has FormatValue render the argument and pads the result to the
 * asked width. Numbers are first turned into Digits, a decimal digit string with a scale, then
 * rounded by RoundHalfUp where the format needs it, and last laid out as fixed, scientific or
 * general notation. Hexadecimal works from an integer's raw bits instead. Bad format texts end in
 * a FormatError, so a caller gets either the whole result or none.
 */
#include "basic/CompositeFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace tideshell {
namespace {

// Larger widths and precisions are refused rather than allocated: format
// texts come from downloaded translations and from scripts.
constexpr int kMaxWidth = 1000000;
// Tested after each digit and itself refused, so 999999 is the largest index and the running int
// stays below ten million.
constexpr int kMaxIndex = 1000000;
constexpr int kMaxPrecision = 999;

// Significant digits of a non-negative value: value = 0.d1d2d3... x 10^scale.
// Empty digits stand for zero.
struct Digits {
    // Kept without leading or trailing zeros: 1200 is "12" with scale 4, and 0.05 is "5" with
    // scale -1.
    std::string digits;
    int scale = 0;
};

// The sign is held apart from the magnitude, so rounding and layout deal with non-negative values
// and callers put the minus in front.
struct Number {
    bool negative = false;
    Digits magnitude;
    // Integers only: the value's two's complement and bit width, for X.
    std::uint64_t bits = 0;
    int width = 0;
};

// The letter keeps its case, which later selects E or e in exponents and the case of hexadecimal
// digits.
struct FormatPart {
    char letter = 0;     // 0: no format part
    int precision = -1;  // -1: the letter's default
};

[[noreturn]] void ThrowInvalidFormat(std::string_view format) {
    throw FormatError("format specifier \"" + std::string(format) +
                      "\" is invalid: use one of D, F, N, X, P, E, G, R with an optional precision of at most 999");
}

// Splits "F2" into F and 2; "N" alone leaves the precision at -1. Every ASCII letter passes here,
// and the formatting switches refuse the ones they don't know.
FormatPart ParseFormatPart(std::string_view format) {
    FormatPart part;
    if (format.empty()) return part;
    char letter = format[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) ThrowInvalidFormat(format);
    part.letter = letter;
    if (format.size() == 1) return part;
    int precision = 0;
    for (char c : format.substr(1)) {
        if (c < '0' || c > '9') ThrowInvalidFormat(format);
        precision = precision * 10 + (c - '0');
        // Checking inside the loop stops a long run of digits before the int can overflow.
        if (precision > kMaxPrecision) ThrowInvalidFormat(format);
    }
    part.precision = precision;
    return part;
}

Digits DigitsFromUnsigned(std::uint64_t value) {
    Digits d;
    if (value == 0) return d;
    d.digits = std::to_string(value);
    // Taken before the trailing zeros go, since the scale must count them: 1200 has scale 4 though
    // its digits shrink to "12".
    d.scale = static_cast<int>(d.digits.size());
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Parses to_chars scientific output "d.ddde+XX" of a non-negative value.
Digits DigitsFromScientific(std::string_view text) {
    Digits d;
    std::size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    int exponent = 0;
    // from_chars doesn't accept a leading plus, so it is skipped, while a minus is left in place
    // to be parsed.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    for (char c : mantissa) {
        if (c != '.') d.digits.push_back(c);
    }
    std::size_t first = d.digits.find_first_not_of('0');
    // A value of zero has no other digit than 0 and becomes the empty form.
    if (first == std::string::npos) return Digits{};
    while (d.digits.back() == '0') d.digits.pop_back();
    // Scientific text has one digit before the point and Digits has none, hence the one:
    // "1.25e+02" becomes "125" with scale 3.
    d.scale = exponent + 1;
    return d;
}

// Must run on the argument's own type: 0.1f gives the single digit 1, but widened to double first
// it would give 0.10000000149011612.
template <class F>
Digits ShortestDigits(F value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return DigitsFromScientific(std::string_view(buffer, result.ptr - buffer));
}

// Every digit of the value's exact binary value, so rounding can tell a true
// tie from a value just beside it. A double is m x 2^(ilogb - 52) with an
// integer m, so it has exactly max(0, 52 - ilogb) digits after the point
// (at most 1074, for the smallest subnormals).
Digits ExactDigits(double value) {
    // Room enough for both extremes: about 309 digits before the point for the largest doubles, or
    // "0." and 1074 digits for the smallest.
    char buffer[1500];
    // Zero is handled apart because ilogb has no real exponent for it. The upper clamp matters for
    // subnormals, where ilogb falls to -1074 and the difference would reach 1126; the lower one
    // covers values from 2^53 up, which have no fraction.
    int fraction = value == 0 ? 0 : std::clamp(52 - std::ilogb(value), 0, 1074);
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, fraction);
    Digits d;
    int point = -1;
    for (const char* p = buffer; p != result.ptr; ++p) {
        if (*p == '.') point = static_cast<int>(d.digits.size());
        else d.digits.push_back(*p);
    }
    // With no fraction asked for, to_chars writes no point, so it belongs after the last digit.
    if (point < 0) point = static_cast<int>(d.digits.size());
    std::size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) return Digits{};
    d.digits.erase(0, first);
    // For 0.0625 the collected digits start "00625", the point is at 1 and the first non-zero
    // digit at 2, which gives "625" with scale -1.
    d.scale = point - static_cast<int>(first);
    while (d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Keeps `keep` significant digits, rounding half away from zero; keep may be
// zero or negative (a fixed format cutting before the first digit).
void RoundHalfUp(Digits& d, int keep) {
    if (static_cast<int>(d.digits.size()) <= keep) return;
    // The cut lies at least one place before the first digit, so the value is below a tenth of the
    // last kept unit and rounds to zero.
    if (keep < 0) {
        d = Digits{};
        return;
    }
    // The first dropped digit decides alone: 5 or more means at least half, whatever follows. With
    // keep 0 that is the leading digit, so 0.6 without decimals becomes 1.
    bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        // Carries past nines, which turn into zeros and are dropped: "1996" kept to 3 digits
        // becomes "199", then "2", still with scale 4, so 2000.
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') --i;
        // All kept digits were nines, or none were kept, so the value gains a place: 9.99 to two
        // digits becomes "1" with scale 2, which is 10.
        if (i < 0) {
            d.digits = "1";
            d.scale += 1;
        } else {
            d.digits.resize(static_cast<std::size_t>(i) + 1);
            ++d.digits[static_cast<std::size_t>(i)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    // Gives zero a single form, with no scale left over from the value that was rounded away.
    if (d.digits.empty()) d.scale = 0;
}

// Reads as 0 outside the stored digits, which supplies both the trimmed trailing zeros and the
// zeros between the point and a small value's first digit.
char DigitAt(const Digits& d, int index) {
    return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(index)] : '0';
}

// Works from the last digit backwards and reverses at the end, so the groups count from the units:
// 1234567 becomes 1,234,567.
std::string GroupThousands(std::string integer) {
    std::string out;
    int count = 0;
    for (auto it = integer.rbegin(); it != integer.rend(); ++it) {
        if (count > 0 && count % 3 == 0) out.push_back(',');
        out.push_back(*it);
        ++count;
    }
    return std::string(out.rbegin(), out.rend());
}

// Cuts after the given decimals without rounding, so a value with more fraction digits must go
// through RoundHalfUp first.
std::string LayoutFixed(const Digits& d, int decimals, bool group) {
    std::string integer;
    if (d.scale <= 0 || d.digits.empty()) integer = "0";
    else
        for (int i = 0; i < d.scale; ++i) integer.push_back(DigitAt(d, i));
    std::string out = group ? GroupThousands(std::move(integer)) : std::move(integer);
    if (decimals > 0) {
        out.push_back('.');
        // The scale is the index of the first digit after the point. For 0.0625 with four decimals
        // the indexes run from -1 to 2 and give 0, 6, 2, 5.
        for (int i = 0; i < decimals; ++i) out.push_back(d.digits.empty() ? '0' : DigitAt(d, d.scale + i));
    }
    return out;
}

// The minimum pads with zeros but never cuts: 5 with three digits gives E+005.
std::string Exponent(int exponent, char letter, int minDigits) {
    std::string out(1, letter);
    out.push_back(exponent < 0 ? '-' : '+');
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (static_cast<int>(digits.size()) < minDigits) out.append(minDigits - digits.size(), '0');
    return out + digits;
}

std::string LayoutScientific(const Digits& d, int decimals, char letter, int minExponentDigits) {
    std::string out(1, DigitAt(d, 0));
    if (decimals > 0) {
        out.push_back('.');
        for (int i = 1; i <= decimals; ++i) out.push_back(DigitAt(d, i));
    }
    // One digit stands before the point, so the exponent is one below the scale; zero needs its
    // own case or it would show -1.
    return out + Exponent(d.digits.empty() ? 0 : d.scale - 1, letter, minExponentDigits);
}

// Fixed notation unless the point lies beyond maxDigits or more than four
// places before the first digit; trailing zeros are dropped.
std::string LayoutGeneral(const Digits& d, int maxDigits, char letter) {
    if (d.digits.empty()) return "0";
    int count = static_cast<int>(d.digits.size());
    // Scale -3 is the last fixed one: 0.0001 stays as it is, while 0.00001 has scale -4 and
    // becomes 1E-05.
    if (d.scale > maxDigits || d.scale < -3) {
        std::string out(1, d.digits[0]);
        if (count > 1) out += "." + d.digits.substr(1);
        return out + Exponent(d.scale - 1, letter, 2);
    }
    if (d.scale <= 0) return "0." + std::string(static_cast<std::size_t>(-d.scale), '0') + d.digits;
    std::string out;
    for (int i = 0; i < d.scale; ++i) out.push_back(DigitAt(d, i));
    if (count > d.scale) out += "." + d.digits.substr(static_cast<std::size_t>(d.scale));
    return out;
}

std::string Hexadecimal(const Number& n, int precision, bool upper) {
    std::uint64_t bits = n.bits;
    // Drops the sign extension above the argument's own width, so a 32-bit -1 prints FFFFFFFF. The
    // test keeps 64-bit values away from a shift by 64, which is undefined.
    if (n.width < 64) bits &= (std::uint64_t{1} << n.width) - 1;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    // Runs at least once, so zero prints as "0" rather than as nothing.
    do {
        out.insert(out.begin(), alphabet[bits & 0xF]);
        bits >>= 4;
    } while (bits != 0);
    if (static_cast<int>(out.size()) < precision) out.insert(0, static_cast<std::size_t>(precision) - out.size(), '0');
    return out;
}

template <class T>
Number IntegerNumber(T value) {
    Number n;
    n.width = static_cast<int>(sizeof(T) * 8);
    n.bits = static_cast<std::uint64_t>(value);
    std::uint64_t magnitude;
    if constexpr (std::is_signed_v<T>) {
        n.negative = value < 0;
        // Negates in unsigned arithmetic, because the smallest int64 has no positive counterpart
        // and negating it as signed would overflow.
        magnitude = n.negative ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                               : static_cast<std::uint64_t>(value);
    } else {
        magnitude = value;
    }
    n.magnitude = DigitsFromUnsigned(magnitude);
    return n;
}

std::string FormatInteger(const Number& n, FormatPart part, std::string_view format) {
    // Clearing this bit turns lower-case ASCII letters into capitals and leaves 0, no format,
    // unchanged.
    char upper = static_cast<char>(part.letter & ~0x20);
    std::string sign = n.negative ? "-" : "";
    Digits d = n.magnitude;
    switch (upper) {
        case 0:
        case 'R':
            return sign + LayoutFixed(d, 0, false);
        case 'G':
            // G without a precision, or with 0, prints all digits. Otherwise 1234 with G2 is
            // rounded to "12", and its scale 4 exceeds 2, giving 1.2E+03.
            if (part.precision <= 0) return sign + LayoutFixed(d, 0, false);
            RoundHalfUp(d, part.precision);
            return sign + LayoutGeneral(d, part.precision, part.letter == 'g' ? 'e' : 'E');
        case 'D': {
            std::string digits = LayoutFixed(d, 0, false);
            // Pads before the sign is added, so the precision counts digits only: -42 with D5
            // gives -00042.
            if (static_cast<int>(digits.size()) < part.precision)
                digits.insert(0, static_cast<std::size_t>(part.precision) - digits.size(), '0');
            return sign + digits;
        }
        case 'X':
            return Hexadecimal(n, part.precision, part.letter == 'X');
        case 'F':
        case 'N':
            return sign + LayoutFixed(d, part.precision < 0 ? 2 : part.precision, upper == 'N');
        case 'P':
            // Moving the point two places multiplies by 100 without arithmetic that could
            // overflow: 5 becomes 500.00 %.
            if (!d.digits.empty()) d.scale += 2;
            return sign + LayoutFixed(d, part.precision < 0 ? 2 : part.precision, true) + " %";
        case 'E': {
            int decimals = part.precision < 0 ? 6 : part.precision;
            // One digit precedes the point, so decimals + 1 are kept: 1234 with E2 becomes
            // 1.23E+003.
            RoundHalfUp(d, decimals + 1);
            return sign + LayoutScientific(d, decimals, part.letter == 'e' ? 'e' : 'E', 3);
        }
        default:
            ThrowInvalidFormat(format);
    }
}

template <class F>
std::string FormatFloating(F value, FormatPart part, std::string_view format) {
    static_assert(std::is_floating_point_v<F>);
    char upper = static_cast<char>(part.letter & ~0x20);
    // NaN and the infinities return before the letter is looked at, since they have no digits to
    // round or lay out.
    if (std::isnan(value)) return "NaN";
    // Unlike a comparison with zero, signbit also sees negative zero, so -0.0 prints as -0.
    bool negative = std::signbit(value);
    std::string sign = negative ? "-" : "";
    if (std::isinf(value)) return sign + "Infinity";
    F magnitude = negative ? -value : value;
    // Widening a float to double is exact, so ExactDigits can serve both types.
    double exact = static_cast<double>(magnitude);
    // The digits that decide between fixed and scientific for the shortest form.
    constexpr int kPrecision = std::is_same_v<F, float> ? 7 : 15;
    switch (upper) {
        case 0:
        case 'R': {
            Digits d = ShortestDigits(magnitude);
            // A double switches to an exponent above scale 15 unless it has more digits than that:
            // 1e14 prints in full, 1e15 as 1E+15.
            return sign + LayoutGeneral(d, std::max(static_cast<int>(d.digits.size()), kPrecision), 'E');
        }
        case 'G': {
            char letter = part.letter == 'g' ? 'e' : 'E';
            if (part.precision <= 0) {
                Digits d = ShortestDigits(magnitude);
                return sign + LayoutGeneral(d, std::max(static_cast<int>(d.digits.size()), kPrecision), letter);
            }
            // With a precision the exact value is rounded, not the shortest form, so 0.1 with G17
            // shows 0.10000000000000001.
            Digits d = ExactDigits(exact);
            RoundHalfUp(d, part.precision);
            return sign + LayoutGeneral(d, part.precision, letter);
        }
        case 'F':
        case 'N':
        case 'P': {
            int decimals = part.precision < 0 ? 2 : part.precision;
            Digits d = ExactDigits(exact);
            // Shifted before rounding, so the decimals apply to the percentage: 0.125 with P0 is
            // rounded as 12.5 and gives 13 %.
            if (upper == 'P' && !d.digits.empty()) d.scale += 2;
            // The scale counts the digits before the point, so this sum is the number of digits to
            // keep. 0.125 with F2 keeps two and gives 0.13; 2.675 is stored slightly below its
            // written value and gives 2.67.
            RoundHalfUp(d, d.scale + decimals);
            return sign + LayoutFixed(d, decimals, upper != 'F') + (upper == 'P' ? " %" : "");
        }
        case 'E': {
            int decimals = part.precision < 0 ? 6 : part.precision;
            Digits d = ExactDigits(exact);
            RoundHalfUp(d, decimals + 1);
            return sign + LayoutScientific(d, decimals, part.letter == 'e' ? 'e' : 'E', 3);
        }
        case 'D':
        case 'X':
            throw FormatError("format specifier \"" + std::string(format) + "\" needs an integer argument");
        default:
            ThrowInvalidFormat(format);
    }
}

// Counts the bytes that don't continue a UTF-8 sequence, so a two-byte letter takes one place in
// an alignment.
std::size_t CodePointCount(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

// The position is a byte offset into the format text; for a faulty placeholder it is that of its
// opening brace.
[[noreturn]] void ThrowMalformed(std::string_view format, std::size_t position, std::string_view what) {
    throw FormatError("format text \"" + std::string(format) + "\" is malformed at position " +
                      std::to_string(position) + ": " + std::string(what) +
                      " (write \"{{\" or \"}}\" for a literal brace)");
}

}  // namespace

// An empty argument gives empty text, and booleans and strings ignore the format part, which isn't
// even parsed for them.
std::string CompositeFormat::FormatValue(const FormatArg& value, std::string_view format) {
    return std::visit(
        [format](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "True" : "False";
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_floating_point_v<T>) {
                return FormatFloating(v, ParseFormatPart(format), format);
            } else {
                return FormatInteger(IntegerNumber(v), ParseFormatPart(format), format);
            }
        },
        value.Get());
}

std::string CompositeFormat::Format(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t i = 0;
    const std::size_t n = format.size();
    while (i < n) {
        char c = format[i];
        // Outside a placeholder a closing brace is legal only when doubled; the one that ends a
        // placeholder is consumed further down.
        if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            ThrowMalformed(format, i, "a single '}' outside a placeholder");
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        // Tested before the placeholder is parsed, so "{{0}}" yields the literal text {0}.
        if (i + 1 < n && format[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        const std::size_t start = i++;
        if (i >= n || format[i] < '0' || format[i] > '9') ThrowMalformed(format, start, "a placeholder needs an index");
        int index = 0;
        while (i < n && format[i] >= '0' && format[i] <= '9') {
            index = index * 10 + (format[i++] - '0');
            if (index >= kMaxIndex) ThrowMalformed(format, start, "the index is too large");
        }
        while (i < n && format[i] == ' ') ++i;
        // Stays 0 without an alignment, which then adds no padding.
        int width = 0;
        bool leftAlign = false;
        if (i < n && format[i] == ',') {
            ++i;
            while (i < n && format[i] == ' ') ++i;
            // A minus asks for left alignment and isn't part of the width: {0,-6} fills up with
            // spaces on the right.
            if (i < n && format[i] == '-') {
                leftAlign = true;
                ++i;
            }
            if (i >= n || format[i] < '0' || format[i] > '9')
                ThrowMalformed(format, start, "an alignment needs digits");
            while (i < n && format[i] >= '0' && format[i] <= '9') {
                width = width * 10 + (format[i++] - '0');
                if (width >= kMaxWidth) ThrowMalformed(format, start, "the alignment is too large");
            }
            while (i < n && format[i] == ' ') ++i;
        }
        std::string_view part;
        if (i < n && format[i] == ':') {
            // Stops at either brace, so a format part can't contain one; an opening brace here
            // fails the check for the closing one below. "{0:}" gives an empty part, the same as
            // no format.
            const std::size_t partStart = ++i;
            while (i < n && format[i] != '}' && format[i] != '{') ++i;
            part = format.substr(partStart, i - partStart);
        }
        if (i >= n || format[i] != '}') ThrowMalformed(format, start, "the placeholder is not closed by '}'");
        ++i;
        // Comes before the access, as indexing a span past its end is undefined.
        if (static_cast<std::size_t>(index) >= args.size()) {
            throw FormatError("format text \"" + std::string(format) + "\" refers to argument {" +
                              std::to_string(index) + "} but " + std::to_string(args.size()) +
                              " argument(s) were given");
        }
        std::string text = FormatValue(args[static_cast<std::size_t>(index)], part);
        std::size_t length = CodePointCount(text);
        // The comparison keeps the unsigned difference from wrapping when the text is wider than
        // asked; such text is left whole. With {0,6:F1}, 2.25 becomes "2.3" and gets three spaces
        // in front.
        std::size_t pad = static_cast<std::size_t>(width) > length ? static_cast<std::size_t>(width) - length : 0;
        if (!leftAlign) out.append(pad, ' ');
        out += text;
        if (leftAlign) out.append(pad, ' ');
    }
    return out;
}

}  // namespace tideshell
