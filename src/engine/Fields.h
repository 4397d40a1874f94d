/*
 * Turns typed C++ members into type-erased read, check and copy functions, so templates and
 * cloning can handle a component without knowing its class. RegisterComponentType registers the
 * type and passes a ComponentTypeBuilder to its DescribeType; each Field call there picks the
 * FieldCodec for the member's type at compile time. Codecs nest: arrays, enums and records call
 * the codecs of their parts, and errors gather a path on the way out. Reading resolves references
 * through a FieldReader, while copying redirects them through a CloneMap, which must know the
 * copies before fields are copied.
 */
#pragma once
// Designer fields: how a component type names its fields for templates and
// copies, and how each field type reads from JSON.
//
//   static void DescribeType(engine::ComponentTypeBuilder<Shop>& type) {
//       type.Field("speed", &Shop::speed)
//           .Field("target", &Shop::target)          // Ref<GameObject> / Ref<SomeComponent>
//           .Message("OnSdkCommandAck", &Shop::OnSdkCommandAck);
//   }
//
// JSON forms: bool; integers (range-checked); float/double; string;
// Vector2/3/4, Quaternion and Color as number arrays ([r, g, b] or
// [r, g, b, a]); enums as integers; std::vector<T> as arrays; records that
// declare `static void DescribeRecord(engine::RecordBuilder<R>&)` as objects;
// references as null or {"ref": "path"} where the path is "/"-separated from
// the template's root ("" is the root itself), see Template.h.
#include <concepts>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class GameObject;

namespace detail {
// Defined in GameObject.h; dependent so that this header needs GameObject
// only where a reference field is read.
template <class T>
Ref<T> FindComponentOn(GameObject& object);
}  // namespace detail

// Resolves references while a template is read. In checking mode nothing is
// built: paths and component kinds are only validated.
class FieldReader {
public:
    virtual ~FieldReader() = default;
    // Tells codecs which of the two calls below to use. Reference fields are the ones that ask;
    // the other codecs read the same way in both modes.
    virtual bool checking() const = 0;
    // Apply mode: the object at path in the hierarchy being built; throws
    // FieldError when there is none.
    virtual GameObject& ResolveObject(const std::string& path) = 0;
    // Check mode: throws FieldError unless path names an object that has (or
    // will have) a component of componentType (nullptr: any object).
    virtual void CheckReference(const std::string& path, const ComponentType* componentType) = 0;
};

// Originals to copies while a live hierarchy is cloned.
class CloneMap {
public:
    // Neither pointer is owned. Adding the same original again replaces its copy.
    void Add(const Object* original, Object* copy) { map_[original] = copy; }
    // The copy of the referenced object when it lies inside the cloned
    // hierarchy; the reference unchanged otherwise.
    template <class T>
    Ref<T> Map(const Ref<T>& original) const {
        // Looks up by object identity, so a reference from one cloned child to another ends up at
        // the copied sibling, while one to an object outside the hierarchy still points at the
        // shared original.
        auto it = map_.find(original.Key());
        if (it == map_.end() || original.IsNull()) return original;
        // Gives a null reference if the registered copy is not a T.
        return Ref<T>(dynamic_cast<T*>(it->second));
    }

private:
    std::unordered_map<const void*, Object*> map_;
};

// Declared but not defined, so a field of a type without a specialization below fails to compile
// instead of being skipped at run time. A specialization supplies label, Read, which throws
// FieldError on bad JSON, and Copy.
template <class T, class Enable = void>
struct FieldCodec;

template <class R>
class RecordBuilder;

namespace detail {
[[noreturn]] void ThrowFieldType(const char* expected, const nlohmann::json& value);
std::string PrefixFieldError(const std::string& where, const std::exception& e);
void ReadNumbers(const nlohmann::json& value, float* out, std::size_t minCount, std::size_t maxCount,
                 const char* expected);
}  // namespace detail

// Strict on purpose of the format: 0, 1 and "true" are rejected, as only JSON true and false count
// as booleans.
template <>
struct FieldCodec<bool> {
    static constexpr const char* label = "bool";
    static void Read(const nlohmann::json& j, bool& out, FieldReader&) {
        if (!j.is_boolean()) detail::ThrowFieldType("a boolean", j);
        out = j.get<bool>();
    }
    static void Copy(const bool& s, bool& d, const CloneMap&) { d = s; }
};

// bool is an integral type in C++, so it is excluded here to leave its own specialization the only
// match.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr const char* label = "integer";
    static void Read(const nlohmann::json& j, T& out, FieldReader&) {
        // Tested first because is_number_integer also holds for unsigned values, and one above the
        // int64 maximum would not survive the signed path. Comparing as uint64 before the cast
        // stops wrapping: 300 for a std::uint8_t exceeds 255 and throws instead of becoming 44.
        if (j.is_number_unsigned()) {
            auto v = j.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                detail::ThrowFieldType("an integer in range", j);
            out = static_cast<T>(v);
        } else if (j.is_number_integer()) {
            auto v = j.get<std::int64_t>();
            // Signed targets check both ends: -129 for a std::int8_t lies below -128 and throws.
            // For an unsigned target the lower bound is zero, so -1 is refused.
            if constexpr (std::is_signed_v<T>) {
                if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                    detail::ThrowFieldType("an integer in range", j);
            } else {
                if (v < 0) detail::ThrowFieldType("a non-negative integer", j);
            }
            out = static_cast<T>(v);
        } else {
            // Reached by non-numbers and by floating-point values, so 5.0 is refused even though
            // it has no fraction.
            detail::ThrowFieldType("an integer", j);
        }
    }
    static void Copy(const T& s, T& d, const CloneMap&) { d = s; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr const char* label = "number";
    static void Read(const nlohmann::json& j, T& out, FieldReader&) {
        // Integers are accepted too: 3 reads as 3.0.
        if (!j.is_number()) detail::ThrowFieldType("a number", j);
        out = j.get<T>();
    }
    static void Copy(const T& s, T& d, const CloneMap&) { d = s; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr const char* label = "enumeration (integer)";
    static void Read(const nlohmann::json& j, T& out, FieldReader& r) {
        std::underlying_type_t<T> raw{};
        // Reading through the underlying type brings its range check along. Whether the number
        // matches a named enumerator is not checked, so code using the field must cope with values
        // that have no name.
        FieldCodec<std::underlying_type_t<T>>::Read(j, raw, r);
        out = static_cast<T>(raw);
    }
    static void Copy(const T& s, T& d, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<std::string> {
    static constexpr const char* label = "string";
    static void Read(const nlohmann::json& j, std::string& out, FieldReader&) {
        if (!j.is_string()) detail::ThrowFieldType("a string", j);
        out = j.get<std::string>();
    }
    static void Copy(const std::string& s, std::string& d, const CloneMap&) { d = s; }
};

template <>
struct FieldCodec<Vector2> {
    static constexpr const char* label = "Vector2";
    static void Read(const nlohmann::json& j, Vector2& out, FieldReader&) {
        // Here and in the three codecs after Vector2, the numbers are written through a pointer to
        // the first component. The math types must therefore keep their components as adjacent
        // floats in the order of the JSON array.
        detail::ReadNumbers(j, &out.x, 2, 2, "an array of 2 numbers");
    }
    static void Copy(const Vector2& s, Vector2& d, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Vector3> {
    static constexpr const char* label = "Vector3";
    static void Read(const nlohmann::json& j, Vector3& out, FieldReader&) {
        detail::ReadNumbers(j, &out.x, 3, 3, "an array of 3 numbers");
    }
    static void Copy(const Vector3& s, Vector3& d, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Vector4> {
    static constexpr const char* label = "Vector4";
    static void Read(const nlohmann::json& j, Vector4& out, FieldReader&) {
        detail::ReadNumbers(j, &out.x, 4, 4, "an array of 4 numbers");
    }
    static void Copy(const Vector4& s, Vector4& d, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Quaternion> {
    static constexpr const char* label = "Quaternion";
    static void Read(const nlohmann::json& j, Quaternion& out, FieldReader&) {
        detail::ReadNumbers(j, &out.x, 4, 4, "an array of 4 numbers (x, y, z, w)");
    }
    static void Copy(const Quaternion& s, Quaternion& d, const CloneMap&) { d = s; }
};
template <>
struct FieldCodec<Color> {
    static constexpr const char* label = "Color";
    static void Read(const nlohmann::json& j, Color& out, FieldReader&) {
        // Set before reading because a three-number array leaves the fourth slot alone: [0.2, 0.4,
        // 0.6] gives alpha 1, while a fourth number overwrites it.
        out.a = 1;
        detail::ReadNumbers(j, &out.r, 3, 4, "an array of 3 or 4 numbers");
    }
    static void Copy(const Color& s, Color& d, const CloneMap&) { d = s; }
};

// Reads and copies element by element through E's codec, so arrays of records, references or
// further arrays work. E must be default-constructible.
template <class E>
struct FieldCodec<std::vector<E>> {
    static constexpr const char* label = "array";
    static void Read(const nlohmann::json& j, std::vector<E>& out, FieldReader& r) {
        if (!j.is_array()) detail::ThrowFieldType("an array", j);
        // The array replaces the old content and is not appended to it. If an element fails, out
        // keeps the elements read before it.
        out.clear();
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            E element{};
            try {
                FieldCodec<E>::Read(j[i], element, r);
            } catch (const FieldError& e) {
                // Adds the index on the way out. A wrong name in the second record arrives as
                // ".name: expected a string, got number 5" and leaves as "[1].name: expected a
                // string, got number 5".
                throw FieldError(detail::PrefixFieldError("[" + std::to_string(i) + "]", e));
            }
            out.push_back(std::move(element));
        }
    }
    static void Copy(const std::vector<E>& s, std::vector<E>& d, const CloneMap& map) {
        d.resize(s.size());
        // Not a plain vector assignment, because references inside the elements have to pass
        // through the map.
        for (std::size_t i = 0; i < s.size(); ++i) FieldCodec<E>::Copy(s[i], d[i], map);
    }
};

// Covers references to game objects and to components; a Ref to some other type matches no codec
// and doesn't compile.
template <class T>
    requires std::is_same_v<T, GameObject> || std::is_base_of_v<Component, T>
struct FieldCodec<Ref<T>> {
    static constexpr const char* label = "reference";
    static void Read(const nlohmann::json& j, Ref<T>& out, FieldReader& r) {
        if (j.is_null()) {
            out = nullptr;
            return;
        }
        auto it = j.is_object() ? j.find("ref") : j.end();
        // The size test refuses extra keys beside "ref", so a misspelled or misplaced setting is
        // reported rather than ignored.
        if (!j.is_object() || it == j.end() || !it->is_string() || j.size() != 1)
            detail::ThrowFieldType("a reference {\"ref\": \"path\"} or null", j);
        const std::string path = it->template get<std::string>();
        // Stays null for a GameObject reference, which tells CheckReference that an object at the
        // path is enough.
        const ComponentType* wanted = nullptr;
        if constexpr (!std::is_same_v<T, GameObject>) wanted = &T::StaticType();
        // Returns before touching out, since in checking mode there is no built object that a
        // reference could point to.
        if (r.checking()) {
            r.CheckReference(path, wanted);
            return;
        }
        GameObject& target = r.ResolveObject(path);
        if constexpr (std::is_same_v<T, GameObject>) {
            out = Ref<T>(&target);
        } else {
            // The path names an object, not a component, so the component is looked up on it by
            // type. Finding none is an error here, unlike an explicit null in the JSON.
            out = detail::FindComponentOn<T>(target);
            if (!out)
                throw FieldError("reference \"" + path + "\": the object has no " + wanted->name() + " component");
        }
    }
    static void Copy(const Ref<T>& s, Ref<T>& d, const CloneMap& map) { d = map.Map(s); }
};

// Chosen for types whose DescribeRecord accepts a RecordBuilder. The bodies of Read and Copy come
// after RecordBuilder because they need its full definition.
template <class R>
    requires requires(RecordBuilder<R>& b) { R::DescribeRecord(b); }
struct FieldCodec<R> {
    static constexpr const char* label = "record";
    static void Read(const nlohmann::json& j, R& out, FieldReader& r);
    static void Copy(const R& s, R& d, const CloneMap& map);
};

// Fields of a plain record type (a designer-set struct inside a component).
template <class R>
class RecordBuilder {
public:
    // C may be a base of R, so a record can also list members it inherits. The lambdas keep the
    // member pointer and hide M, which lets fields of different types share one entry list.
    template <class M, class C>
        requires std::is_base_of_v<C, R>
    RecordBuilder& Field(std::string name, M C::*member) {
        entries_.push_back(Entry{std::move(name),
                                 [member](const nlohmann::json& j, R& out, FieldReader& r) {
                                     FieldCodec<M>::Read(j, out.*member, r);
                                 },
                                 [member](const R& s, R& d, const CloneMap& map) {
                                     FieldCodec<M>::Copy(s.*member, d.*member, map);
                                 }});
        return *this;
    }

    struct Entry {
        std::string name;
        std::function<void(const nlohmann::json&, R&, FieldReader&)> read;
        std::function<void(const R&, R&, const CloneMap&)> copy;
    };
    // DescribeRecord runs once per record type, at the first use, and the list is then shared by
    // reads and copies. The description must therefore not depend on state that changes later.
    static const std::vector<Entry>& Entries() {
        static const std::vector<Entry> entries = [] {
            RecordBuilder<R> b;
            R::DescribeRecord(b);
            return std::move(b.entries_);
        }();
        return entries;
    }

private:
    std::vector<Entry> entries_;
};

template <class R>
    requires requires(RecordBuilder<R>& b) { R::DescribeRecord(b); }
void FieldCodec<R>::Read(const nlohmann::json& j, R& out, FieldReader& r) {
    if (!j.is_object()) detail::ThrowFieldType("an object", j);
    const auto& entries = RecordBuilder<R>::Entries();
    // Walks the keys of the JSON, not the described fields: a field left out keeps the value out
    // already had, normally the record's member default, and a key without an entry is an error.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const typename RecordBuilder<R>::Entry* entry = nullptr;
        for (const auto& e : entries)
            if (e.name == it.key()) entry = &e;
        if (!entry) throw FieldError("unknown field \"" + it.key() + "\"");
        try {
            entry->read(it.value(), out, r);
        } catch (const FieldError& e) {
            // The leading dot lets PrefixFieldError join nested places without a colon between
            // them, as in ".pos.name".
            throw FieldError(detail::PrefixFieldError("." + it.key(), e));
        }
    }
}

template <class R>
    requires requires(RecordBuilder<R>& b) { R::DescribeRecord(b); }
void FieldCodec<R>::Copy(const R& s, R& d, const CloneMap& map) {
    // Copies the described fields only; a member missing from DescribeRecord keeps the
    // destination's own value.
    for (const auto& e : RecordBuilder<R>::Entries()) e.copy(s, d, map);
}

// Describes a component type's fields and message handlers.
template <class T>
class ComponentTypeBuilder {
public:
    explicit ComponentTypeBuilder(ComponentType& type) : type_(type) {}

    template <class M, class C>
        requires std::is_base_of_v<C, T>
    ComponentTypeBuilder& Field(std::string name, M C::*member) {
        FieldInfo info;
        info.name = std::move(name);
        info.typeLabel = FieldCodec<M>::label;
        // The cast to T is unchecked, so callers must pass a component that really is a T. The
        // same holds for copy and for the message handlers.
        info.read = [member](Component& target, const nlohmann::json& j, FieldReader& r) {
            FieldCodec<M>::Read(j, static_cast<T&>(target).*member, r);
        };
        // Reads into a throwaway value, so JSON can be validated with the very rules of read but
        // without a component. This requires M to be default-constructible.
        info.check = [](const nlohmann::json& j, FieldReader& r) {
            M scratch{};
            FieldCodec<M>::Read(j, scratch, r);
        };
        info.copy = [member](const Component& s, Component& d, const CloneMap& map) {
            FieldCodec<M>::Copy(static_cast<const T&>(s).*member, static_cast<T&>(d).*member, map);
        };
        type_.AddField(std::move(info));
        return *this;
    }

    // The three Message overloads accept handlers taking a string view, a string or nothing, and
    // wrap each in the one signature the type stores. A view handler must copy the text if it
    // keeps it.
    template <class C>
        requires std::is_base_of_v<C, T>
    ComponentTypeBuilder& Message(std::string method, void (C::*handler)(std::string_view)) {
        type_.AddMessage(std::move(method), [handler](Component& c, std::string_view arg) {
            (static_cast<T&>(c).*handler)(arg);
        });
        return *this;
    }
    template <class C>
        requires std::is_base_of_v<C, T>
    ComponentTypeBuilder& Message(std::string method, void (C::*handler)(const std::string&)) {
        // Builds a string for the length of the call, since a string_view does not convert to one
        // implicitly.
        type_.AddMessage(std::move(method), [handler](Component& c, std::string_view arg) {
            (static_cast<T&>(c).*handler)(std::string(arg));
        });
        return *this;
    }
    template <class C>
        requires std::is_base_of_v<C, T>
    ComponentTypeBuilder& Message(std::string method, void (C::*handler)()) {
        // The argument sent with the message is dropped.
        type_.AddMessage(std::move(method), [handler](Component& c, std::string_view) { (static_cast<T&>(c).*handler)(); });
        return *this;
    }

private:
    ComponentType& type_;
};

namespace detail {
// Base is the direct base named by the caller. Asking for its StaticType first gives the new type
// a base descriptor to link to.
template <class T, class Base>
const ComponentType& RegisterComponentType() {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    const ComponentType* base = &Base::StaticType();
    ComponentType::Factory factory;
    // Abstract types and those without a default constructor get an empty factory: they are still
    // registered, and can be named as a base or in a reference.
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        factory = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
    }
    std::string name = TypeName<T>();
    // Must come before the call below, which moves name away.
    std::string library = LibraryOfTypeName(name);
    ComponentType& type = TypeRegistry::RegisterComponent(
        std::move(name), std::move(library), base, std::move(factory),
        [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
    // DescribeType is optional. One inherited from a base and written for the base's own builder
    // does not match, because ComponentTypeBuilder<T> is an unrelated type, so such a type adds no
    // fields of its own here.
    if constexpr (requires(ComponentTypeBuilder<T>& b) { T::DescribeType(b); }) {
        ComponentTypeBuilder<T> builder(type);
        T::DescribeType(builder);
    }
    return type;
}
}  // namespace detail

}  // namespace engine
