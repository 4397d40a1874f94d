#pragma once
// A read started on the shared worker pool ahead of the step that needs it.
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/WorkerPool.h"

namespace tideshell {

// The worker fills it in; no main-thread job is involved, so a read that never
// finishes (or whose process state was reset meanwhile) can only be passed
// over, never waited on. Any thread may ask for the result.
template <class Result>
class ReadAhead {
public:
    // Starts read() on the shared pool. A read that throws is passed over: the
    // step reads the file itself and meets the failure there.
    template <class Read>
    static std::shared_ptr<ReadAhead> Start(Read read) {
        auto ahead = std::make_shared<ReadAhead>();
        engine::WorkerPool::Shared().Submit([ahead, read = std::move(read)]() mutable {
            std::optional<Result> result;
            try {
                result.emplace(read());
            } catch (const std::exception&) {
            }
            std::lock_guard lock(ahead->mutex_);
            ahead->result_ = std::move(result);
            ahead->finished_ = true;
        });
        return ahead;
    }

    // The result once the read has finished without throwing, else nothing.
    // It is never written again, so the caller may read or take it.
    Result* Finished() {
        std::lock_guard lock(mutex_);
        return finished_ && result_ ? &*result_ : nullptr;
    }

private:
    std::mutex mutex_;
    bool finished_ = false;
    std::optional<Result> result_;
};

}  // namespace tideshell
