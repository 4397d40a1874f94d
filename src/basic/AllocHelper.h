#pragma once
// AllocHelper: the factory the scripts and the window base use for engine
// value types with defaults, objects by type name, arrays and collections.
// Types are resolved by name through the engine's type registry, looking
// first in the basic library (names beginning "BasicLib") or the launch
// library, then in every library in registration order.
//
// Thread: main thread (the type registry is). Init is called once by the
// scripts before names are resolved; until then every library is searched
// in order.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Math.h"

namespace engine {
class ComponentType;
struct PlainType;
}  // namespace engine

namespace tideshell {

class AllocHelper {
public:
    static constexpr std::string_view BASICLIB_NAME = "BasicLib";

    // A type found by name: a component type or a plain type.
    struct TypeRef {
        const engine::ComponentType* component = nullptr;
        const engine::PlainType* plain = nullptr;
        explicit operator bool() const { return component || plain; }
        const std::string& Name() const;
        const std::string& Library() const;
        // A new instance, or nullptr when the type cannot be created by name.
        std::shared_ptr<void> Create() const;
    };

    // launchLib: the registry library of the application's own types.
    static void Init(std::string launchLib);
    static const std::string& s_LaunchLib() { return launchLib_; }
    static const std::string& s_BasicLib() { return basicLib_; }

    static engine::Vector2 CreateVector2(float x = 0, float y = 0) { return {x, y}; }
    static engine::Vector3 CreateVector3(float x = 0, float y = 0, float z = 0) { return {x, y, z}; }
    static engine::Vector4 CreateVector4(float x = 0, float y = 0, float z = 0, float w = 0) { return {x, y, z, w}; }
    static engine::Color CreateColor() { return {0, 0, 0, 0}; }
    static engine::Color CreateColor(float r, float g, float b, float a = 1) { return {r, g, b, a}; }

    static TypeRef GetType(std::string_view typeName);
    // A new instance of the named type; nullptr when no type is found or it
    // cannot be created.
    static std::shared_ptr<void> CreateVar(std::string_view strTypeName);
    static std::shared_ptr<void> CreateVar(const TypeRef& cType) { return cType.Create(); }
    template <class T>
    static T CreateVar() {
        return T();
    }

    // Sizes may be 32-bit, unsigned 32-bit or 64-bit; a negative size is an
    // std::invalid_argument.
    template <class T, class Size>
    static std::vector<T> CreateArray(Size iSize) {
        return std::vector<T>(Length(iSize));
    }
    // iwidth rows, each still empty (jagged).
    template <class T, class Size>
    static std::vector<std::vector<T>> Create2DArray(Size iwidth) {
        return std::vector<std::vector<T>>(Length(iwidth));
    }
    template <class T, class Size>
    static std::vector<std::vector<T>> CreateArray2D(Size iwidth, Size iheight) {
        return std::vector<std::vector<T>>(Length(iwidth), std::vector<T>(Length(iheight)));
    }
    template <class T, class Size>
    static std::vector<std::vector<std::vector<T>>> CreateArray3D(Size iwidth, Size iheight, Size depth) {
        return std::vector<std::vector<std::vector<T>>>(
            Length(iwidth), std::vector<std::vector<T>>(Length(iheight), std::vector<T>(Length(depth))));
    }

    // capacity <= 0: the default capacity.
    template <class T>
    static std::vector<T> CreateList(int capacity) {
        std::vector<T> list;
        if (capacity > 0) list.reserve(static_cast<std::size_t>(capacity));
        return list;
    }
    template <class T, class Collection>
        requires(!std::is_integral_v<Collection>)
    static std::vector<T> CreateList(const Collection& collection) {
        return std::vector<T>(std::begin(collection), std::end(collection));
    }
    // A deque has no capacity to set: any capacity gives the default.
    template <class T>
    static std::deque<T> CreateQueue(int) {
        return std::deque<T>();
    }
    template <class K, class V>
    static std::unordered_map<K, V> CreateDictionary(int capacity) {
        std::unordered_map<K, V> dictionary;
        if (capacity > 0) dictionary.reserve(static_cast<std::size_t>(capacity));
        return dictionary;
    }
    // comparer: the key hash and equality to use.
    template <class K, class V, class Hash, class Equal>
    static std::unordered_map<K, V, Hash, Equal> CreateDictionary(Hash hash, Equal equal) {
        return std::unordered_map<K, V, Hash, Equal>(0, std::move(hash), std::move(equal));
    }
    template <class K, class V, class Hash, class Equal>
    static std::unordered_map<K, V, Hash, Equal> CreateDictionary(const std::unordered_map<K, V, Hash, Equal>& dictionary) {
        return dictionary;
    }

private:
    template <class Size>
    static std::size_t Length(Size size) {
        static_assert(std::is_integral_v<Size>, "array sizes are integers");
        if constexpr (std::is_signed_v<Size>) {
            if (size < 0) throw std::invalid_argument("array size must not be negative: " + std::to_string(size));
        }
        return static_cast<std::size_t>(size);
    }

    static inline std::string launchLib_;
    static inline std::string basicLib_;
};

}  // namespace tideshell
