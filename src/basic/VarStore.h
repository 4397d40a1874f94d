#pragma once
// VarStore: an ordered list of typed variables with a read cursor, the
// argument pack components and scripts pass each other. Stores are
// recycled through a pool of at most 100.
//
// Ownership: a store owns its elements; Clear and Destroy hand them back to
// their pools. Variables taken out (PopVar, Remove) or put in (AddVar,
// SetVar, Insert) change owner with the call.
//
// Reads by index or cursor are strict: they never convert between kinds. A
// missing element answers the default (with a warning when editor checks
// are on), an element of another kind answers the default and logs
// "VarStore GetX failed. type = " and its kind code. Writes through the
// store's setters convert into the element's existing kind.
//
// Thread: main thread only; no locks.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "basic/Var.h"
#include "basic/VarHelper.h"

namespace tideshell::BasicLib {

class VarStore : public std::enable_shared_from_this<VarStore> {
public:
    using Pointer = std::shared_ptr<VarStore>;
    using VarPointer = std::shared_ptr<IVar>;

    VarStore() { mParams.reserve(8); }
    VarStore(const VarStore&) = delete;
    VarStore& operator=(const VarStore&) = delete;

    // The pool of stores (capacity 100).
    static VarHelper<VarStore>& mVarStores();
    // A store from the pool, cleared.
    static Pointer CreateVarStore();
    // Hands the store to the pool as it is: its elements are destroyed when
    // it is next taken out.
    static void CollectVarStore(Pointer varStore);
    // Whether a read of a missing element logs its warning (the EDITOR flag).
    static void SetEditorChecks(bool on);

    // Clear, then back to the pool (the store must live in a shared_ptr).
    void Destroy();
    // Destroys every element in order, empties the list, Position = 0.
    void Clear();
    std::int32_t GetCount() const { return static_cast<std::int32_t>(mParams.size()); }

    // The element, or null when iIndex is out of range.
    VarPointer GetVar(std::int32_t iIndex) const;
    // Puts var at iIndex (in range only), destroying the element it replaces;
    // storing the element already there changes nothing.
    VarStore& SetVar(std::int32_t iIndex, VarPointer var);
    VarStore& AddVar(VarPointer oData);
    // The last element, taken out without destroying it; null when empty.
    VarPointer PopVar();
    // Takes the element out without destroying it; false when out of range.
    bool Remove(std::int32_t index);
    // Inserts at 0..count; any other index is std::out_of_range.
    void Insert(VarPointer var, std::int32_t position);

    VarStore& AddBool(bool value);
    VarStore& AddByte(std::uint8_t value);
    VarStore& AddShort(std::int16_t value);
    VarStore& AddInt(std::int32_t value);
    VarStore& AddInt64(std::int64_t value);
    VarStore& AddFloat(float value);
    VarStore& AddDouble(double value);
    VarStore& AddString(const std::string& value);
    VarStore& AddWideStr(const std::string& value);
    VarStore& AddUTF8Str(const std::string& value);
    VarStore& AddObject(const VarObject& value);
    VarStore& AddUObject(const EngineObject& value);
    VarStore& AddVector3(engine::Vector3 value);
    VarStore& AddBytes(const ByteArray& byValue, bool bDump, std::int32_t start, std::int32_t count);
    VarStore& AddDelegate(const VarDelegate& value);
    // An IntVar holding the enumeration's numeric value.
    template <class E>
        requires std::is_enum_v<E>
    VarStore& AddEnum(E eValue) {
        return AddInt(static_cast<std::int32_t>(eValue));
    }

    // The element's own setter (it keeps its kind); out of range: nothing.
    VarStore& SetBool(std::int32_t index, bool value);
    VarStore& SetByte(std::int32_t index, std::uint8_t value);
    VarStore& SetShort(std::int32_t index, std::int16_t value);
    VarStore& SetInt(std::int32_t index, std::int32_t value);
    VarStore& SetInt64(std::int32_t index, std::int64_t value);
    VarStore& SetFloat(std::int32_t index, float value);
    VarStore& SetDouble(std::int32_t index, double value);
    VarStore& SetString(std::int32_t index, const std::string& value);
    VarStore& SetWideStr(std::int32_t index, const std::string& value);
    VarStore& SetUTF8Str(std::int32_t index, const std::string& value);
    VarStore& SetObject(std::int32_t index, const VarObject& value);
    VarStore& SetUObject(std::int32_t index, const EngineObject& value);
    VarStore& SetVector3(std::int32_t index, engine::Vector3 value);
    VarStore& SetBytes(std::int32_t index, const ByteArray& value, bool bDump, std::int32_t start, std::int32_t count);
    VarStore& SetDelegate(std::int32_t index, const VarDelegate& value);

    // The element's kind code; VT_NONE when there is none.
    std::uint8_t GetVarType(std::int32_t index) const;

    bool GetBool(std::int32_t index) const;
    std::uint8_t GetByte(std::int32_t index) const;
    std::int16_t GetShort(std::int32_t index) const;
    std::int32_t GetInt(std::int32_t index) const;
    std::int64_t GetInt64(std::int32_t index) const;
    float GetFloat(std::int32_t index) const;
    double GetDouble(std::int32_t index) const;
    std::string GetString(std::int32_t index) const;
    std::string GetWideStr(std::int32_t index) const;
    std::string GetUTF8Str(std::int32_t index) const;
    ByteArray GetBytes(std::int32_t index) const;
    VarObject GetObject(std::int32_t index) const;
    EngineObject GetUObject(std::int32_t index) const;
    engine::Vector3 GetVector3(std::int32_t index) const;
    VarDelegate GetDelegate(std::int32_t index) const;

    // Cursor reads: the element at Position, then Position moves on.
    bool GetBool() { return GetBool(Position++); }
    std::uint8_t GetByte() { return GetByte(Position++); }
    std::int16_t GetShort() { return GetShort(Position++); }
    std::int32_t GetInt() { return GetInt(Position++); }
    std::int64_t GetInt64() { return GetInt64(Position++); }
    float GetFloat() { return GetFloat(Position++); }
    double GetDouble() { return GetDouble(Position++); }
    std::string GetString() { return GetString(Position++); }
    std::string GetWideStr() { return GetWideStr(Position++); }
    std::string GetUTF8Str() { return GetUTF8Str(Position++); }
    ByteArray GetBytes() { return GetBytes(Position++); }
    VarObject GetObject() { return GetObject(Position++); }
    EngineObject GetUObject() { return GetUObject(Position++); }
    engine::Vector3 GetVector3() { return GetVector3(Position++); }
    VarDelegate GetDelegate() { return GetDelegate(Position++); }
    template <class E>
        requires std::is_enum_v<E>
    E GetEnum() {
        return static_cast<E>(GetInt());
    }

    // Appends copies of the source's elements [start, start + count) (see
    // the implementation for what a copy of each kind is).
    void Append(const VarStore& varStore);
    void Append(const VarStore& varStore, std::int32_t start, std::int32_t count);
    void Copy(const VarStore& varStore);
    void Copy(const VarStore& varStore, std::int32_t start, std::int32_t count);
    // A store from the pool holding copies of this one's elements.
    Pointer Clone() const;
    static Pointer Clone(const Pointer& store);

    // The text forms of all elements, joined without separator.
    std::string ToString() const;
    // The text form of element index of args ("null" for none).
    static std::string GetVarList(const VarStore& args, std::int32_t index);

    std::int32_t Position = 0;

private:
    template <class Kind, class V>
    VarStore& AddOwn(const V& value);
    template <class Setter>
    VarStore& SetAt(std::int32_t index, Setter&& setter);

    std::vector<VarPointer> mParams;
};

}  // namespace tideshell::BasicLib
