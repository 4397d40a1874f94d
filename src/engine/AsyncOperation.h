#pragma once
// An engine operation that finishes in a later frame (a scene load). It is
// done once the engine completes it; completion callbacks then run once, in
// subscription order, on the main thread. A callback added after completion
// runs at once. Main thread only.
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
public:
    using Callback = std::function<void(AsyncOperation&)>;

    bool isDone() const { return done_; }
    // 0 until done, then 1.
    float progress() const { return done_ ? 1.0f : 0.0f; }
    void OnCompleted(Callback callback);

    // The engine's side: marks the operation done and runs the callbacks (a
    // throwing callback is logged, the others still run). Later calls do
    // nothing.
    void Complete();

private:
    bool done_ = false;
    std::vector<Callback> callbacks_;
};

}  // namespace engine
