/*
 * Stands in for the native side of a device with tables held in process-wide state. Bridge calls
 * are logged, then checked against the failures and then the answers, while the setters and the
 * text form fill those tables. The identifier, vibration count and clipboard live in a second
 * shared state, where each class resets only its own part.
 */
#include "engine/Device.h"

#include <charconv>
#include <fstream>

namespace engine {
namespace {

struct PlatformState {
    std::map<std::string, DeviceValue> answers;
    std::map<std::string, std::string> failures;
    std::vector<DevicePlatform::Call> calls;
};

PlatformState& P() {
    static PlatformState state;
    return state;
}

// The entry of the longer key, else of the method alone.
template <class Map>
auto Find(Map& map, const std::string& className, const std::string& name) {
    auto it = map.find(className + "." + name);
    // When neither key is present this is the map's end, which callers compare against.
    return it != map.end() ? it : map.find(name);
}

std::string MachineId() {
    std::ifstream in("/etc/machine-id");
    std::string id;
    // Extraction stops at whitespace, so the file's line end never becomes part of the id. A
    // missing or empty file falls through to the fixed text.
    if (in >> id && !id.empty()) return id;
    return "headless-device";
}

struct DeviceState {
    // Empty until first asked for or set, which keeps "not read yet" apart from an id set to empty
    // text.
    std::optional<std::string> id;
    int vibrations = 0;
    std::string clipboard;
};

DeviceState& D() {
    static DeviceState state;
    return state;
}

}  // namespace

DeviceValue DevicePlatform::CallStatic(const std::string& className, const std::string& method,
                                       std::vector<DeviceValue> args) {
    // Recorded before the failure check, so calls that throw also show up in Calls.
    P().calls.push_back({className, method, std::move(args)});
    // Failures win over answers whatever the key length: a failure for "open" beats an answer for
    // "Door.open".
    if (auto failure = Find(P().failures, className, method); failure != P().failures.end()) {
        throw DevicePlatformError(failure->second);
    }
    if (auto answer = Find(P().answers, className, method); answer != P().answers.end()) return answer->second;
    return {};
}

DeviceValue DevicePlatform::GetStatic(const std::string& className, const std::string& field) {
    // Field reads consult only the answers; a failure set for the same name does not affect them.
    if (auto answer = Find(P().answers, className, field); answer != P().answers.end()) return answer->second;
    if (field == "currentActivity") return DeviceObject{"Activity"};
    return {};
}

void DevicePlatform::SetAnswer(const std::string& key, DeviceValue answer) { P().answers[key] = std::move(answer); }

void DevicePlatform::SetFailure(const std::string& key, std::string message) {
    P().failures[key] = std::move(message);
}

void DevicePlatform::ClearFailure(const std::string& key) { P().failures.erase(key); }

void DevicePlatform::SetFromText(const std::string& assignment) {
    // Splits at the first equals sign, so "url=a=b" gives key "url" and value "a=b".
    const auto equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw std::invalid_argument("device answer '" + assignment + "' is not of the form METHOD=VALUE");
    }
    const std::string key = assignment.substr(0, equals);
    const std::string value = assignment.substr(equals + 1);
    if (!value.empty() && value.front() == '!') {
        SetFailure(key, value.substr(1));
        return;
    }
    // A failure left from an earlier assignment would hide the new answer. Only this exact key is
    // cleared, so one under the other key form still applies.
    ClearFailure(key);
    if (value == "true" || value == "false") {
        SetAnswer(key, value == "true");
        return;
    }
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The number must use up the whole text and fit 32 bits: "42" is stored as an integer, while
    // "4.5", "42ms", "99999999999" and an empty value stay text.
    if (!value.empty() && error == std::errc() && end == value.data() + value.size()) SetAnswer(key, number);
    else SetAnswer(key, value);
}

const std::vector<DevicePlatform::Call>& DevicePlatform::Calls() { return P().calls; }
void DevicePlatform::ClearCalls() { P().calls.clear(); }
void DevicePlatform::Reset() { P() = PlatformState{}; }

const std::string& SystemInfo::deviceUniqueIdentifier() {
    // Looked up once and then kept; after Reset the next request reads the machine id again.
    if (!D().id) D().id = MachineId();
    return *D().id;
}
void SystemInfo::SetDeviceUniqueIdentifier(std::string id) { D().id = std::move(id); }
void SystemInfo::Reset() { D().id.reset(); }

void Handheld::Vibrate() { ++D().vibrations; }
int Handheld::vibrationCount() { return D().vibrations; }
void Handheld::Reset() { D().vibrations = 0; }

const std::string& Clipboard::text() { return D().clipboard; }
void Clipboard::SetText(std::string text) { D().clipboard = std::move(text); }
void Clipboard::Reset() { D().clipboard.clear(); }

}  // namespace engine
