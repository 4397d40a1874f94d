/*
 * Sends each log message to the console, if the settings let it through, and then to the
 * subscribed listeners. The level helpers and exception overloads end in Write, which filters for
 * the console and calls Notify; Print has its own console rule but shares Notify. Subscribe
 * registers a listener under an id, and the Subscription holding that id removes it again. The
 * listener list is guarded by a mutex, the console settings are atomics.
 */
#include "engine/Log.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/Console.h"

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    // Shared ownership lets the copy made in Notify keep a listener alive while another thread
    // unsubscribes it.
    std::vector<std::pair<int, std::shared_ptr<Log::Listener>>> listeners;
    // Starts at 1 because id 0 marks an empty Subscription.
    int nextId = 1;
    std::atomic<bool> consoleEnabled{true};
    std::atomic<int> consoleLevel{static_cast<int>(LogType::Info)};
};

LogState& State() {
    static LogState* state = new LogState();  // outlives static destructors that still log
    return *state;
}

}  // namespace

const char* ToString(LogType type) {
    switch (type) {
        case LogType::Info: return "info";
        case LogType::Warning: return "warning";
        case LogType::Error: return "error";
        case LogType::Exception: return "exception";
    }
    return "?";
}

Log::Subscription& Log::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // Ends the subscription held so far before taking over the other id. Zeroing the source
        // leaves a single owner to remove the listener; without the self check, a self-move would
        // unsubscribe.
        Reset();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void Log::Subscription::Reset() {
    if (id_ == 0) return;
    auto& state = State();
    std::lock_guard lock(state.mutex);
    std::erase_if(state.listeners, [this](const auto& entry) { return entry.first == id_; });
    id_ = 0;
}

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    auto& state = State();
    // Relaxed loads suffice: the two settings are independent and publish no other data.
    if (state.consoleEnabled.load(std::memory_order_relaxed) &&
        static_cast<int>(type) >= state.consoleLevel.load(std::memory_order_relaxed)) {
        // Appended piecewise: g++ 12 at -O3 warns falsely on "literal" + string.
        std::string line;
        line.reserve(message.size() + 16);
        line.append("[").append(ToString(type)).append("] ").append(message);
        Console::WriteLine(Console::Stream::Err, line);
    }
    // Outside the filter, so listeners also get messages the console drops.
    Notify(type, message, stackTrace);
}

void Log::Print(std::string_view message) {
    if (State().consoleEnabled.load(std::memory_order_relaxed)) Console::WriteLine(Console::Stream::Out, message);
    Notify(LogType::Info, message, {});
}

void Log::Notify(LogType type, std::string_view message, std::string_view stackTrace) {
    auto& state = State();
    // Call listeners on a copy: a listener may subscribe or unsubscribe.
    std::vector<std::shared_ptr<Listener>> listeners;
    {
        // The lock ends before the calls because the mutex isn't recursive: a listener that logs
        // or unsubscribes would deadlock. A listener removed meanwhile can still receive this one
        // message.
        std::lock_guard lock(state.mutex);
        listeners.reserve(state.listeners.size());
        for (auto& entry : state.listeners) listeners.push_back(entry.second);
    }
    if (listeners.empty()) return;
    std::string text(message), trace(stackTrace);
    for (auto& listener : listeners) (*listener)(text, trace, type);
}

void Log::Info(std::string_view message) { Write(LogType::Info, message); }
void Log::Warning(std::string_view message) { Write(LogType::Warning, message); }
void Log::Error(std::string_view message) { Write(LogType::Error, message); }

void Log::Exception(const std::exception& e, std::string_view stackTrace) {
    Write(LogType::Exception, e.what(), stackTrace);
}

void Log::Exception(std::exception_ptr e) {
    try {
        // Rethrowing is how the stored exception's type is recovered; e must not be null.
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        Exception(ex);
    } catch (...) {
        Write(LogType::Exception, "unknown exception");
    }
}

Log::Subscription Log::Subscribe(Listener listener) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    int id = state.nextId++;
    state.listeners.emplace_back(id, std::make_shared<Listener>(std::move(listener)));
    return Subscription(id);
}

void Log::SetConsoleEnabled(bool enabled) { State().consoleEnabled = enabled; }
void Log::SetConsoleLevel(LogType minimum) { State().consoleLevel = static_cast<int>(minimum); }

}  // namespace engine
