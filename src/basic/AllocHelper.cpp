/*
 * Turns type names into registry entries and entries into new objects. GetType picks the library
 * to try first from the name's prefix, then walks the others, and CreateVar builds what it found.
 * Init stores the two preferred library names that GetType reads.
 */
#include "basic/AllocHelper.h"

#include "engine/TypeRegistry.h"

namespace tideshell {
namespace {

AllocHelper::TypeRef Resolve(std::string_view name) {
    AllocHelper::TypeRef type;
    type.component = engine::TypeRegistry::FindComponent(name);
    if (!type.component) type.plain = engine::TypeRegistry::FindPlain(name);
    return type;
}

}  // namespace

// Needs a found type: with both pointers null there is no name to read, so test the TypeRef first.
const std::string& AllocHelper::TypeRef::Name() const { return component ? component->name() : plain->name; }

const std::string& AllocHelper::TypeRef::Library() const {
    return component ? component->library() : plain->library;
}

std::shared_ptr<void> AllocHelper::TypeRef::Create() const {
    // A component type that cannot be created answers nullptr at once.
    if (component) return component->CanCreate() ? std::shared_ptr<void>(component->Create()) : nullptr;
    if (plain && plain->create) return plain->create();
    return nullptr;
}

void AllocHelper::Init(std::string launchLib) {
    // The basic library registers its types in the library of its own
    // namespace.
    basicLib_ = engine::LibraryOfTypeName("tideshell::AllocHelper");
    launchLib_ = std::move(launchLib);
}

AllocHelper::TypeRef AllocHelper::GetType(std::string_view typeName) {
    const std::string& first = typeName.starts_with(BASICLIB_NAME) ? basicLib_ : launchLib_;
    // Before Init both names are empty, so this step is skipped.
    if (!first.empty() && engine::TypeRegistry::HasType(first, typeName)) return Resolve(typeName);
    for (const std::string& library : engine::TypeRegistry::Libraries())
        if (engine::TypeRegistry::HasType(library, typeName)) return Resolve(typeName);
    return {};
}

std::shared_ptr<void> AllocHelper::CreateVar(std::string_view strTypeName) {
    TypeRef type = GetType(strTypeName);
    return type ? type.Create() : nullptr;
}

}  // namespace tideshell
