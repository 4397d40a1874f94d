/*
 * Keeps component types, plain types and aliases in one function-local registry and answers
 * lookups by name. A lookup passes through Resolve, which applies an alias or rewrites "." to
 * "::", and then searches the map for that exact key. Component types live on the heap and link to
 * their base, so type tests, field lookups and message lookups walk that chain from derived to
 * base.
 */
#include "engine/TypeRegistry.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Component.h"

namespace engine {
namespace {

struct Registry {
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> components;
    std::map<std::string, PlainType, std::less<>> plains;
    std::map<std::string, std::string, std::less<>> aliases;
    std::vector<std::string> libraries;

    void NoteLibrary(const std::string& library) {
        if (std::find(libraries.begin(), libraries.end(), library) == libraries.end()) libraries.push_back(library);
    }
};

// Constructed on first use: registration runs during static initialisation
// of other translation units.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

std::string Canonical(std::string_view name) {
    // "a.b.C" and "a::b::C" name the same type.
    std::string out;
    // Each "." grows the text by one character, so the spare 8 covers names with up to eight dots
    // without reallocating.
    out.reserve(name.size() + 8);
    for (char c : name) {
        if (c == '.')
            out += "::";
        else
            out += c;
    }
    return out;
}

std::string Resolve(std::string_view name) {
    auto& r = TheRegistry();
    std::string canonical = Canonical(name);
    // Aliases are stored as given, so the caller's spelling is tried before the canonical one. The
    // result is not resolved again: an alias that points to another alias stops after one step.
    if (auto it = r.aliases.find(name); it != r.aliases.end()) return it->second;
    if (auto it = r.aliases.find(canonical); it != r.aliases.end()) return it->second;
    return canonical;
}

}  // namespace

bool ComponentType::IsA(const ComponentType& other) const {
    // Comparing addresses is enough because RegisterComponent keeps a single ComponentType per
    // name.
    for (const ComponentType* t = this; t; t = t->base_)
        if (t == &other) return true;
    return false;
}

// The most derived type is searched first, so its field hides a base field of the same name. The
// pointer refers into fields_, and a later AddField on that type may invalidate it.
const FieldInfo* ComponentType::FindField(std::string_view field) const {
    for (const ComponentType* t = this; t; t = t->base_)
        for (const auto& f : t->fields_)
            if (f.name == field) return &f;
    return nullptr;
}

std::vector<const FieldInfo*> ComponentType::AllFields() const {
    std::vector<const ComponentType*> chain;
    for (const ComponentType* t = this; t; t = t->base_) chain.push_back(t);
    std::vector<const FieldInfo*> out;
    // The chain was gathered from derived to base; for C deriving from B deriving from A it holds
    // C, B, A, and walking it backwards lists A's fields first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& f : (*it)->fields_) out.push_back(&f);
    return out;
}

const ComponentType::MessageHandler* ComponentType::FindMessage(std::string_view method) const {
    for (const ComponentType* t = this; t; t = t->base_)
        if (auto it = t->messages_.find(method); it != t->messages_.end()) return &it->second;
    return nullptr;
}

ComponentType& TypeRegistry::RegisterComponent(std::string name, std::string library, const ComponentType* base,
                                               ComponentType::Factory factory,
                                               std::function<bool(const Component&)> isInstance) {
    auto& r = TheRegistry();
    // The arguments of a repeated registration are dropped, its factory and base included.
    if (auto it = r.components.find(name); it != r.components.end()) return *it->second;
    auto type = std::make_unique<ComponentType>();
    type->name_ = name;
    type->library_ = library;
    type->base_ = base;
    type->factory_ = std::move(factory);
    type->isInstance_ = std::move(isInstance);
    r.NoteLibrary(library);
    // The reference is taken before the pointer moves into the map; the object stays at the same
    // heap address.
    auto& stored = *type;
    r.components.emplace(std::move(name), std::move(type));
    return stored;
}

void TypeRegistry::RegisterPlain(PlainType type) {
    auto& r = TheRegistry();
    r.NoteLibrary(type.library);
    std::string name = type.name;
    // Unlike a component, a plain type registered again under the same name replaces the earlier
    // entry.
    r.plains[std::move(name)] = std::move(type);
}

void TypeRegistry::AddAlias(std::string alias, std::string name) {
    // Resolve returns the target as it stands, so it has to be in "::" form already.
    TheRegistry().aliases[std::move(alias)] = Canonical(name);
}

const ComponentType* TypeRegistry::FindComponent(std::string_view name) {
    auto& r = TheRegistry();
    auto it = r.components.find(Resolve(name));
    return it == r.components.end() ? nullptr : it->second.get();
}

const PlainType* TypeRegistry::FindPlain(std::string_view name) {
    auto& r = TheRegistry();
    auto it = r.plains.find(Resolve(name));
    return it == r.plains.end() ? nullptr : &it->second;
}

bool TypeRegistry::HasType(std::string_view library, std::string_view name) {
    // A component match settles the answer, even when its library differs; plain types are
    // consulted when no component has the name.
    if (const auto* c = FindComponent(name)) return c->library() == library;
    if (const auto* p = FindPlain(name)) return p->library == library;
    return false;
}

std::vector<std::string> TypeRegistry::Libraries() { return TheRegistry().libraries; }

std::vector<const ComponentType*> TypeRegistry::Components() {
    std::vector<const ComponentType*> out;
    for (const auto& [name, type] : TheRegistry().components) out.push_back(type.get());
    return out;
}

std::string LibraryOfTypeName(std::string_view fullName) {
    // "tideshell::UIWnd" gives "tideshell", while a name without "::" gives "global"; dots are not
    // treated as separators here.
    auto pos = fullName.find("::");
    return std::string(pos == std::string_view::npos ? std::string_view("global") : fullName.substr(0, pos));
}

}  // namespace engine
