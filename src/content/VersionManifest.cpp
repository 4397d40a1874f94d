/*
 * Turns manifest text into a checked list of items, cuts a large text into pieces that can be read
 * separately, and writes items back as text. Whole texts and pieces go through the same
 * single-pass reader: one position moves forward over the text, each object is gathered into a
 * reused scratch record, and closing the object either moves that record into the result or notes
 * a fault. Syntax faults throw on the spot, while item faults wait until the text has been read to
 * its end and the names compared. The splitter only follows strings and bracket depth, so its
 * pieces still need the full check of the reader.
 */
#include "content/VersionManifest.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <functional>

namespace tideshell {
namespace {

// A reader written for this one document shape: a manifest of tens of
// thousands of items is read on every start, and a general JSON reader's
// events cost several times the scan itself. It accepts exactly the JSON
// that RFC 8259 allows (UTF-8 checked, a leading byte-order mark skipped)
// and stops at the first syntax fault with its byte offset. Faults of the
// items themselves are judged once each object closes, in the order the
// members are checked in CloseItem; only the first one in the document is
// kept, and a syntax fault anywhere wins over it, as the text is not a
// manifest at all then.
class ManifestReader {
public:
    // Keeps bare pointers into the text, so the text must outlive the reader. The offsets in
    // syntax faults are counted from begin_, which stays put even when a byte-order mark is
    // skipped.
    explicit ManifestReader(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    // Items separated by commas up to the end of the text, as
    // SplitVersionManifest cuts them.
    std::vector<VersionManifestItem> ReadPiece() {
        // Only an estimate: a piece of 1280 bytes reserves room for 10 items, and a wrong guess
        // costs a regrowth or some spare memory.
        items_.reserve(static_cast<std::size_t>(end_ - p_) / 128);
        itemIndices_.reserve(items_.capacity());
        for (std::size_t index = 0;; ++index) {
            // Stricter than ReadItems: anything but an object is a syntax fault here, not a
            // recorded item fault. An empty piece, or one ending in a comma, fails inside Peek
            // because the text is over.
            if (Peek() != '{') Syntax("expected an item");
            ReadItem(index);
            SkipSpace();
            // The end of the text after an item is the one way out of this loop without a throw,
            // since a piece carries no closing bracket.
            if (p_ == end_) break;
            if (*p_ != ',') Syntax("expected ',' after an item");
            ++p_;
        }
        // Must run before fault_ is looked at, because it may set the fault or replace it with one
        // from an earlier item.
        CheckNamesOnce();
        if (fault_) throw std::runtime_error(*fault_);
        // Hands the member list over, so a reader serves for one read.
        return std::move(items_);
    }

    std::vector<VersionManifestItem> Read() {
        // The casts matter where char is signed: the byte 0xEF would then be negative and never
        // equal 0xEF. No JSON value starts with this byte, so an incomplete mark can be refused at
        // once.
        if (end_ - p_ >= 1 && static_cast<unsigned char>(*p_) == 0xEF) {
            if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF) {
                Syntax("broken byte-order mark");
            }
            p_ += 3;
        }
        SkipSpace();
        if (p_ == end_) Syntax("no value");
        // About a hundred bytes an item in the manifests the content tool writes.
        items_.reserve(static_cast<std::size_t>(end_ - p_) / 128);
        itemIndices_.reserve(items_.capacity());
        if (*p_ == '[') {
            ReadItems();
        } else {
            // Recorded rather than thrown, so that a syntax fault inside the value or after it is
            // still found and reported instead.
            Record("manifest is not a JSON array");
            SkipValue();
        }
        SkipSpace();
        if (p_ != end_) Syntax("text after the end of the manifest");
        CheckNamesOnce();
        if (fault_) throw std::runtime_error(*fault_);
        return std::move(items_);
    }

private:
    enum class Member { Name, Size, Md5, Assets, Dependencies, Other };
    // Absent stands for a member that is missing or null, which is no fault for the optional
    // members; Wrong is kept until CloseItem turns it into a message.
    enum class Kind { Absent, Right, Wrong };

    // What has been read of the current object, not yet judged. Members can come in any order and
    // be repeated, so a verdict is possible only once the object closes.
    struct Pending {
        std::string name;
        // A flag is enough here: a name that is missing, null or of another type gets the same
        // message.
        bool nameIsString = false;
        Kind size = Kind::Absent;
        std::int64_t sizeValue = 0;
        // Like sizeValue, meaningful only while size is Right. ReadSize sets all three together,
        // which is why ReadItem resets size alone.
        bool sizeInRange = true;
        std::string md5;
        Kind md5Kind = Kind::Absent;
        std::vector<std::string> assets;
        Kind assetsKind = Kind::Absent;
        bool assetsBadEntry = false;
        std::vector<std::string> dependencies;
        Kind dependenciesKind = Kind::Absent;
        bool dependenciesBadEntry = false;
    };

    // Throws straight through every reading method, so a fault already held in fault_ is dropped.
    // The offset is that of p_, so callers leave or move p_ to the offending byte before calling.
    [[noreturn]] void Syntax(const char* what) const {
        throw std::runtime_error(std::string("manifest is not JSON: ") + what + " at byte " +
                                 std::to_string(p_ - begin_));
    }

    void SkipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // The next character after blanks; a syntax fault at the end of the text.
    char Peek() {
        SkipSpace();
        if (p_ == end_) Syntax("unexpected end of text");
        return *p_;
    }

    // Blanks before the character are allowed; p_ moves past it only on a match, so a fault points
    // at what stood there instead.
    void Expect(char c, const char* what) {
        if (Peek() != c) Syntax(what);
        ++p_;
    }

    // Expects p_ at the opening bracket. The empty array is handled first, because the loop
    // requires a value on each round: in "[{},]" the bracket after the comma reaches SkipValue and
    // is refused as no value.
    void ReadItems() {
        ++p_;  // '['
        if (Peek() == ']') {
            ++p_;
            return;
        }
        for (std::size_t index = 0;; ++index) {
            if (Peek() == '{') {
                ReadItem(index);
            } else {
                // The item still uses up its index, so later messages count places in the
                // document.
                RecordItem(index, "is not an object");
                SkipValue();
            }
            if (ClosedAfterValue(']', "expected ',' or ']' after an item")) return;
        }
    }

    // After a value in an array or object: true at its closing bracket,
    // false at a comma (either taken); anything else is a syntax fault.
    bool ClosedAfterValue(char close, const char* what) {
        const char next = Peek();
        if (next != close && next != ',') Syntax(what);
        // Taken only after the check, so that a syntax fault gives the offset of the unexpected
        // character.
        ++p_;
        return next == close;
    }

    // Expects p_ at the opening brace. The scratch record still holds the previous item, or what
    // was left after its strings were moved out, so its fields are cleared before any member is
    // read.
    void ReadItem(std::size_t index) {
        ++p_;  // '{'
        Pending& item = pending_;
        item.name.clear();
        item.nameIsString = false;
        item.size = Kind::Absent;
        item.md5.clear();
        item.md5Kind = Kind::Absent;
        ResetList(item.assets, item.assetsKind, item.assetsBadEntry);
        ResetList(item.dependencies, item.dependenciesKind, item.dependenciesBadEntry);
        if (Peek() == '}') {
            ++p_;
            CloseItem(index);
            return;
        }
        for (;;) {
            if (Peek() != '"') Syntax("expected a member name");
            // ReadString appends to its target, so without this the name would be added to the one
            // before it.
            key_.clear();
            ReadString(&key_);
            Expect(':', "expected ':' after a member name");
            // A repeated member replaces the earlier one; null counts as absent.
            switch (MemberOf(key_)) {
            case Member::Name:
                // Cleared before the type is known: after "name":"a","name":5 the item counts as
                // having no name string.
                item.name.clear();
                item.nameIsString = false;
                if (Peek() == '"') {
                    ReadString(&item.name);
                    item.nameIsString = true;
                } else {
                    SkipValue();
                }
                break;
            case Member::Size: ReadSize(item); break;
            case Member::Md5:
                item.md5.clear();
                item.md5Kind = Kind::Absent;
                if (Peek() == '"') {
                    ReadString(&item.md5);
                    item.md5Kind = Kind::Right;
                } else {
                    item.md5Kind = SkipValue() ? Kind::Absent : Kind::Wrong;
                }
                break;
            case Member::Assets: ReadList(item.assets, item.assetsKind, item.assetsBadEntry); break;
            case Member::Dependencies:
                ReadList(item.dependencies, item.dependenciesKind, item.dependenciesBadEntry);
                break;
            // The value is not kept, but its syntax is still checked in full.
            case Member::Other: SkipValue(); break;
            }
            if (ClosedAfterValue('}', "expected ',' or '}' after a member")) break;
        }
        CloseItem(index);
    }

    static Member MemberOf(std::string_view key) {
        if (key == "name") return Member::Name;
        if (key == "size") return Member::Size;
        if (key == "md5") return Member::Md5;
        if (key == "assets") return Member::Assets;
        if (key == "dependencies") return Member::Dependencies;
        return Member::Other;
    }

    static void ResetList(std::vector<std::string>& list, Kind& kind, bool& badEntry) {
        list.clear();
        kind = Kind::Absent;
        badEntry = false;
    }

    void ReadList(std::vector<std::string>& list, Kind& kind, bool& badEntry) {
        // Done before the value is looked at, so a repeated member starts from an empty list and
        // does not add to the earlier one.
        ResetList(list, kind, badEntry);
        if (Peek() != '[') {
            kind = SkipValue() ? Kind::Absent : Kind::Wrong;
            return;
        }
        kind = Kind::Right;
        ++p_;
        if (Peek() == ']') {
            ++p_;
            return;
        }
        for (;;) {
            if (Peek() == '"') {
                // The entry is made first and filled in place, which saves building a string and
                // moving it in.
                list.emplace_back();
                ReadString(&list.back());
            } else {
                SkipValue();
                // A null entry is a bad entry too, unlike a null in place of the whole list.
                // Reading goes on so that the rest of the list still has its syntax checked.
                badEntry = true;
            }
            if (ClosedAfterValue(']', "expected ',' or ']' in a list")) return;
        }
    }

    void ReadSize(Pending& item) {
        item.size = Kind::Absent;
        const char c = Peek();
        // ReadNumber needs p_ at a minus sign or a digit; everything else goes to SkipValue, which
        // also refuses text that is no value.
        if (c != '-' && (c < '0' || c > '9')) {
            item.size = SkipValue() ? Kind::Absent : Kind::Wrong;
            return;
        }
        const Number number = ReadNumber();
        // The spelling decides, not the value: 10 is an integer, while 10.0 and 1e1 are Wrong.
        item.size = number.integer ? Kind::Right : Kind::Wrong;
        item.sizeInRange = number.integer && number.inRange;
        item.sizeValue = number.value;
    }

    // value can be used only when inRange is true: it stays 0 for negative numbers, and an
    // unsigned value above the signed 64-bit range does not survive the cast.
    struct Number {
        bool integer = false;  // an integer a 64-bit signed or unsigned value holds
        bool inRange = false;  // 0 to the largest 32-bit signed value
        std::int64_t value = 0;
    };

    // A JSON number. Integers too large for 64 bits count as fractions, and
    // a number too large for a double is a syntax fault, as in the common
    // JSON readers.
    Number ReadNumber() {
        // Kept because a number that is not a plain integer is scanned again from its start, sign
        // included, by from_chars and Magnitude.
        const char* const start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || *p_ < '0' || *p_ > '9') Syntax("a number without digits");
        std::uint64_t magnitude = 0;
        bool overflow = false;
        // A leading zero ends the integer part. In 012 the reader stops before the 1, and the
        // caller then refuses it for lack of a comma or bracket.
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
                const unsigned digit = static_cast<unsigned>(*p_ - '0');
                // Tests before multiplying whether the next step would pass the 64-bit limit
                // 18446744073709551615. With 1844674407370955161 read so far, a next digit 5 still
                // fits and a 6 does not. The loop runs on after an overflow to take the remaining
                // digits; the wrapped magnitude is then not used.
                if (magnitude > (UINT64_MAX - digit) / 10) overflow = true;
                magnitude = magnitude * 10 + digit;
                ++p_;
            }
        }
        bool fraction = false;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') Syntax("a fraction without digits");
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            fraction = true;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') Syntax("an exponent without digits");
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            fraction = true;
        }
        Number number;
        if (!fraction && !overflow) {
            if (!negative) {
                number.integer = true;
                number.inRange = magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
                number.value = static_cast<std::int64_t>(magnitude);
                return number;
            }
            // The negative side reaches one further than the positive one, down to
            // -9223372036854775808. Of these integers only -0 is in range, and the default value 0
            // is already right for it.
            if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
                number.integer = true;
                number.inRange = magnitude == 0;
                return number;
            }
        }
        double value = 0;
        // from_chars reports out of range both for numbers too large and for those too close to
        // zero, so Magnitude tells them apart: 1e400 gives 400 and is refused, 1e-400 gives -400
        // and passes as a fraction.
        if (std::from_chars(start, p_, value).ec == std::errc::result_out_of_range && Magnitude(start, p_) >= 0) {
            Syntax("a number too large");
        }
        return number;
    }

    // The power of ten of a number's first significant digit (0 for 1 to
    // 9.99..., -1 for 0.1 to 0.99...), exponent included and clamped; -1
    // for zero.
    static std::int64_t Magnitude(const char* p, const char* end) {
        // Expects a number that ReadNumber has already checked. For 0.00123e5 the three fraction
        // digits up to the 1 bring the power to -3, and the exponent lifts it to 2, as the value
        // is 123.
        if (*p == '-') ++p;
        std::int64_t power = 0;
        bool significant = false;
        for (; p != end && *p >= '0' && *p <= '9'; ++p) {
            // The first significant digit itself adds nothing and each integer digit after it adds
            // one, so 250 gives 2. Leading zeros are passed over.
            if (significant) ++power;
            else significant = *p != '0';
        }
        if (p != end && *p == '.') {
            for (++p; p != end && *p >= '0' && *p <= '9'; ++p) {
                if (significant) continue;
                --power;
                significant = *p != '0';
            }
        }
        if (!significant) return -1;
        std::int64_t exponent = 0;
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            const bool negative = p != end && *p == '-';
            if (p != end && (*p == '+' || *p == '-')) ++p;
            for (; p != end && *p >= '0' && *p <= '9'; ++p) {
                // The clamp keeps an exponent of any number of digits from overflowing, and it is
                // still far beyond what a double can hold.
                exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), 1'000'000'000);
            }
            if (negative) exponent = -exponent;
        }
        return power + exponent;
    }

    // Reads a string whose opening quote p_ is at into out (or only checks
    // it with nullptr): escapes decoded, UTF-8 checked.
    void ReadString(std::string* out) {
        ++p_;
        for (;;) {
            // Plain ASCII is gathered into a run and appended in one go; only a quote, a
            // backslash, a control character or a non-ASCII byte interrupts it. The run is
            // appended before the cause is examined, so the output stays in order.
            const char* run = p_;
            while (p_ != end_) {
                const unsigned char c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++p_;
            }
            if (out) out->append(run, p_);
            if (p_ == end_) Syntax("a string without its closing quote");
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return;
            }
            if (c < 0x20) Syntax("a control character in a string");
            if (c == '\\') {
                ReadEscape(out);
            } else {
                ReadUtf8Sequence(out);
            }
        }
    }

    void ReadEscape(std::string* out) {
        ++p_;
        if (p_ == end_) Syntax("a string without its closing quote");
        char decoded;
        switch (*p_) {
        case '"': decoded = '"'; break;
        case '\\': decoded = '\\'; break;
        case '/': decoded = '/'; break;
        case 'b': decoded = '\b'; break;
        case 'f': decoded = '\f'; break;
        case 'n': decoded = '\n'; break;
        case 'r': decoded = '\r'; break;
        case 't': decoded = '\t'; break;
        case 'u': {
            ++p_;
            std::uint32_t code = ReadHex4();
            if (code >= 0xDC00 && code <= 0xDFFF) Syntax("a low surrogate without its high one");
            if (code >= 0xD800 && code <= 0xDBFF) {
                if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') Syntax("a high surrogate without its low one");
                p_ += 2;
                const std::uint32_t low = ReadHex4();
                if (low < 0xDC00 || low > 0xDFFF) Syntax("a high surrogate without its low one");
                // Each surrogate carries ten bits of the code above 0x10000. D83D and DE00 give
                // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            if (out) AppendUtf8(*out, code);
            return;
        }
        default: Syntax("an unknown escape in a string");
        }
        ++p_;
        if (out) out->push_back(decoded);
    }

    std::uint32_t ReadHex4() {
        if (end_ - p_ < 4) Syntax("a \\u escape without four hexadecimal digits");
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = *p_++;
            code <<= 4;
            if (h >= '0' && h <= '9') code |= static_cast<std::uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f') code |= static_cast<std::uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') code |= static_cast<std::uint32_t>(h - 'A' + 10);
            else {
                // The character was already taken by the read above; stepping back makes the
                // offset point at it.
                --p_;
                Syntax("a \\u escape without four hexadecimal digits");
            }
        }
        return code;
    }

    static void AppendUtf8(std::string& out, std::uint32_t code) {
        // Surrogates do not get here, as ReadEscape has joined or refused them. U+20AC takes the
        // three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // One well-formed UTF-8 sequence of two to four bytes (RFC 3629: no
    // overlong forms, no surrogates, nothing above U+10FFFF).
    void ReadUtf8Sequence(std::string* out) {
        const unsigned char lead = static_cast<unsigned char>(*p_);
        int continuation = 0;
        unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            // Some lead bytes narrow the second byte: after E0 or F0 a lower one would be an
            // overlong form, after ED a higher one a surrogate, and after F4 a higher one a code
            // above U+10FFFF.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            Syntax("ill-formed UTF-8 in a string");
        }
        // The lead byte counts as well, so continuation + 1 bytes must remain; checking this first
        // keeps the loop below inside the text.
        if (end_ - p_ <= continuation) Syntax("ill-formed UTF-8 in a string");
        for (int i = 1; i <= continuation; ++i) {
            const unsigned char c = static_cast<unsigned char>(p_[i]);
            if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) {
                p_ += i;
                Syntax("ill-formed UTF-8 in a string");
            }
        }
        if (out) out->append(p_, p_ + continuation + 1);
        p_ += continuation + 1;
    }

    // Checks and skips one value of any kind, nested ones without recursion.
    // True when it was null.
    bool SkipValue() {
        // Holds the brackets opened and not yet closed, so deep nesting uses heap memory instead
        // of the call stack. The buffer is a member to keep its capacity between calls, and
        // sharing it works because nothing called from here uses it.
        std::vector<char>& open = skipStack_;
        open.clear();
        bool wasNull = false;
        for (;;) {
            // A value is expected here.
            const char c = Peek();
            wasNull = false;
            if (c == '{' || c == '[') {
                ++p_;
                // An empty object or array is complete at once and is treated like any other
                // finished value; otherwise the loop would demand a value before the closing
                // bracket.
                if (Peek() == (c == '{' ? '}' : ']')) {
                    ++p_;
                } else {
                    open.push_back(c);
                    // Inside an object a key and its colon must be taken before each value: here
                    // for the first member, and after each comma for the later ones.
                    if (c == '{') ReadKeyOfSkipped();
                    continue;
                }
            } else if (c == '"') {
                ReadString(nullptr);
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                // The result is dropped, but a number too large for a double is a syntax fault
                // even in a member that is ignored.
                ReadNumber();
            } else if (Literal("true") || Literal("false")) {
            } else if (Literal("null")) {
                wasNull = true;
            } else {
                Syntax("expected a value");
            }
            // After a value: close what ends here, or go on to the next one.
            for (;;) {
                if (open.empty()) return wasNull;
                const char next = Peek();
                const char close = open.back() == '{' ? '}' : ']';
                ++p_;
                if (next == close) {
                    open.pop_back();
                    continue;
                }
                if (next != ',') {
                    // Undoes the step taken before the check, so that the offset names the
                    // unexpected character.
                    --p_;
                    Syntax(close == '}' ? "expected ',' or '}' after a member" : "expected ',' or ']' in an array");
                }
                if (open.back() == '{') ReadKeyOfSkipped();
                break;
            }
        }
    }

    void ReadKeyOfSkipped() {
        if (Peek() != '"') Syntax("expected a member name");
        ReadString(nullptr);
        Expect(':', "expected ':' after a member name");
    }

    bool Literal(std::string_view word) {
        // The length is compared first to stay inside the text. p_ moves only on a full match; in
        // "truex" the x is left over and the caller refuses it.
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    // Checks the members in a fixed order and reports the first that fails, so an item with both a
    // bad size and a bad md5 is reported for its size.
    void CloseItem(std::size_t index) {
        Pending& p = pending_;
        const char* fault = nullptr;
        // Owns the one message that is built at run time; fault points only at literals.
        std::string unsafe;
        if (!p.nameIsString) {
            fault = "has no \"name\" string";
        } else if (!IsSafeRelativePath(p.name)) {
            unsafe = "name '" + p.name + "' is not a relative path inside the data directory";
        } else if (p.size == Kind::Wrong) {
            fault = "\"size\" is not an integer";
        } else if (p.size == Kind::Right && !p.sizeInRange) {
            fault = "\"size\" is out of range";
        } else if (p.md5Kind == Kind::Wrong) {
            fault = "\"md5\" is not a string";
        } else if (p.assetsKind == Kind::Wrong) {
            fault = "\"assets\" is not an array";
        } else if (p.assetsBadEntry) {
            fault = "\"assets\" holds a value that is not a string";
        } else if (p.dependenciesKind == Kind::Wrong) {
            fault = "\"dependencies\" is not an array";
        } else if (p.dependenciesBadEntry) {
            fault = "\"dependencies\" holds a value that is not a string";
        }
        if (fault || !unsafe.empty()) {
            RecordItem(index, fault ? std::string(fault) : unsafe);
            return;
        }
        // Once the manifest failed, later items only need their syntax checked.
        if (fault_) return;
        VersionManifestItem item;
        item.name = std::move(p.name);
        // The cast loses nothing, since a size outside 0 to 2147483647 was refused above. An item
        // without a size gets 0.
        item.size = static_cast<std::int32_t>(p.size == Kind::Right ? p.sizeValue : 0);
        item.md5 = std::move(p.md5);
        item.assets = std::move(p.assets);
        item.dependencies = std::move(p.dependencies);
        items_.push_back(std::move(item));
        // Both lists grow together, so itemIndices_[i] belongs to items_[i].
        itemIndices_.push_back(index);
    }

    // Two items of one name would claim one file with two digests. Checked
    // at the end over the items kept (all before the first fault), so the
    // fault that comes first in the document is the one reported. An open
    // hash table of item places: one allocation for any number of names.
    void CheckNamesOnce() {
        // A power of two, so that the mask can stand in for a remainder, and at least twice the
        // number of names, so that a free slot remains and each probe ends. 100 items give 256
        // slots.
        std::size_t capacity = 16;
        while (capacity < items_.size() * 2) capacity *= 2;
        constexpr std::size_t kFree = std::numeric_limits<std::size_t>::max();
        std::vector<std::size_t> slots(capacity, kFree);
        const std::hash<std::string_view> hash;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const std::string& name = items_[i].name;
            std::size_t slot = hash(name) & (capacity - 1);
            while (slots[slot] != kFree && items_[slots[slot]].name != name) slot = (slot + 1) & (capacity - 1);
            // The probe stops either at a free slot, which means the name is new, or at the slot
            // of an item with the same name.
            if (slots[slot] == kFree) {
                slots[slot] = i;
                continue;
            }
            // Writes fault_ directly because Record would keep the older one. If items 0 and 3
            // share a name and item 5 has a bad size, the duplicate at 3 replaces the fault at 5.
            if (!fault_ || itemIndices_[i] < faultIndex_) {
                fault_ = "manifest item " + std::to_string(itemIndices_[i]) + ": name '" + name + "' is listed twice";
            }
            return;
        }
    }

    void Record(std::string what, std::size_t index = 0) {
        // The first fault recorded stays. From then on CloseItem also stops keeping items.
        if (fault_) return;
        fault_ = std::move(what);
        faultIndex_ = index;
    }
    void RecordItem(std::size_t index, const std::string& what) {
        Record("manifest item " + std::to_string(index) + ": " + what, index);
    }

    const char* const begin_;
    const char* p_;
    const char* const end_;
    Pending pending_;
    std::string key_;
    std::vector<char> skipStack_;
    std::vector<VersionManifestItem> items_;
    std::vector<std::size_t> itemIndices_;  // each kept item's place in the document
    std::optional<std::string> fault_;
    std::size_t faultIndex_ = 0;
};

}  // namespace

// Segments are compared whole, so "a/..b" passes while "a/../b" does not. Nothing is looked up on
// disk.
bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    // Runs once more when start equals the length, so the empty segment after a trailing slash is
    // seen: "a/" is refused. After the last segment of "a/b" start is 4, past the length 3, and
    // the loop ends.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}

std::vector<VersionManifestItem> ParseVersionManifest(std::string_view text) {
    return ManifestReader(text).Read();
}

// The pieces are views into text, which must stay alive and unchanged while they are read.
std::optional<std::vector<std::string_view>> SplitVersionManifest(std::string_view text, std::size_t parts) {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (text.starts_with("\xEF\xBB\xBF")) p += 3;
    const auto skipSpace = [&] {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    };
    skipSpace();
    if (p == end || *p != '[') return std::nullopt;
    ++p;
    skipSpace();
    std::vector<std::string_view> pieces;
    if (p != end && *p == ']') {
        ++p;
        skipSpace();
        if (p != end) return std::nullopt;
        return pieces;
    }
    const char* const first = p;
    // The least length of a piece before a cut: 1000 bytes for 4 parts give 250. The inner maximum
    // avoids a division by zero for 0 parts, the outer one a target of 0 for short texts.
    const std::size_t target = std::max<std::size_t>(1, static_cast<std::size_t>(end - first) / std::max<std::size_t>(parts, 1));
    const char* pieceStart = first;
    // Starts at 1 for the array bracket already taken, so a comma at depth 1 stands between items
    // and a return to 0 is the end of the array.
    std::size_t depth = 1;
    while (p != end) {
        const char c = *p;
        if (c == '"') {
            // To the closing quote: one not preceded by an odd run of backslashes.
            for (;;) {
                // Strings are jumped over whole, as brackets and commas inside them must not
                // count.
                const void* quote = std::memchr(p + 1, '"', static_cast<std::size_t>(end - p - 1));
                if (!quote) return std::nullopt;
                p = static_cast<const char*>(quote);
                const char* back = p;
                while (*(back - 1) == '\\') --back;
                // The distance is the number of backslashes before the quote: two are an escaped
                // backslash and the quote closes the string, one or three escape the quote and the
                // search goes on. The walk back stops at the opening quote at the latest.
                if ((p - back) % 2 == 0) break;
            }
            ++p;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // Only depth is counted here; a brace closed by a bracket inside an item is left for
            // the reader of the piece to refuse.
            if (--depth == 0) break;
        } else if (c == ',' && depth == 1 && p - pieceStart >= static_cast<std::ptrdiff_t>(target)) {
            pieces.emplace_back(pieceStart, static_cast<std::size_t>(p - pieceStart));
            // The comma belongs to neither piece, which is why ReadPiece can expect an item right
            // at the start.
            pieceStart = p + 1;
        }
        ++p;
    }
    if (p == end || *p != ']') return std::nullopt;
    // The rest after the last cut, whatever its length, so the last piece can be shorter than the
    // target.
    pieces.emplace_back(pieceStart, static_cast<std::size_t>(p - pieceStart));
    ++p;
    skipSpace();
    if (p != end) return std::nullopt;
    return pieces;
}

std::vector<VersionManifestItem> ParseVersionManifestPiece(std::string_view piece) {
    // Offsets in syntax faults are counted from the start of the piece, just like the item
    // numbers.
    return ManifestReader(piece).ReadPiece();
}

std::string WriteVersionManifest(const std::vector<VersionManifestItem>& items) {
    std::string text = "[\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        // The ordered variant keeps members in the order they are added; the default json type
        // would sort them by name.
        nlohmann::ordered_json element;
        element["name"] = item.name;
        element["size"] = item.size;
        element["md5"] = item.md5;
        if (!item.assets.empty()) element["assets"] = item.assets;
        if (!item.dependencies.empty()) element["dependencies"] = item.dependencies;
        // dump without an indent puts the element on one line, and throws if a string is not valid
        // UTF-8. The last item gets no comma, and an empty list yields just the two brackets, each
        // on its own line.
        text += "  " + element.dump() + (i + 1 < items.size() ? ",\n" : "\n");
    }
    text += "]\n";
    return text;
}

}  // namespace tideshell
