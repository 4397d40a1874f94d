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
        auto next = std::make_unique<List>(*subscribers_);
        next->emplace_back(++lastId_, std::move(handler));
        replace(std::move(next));
        return lastId_;
    }
    // Ids that are not subscribed are ignored.
    void Unsubscribe(int id) {
        auto next = std::make_unique<List>();
        for (const auto& entry : *subscribers_) {
            if (entry.first != id) next->push_back(entry);
        }
        replace(std::move(next));
    }
    void Clear() { replace(std::make_unique<List>()); }

    void Raise(Args... args) const {
        // The list is never changed in place, and one replaced during a raise
        // is kept until the outermost raise ends: the snapshot costs no
        // reference count on this per-frame path.
        const List& snapshot = *subscribers_;
        ++raising_;
        const RaiseEnd end{*this};
        for (const auto& entry : snapshot) entry.second(args...);
    }

private:
    using List = std::vector<std::pair<int, Handler>>;

    struct RaiseEnd {
        const NetEvent& event;
        ~RaiseEnd() {
            if (--event.raising_ == 0) event.retired_.clear();
        }
    };

    void replace(std::unique_ptr<List> next) {
        if (raising_ > 0) retired_.push_back(std::move(subscribers_));
        subscribers_ = std::move(next);
    }

    std::unique_ptr<List> subscribers_ = std::make_unique<List>();
    // Lists replaced while a raise walks them.
    mutable std::vector<std::unique_ptr<List>> retired_;
    mutable int raising_ = 0;
    int lastId_ = 0;
};

}  // namespace tideshell
