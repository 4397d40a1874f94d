#include "engine/Shader.h"

#include <map>
#include <memory>


namespace engine {
namespace {

using Registry = std::map<std::string, std::shared_ptr<Shader>, std::less<>>;

Registry WithBuiltIns() {
    Registry registry;
    registry.emplace(Shader::kUIDefault, std::make_shared<Shader>(Shader::kUIDefault));
    return registry;
}

Registry& R() {
    static Registry registry = WithBuiltIns();
    return registry;
}

}  // namespace

Ref<Shader> Shader::Find(std::string_view name) {
    auto it = R().find(name);
    return it == R().end() ? Ref<Shader>() : Ref<Shader>(it->second.get());
}

Ref<Shader> Shader::Register(std::string name) {
    auto it = R().find(name);
    if (it == R().end()) it = R().emplace(name, std::make_shared<Shader>(name)).first;
    return Ref<Shader>(it->second.get());
}

void Shader::Unregister(std::string_view name) {
    if (name == kUIDefault) return;
    if (auto it = R().find(name); it != R().end()) R().erase(it);
}

namespace detail {

void ResetShaders() {
    std::erase_if(R(), [](const auto& entry) { return entry.first != Shader::kUIDefault; });
}

}  // namespace detail
}  // namespace engine
