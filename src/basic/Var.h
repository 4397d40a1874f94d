#pragma once
// Typed variables: one value of one kind that converts whenever it is
// written or read as another kind. They are the elements of VarStore, the
// argument pack components and scripts hand each other.
//
// Every kind answers the whole IVar interface; what a kind does not keep it
// answers with the base behaviour (setters change nothing, getters give
// false, 0, "", nothing or the zero vector). Conversions:
//   integral kinds (byte unsigned 8-bit, short 16, int 32, int64): widening
//     keeps the value, narrowing keeps the low bits; floats are truncated
//     toward zero first (NaN gives 0, values beyond 64 bits saturate); texts
//     are parsed at the kind's width (white space around, optional sign), 0
//     when the parse fails or overflows; read as bool only the value 1 is true.
//   bool: integers are true exactly at 1, floats above 0.01f, texts by
//     "true"/"false" in any case; it reads as 1/0 and "true"/"false".
//   float, double: read as bool above 1e-5f; texts parse as numbers.
//   texts (string, wide string, UTF-8 string: all UTF-8 here): numbers give
//     their shortest round-trip text, bools "true"/"false"; read as bool a
//     non-empty text is true ("false" too); numeric reads parse.
//   bytes, object, engine object, vector, delegate: see each class.
// A missing text (nil from a script) is kept as the empty text: no read
// tells the two apart.
//
// What the object variable holds (VarObject): nothing, a boxed scalar of its
// own C++ type, a text, a byte array, an engine object, or any other
// reference (OtherObject: a script value, or the plain object a copy of an
// empty object variable gets), kept alive by the variable.
// The delegate variable holds a VarDelegate: a callback taking a store.
//
// Ownership: variables live in std::shared_ptr (CreateVar); Destroy hands
// the variable back to its kind's pool, which clears it and refuses a
// release of the variable just released. Thread: main thread; the pools
// lock themselves.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "basic/CObjectPool.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace tideshell::BasicLib {

class VarStore;

// Kind codes, in the order scripts know them. 8 and 14 have no class.
struct VarType {
    static constexpr std::uint8_t VT_NONE = 0;
    static constexpr std::uint8_t VT_BOOL = 1;
    static constexpr std::uint8_t VT_INT = 2;
    static constexpr std::uint8_t VT_INT64 = 3;
    static constexpr std::uint8_t VT_FLOAT = 4;
    static constexpr std::uint8_t VT_DOUBLE = 5;
    static constexpr std::uint8_t VT_STRING = 6;
    static constexpr std::uint8_t VT_WIDESTR = 7;
    static constexpr std::uint8_t VT_UNIQUEID = 8;
    static constexpr std::uint8_t VT_OBJECT = 9;
    static constexpr std::uint8_t VT_BYTES = 10;
    static constexpr std::uint8_t VT_BYTE = 11;
    static constexpr std::uint8_t VT_SHORT = 12;
    static constexpr std::uint8_t VT_UOBJECT = 13;
    static constexpr std::uint8_t VT_EVENT = 14;
    static constexpr std::uint8_t VT_VECTOR3 = 15;
    static constexpr std::uint8_t VT_DELEGATE = 16;
    static constexpr std::uint8_t VT_UTF8STRING = 17;
};

// A byte array that may be shared with the caller (BytesVar without dump).
using ByteArray = std::shared_ptr<std::vector<std::uint8_t>>;
// An engine object; it can be destroyed while referenced.
using EngineObject = engine::Ref<engine::Object>;
using VarDelegate = std::function<void(const std::shared_ptr<VarStore>&)>;

// Reading an object variable as a kind its box does not hold.
class InvalidCastError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Any reference the basic library does not know by type.
struct OtherObject {
    std::shared_ptr<const void> pointer;
    const std::type_info* type = nullptr;
    std::string text;  // its text form

    template <class T>
    static OtherObject Of(std::shared_ptr<const T> object, std::string text) {
        return {std::move(object), &typeid(T), std::move(text)};
    }
    // The object as T, or null when it is of another type.
    template <class T>
    std::shared_ptr<const T> As() const {
        if (!type || *type != typeid(T)) return nullptr;
        return std::static_pointer_cast<const T>(pointer);
    }
    // A new object holding nothing ("Object").
    static OtherObject NewPlain();
    bool operator==(const OtherObject& other) const { return pointer == other.pointer; }
};

using VarObject = std::variant<std::monostate, bool, std::uint8_t, std::int16_t, std::int32_t, std::int64_t, float,
                               double, std::string, ByteArray, EngineObject, OtherObject>;

// Text form of an engine object: "name (Type)" for scene objects and
// components, the type name otherwise, "null" once destroyed.
std::string EngineObjectText(const EngineObject& object);
// Text form of an object: scalars as their text, texts themselves, byte
// arrays "Byte[]", "" for nothing.
std::string ObjectText(const VarObject& object);

class IVar : public std::enable_shared_from_this<IVar> {
public:
    virtual ~IVar() = default;

    virtual std::uint8_t GetVarType() const { return VarType::VT_NONE; }
    virtual void Clear() {}
    // Back to the kind's pool (the variable must live in a shared_ptr).
    virtual void Destroy() {}

    virtual void SetBool(bool) {}
    virtual void SetByte(std::uint8_t) {}
    virtual void SetShort(std::int16_t) {}
    virtual void SetInt(std::int32_t) {}
    virtual void SetInt64(std::int64_t) {}
    virtual void SetFloat(float) {}
    virtual void SetDouble(double) {}
    virtual void SetString(const std::string&) {}
    virtual void SetWideStr(const std::string&) {}
    virtual void SetUtf8String(const std::string&) {}
    // start and count are accepted for the callers' sake; no kind uses them.
    virtual void SetBytes(const ByteArray&, bool /*bdump*/, int /*start*/, int /*count*/) {}
    virtual void SetObject(const VarObject&) {}
    virtual void SetUObject(const EngineObject&) {}
    virtual void SetVector3(engine::Vector3) {}
    virtual void SetDelegate(const VarDelegate&) {}

    virtual bool GetBool() const { return false; }
    virtual std::uint8_t GetByte() const { return 0; }
    virtual std::int16_t GetShort() const { return 0; }
    virtual std::int32_t GetInt() const { return 0; }
    virtual std::int64_t GetInt64() const { return 0; }
    virtual float GetFloat() const { return 0; }
    virtual double GetDouble() const { return 0; }
    virtual std::string GetString() const { return {}; }
    virtual std::string GetWideStr() const { return {}; }
    virtual std::string GetUtf8String() const { return {}; }
    virtual ByteArray GetBytes() const { return nullptr; }
    virtual VarObject GetObject() const { return {}; }
    virtual EngineObject GetUObject() const { return {}; }
    virtual engine::Vector3 GetVector3() const { return {}; }
    virtual VarDelegate GetDelegate() const { return {}; }

protected:
    IVar() = default;
};

namespace detail {

// Pooling shared by every kind: CreateVar takes from the kind's pool (a
// released variable was cleared on release), CollectVar gives back.
template <class Kind>
class PooledVar : public IVar {
public:
    using Pointer = std::shared_ptr<Kind>;

    // The kind's pool (deduced: Kind is incomplete where this is declared).
    static auto& mVarStores() {
        static CObjectPool<Kind> pool({}, [](Kind& var) { var.Clear(); });
        return pool;
    }
    static Pointer CreateVar() { return mVarStores().Get(); }
    template <class V>
    static Pointer CreateVar(const V& value) {
        Pointer var = CreateVar();
        var->SetOwn(value);
        return var;
    }
    static void CollectVar(Pointer var) { mVarStores().Release(std::move(var)); }
    void Destroy() override { CollectVar(std::static_pointer_cast<Kind>(shared_from_this())); }
};

// The value of an integral kind after a float, truncated toward zero.
std::int64_t TruncateToInt64(double value);
// Parses text at T's width; 0 when it fails or overflows.
template <class T>
T ParseInteger(const std::string& text);
double ParseFloating(const std::string& text);
bool ParseBool(const std::string& text);
std::string NumberText(double value);
std::string NumberText(float value);

// The numeric kinds: integral ones (T an integer) and floating ones.
template <class Kind, class T, std::uint8_t Code>
class NumberVar : public PooledVar<Kind> {
    static constexpr bool kFloating = std::is_floating_point_v<T>;

    // A float stored in an integral kind, or a floating value read as an
    // integer: truncated toward zero, then narrowed.
    template <class To, class From>
    static To Converted(From value) {
        if constexpr (std::is_floating_point_v<From> && !std::is_floating_point_v<To>) {
            return static_cast<To>(TruncateToInt64(value));
        } else {
            return static_cast<To>(value);
        }
    }

public:
    NumberVar() = default;
    explicit NumberVar(T value) : mValue(value) {}
    T mValue = 0;

    std::uint8_t GetVarType() const override { return Code; }
    void Clear() override { mValue = 0; }
    void SetOwn(T value) { mValue = value; }

    void SetBool(bool v) override { mValue = v ? 1 : 0; }
    void SetByte(std::uint8_t v) override { mValue = static_cast<T>(v); }
    void SetShort(std::int16_t v) override { mValue = static_cast<T>(v); }
    void SetInt(std::int32_t v) override { mValue = static_cast<T>(v); }
    void SetInt64(std::int64_t v) override { mValue = static_cast<T>(v); }
    void SetFloat(float v) override { mValue = Converted<T>(v); }
    void SetDouble(double v) override { mValue = Converted<T>(v); }
    void SetString(const std::string& v) override { mValue = Parsed(v); }
    void SetWideStr(const std::string& v) override { mValue = Parsed(v); }
    void SetBytes(const ByteArray& v, bool, int, int) override { mValue = v && !v->empty() ? 1 : 0; }
    void SetObject(const VarObject& v) override { mValue = v.index() != 0 ? 1 : 0; }
    void SetUObject(const EngineObject& v) override { mValue = v ? 1 : 0; }

    // Integers read as true only at 1; floating kinds above the
    // single-precision threshold, compared at the kind's precision.
    bool GetBool() const override {
        if constexpr (kFloating) return mValue > static_cast<T>(0.00001f);
        else return mValue == 1;
    }
    std::uint8_t GetByte() const override { return Converted<std::uint8_t>(mValue); }
    std::int16_t GetShort() const override { return Converted<std::int16_t>(mValue); }
    std::int32_t GetInt() const override { return Converted<std::int32_t>(mValue); }
    std::int64_t GetInt64() const override { return Converted<std::int64_t>(mValue); }
    float GetFloat() const override { return static_cast<float>(mValue); }
    double GetDouble() const override { return static_cast<double>(mValue); }
    std::string GetString() const override {
        if constexpr (kFloating) return NumberText(mValue);
        else return std::to_string(mValue);
    }
    std::string GetWideStr() const override { return GetString(); }

private:
    static T Parsed(const std::string& text) {
        if constexpr (kFloating) return static_cast<T>(ParseFloating(text));
        else return ParseInteger<T>(text);
    }
};

// The three text kinds; Utf8 adds SetUtf8String and GetUtf8String.
template <class Kind, std::uint8_t Code>
class TextVar : public PooledVar<Kind> {
public:
    TextVar() = default;
    explicit TextVar(std::string value) : mValue(std::move(value)) {}
    std::string mValue;

    std::uint8_t GetVarType() const override { return Code; }
    void Clear() override { mValue.clear(); }
    void SetOwn(const std::string& value) { mValue = value; }

    void SetBool(bool v) override { mValue = v ? "true" : "false"; }
    void SetByte(std::uint8_t v) override { mValue = std::to_string(v); }
    void SetShort(std::int16_t v) override { mValue = std::to_string(v); }
    void SetInt(std::int32_t v) override { mValue = std::to_string(v); }
    void SetInt64(std::int64_t v) override { mValue = std::to_string(v); }
    void SetFloat(float v) override { mValue = NumberText(v); }
    void SetDouble(double v) override { mValue = NumberText(v); }
    void SetString(const std::string& v) override { mValue = v; }
    void SetWideStr(const std::string& v) override { mValue = v; }
    void SetBytes(const ByteArray& v, bool, int, int) override {
        mValue = v && !v->empty() ? std::string(v->begin(), v->end()) : std::string();
    }
    void SetObject(const VarObject& v) override { mValue = ObjectText(v); }
    void SetUObject(const EngineObject& v) override { mValue = v ? EngineObjectText(v) : std::string(); }

    bool GetBool() const override { return !mValue.empty(); }
    std::uint8_t GetByte() const override { return ParseInteger<std::uint8_t>(mValue); }
    std::int16_t GetShort() const override { return ParseInteger<std::int16_t>(mValue); }
    std::int32_t GetInt() const override { return ParseInteger<std::int32_t>(mValue); }
    std::int64_t GetInt64() const override { return ParseInteger<std::int64_t>(mValue); }
    float GetFloat() const override { return static_cast<float>(ParseFloating(mValue)); }
    double GetDouble() const override { return ParseFloating(mValue); }
    std::string GetString() const override { return mValue; }
    std::string GetWideStr() const override { return mValue; }
    ByteArray GetBytes() const override {
        if (mValue.empty()) return nullptr;
        return std::make_shared<std::vector<std::uint8_t>>(mValue.begin(), mValue.end());
    }
};

}  // namespace detail

class BoolVar final : public detail::PooledVar<BoolVar> {
public:
    BoolVar() = default;
    explicit BoolVar(bool value) : mValue(value) {}
    bool mValue = false;

    std::uint8_t GetVarType() const override { return VarType::VT_BOOL; }
    void Clear() override { mValue = false; }
    void SetOwn(bool value) { mValue = value; }

    void SetBool(bool v) override { mValue = v; }
    void SetByte(std::uint8_t v) override { mValue = v == 1; }
    void SetShort(std::int16_t v) override { mValue = v == 1; }
    void SetInt(std::int32_t v) override { mValue = v == 1; }
    void SetInt64(std::int64_t v) override { mValue = v == 1; }
    void SetFloat(float v) override { mValue = v > 0.01f; }
    void SetDouble(double v) override { mValue = v > static_cast<double>(0.01f); }
    void SetString(const std::string& v) override { mValue = detail::ParseBool(v); }
    void SetWideStr(const std::string& v) override { mValue = detail::ParseBool(v); }
    void SetBytes(const ByteArray& v, bool, int, int) override { mValue = v && !v->empty(); }
    void SetObject(const VarObject& v) override { mValue = v.index() != 0; }
    void SetUObject(const EngineObject& v) override { mValue = static_cast<bool>(v); }

    bool GetBool() const override { return mValue; }
    std::uint8_t GetByte() const override { return mValue ? 1 : 0; }
    std::int16_t GetShort() const override { return mValue ? 1 : 0; }
    std::int32_t GetInt() const override { return mValue ? 1 : 0; }
    std::int64_t GetInt64() const override { return mValue ? 1 : 0; }
    float GetFloat() const override { return mValue ? 1.0f : 0.0f; }
    double GetDouble() const override { return mValue ? 1.0 : 0.0; }
    std::string GetString() const override { return mValue ? "true" : "false"; }
    std::string GetWideStr() const override { return GetString(); }
};

class ByteVar final : public detail::NumberVar<ByteVar, std::uint8_t, VarType::VT_BYTE> {
public:
    using NumberVar::NumberVar;
};
class ShortVar final : public detail::NumberVar<ShortVar, std::int16_t, VarType::VT_SHORT> {
public:
    using NumberVar::NumberVar;
};
class IntVar final : public detail::NumberVar<IntVar, std::int32_t, VarType::VT_INT> {
public:
    using NumberVar::NumberVar;
};
class Int64Var final : public detail::NumberVar<Int64Var, std::int64_t, VarType::VT_INT64> {
public:
    using NumberVar::NumberVar;
};
class FloatVar final : public detail::NumberVar<FloatVar, float, VarType::VT_FLOAT> {
public:
    using NumberVar::NumberVar;
};
class DoubleVar final : public detail::NumberVar<DoubleVar, double, VarType::VT_DOUBLE> {
public:
    using NumberVar::NumberVar;
};
class StringVar final : public detail::TextVar<StringVar, VarType::VT_STRING> {
public:
    using TextVar::TextVar;
};
class WideStrVar final : public detail::TextVar<WideStrVar, VarType::VT_WIDESTR> {
public:
    using TextVar::TextVar;
};
class Utf8StringVar final : public detail::TextVar<Utf8StringVar, VarType::VT_UTF8STRING> {
public:
    using TextVar::TextVar;
    void SetUtf8String(const std::string& v) override { mValue = v; }
    std::string GetUtf8String() const override { return mValue; }
};

// Holds a byte array. With dump a private copy is stored, without it the
// caller's array itself (later changes to it show through GetBytes).
// Texts are stored as their UTF-8 bytes; an object must be a byte array
// (InvalidCastError otherwise). Scalars, no array, an empty text and no
// object store nothing: the held array stays.
class BytesVar final : public detail::PooledVar<BytesVar> {
public:
    BytesVar() = default;
    explicit BytesVar(ByteArray value) : mValue(std::move(value)) {}
    ByteArray mValue;

    std::uint8_t GetVarType() const override { return VarType::VT_BYTES; }
    void Clear() override { mValue = nullptr; }
    void SetOwn(const ByteArray& value) { SetBytes(value, false, 0, 0); }

    void SetString(const std::string& v) override;
    void SetWideStr(const std::string& v) override { SetString(v); }
    void SetBytes(const ByteArray& v, bool bdump, int start, int count) override;
    void SetObject(const VarObject& v) override;

    bool GetBool() const override { return mValue != nullptr; }
    std::string GetString() const override;
    std::string GetWideStr() const override { return GetString(); }
    ByteArray GetBytes() const override { return mValue; }
    VarObject GetObject() const override;
};

// A dynamic box: scalars keep their own type, references are stored as
// given. Reading a scalar or text of another type than the box holds is an
// InvalidCastError; reading from an empty box gives the default.
class ObjectVar final : public detail::PooledVar<ObjectVar> {
public:
    ObjectVar() = default;
    explicit ObjectVar(VarObject value) : mValue(std::move(value)) {}
    VarObject mValue;

    std::uint8_t GetVarType() const override { return VarType::VT_OBJECT; }
    void Clear() override { mValue = std::monostate{}; }
    void SetOwn(const VarObject& value) { mValue = value; }

    void SetBool(bool v) override { mValue = v; }
    void SetByte(std::uint8_t v) override { mValue = v; }
    void SetShort(std::int16_t v) override { mValue = v; }
    void SetInt(std::int32_t v) override { mValue = v; }
    void SetInt64(std::int64_t v) override { mValue = v; }
    void SetFloat(float v) override { mValue = v; }
    void SetDouble(double v) override { mValue = v; }
    void SetString(const std::string& v) override { mValue = v; }
    void SetWideStr(const std::string& v) override { mValue = v; }
    void SetBytes(const ByteArray& v, bool, int, int) override;
    void SetObject(const VarObject& v) override { mValue = v; }
    void SetUObject(const EngineObject& v) override;

    bool GetBool() const override { return Unbox<bool>("Boolean"); }
    std::uint8_t GetByte() const override { return Unbox<std::uint8_t>("Byte"); }
    std::int16_t GetShort() const override { return Unbox<std::int16_t>("Int16"); }
    std::int32_t GetInt() const override { return Unbox<std::int32_t>("Int32"); }
    std::int64_t GetInt64() const override { return Unbox<std::int64_t>("Int64"); }
    float GetFloat() const override { return Unbox<float>("Single"); }
    double GetDouble() const override { return Unbox<double>("Double"); }
    std::string GetString() const override { return Unbox<std::string>("String"); }
    std::string GetWideStr() const override { return GetString(); }
    ByteArray GetBytes() const override { return Unbox<ByteArray>("Byte[]"); }
    VarObject GetObject() const override { return mValue; }
    EngineObject GetUObject() const override { return Unbox<EngineObject>("engine object"); }

private:
    template <class T>
    T Unbox(const char* wanted) const {
        if (mValue.index() == 0) return T{};
        if (const T* value = std::get_if<T>(&mValue)) return *value;
        throw InvalidCastError(std::string("Specified cast is not valid: the object holds no ") + wanted);
    }
};

// References an engine object. Only SetUObject stores; scalar reads give 1,
// 1.0 or true while the object is alive.
class UObjectVar final : public detail::PooledVar<UObjectVar> {
public:
    UObjectVar() = default;
    explicit UObjectVar(EngineObject value) : mValue(std::move(value)) {}
    EngineObject mValue;

    std::uint8_t GetVarType() const override { return VarType::VT_UOBJECT; }
    void Clear() override { mValue = nullptr; }
    void SetOwn(const EngineObject& value) { mValue = value; }
    void SetUObject(const EngineObject& v) override { mValue = v; }

    bool GetBool() const override { return Alive(); }
    std::uint8_t GetByte() const override { return Alive() ? 1 : 0; }
    std::int16_t GetShort() const override { return Alive() ? 1 : 0; }
    std::int32_t GetInt() const override { return Alive() ? 1 : 0; }
    std::int64_t GetInt64() const override { return Alive() ? 1 : 0; }
    float GetFloat() const override { return Alive() ? 1.0f : 0.0f; }
    double GetDouble() const override { return Alive() ? 1.0 : 0.0; }
    std::string GetString() const override { return Alive() ? EngineObjectText(mValue) : std::string(); }
    std::string GetWideStr() const override { return GetString(); }
    EngineObject GetUObject() const override { return mValue; }

private:
    bool Alive() const { return static_cast<bool>(mValue); }
};

// Keeps a vector; every other setter stores the zero vector, every other
// getter answers the default.
class Vector3Var final : public detail::PooledVar<Vector3Var> {
public:
    Vector3Var() = default;
    explicit Vector3Var(engine::Vector3 value) : mValue(value) {}
    engine::Vector3 mValue;

    std::uint8_t GetVarType() const override { return VarType::VT_VECTOR3; }
    void Clear() override { mValue = {}; }
    void SetOwn(engine::Vector3 value) { mValue = value; }

    void SetBool(bool) override { Clear(); }
    void SetByte(std::uint8_t) override { Clear(); }
    void SetShort(std::int16_t) override { Clear(); }
    void SetInt(std::int32_t) override { Clear(); }
    void SetInt64(std::int64_t) override { Clear(); }
    void SetFloat(float) override { Clear(); }
    void SetDouble(double) override { Clear(); }
    void SetString(const std::string&) override { Clear(); }
    void SetWideStr(const std::string&) override { Clear(); }
    void SetBytes(const ByteArray&, bool, int, int) override { Clear(); }
    void SetObject(const VarObject&) override { Clear(); }
    void SetUObject(const EngineObject&) override { Clear(); }
    void SetVector3(engine::Vector3 v) override { mValue = v; }
    engine::Vector3 GetVector3() const override { return mValue; }
};

class DelegateVar final : public detail::PooledVar<DelegateVar> {
public:
    DelegateVar() = default;
    explicit DelegateVar(VarDelegate value) : mValue(std::move(value)) {}
    VarDelegate mValue;

    std::uint8_t GetVarType() const override { return VarType::VT_DELEGATE; }
    void Clear() override { mValue = nullptr; }
    void SetOwn(const VarDelegate& value) { mValue = value; }
    void SetDelegate(const VarDelegate& v) override { mValue = v; }
    VarDelegate GetDelegate() const override { return mValue; }
};

}  // namespace tideshell::BasicLib
