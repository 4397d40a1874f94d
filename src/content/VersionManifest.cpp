#include "content/VersionManifest.h"

#include <limits>
#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_set>

namespace tideshell {
namespace {

using nlohmann::json;

// Read straight from the parser's events into the items: a document model
// of a large manifest costs several times the parse itself. Faults are
// judged per item once its object closes, in the order the members are
// checked below, and only the first one is kept; a syntax error anywhere
// wins over any of them, as the text is not a manifest at all then.
class ManifestReader final : public json::json_sax_t {
public:
    std::vector<VersionManifestItem> Finish() {
        if (syntaxError_) throw std::runtime_error(std::string("manifest is not JSON: ") + *syntaxError_);
        if (fault_) throw std::runtime_error(*fault_);
        return std::move(items_);
    }

    bool null() override { return Value(Kind::Null); }
    bool boolean(bool) override { return Value(Kind::Other); }
    bool number_integer(number_integer_t value) override {
        if (Taking(Member::Size)) {
            current_.sizeKind = SizeKind::Integer;
            current_.sizeValue = value;
            return true;
        }
        return Value(Kind::Other);
    }
    bool number_unsigned(number_unsigned_t value) override {
        if (Taking(Member::Size)) {
            current_.sizeKind = SizeKind::Integer;
            // Wraps like the signed read of the document did: out of range either way.
            current_.sizeValue = static_cast<std::int64_t>(value);
            return true;
        }
        return Value(Kind::Other);
    }
    bool number_float(number_float_t, const string_t&) override { return Value(Kind::Other); }
    bool binary(binary_t&) override { return Value(Kind::Other); }
    bool string(string_t& value) override {
        if (skipDepth_ > 0) return true;
        if (state_ == State::InList) {
            if (!ListBad()) ListOf().push_back(std::move(value));
            return true;
        }
        if (Taking(Member::Name)) {
            current_.name = std::move(value);
            current_.nameIsString = true;
            return true;
        }
        if (Taking(Member::Md5)) {
            current_.md5 = std::move(value);
            current_.md5Kind = TypeKind::Right;
            return true;
        }
        return Value(Kind::Other);
    }

    bool start_object(std::size_t) override {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return true;
        }
        if (state_ == State::InArray) {
            current_ = Pending{};
            state_ = State::InItem;
            return true;
        }
        Value(Kind::Other);
        skipDepth_ = 1;
        return true;
    }
    bool key(string_t& name) override {
        if (skipDepth_ > 0) return true;
        member_ = name == "name"           ? Member::Name
                  : name == "size"         ? Member::Size
                  : name == "md5"          ? Member::Md5
                  : name == "assets"       ? Member::Assets
                  : name == "dependencies" ? Member::Dependencies
                                           : Member::Other;
        // A repeated member replaces the earlier one.
        switch (member_) {
        case Member::Name: current_.name.clear(); current_.nameIsString = false; break;
        case Member::Size: current_.sizeKind = SizeKind::Absent; break;
        case Member::Md5: current_.md5.clear(); current_.md5Kind = TypeKind::Absent; break;
        case Member::Assets: current_.assets.clear(); current_.assetsKind = TypeKind::Absent; current_.assetsBadEntry = false; break;
        case Member::Dependencies: current_.dependencies.clear(); current_.dependenciesKind = TypeKind::Absent; current_.dependenciesBadEntry = false; break;
        case Member::Other: break;
        }
        return true;
    }
    bool end_object() override {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        // Only an item object closes outside a skip.
        state_ = State::InArray;
        CloseItem();
        return true;
    }
    bool start_array(std::size_t) override {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return true;
        }
        if (state_ == State::Top) {
            state_ = State::InArray;
            return true;
        }
        if (state_ == State::InItem && (member_ == Member::Assets || member_ == Member::Dependencies)) {
            (member_ == Member::Assets ? current_.assetsKind : current_.dependenciesKind) = TypeKind::Right;
            state_ = State::InList;
            return true;
        }
        if (state_ == State::InList) {
            ListBad() = true;
        } else {
            Value(Kind::Other);
        }
        skipDepth_ = 1;
        return true;
    }
    bool end_array() override {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        if (state_ == State::InList) {
            state_ = State::InItem;
        } else {
            state_ = State::Done;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        syntaxError_ = error.what();
        return false;
    }

private:
    enum class State { Top, InArray, InItem, InList, Done };
    enum class Member { Name, Size, Md5, Assets, Dependencies, Other };
    enum class Kind { Null, Other };
    enum class SizeKind { Absent, Integer, Wrong };
    enum class TypeKind { Absent, Right, Wrong };

    struct Pending {
        std::string name;
        bool nameIsString = false;
        SizeKind sizeKind = SizeKind::Absent;
        std::int64_t sizeValue = 0;
        std::string md5;
        TypeKind md5Kind = TypeKind::Absent;
        std::vector<std::string> assets;
        TypeKind assetsKind = TypeKind::Absent;
        bool assetsBadEntry = false;
        std::vector<std::string> dependencies;
        TypeKind dependenciesKind = TypeKind::Absent;
        bool dependenciesBadEntry = false;
    };

    bool Taking(Member member) const {
        return skipDepth_ == 0 && state_ == State::InItem && member_ == member;
    }
    std::vector<std::string>& ListOf() { return member_ == Member::Assets ? current_.assets : current_.dependencies; }
    bool& ListBad() { return member_ == Member::Assets ? current_.assetsBadEntry : current_.dependenciesBadEntry; }

    // A scalar, or the start of a nested value, where no handler above took it.
    bool Value(Kind kind) {
        if (skipDepth_ > 0) return true;
        switch (state_) {
        case State::Top: Record("manifest is not a JSON array"); break;
        case State::InArray: RecordItem(items_.size() + skippedItems_++, "is not an object"); break;
        case State::InList: ListBad() = true; break;
        case State::InItem:
            if (kind == Kind::Null) break;  // a null member counts as absent; a null name is no string
            switch (member_) {
            case Member::Size: current_.sizeKind = SizeKind::Wrong; break;
            case Member::Md5: current_.md5Kind = TypeKind::Wrong; break;
            case Member::Assets: current_.assetsKind = TypeKind::Wrong; break;
            case Member::Dependencies: current_.dependenciesKind = TypeKind::Wrong; break;
            case Member::Name:
            case Member::Other: break;
            }
            break;
        case State::Done: break;
        }
        return true;
    }

    void CloseItem() {
        const std::size_t index = items_.size() + skippedItems_;
        Pending& p = current_;
        const char* fault = nullptr;
        std::string unsafe;
        if (!p.nameIsString) {
            fault = "has no \"name\" string";
        } else if (!IsSafeRelativePath(p.name)) {
            unsafe = "name '" + p.name + "' is not a relative path inside the data directory";
        } else if (p.sizeKind == SizeKind::Wrong) {
            fault = "\"size\" is not an integer";
        } else if (p.sizeKind == SizeKind::Integer &&
                   (p.sizeValue < 0 || p.sizeValue > std::numeric_limits<std::int32_t>::max())) {
            fault = "\"size\" is out of range";
        } else if (p.md5Kind == TypeKind::Wrong) {
            fault = "\"md5\" is not a string";
        } else if (p.assetsKind == TypeKind::Wrong) {
            fault = "\"assets\" is not an array";
        } else if (p.assetsBadEntry) {
            fault = "\"assets\" holds a value that is not a string";
        } else if (p.dependenciesKind == TypeKind::Wrong) {
            fault = "\"dependencies\" is not an array";
        } else if (p.dependenciesBadEntry) {
            fault = "\"dependencies\" holds a value that is not a string";
        }
        // Two items of one name would claim one file with two digests.
        if (!fault && unsafe.empty() && !names_.insert(p.name).second) {
            unsafe = "name '" + p.name + "' is listed twice";
        }
        if (fault || !unsafe.empty()) {
            RecordItem(index, fault ? std::string(fault) : unsafe);
            ++skippedItems_;
            return;
        }
        if (fault_) {
            ++skippedItems_;
            return;
        }
        VersionManifestItem item;
        item.name = std::move(p.name);
        item.size = static_cast<std::int32_t>(p.sizeKind == SizeKind::Integer ? p.sizeValue : 0);
        item.md5 = std::move(p.md5);
        item.assets = std::move(p.assets);
        item.dependencies = std::move(p.dependencies);
        items_.push_back(std::move(item));
    }

    void Record(std::string what) {
        if (!fault_) fault_ = std::move(what);
    }
    void RecordItem(std::size_t index, const std::string& what) {
        Record("manifest item " + std::to_string(index) + ": " + what);
    }

    State state_ = State::Top;
    Member member_ = Member::Other;
    std::size_t skipDepth_ = 0;
    Pending current_;
    std::vector<VersionManifestItem> items_;
    std::unordered_set<std::string> names_;
    std::size_t skippedItems_ = 0;  // items counted for the index but not kept
    std::optional<std::string> fault_;
    std::optional<std::string> syntaxError_;
};

}  // namespace

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}

std::vector<VersionManifestItem> ParseVersionManifest(std::string_view text) {
    ManifestReader reader;
    json::sax_parse(text.begin(), text.end(), &reader);
    return reader.Finish();
}

std::string WriteVersionManifest(const std::vector<VersionManifestItem>& items) {
    std::string text = "[\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        nlohmann::ordered_json element;
        element["name"] = item.name;
        element["size"] = item.size;
        element["md5"] = item.md5;
        if (!item.assets.empty()) element["assets"] = item.assets;
        if (!item.dependencies.empty()) element["dependencies"] = item.dependencies;
        text += "  " + element.dump() + (i + 1 < items.size() ? ",\n" : "\n");
    }
    text += "]\n";
    return text;
}

}  // namespace tideshell
