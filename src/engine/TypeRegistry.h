#pragma once
// The registry of host types by name: every component type (with its
// factory, base type, designer fields and message handlers) and any other
// type code wants to create or resolve by name. Templates name component
// types through it; by-name lookups (scripts, get-component-by-name) use it.
//
// Names are the full C++ names ("tideshell::UIWnd"); lookups also accept "."
// for "::" ("tideshell.UIWnd") and registered aliases. Each type belongs to a
// code library ("engine", "tideshell", ...); libraries are kept in the order
// their first type was registered.
//
// Registration happens during static initialisation (ENGINE_COMPONENT) or on
// the main thread; lookups are main-thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Component;
class FieldReader;
class CloneMap;

// One designer-set field of a component type.
struct FieldInfo {
    std::string name;
    std::string typeLabel;  // "float", "string", "reference to engine::Transform", ...
    // Reads value into the field of target; throws FieldError on a wrong
    // type or a reference that does not resolve.
    std::function<void(Component& target, const nlohmann::json& value, FieldReader& reader)> read;
    // Checks value without a target (template validation); throws FieldError.
    std::function<void(const nlohmann::json& value, FieldReader& reader)> check;
    // Copies the field from source to target; references into the copied
    // hierarchy are mapped to their copies.
    std::function<void(const Component& source, Component& target, const CloneMap& map)> copy;
};

// Text of a field problem; the template reader adds file and path.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ComponentType {
public:
    using Factory = std::function<std::shared_ptr<Component>()>;
    using MessageHandler = std::function<void(Component&, std::string_view argument)>;

    const std::string& name() const { return name_; }
    const std::string& library() const { return library_; }
    const ComponentType* base() const { return base_; }
    // Whether a component of this type can be created by name.
    bool CanCreate() const { return static_cast<bool>(factory_); }
    std::shared_ptr<Component> Create() const { return factory_(); }
    // This type or one derived from it.
    bool IsInstance(const Component& component) const { return isInstance_(component); }
    // This type equals other or derives from it.
    bool IsA(const ComponentType& other) const;

    // The field by name, looked up through the base types too.
    const FieldInfo* FindField(std::string_view field) const;
    // Own fields then the base's, base first.
    std::vector<const FieldInfo*> AllFields() const;
    const MessageHandler* FindMessage(std::string_view method) const;

    // Builders (registration time).
    void AddField(FieldInfo field) { fields_.push_back(std::move(field)); }
    void AddMessage(std::string method, MessageHandler handler) { messages_[std::move(method)] = std::move(handler); }

private:
    friend class TypeRegistry;
    std::string name_;
    std::string library_;
    const ComponentType* base_ = nullptr;
    Factory factory_;
    std::function<bool(const Component&)> isInstance_;
    std::vector<FieldInfo> fields_;
    std::map<std::string, MessageHandler, std::less<>> messages_;
};

// A type that is no component, registered for creation or resolution by name.
struct PlainType {
    std::string name;
    std::string library;
    std::function<std::shared_ptr<void>()> create;  // may be empty
};

class TypeRegistry {
public:
    // Registers a component type; a second registration of one name returns
    // the first. base may be nullptr (only engine::Component has none).
    static ComponentType& RegisterComponent(std::string name, std::string library, const ComponentType* base,
                                            ComponentType::Factory factory,
                                            std::function<bool(const Component&)> isInstance);
    static void RegisterPlain(PlainType type);
    // Another name for a registered type (component or plain).
    static void AddAlias(std::string alias, std::string name);

    static const ComponentType* FindComponent(std::string_view name);
    static const PlainType* FindPlain(std::string_view name);
    // Component or plain type in one library only.
    static bool HasType(std::string_view library, std::string_view name);
    // Libraries in registration order.
    static std::vector<std::string> Libraries();
    static std::vector<const ComponentType*> Components();
};

// The library a type registers in: the first namespace of its name.
std::string LibraryOfTypeName(std::string_view fullName);

}  // namespace engine
