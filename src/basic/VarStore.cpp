/*
 * Keeps an ordered list of typed elements and recycles whole lists through one shared pool. Values
 * enter as pooled elements of a fixed kind, are read back by index through one kind check that
 * answers a default on a mismatch, and can be overwritten in place without changing kind. Copying
 * rebuilds elements kind by kind, so source and copy do not share element objects, and a copy can
 * be shorter than its source. Stores start at CreateVarStore and end at Destroy; after that the
 * same object may be handed to another user, so old pointers to it must be dropped.
 */
#include "basic/VarStore.h"

#include <stdexcept>

#include "basic/CompositeFormat.h"
#include "engine/Log.h"

namespace tideshell::BasicLib {
namespace {

// Shared by all stores and off at start. It governs the warning for a missing element only; a kind
// mismatch is logged either way.
bool editorChecks = false;

// The element at index when it is of kind code; logs and answers null
// otherwise.
const IVar* Checked(const VarStore& store, std::int32_t index, std::uint8_t code, const char* getter) {
    // The local shared_ptr ends with this function, so the raw pointer returned stays valid only
    // while the store still holds the element. The getters read from it at once and do not keep
    // it.
    const std::shared_ptr<IVar> var = store.GetVar(index);
    if (!var) {
        if (editorChecks) engine::Log::Warning(std::string("VarStore ") + getter + " failed. var is null.");
        return nullptr;
    }
    // The kinds must match exactly: GetBool on an element of kind VT_INT logs an error and answers
    // false, whatever number it holds.
    if (var->GetVarType() != code) {
        engine::Log::Error(std::string("VarStore ") + getter + " failed. type = " + std::to_string(var->GetVarType()));
        return nullptr;
    }
    return var.get();
}

}  // namespace

// A function-local static is built on the first call, so the pool exists even when another static
// object asks for a store during start-up.
VarHelper<VarStore>& VarStore::mVarStores() {
    static VarHelper<VarStore> pool(100);
    return pool;
}

VarStore::Pointer VarStore::CreateVarStore() {
    Pointer store = mVarStores().CreateVar();
    // A store that came through CollectVarStore directly may still hold elements and a moved
    // cursor, so it is cleared on the way out. For a new store this does nothing.
    store->Clear();
    return store;
}

void VarStore::CollectVarStore(Pointer varStore) { mVarStores().CollectVar(std::move(varStore)); }

void VarStore::SetEditorChecks(bool on) { editorChecks = on; }

void VarStore::Destroy() {
    // Clearing before pooling gives the elements back now; otherwise they would stay tied up until
    // this store is taken out again.
    Clear();
    // shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the store, and by then the
    // elements are already gone. A second Destroy while the store still waits in the pool adds no
    // second entry.
    CollectVarStore(shared_from_this());
}

void VarStore::Clear() {
    // Moved out first: an element's Destroy must not see a half-cleared list.
    std::vector<VarPointer> elements;
    elements.swap(mParams);
    for (const VarPointer& var : elements) {
        if (var) var->Destroy();
    }
    // vector::clear leaves the allocated buffer in place, which is what the swap below hands back
    // to mParams.
    elements.clear();
    mParams.swap(elements);  // keeps the capacity for the next use
    Position = 0;
}

// The returned pointer shares the element with the store. A later Clear or SetVar on the store
// destroys that element even if the caller still holds it.
VarStore::VarPointer VarStore::GetVar(std::int32_t iIndex) const {
    if (iIndex < 0 || iIndex >= GetCount()) return nullptr;
    return mParams[static_cast<std::size_t>(iIndex)];
}

VarStore& VarStore::SetVar(std::int32_t iIndex, VarPointer var) {
    if (iIndex < 0 || iIndex >= GetCount()) return *this;
    VarPointer& slot = mParams[static_cast<std::size_t>(iIndex)];
    // Storing the element already there must not hand it to its pool first.
    if (slot == var) return *this;
    // The slot may hold null, since AddVar and Insert accept null pointers.
    if (slot) slot->Destroy();
    slot = std::move(var);
    return *this;
}

// A null pointer is stored too and counts in GetCount. Reads treat that slot as missing, and
// Append skips it.
VarStore& VarStore::AddVar(VarPointer oData) {
    mParams.push_back(std::move(oData));
    return *this;
}

// Null can also mean that the last slot held null, so check GetCount to tell this from an empty
// store.
VarStore::VarPointer VarStore::PopVar() {
    if (mParams.empty()) return nullptr;
    VarPointer last = std::move(mParams.back());
    mParams.pop_back();
    return last;
}

// Position is not adjusted. With elements a, b, c, d and Position 2 the next cursor read is c;
// after Remove(0) the list is b, c, d and the next read is d. To keep using the element, fetch it
// with GetVar before the call, because only the store's reference is dropped here.
bool VarStore::Remove(std::int32_t index) {
    if (index < 0 || index > GetCount() - 1) return false;
    mParams.erase(mParams.begin() + index);
    return true;
}

void VarStore::Insert(VarPointer var, std::int32_t position) {
    // A position equal to the count is valid and appends. The check comes before any change, so a
    // throw leaves the list as it was.
    if (position < 0 || position > GetCount()) {
        throw std::out_of_range("VarStore Insert: index " + std::to_string(position) + " is outside 0.." +
                                std::to_string(GetCount()));
    }
    mParams.insert(mParams.begin() + position, std::move(var));
}

// Kind is named by the caller rather than deduced, because several kinds take the same C++ type:
// AddString, AddWideStr and AddUTF8Str all pass a std::string.
template <class Kind, class V>
VarStore& VarStore::AddOwn(const V& value) {
    return AddVar(Kind::CreateVar(value));
}

VarStore& VarStore::AddBool(bool value) { return AddOwn<BoolVar>(value); }
VarStore& VarStore::AddByte(std::uint8_t value) { return AddOwn<ByteVar>(value); }
VarStore& VarStore::AddShort(std::int16_t value) { return AddOwn<ShortVar>(value); }
VarStore& VarStore::AddInt(std::int32_t value) { return AddOwn<IntVar>(value); }
VarStore& VarStore::AddInt64(std::int64_t value) { return AddOwn<Int64Var>(value); }
VarStore& VarStore::AddFloat(float value) { return AddOwn<FloatVar>(value); }
VarStore& VarStore::AddDouble(double value) { return AddOwn<DoubleVar>(value); }
VarStore& VarStore::AddString(const std::string& value) { return AddOwn<StringVar>(value); }
VarStore& VarStore::AddWideStr(const std::string& value) { return AddOwn<WideStrVar>(value); }
VarStore& VarStore::AddUTF8Str(const std::string& value) { return AddOwn<Utf8StringVar>(value); }
VarStore& VarStore::AddObject(const VarObject& value) { return AddOwn<ObjectVar>(value); }
VarStore& VarStore::AddUObject(const EngineObject& value) { return AddOwn<UObjectVar>(value); }
VarStore& VarStore::AddVector3(engine::Vector3 value) { return AddOwn<Vector3Var>(value); }
VarStore& VarStore::AddDelegate(const VarDelegate& value) { return AddOwn<DelegateVar>(value); }

// Bytes need four arguments, so the element is created first and filled through its own setter
// instead of going through AddOwn.
VarStore& VarStore::AddBytes(const ByteArray& byValue, bool bDump, std::int32_t start, std::int32_t count) {
    auto var = BytesVar::CreateVar();
    var->SetBytes(byValue, bDump, start, count);
    return AddVar(std::move(var));
}

// Runs setter on the element at index, or not at all when the index is out of range or the slot is
// null. It is called before SetAt returns, so the setters below can capture their arguments by
// reference.
template <class Setter>
VarStore& VarStore::SetAt(std::int32_t index, Setter&& setter) {
    if (VarPointer var = GetVar(index)) setter(*var);
    return *this;
}

VarStore& VarStore::SetBool(std::int32_t i, bool v) { return SetAt(i, [&](IVar& var) { var.SetBool(v); }); }
VarStore& VarStore::SetByte(std::int32_t i, std::uint8_t v) { return SetAt(i, [&](IVar& var) { var.SetByte(v); }); }
VarStore& VarStore::SetShort(std::int32_t i, std::int16_t v) { return SetAt(i, [&](IVar& var) { var.SetShort(v); }); }
VarStore& VarStore::SetInt(std::int32_t i, std::int32_t v) { return SetAt(i, [&](IVar& var) { var.SetInt(v); }); }
VarStore& VarStore::SetInt64(std::int32_t i, std::int64_t v) { return SetAt(i, [&](IVar& var) { var.SetInt64(v); }); }
VarStore& VarStore::SetFloat(std::int32_t i, float v) { return SetAt(i, [&](IVar& var) { var.SetFloat(v); }); }
VarStore& VarStore::SetDouble(std::int32_t i, double v) { return SetAt(i, [&](IVar& var) { var.SetDouble(v); }); }
VarStore& VarStore::SetString(std::int32_t i, const std::string& v) {
    return SetAt(i, [&](IVar& var) { var.SetString(v); });
}
VarStore& VarStore::SetWideStr(std::int32_t i, const std::string& v) {
    return SetAt(i, [&](IVar& var) { var.SetWideStr(v); });
}
VarStore& VarStore::SetUTF8Str(std::int32_t i, const std::string& v) {
    return SetAt(i, [&](IVar& var) { var.SetUtf8String(v); });
}
VarStore& VarStore::SetObject(std::int32_t i, const VarObject& v) {
    return SetAt(i, [&](IVar& var) { var.SetObject(v); });
}
VarStore& VarStore::SetUObject(std::int32_t i, const EngineObject& v) {
    return SetAt(i, [&](IVar& var) { var.SetUObject(v); });
}
VarStore& VarStore::SetVector3(std::int32_t i, engine::Vector3 v) {
    return SetAt(i, [&](IVar& var) { var.SetVector3(v); });
}
VarStore& VarStore::SetBytes(std::int32_t i, const ByteArray& v, bool bDump, std::int32_t start, std::int32_t count) {
    return SetAt(i, [&](IVar& var) { var.SetBytes(v, bDump, start, count); });
}
VarStore& VarStore::SetDelegate(std::int32_t i, const VarDelegate& v) {
    return SetAt(i, [&](IVar& var) { var.SetDelegate(v); });
}

// Logs nothing, so a caller can test the kind here before a strict read.
std::uint8_t VarStore::GetVarType(std::int32_t index) const {
    const VarPointer var = GetVar(index);
    return var ? var->GetVarType() : VarType::VT_NONE;
}

bool VarStore::GetBool(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_BOOL, "GetBool");
    return var ? var->GetBool() : false;
}
std::uint8_t VarStore::GetByte(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_BYTE, "GetByte");
    return var ? var->GetByte() : 0;
}
std::int16_t VarStore::GetShort(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_SHORT, "GetShort");
    return var ? var->GetShort() : 0;
}
std::int32_t VarStore::GetInt(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_INT, "GetInt");
    return var ? var->GetInt() : 0;
}
std::int64_t VarStore::GetInt64(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_INT64, "GetInt64");
    return var ? var->GetInt64() : 0;
}
float VarStore::GetFloat(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_FLOAT, "GetFloat");
    return var ? var->GetFloat() : 0.0f;
}
double VarStore::GetDouble(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_DOUBLE, "GetDouble");
    return var ? var->GetDouble() : 0.0;
}
std::string VarStore::GetString(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_STRING, "GetString");
    return var ? var->GetString() : std::string();
}
std::string VarStore::GetWideStr(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_WIDESTR, "GetWideStr");
    return var ? var->GetWideStr() : std::string();
}
std::string VarStore::GetUTF8Str(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_UTF8STRING, "GetUTF8Str");
    return var ? var->GetUtf8String() : std::string();
}
ByteArray VarStore::GetBytes(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_BYTES, "GetBytes");
    // A missing or mismatched element gives a null array, not an empty one, so callers must test
    // it before use.
    return var ? var->GetBytes() : nullptr;
}
VarObject VarStore::GetObject(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_OBJECT, "GetObject");
    return var ? var->GetObject() : VarObject();
}
EngineObject VarStore::GetUObject(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_UOBJECT, "GetUObject");
    return var ? var->GetUObject() : EngineObject();
}
engine::Vector3 VarStore::GetVector3(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_VECTOR3, "GetVector3");
    return var ? var->GetVector3() : engine::Vector3();
}
VarDelegate VarStore::GetDelegate(std::int32_t i) const {
    const IVar* var = Checked(*this, i, VarType::VT_DELEGATE, "GetDelegate");
    return var ? var->GetDelegate() : VarDelegate();
}

void VarStore::Append(const VarStore& varStore) { Append(varStore, 0, varStore.GetCount()); }

// The range is cut to what exists. With 5 source elements, start 3 and count 10 give end 5 and
// copy elements 3 and 4. A negative start still counts toward the end: start -2 and count 4 give
// end 2, so elements 0 and 1 are copied. The sum is 64-bit because start + count can exceed 32
// bits.
void VarStore::Append(const VarStore& varStore, std::int32_t start, std::int32_t count) {
    const std::int64_t end = std::min<std::int64_t>(varStore.GetCount(), std::int64_t{start} + count);
    // The source may be this store: read by index against the end fixed above.
    for (std::int64_t i = std::max(start, 0); i < end; ++i) {
        // Held by value, not by reference: when the source is this store, the Add calls below can
        // reallocate the list being read.
        const VarPointer var = varStore.GetVar(static_cast<std::int32_t>(i));
        // Null slots are left out, so later elements move to lower indexes in the copy.
        if (!var) continue;
        switch (var->GetVarType()) {
            case VarType::VT_BOOL: AddBool(var->GetBool()); break;
            case VarType::VT_BYTE: AddByte(var->GetByte()); break;
            case VarType::VT_SHORT: AddShort(var->GetShort()); break;
            case VarType::VT_INT: AddInt(var->GetInt()); break;
            case VarType::VT_INT64: AddInt64(var->GetInt64()); break;
            case VarType::VT_FLOAT: AddFloat(var->GetFloat()); break;
            case VarType::VT_DOUBLE: AddDouble(var->GetDouble()); break;
            case VarType::VT_VECTOR3: AddVector3(var->GetVector3()); break;
            case VarType::VT_STRING: AddString(var->GetString()); break;
            case VarType::VT_WIDESTR: AddWideStr(var->GetWideStr()); break;
            case VarType::VT_UTF8STRING: AddUTF8Str(var->GetUtf8String()); break;
            case VarType::VT_BYTES: AddBytes(var->GetBytes(), true, 0, 0); break;
            case VarType::VT_OBJECT: {
                VarObject object = var->GetObject();
                // An object at variant index 0 is replaced by a new plain object, so the copy no
                // longer prints as "null" in GetVarList the way its source does.
                AddObject(object.index() == 0 ? VarObject(OtherObject::NewPlain()) : object);
                break;
            }
            case VarType::VT_UOBJECT: AddUObject(var->GetUObject()); break;
            case VarType::VT_DELEGATE:
                // An empty delegate is not copied. Int, empty delegate, Int becomes two elements,
                // with the second Int at index 1 instead of 2.
                if (VarDelegate callback = var->GetDelegate()) AddDelegate(callback);
                break;
            default: break;
        }
    }
}

void VarStore::Copy(const VarStore& varStore) {
    // The count is read before the call, so it is still the full count when varStore is this store
    // and gets cleared.
    Copy(varStore, 0, varStore.GetCount());
}

void VarStore::Copy(const VarStore& varStore, std::int32_t start, std::int32_t count) {
    if (&varStore == this) {
        // Clearing first would lose the source: copy through a pooled store.
        Pointer source = Clone();
        Clear();
        Append(*source, start, count);
        source->Destroy();
        return;
    }
    Clear();
    Append(varStore, start, count);
}

// The new store starts with Position 0; this store's cursor is not carried over.
VarStore::Pointer VarStore::Clone() const {
    Pointer store = CreateVarStore();
    store->Copy(*this);
    return store;
}

VarStore::Pointer VarStore::Clone(const Pointer& store) { return store ? store->Clone() : nullptr; }

std::string VarStore::ToString() const {
    std::string text;
    // An element true, a null slot and an element false give "truenullfalse".
    for (std::int32_t i = 0; i < GetCount(); ++i) text += GetVarList(*this, i);
    return text;
}

std::string VarStore::GetVarList(const VarStore& args, std::int32_t index) {
    const VarPointer var = args.GetVar(index);
    if (!var) return "null";
    switch (var->GetVarType()) {
        case VarType::VT_BOOL: return var->GetBool() ? "true" : "false";
        // The numeric kinds share the string case and rely on the element's own GetString to turn
        // the number into text.
        case VarType::VT_BYTE:
        case VarType::VT_SHORT:
        case VarType::VT_INT:
        case VarType::VT_INT64:
        case VarType::VT_FLOAT:
        case VarType::VT_DOUBLE:
        case VarType::VT_STRING: return var->GetString();
        case VarType::VT_OBJECT: {
            const VarObject object = var->GetObject();
            return object.index() == 0 ? "null" : ObjectText(object);
        }
        case VarType::VT_VECTOR3: return engine::ToString(var->GetVector3());
        case VarType::VT_BYTES: {
            // The values one after another with one comma after them.
            const ByteArray bytes = var->GetBytes();
            // A null array reads "null", while an empty one gives just ",". Bytes 1 and 23 give
            // "123,", the same as 12 and 3, so the text cannot be turned back into bytes.
            if (!bytes) return "null";
            std::string text;
            for (std::uint8_t b : *bytes) text += std::to_string(b);
            return text + ",";
        }
        default: return "null";
    }
}

}  // namespace tideshell::BasicLib
