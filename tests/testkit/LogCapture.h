#pragma once
// Collects engine log lines while alive (tests).
#include <mutex>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace tideshell::testkit {

class LogCapture {
public:
    struct Line {
        engine::LogType type;
        std::string message;
    };

    LogCapture();
    std::vector<Line> Lines() const;
    // Messages of the given level, in order.
    std::vector<std::string> Messages(engine::LogType type) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    engine::Log::Subscription subscription_;
};

}  // namespace tideshell::testkit
