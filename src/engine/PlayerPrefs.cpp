/*
 * Keeps typed key-value preferences in memory, backed by one JSON file that is read on first use.
 * Accessors go through EnsureLoaded, then work on the map in State; changes only set a dirty flag
 * until Save or SaveInBackground writes a full snapshot. Both saves funnel into WriteNumbered,
 * which serializes the writes and drops outdated ones. The map belongs to the main thread:
 * background jobs get copies of the path and text and share only Writer, guarded by its mutex.
 */
#include "engine/PlayerPrefs.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <variant>
#include <condition_variable>
#include <mutex>

#include "engine/Application.h"
#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "engine/WorkerPool.h"

namespace engine {
namespace {

using Value = std::variant<int, float, std::string>;

struct State {
    bool loaded = false;
    // Compared on each access, so a changed data path causes a fresh load.
    std::filesystem::path loadedFrom;
    bool dirty = false;
    // The transparent comparator lets a string_view be looked up without building a string.
    std::map<std::string, Value, std::less<>> values;
};

State& S() {
    static State state;
    return state;
}

constexpr const char* kFileName = "prefs.json";

// Accepts the document as a whole or throws: one malformed entry rejects all of them, so no
// partial set is ever returned. Each value is an object with a single member naming its type, such
// as {"int": 5}.
std::map<std::string, Value, std::less<>> FromJson(const nlohmann::json& doc) {
    std::map<std::string, Value, std::less<>> out;
    if (!doc.is_object() || !doc.contains("values") || !doc["values"].is_object())
        throw std::runtime_error("no \"values\" object");
    for (auto it = doc["values"].begin(); it != doc["values"].end(); ++it) {
        const auto& v = it.value();
        if (!v.is_object() || v.size() != 1) throw std::runtime_error("malformed value of \"" + it.key() + "\"");
        auto kind = v.begin();
        if (kind.key() == "int" && kind.value().is_number_integer()) {
            auto n = kind.value().get<std::int64_t>();
            // Read as 64 bits first so that 3000000000 is refused instead of being narrowed.
            if (n < INT32_MIN || n > INT32_MAX) throw std::runtime_error("int out of range");
            out[it.key()] = static_cast<int>(n);
        } else if (kind.key() == "float" && kind.value().is_number()) {
            out[it.key()] = kind.value().get<float>();
        } else if (kind.key() == "string" && kind.value().is_string()) {
            out[it.key()] = kind.value().get<std::string>();
        } else {
            throw std::runtime_error("malformed value of \"" + it.key() + "\"");
        }
    }
    return out;
}

void EnsureLoaded() {
    State& s = S();
    auto file = PlayerPrefs::FilePath();
    // A different path falls through and discards the values held for the old one, unsaved changes
    // included.
    if (s.loaded && s.loadedFrom == file) return;
    s.values.clear();
    s.dirty = false;
    // Set before reading, so a missing or unreadable file counts as loaded and empty and is not
    // tried again on each access.
    s.loaded = true;
    s.loadedFrom = file;
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    // Closed before the rename below, which Windows can refuse while the file is open.
    in.close();
    try {
        s.values = FromJson(nlohmann::json::parse(text.str()));
    } catch (const std::exception& e) {
        Log::Warning("PlayerPrefs: " + file.string() + " is unreadable (" + e.what() + "); starting empty");
        std::error_code ec;
        // Moves the unreadable file aside so that the next save does not replace it. The error
        // code form keeps a failed rename from throwing.
        std::filesystem::rename(file, file.string() + ".bad", ec);
    }
}

template <class T>
void Set(std::string_view key, T value) {
    EnsureLoaded();
    auto& values = S().values;
    auto it = values.find(key);
    // Storing an equal value of the same type leaves the state clean and avoids a needless write.
    // A type change does count: int 1 replaced by float 1 marks it dirty.
    if (it != values.end() && std::holds_alternative<T>(it->second) && std::get<T>(it->second) == value) return;
    values.insert_or_assign(std::string(key), Value(std::move(value)));
    S().dirty = true;
}

// Gives nullptr for a missing key and also for a value of another type: after SetInt of 3,
// GetFloat returns its default, not 3. The pointer refers into the map, so callers copy the value
// at once.
template <class T>
const T* Get(std::string_view key) {
    EnsureLoaded();
    auto& values = S().values;
    auto it = values.find(key);
    if (it == values.end()) return nullptr;
    return std::get_if<T>(&it->second);
}

}  // namespace

void PlayerPrefs::SetInt(std::string_view key, int value) { Set<int>(key, value); }
int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    const int* v = Get<int>(key);
    return v ? *v : defaultValue;
}
void PlayerPrefs::SetFloat(std::string_view key, float value) { Set<float>(key, value); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    const float* v = Get<float>(key);
    return v ? *v : defaultValue;
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Set<std::string>(key, std::string(value)); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    const std::string* v = Get<std::string>(key);
    return v ? *v : std::string(defaultValue);
}
bool PlayerPrefs::HasKey(std::string_view key) {
    EnsureLoaded();
    return S().values.find(key) != S().values.end();
}
void PlayerPrefs::DeleteKey(std::string_view key) {
    EnsureLoaded();
    auto& values = S().values;
    if (auto it = values.find(key); it != values.end()) {
        values.erase(it);
        S().dirty = true;
    }
}
// Empties the map only; the file keeps its contents until the next save.
void PlayerPrefs::DeleteAll() {
    EnsureLoaded();
    if (S().values.empty()) return;
    S().values.clear();
    S().dirty = true;
}

namespace {

// Writes are numbered in snapshot order; a write older than the last one
// on disk is dropped, so a slow background save never overwrites a newer
// file.
struct Writer {
    // Held during the whole file write, so two saves never write at the same time.
    std::mutex mutex;
    std::condition_variable done;
    std::uint64_t queued = 0;   // last snapshot number handed out (main thread)
    std::uint64_t written = 0;  // last snapshot number settled (under mutex)
    std::uint64_t finished = 0; // background jobs finished (under mutex)
    std::uint64_t started = 0;  // background jobs started (main thread)
};

Writer& W() {
    static Writer writer;
    return writer;
}

// Reads the live map, so it must run on the main thread. The single-member objects match what
// FromJson expects.
std::string Snapshot() {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : S().values) {
        if (auto* i = std::get_if<int>(&value)) values[key] = {{"int", *i}};
        if (auto* f = std::get_if<float>(&value)) values[key] = {{"float", *f}};
        if (auto* s = std::get_if<std::string>(&value)) values[key] = {{"string", *s}};
    }
    nlohmann::json doc = {{"version", 1}, {"values", values}};
    // Replacement on invalid UTF-8 keeps a foreign byte from failing the save.
    return doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void WriteNumbered(std::uint64_t number, const std::filesystem::path& file, const std::string& text) {
    std::lock_guard lock(W().mutex);
    // If background save 1 is still waiting when Save writes number 2, job 1 later finds 1 <= 2
    // and leaves the newer file alone.
    if (number <= W().written) return;
    WriteFileAtomically(file, text);
    // Reached only when the write did not throw, so a failed number does not count as written.
    W().written = number;
}

}  // namespace

void PlayerPrefs::Save() {
    EnsureLoaded();
    if (!S().dirty) return;
    WriteNumbered(++W().queued, FilePath(), Snapshot());
    // Cleared after the write, so an exception leaves the changes marked as unsaved.
    S().dirty = false;
}

void PlayerPrefs::SaveInBackground() {
    EnsureLoaded();
    if (!S().dirty) return;
    std::uint64_t number = ++W().queued;
    ++W().started;
    S().dirty = false;
    // Path and text are captured here on the calling thread, so later changes to the map cannot
    // reach the job.
    WorkerPool::Shared().Submit([number, file = FilePath(), text = Snapshot()] {
        try {
            WriteNumbered(number, file, text);
        } catch (const std::exception& e) {
            Log::Error(std::string("PlayerPrefs: saving failed: ") + e.what());
        }
        // WriteNumbered has released the mutex by now; it is not recursive, so this lock must not
        // overlap that one. Failed and dropped writes count as finished too, or waiting for them
        // would never end.
        std::lock_guard lock(W().mutex);
        ++W().finished;
        W().done.notify_all();
    });
}

// Waits for the jobs started before the call. It does not report whether their writes succeeded.
void PlayerPrefs::WaitForPendingSaves() {
    std::unique_lock lock(W().mutex);
    std::uint64_t target = W().started;
    W().done.wait(lock, [&] { return W().finished >= target; });
}

// Does not load anything: before the first access the answer is false.
bool PlayerPrefs::dirty() { return S().loaded && S().dirty; }

std::filesystem::path PlayerPrefs::FilePath() { return Application::persistentDataPath() / kFileName; }

// Discards unsaved changes; the file is read again on the next access, not here.
void PlayerPrefs::Reload() {
    S().loaded = false;
    S().values.clear();
    S().dirty = false;
}

// Runs the same parser as loading, but touches neither the stored values nor the file.
bool PlayerPrefs::IsWellFormed(std::string_view text) {
    try {
        FromJson(nlohmann::json::parse(text));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace engine
