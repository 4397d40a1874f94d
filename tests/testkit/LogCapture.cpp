/*
 * Subscribes to the engine log for the object's lifetime and stores type and text of each line.
 * One mutex guards the list, and readers get copies.
 */
#include "testkit/LogCapture.h"

namespace tideshell::testkit {

// subscription_ is declared last, so the mutex and the list exist before the first callback and
// outlive the subscription.
LogCapture::LogCapture()
    : subscription_(engine::Log::Subscribe([this](const std::string& message, const std::string&, engine::LogType type) {
          std::lock_guard lock(mutex_);
          lines_.push_back({type, message});
      })) {}

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::Messages(engine::LogType type) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    for (const auto& line : lines_) {
        if (line.type == type) found.push_back(line.message);
    }
    return found;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace tideshell::testkit
