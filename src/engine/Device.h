#pragma once
// The device the game runs on, as far as the shell asks about it: the
// platform's static-method bridge (how a phone's native side is reached),
// the device identifier, the vibration motor and the clipboard.
//
// Headless there is no native side: DevicePlatform answers from a table
// that tests or the command line fill, records every call, and can be told
// to fail a method. Main thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// A native object handed across the bridge, known by its class.
struct DeviceObject {
    std::string className;
    bool operator==(const DeviceObject&) const = default;
};

// An argument or answer of a bridge call.
using DeviceValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string, DeviceObject>;

// The failure a bridge call raises (the native side threw).
class DevicePlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DevicePlatform {
public:
    struct Call {
        std::string className;
        std::string method;
        std::vector<DeviceValue> args;
    };

    // Calls the static method of the native class. The answer is the one set
    // for "className.method" or for the method alone, else nothing (read by
    // typed callers as false, 0 or ""). Throws DevicePlatformError for a
    // method told to fail.
    static DeviceValue CallStatic(const std::string& className, const std::string& method,
                                  std::vector<DeviceValue> args);
    // Reads a static field; "currentActivity" of any class answers the
    // activity object (class "Activity") unless set otherwise.
    static DeviceValue GetStatic(const std::string& className, const std::string& field);

    // key: "method" or "className.method" (the longer key wins).
    static void SetAnswer(const std::string& key, DeviceValue answer);
    // Calls of key throw DevicePlatformError(message) until cleared.
    static void SetFailure(const std::string& key, std::string message);
    static void ClearFailure(const std::string& key);
    // "key=value" as the command line gives it: true/false, an integer, or
    // text; "key=!message" makes the method fail. Throws
    // std::invalid_argument for a text without "=" or an empty key.
    static void SetFromText(const std::string& assignment);

    // Every call made, oldest first (field reads are not calls).
    static const std::vector<Call>& Calls();
    static void ClearCalls();
    static void Reset();
};

class SystemInfo {
public:
    // Stable per device: the system's machine id when readable, else a
    // fixed text; settable.
    static const std::string& deviceUniqueIdentifier();
    static void SetDeviceUniqueIdentifier(std::string id);
    static void Reset();
};

class Handheld {
public:
    // One vibration (recorded; headless there is no motor).
    static void Vibrate();
    static int vibrationCount();
    static void Reset();
};

// The system clipboard (the text-editing facility's copy buffer).
class Clipboard {
public:
    static const std::string& text();
    static void SetText(std::string text);
    static void Reset();
};

}  // namespace engine
