#pragma once
// A multicast event of the connection classes: subscribers by id, raised on
// the main thread only. Raising walks a snapshot of the subscribers, so a
// subscriber may subscribe or unsubscribe (itself or others) while it runs;
// the change takes effect at the next raise. A failing subscriber's exception
// propagates to the raiser and the subscribers after it are not called.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tideshell {

template <class... Args>
class NetEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Returns the id for Unsubscribe (never 0).
    int Subscribe(Handler handler) {
        auto next = std::make_shared<List>(*subscribers_);
        next->emplace_back(++lastId_, std::move(handler));
        subscribers_ = std::move(next);
        return lastId_;
    }
    // Ids that are not subscribed are ignored.
    void Unsubscribe(int id) {
        auto next = std::make_shared<List>();
        for (const auto& entry : *subscribers_) {
            if (entry.first != id) next->push_back(entry);
        }
        subscribers_ = std::move(next);
    }
    void Clear() { subscribers_ = std::make_shared<List>(); }

    void Raise(Args... args) const {
        const auto snapshot = subscribers_;
        for (const auto& entry : *snapshot) entry.second(args...);
    }

private:
    using List = std::vector<std::pair<int, Handler>>;
    std::shared_ptr<const List> subscribers_ = std::make_shared<List>();
    int lastId_ = 0;
};

}  // namespace tideshell
