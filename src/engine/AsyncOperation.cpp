/*
 * Holds completion callbacks until Complete runs them once; later subscribers are called directly.
 */
#include "engine/AsyncOperation.h"

#include <exception>

#include "engine/Log.h"

namespace engine {

void AsyncOperation::OnCompleted(Callback callback) {
    if (!callback) return;
    if (done_) {
        callback(*this);
        return;
    }
    callbacks_.push_back(std::move(callback));
}

void AsyncOperation::Complete() {
    if (done_) return;
    // Set before the callbacks run, so a nested Complete returns and a callback subscribed from
    // inside another runs at once.
    done_ = true;
    // Keeps the operation alive while its callbacks drop their references.
    auto self = weak_from_this().lock();
    auto callbacks = std::move(callbacks_);
    callbacks_.clear();
    for (auto& callback : callbacks) {
        try {
            callback(*this);
        } catch (const std::exception& e) {
            Log::Exception(e, "async operation completed");
        }
    }
}

}  // namespace engine
