#pragma once
// Event: a multicast event of engine and shell objects that C++ and scripts
// subscribe to. Handlers run in the order added. Raise walks a copy of the
// handler list, so a handler may add or remove handlers (itself included)
// while it runs: the change counts from the next raise. A throwing handler
// is logged and the handlers after it still run. Main thread only.
//
// A handler may carry a key (for a script function, the function's identity)
// so that the same function can be removed again without its id.
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace engine {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    explicit Event(std::string name = "event") : name_(std::move(name)) {}

    // Returns the id for Remove (never 0). An empty handler is not added (0).
    int Add(Handler handler, const void* key = nullptr) {
        if (!handler) return 0;
        handlers_.push_back({++lastId_, key, std::move(handler)});
        return lastId_;
    }
    // False when no handler has that id.
    bool Remove(int id) { return EraseFirst([id](const Entry& e) { return e.id == id; }); }
    // Removes the earliest handler added with key; false when none.
    bool RemoveKey(const void* key) {
        return key && EraseFirst([key](const Entry& e) { return e.key == key; });
    }
    void Clear() { handlers_.clear(); }
    int count() const { return static_cast<int>(handlers_.size()); }

    void Raise(Args... args) const {
        const std::vector<Entry> snapshot = handlers_;
        for (const Entry& entry : snapshot) {
            try {
                entry.handler(args...);
            } catch (const std::exception& e) {
                Log::Exception(e, name_);
            }
        }
    }

private:
    struct Entry {
        int id;
        const void* key;
        Handler handler;
    };

    template <class P>
    bool EraseFirst(P matches) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
            if (matches(*it)) {
                handlers_.erase(it);
                return true;
            }
        return false;
    }

    std::string name_;
    std::vector<Entry> handlers_;
    int lastId_ = 0;
};

}  // namespace engine
