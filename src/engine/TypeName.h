#pragma once
// Readable full type names ("tideshell::NetComponent") for messages and the
// component registry.
#include <string>
#include <typeinfo>

namespace engine {

std::string DemangleTypeName(const char* mangled);

template <class T>
std::string TypeName() {
    return DemangleTypeName(typeid(T).name());
}

}  // namespace engine
