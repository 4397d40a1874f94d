#pragma once
// Event: a multicast event of engine and shell objects that C++ and scripts
// subscribe to (the binding's Event members take Subscribe/Unsubscribe).
// Handlers run in the order subscribed. Raise walks a copy of the handler
// list, so a handler may subscribe or unsubscribe (itself included) while it
// runs: the change counts from the next raise. A throwing handler is logged
// and the handlers after it still run. Main thread only.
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

    // Returns the id for Unsubscribe (never 0); an empty handler is not
    // added and gets 0.
    int Subscribe(Handler handler) {
        if (!handler) return 0;
        handlers_.emplace_back(++lastId_, std::move(handler));
        return lastId_;
    }
    // False when no handler has that id.
    bool Unsubscribe(int id) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
            if (it->first == id) {
                handlers_.erase(it);
                return true;
            }
        return false;
    }
    void Clear() { handlers_.clear(); }
    int count() const { return static_cast<int>(handlers_.size()); }

    void Raise(Args... args) const {
        const auto snapshot = handlers_;
        for (const auto& [id, handler] : snapshot) {
            try {
                handler(args...);
            } catch (const std::exception& e) {
                Log::Exception(e, name_);
            }
        }
    }

private:
    std::string name_;
    std::vector<std::pair<int, Handler>> handlers_;
    int lastId_ = 0;
};

}  // namespace engine
