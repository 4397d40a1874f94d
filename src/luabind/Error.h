#pragma once
// Failures crossing the boundary between Lua and the host.
#include <stdexcept>
#include <string>

namespace luabind {

// A Lua error seen from C++: the error value as text and the Lua traceback
// taken where the error was raised (empty when none could be taken).
class LuaError : public std::runtime_error {
public:
    LuaError(const std::string& message, std::string traceback)
        : std::runtime_error(message), traceback_(std::move(traceback)) {}
    const std::string& traceback() const { return traceback_; }
private:
    std::string traceback_;
};

// A Lua value handed to the host that does not fit the parameter; raised as a
// Lua error at the script's call.
class ArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A script used an object whose host object has been destroyed.
class DestroyedObjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace luabind
