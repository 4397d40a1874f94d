/*
 * Pins down how a value stored through one setter of a variable reads back through the getters for
 * other types. A table covers the scalar and text conversions, one row per kind and input;
 * separate tests cover what a table of plain values can't show: UTF-8 texts, vectors, callbacks,
 * boxed objects, shared byte arrays and engine objects that die while held. Variables come from
 * static per-kind pools through CreateVar and go back through Destroy, so a released variable may
 * be the next one handed out.
 */
#include "basic/Var.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"

namespace tideshell::BasicLib {
namespace {

// What every scalar and text getter answers.
struct Reads {
    bool b;
    std::uint8_t byte;
    std::int16_t shortValue;
    std::int32_t i;
    std::int64_t l;
    float f;
    double d;
    // Compared with both GetString and GetWideStr, which must agree.
    std::string s;
};

// One line of the conversion table: a fresh variable is made, one setter is called on it, and the
// getters are compared with the expected reads.
struct Row {
    const char* label;
    std::function<std::shared_ptr<IVar>()> make;
    // Works on the interface, so a row can call a setter that doesn't match the variable's kind,
    // which is the case of interest here.
    std::function<void(IVar&)> set;
    Reads expected;
};

// Returns a factory rather than a variable, so nothing leaves a pool until its row runs, and
// widens the concrete pointer to the interface the table stores.
template <class Kind>
std::function<std::shared_ptr<IVar>()> New() {
    return [] { return Kind::CreateVar(); };
}

// NaN is unequal even to itself, so it needs its own branch. Floats widen to double exactly, which
// lets one helper serve both getters.
void ExpectFloat(double expected, double actual, const char* what) {
    if (std::isnan(expected)) EXPECT_TRUE(std::isnan(actual)) << what;
    else EXPECT_DOUBLE_EQ(expected, actual) << what;
}

// Integral kinds read as true for exactly 1, floating kinds for values above a small positive
// threshold, so -2.5 is false. Text is true when it is not empty, even if it says "false".
TEST(VarTest, ConversionMatrix) {
    // 4294967301, whose low 32 bits are 5; an int variable must keep those rather than clamp.
    const std::int64_t big = (std::int64_t{1} << 32) + 5;
    // Narrowing keeps the low bits: 70000 - 65536 = 4464 as a short, and 4464 - 17 * 256 = 112 as
    // a byte, just as -2 reads as 254. Fractions are cut toward zero. -1e20 is first clamped to
    // the smallest int64, whose low 32 bits are zero, so the narrower getters give 0. Text has to
    // parse as a whole, though spaces around it are allowed: "12abc" and an overflowing number
    // both give 0.
    const std::vector<Row> rows = {
        // integral kinds
        {"int <- float 2.9", New<IntVar>(), [](IVar& v) { v.SetFloat(2.9f); }, {false, 2, 2, 2, 2, 2, 2, "2"}},
        {"int <- float -2.9", New<IntVar>(), [](IVar& v) { v.SetFloat(-2.9f); }, {false, 254, -2, -2, -2, -2, -2, "-2"}},
        {"int <- string 12abc", New<IntVar>(), [](IVar& v) { v.SetString("12abc"); }, {false, 0, 0, 0, 0, 0, 0, "0"}},
        {"int <- string ' -42 '", New<IntVar>(), [](IVar& v) { v.SetString(" -42 "); },
         {false, 214, -42, -42, -42, -42, -42, "-42"}},
        {"int <- string overflowing", New<IntVar>(), [](IVar& v) { v.SetString("99999999999"); },
         {false, 0, 0, 0, 0, 0, 0, "0"}},
        {"int <- int64 2^32+5 keeps low bits", New<IntVar>(), [big](IVar& v) { v.SetInt64(big); },
         {false, 5, 5, 5, 5, 5, 5, "5"}},
        {"int <- int 2 reads false", New<IntVar>(), [](IVar& v) { v.SetInt(2); }, {false, 2, 2, 2, 2, 2, 2, "2"}},
        {"int <- bool true", New<IntVar>(), [](IVar& v) { v.SetBool(true); }, {true, 1, 1, 1, 1, 1, 1, "1"}},
        {"int <- float NaN", New<IntVar>(), [](IVar& v) { v.SetFloat(std::nanf("")); }, {false, 0, 0, 0, 0, 0, 0, "0"}},
        {"int <- bytes", New<IntVar>(),
         [](IVar& v) { v.SetBytes(std::make_shared<std::vector<std::uint8_t>>(2, 9), false, 0, 0); },
         {true, 1, 1, 1, 1, 1, 1, "1"}},
        {"int <- object nothing", New<IntVar>(), [](IVar& v) { v.SetObject({}); }, {false, 0, 0, 0, 0, 0, 0, "0"}},
        {"byte <- int -1", New<ByteVar>(), [](IVar& v) { v.SetInt(-1); }, {false, 255, 255, 255, 255, 255, 255, "255"}},
        {"byte <- string -1", New<ByteVar>(), [](IVar& v) { v.SetString("-1"); }, {false, 0, 0, 0, 0, 0, 0, "0"}},
        {"short <- int 70000", New<ShortVar>(), [](IVar& v) { v.SetInt(70000); },
         {false, 112, 4464, 4464, 4464, 4464, 4464, "4464"}},
        {"int64 <- string +7", New<Int64Var>(), [](IVar& v) { v.SetString("+7"); }, {false, 7, 7, 7, 7, 7, 7, "7"}},
        // bool
        {"bool <- int 2", New<BoolVar>(), [](IVar& v) { v.SetInt(2); }, {false, 0, 0, 0, 0, 0, 0, "false"}},
        {"bool <- int 1", New<BoolVar>(), [](IVar& v) { v.SetInt(1); }, {true, 1, 1, 1, 1, 1, 1, "true"}},
        {"bool <- float 0.01", New<BoolVar>(), [](IVar& v) { v.SetFloat(0.01f); }, {false, 0, 0, 0, 0, 0, 0, "false"}},
        {"bool <- float 0.011", New<BoolVar>(), [](IVar& v) { v.SetFloat(0.011f); }, {true, 1, 1, 1, 1, 1, 1, "true"}},
        // 0.01 as a double lies above the single-precision threshold.
        {"bool <- double 0.01", New<BoolVar>(), [](IVar& v) { v.SetDouble(0.01); }, {true, 1, 1, 1, 1, 1, 1, "true"}},
        {"bool <- string ' TRUE '", New<BoolVar>(), [](IVar& v) { v.SetString(" TRUE "); },
         {true, 1, 1, 1, 1, 1, 1, "true"}},
        {"bool <- string yes", New<BoolVar>(), [](IVar& v) { v.SetString("yes"); }, {false, 0, 0, 0, 0, 0, 0, "false"}},
        // floating kinds
        {"float <- 0.00001", New<FloatVar>(), [](IVar& v) { v.SetFloat(0.00001f); },
         {false, 0, 0, 0, 0, 0.00001f, static_cast<double>(0.00001f), "1E-05"}},
        {"float <- 0.00002", New<FloatVar>(), [](IVar& v) { v.SetFloat(0.00002f); },
         {true, 0, 0, 0, 0, 0.00002f, static_cast<double>(0.00002f), "2E-05"}},
        // The double 0.00001 lies above the single-precision constant.
        {"double <- 0.00001", New<DoubleVar>(), [](IVar& v) { v.SetDouble(0.00001); },
         {true, 0, 0, 0, 0, 0.00001f, 0.00001, "1E-05"}},
        {"float <- -2.5", New<FloatVar>(), [](IVar& v) { v.SetFloat(-2.5f); }, {false, 254, -2, -2, -2, -2.5f, -2.5, "-2.5"}},
        {"double <- string ' 3.25 '", New<DoubleVar>(), [](IVar& v) { v.SetString(" 3.25 "); },
         {true, 3, 3, 3, 3, 3.25f, 3.25, "3.25"}},
        {"double <- string abc", New<DoubleVar>(), [](IVar& v) { v.SetString("abc"); }, {false, 0, 0, 0, 0, 0, 0, "0"}},
        {"float <- byte 200 (unsigned)", New<FloatVar>(), [](IVar& v) { v.SetByte(200); },
         {true, 200, 200, 200, 200, 200, 200, "200"}},
        {"double <- -1e20 saturates before narrowing", New<DoubleVar>(), [](IVar& v) { v.SetDouble(-1e20); },
         {false, 0, 0, 0, std::numeric_limits<std::int64_t>::min(), -1e20f, -1e20, "-1E+20"}},
        // text kinds
        {"utf8 <- bool false", New<Utf8StringVar>(), [](IVar& v) { v.SetBool(false); }, {true, 0, 0, 0, 0, 0, 0, "false"}},
        {"string <- float 0.1", New<StringVar>(), [](IVar& v) { v.SetFloat(0.1f); },
         {true, 0, 0, 0, 0, 0.1f, 0.1, "0.1"}},
        {"string <- '42'", New<StringVar>(), [](IVar& v) { v.SetString("42"); }, {true, 42, 42, 42, 42, 42, 42, "42"}},
        {"string <- '4.5' parses only as a number", New<WideStrVar>(), [](IVar& v) { v.SetWideStr("4.5"); },
         {true, 0, 0, 0, 0, 4.5f, 4.5, "4.5"}},
        {"string <- ''", New<StringVar>(), [](IVar& v) { v.SetString(""); }, {false, 0, 0, 0, 0, 0, 0, ""}},
        {"string <- utf8 setter is not its own", New<StringVar>(), [](IVar& v) { v.SetUtf8String("x"); },
         {false, 0, 0, 0, 0, 0, 0, ""}},
        {"string <- bytes", New<StringVar>(),
         [](IVar& v) { v.SetBytes(std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'h', 'i'}), false, 0, 0); },
         {true, 0, 0, 0, 0, 0, 0, "hi"}},
        {"string <- object int 5", New<StringVar>(), [](IVar& v) { v.SetObject(std::int32_t{5}); },
         {true, 5, 5, 5, 5, 5, 5, "5"}},
        // kinds that keep one thing only
        {"vector <- int", New<Vector3Var>(), [](IVar& v) { v.SetInt(5); }, {false, 0, 0, 0, 0, 0, 0, ""}},
        {"delegate <- int", New<DelegateVar>(), [](IVar& v) { v.SetInt(5); }, {false, 0, 0, 0, 0, 0, 0, ""}},
        {"bytes <- int", New<BytesVar>(), [](IVar& v) { v.SetInt(5); }, {false, 0, 0, 0, 0, 0, 0, ""}},
        {"bytes <- string", New<BytesVar>(), [](IVar& v) { v.SetString("ab"); }, {true, 0, 0, 0, 0, 0, 0, "ab"}},
        {"engine object <- string", New<UObjectVar>(), [](IVar& v) { v.SetString("x"); }, {false, 0, 0, 0, 0, 0, 0, ""}},
    };
    for (const Row& row : rows) {
        // Puts the row's label into failure messages, since the checks below are the same lines
        // for every row.
        SCOPED_TRACE(row.label);
        // Rows of one kind may get the same pooled object again, so they also depend on it being
        // cleared between uses.
        std::shared_ptr<IVar> var = row.make();
        row.set(*var);
        EXPECT_EQ(row.expected.b, var->GetBool());
        EXPECT_EQ(row.expected.byte, var->GetByte());
        EXPECT_EQ(row.expected.shortValue, var->GetShort());
        EXPECT_EQ(row.expected.i, var->GetInt());
        EXPECT_EQ(row.expected.l, var->GetInt64());
        ExpectFloat(row.expected.f, var->GetFloat(), "GetFloat");
        ExpectFloat(row.expected.d, var->GetDouble(), "GetDouble");
        EXPECT_EQ(row.expected.s, var->GetString());
        EXPECT_EQ(row.expected.s, var->GetWideStr());
        var->Destroy();
    }
}

TEST(VarTest, OnlyTheUtf8KindKeepsUtf8TextsAndOnlyItsKindsKeepVectorsAndCallbacks) {
    auto utf8 = Utf8StringVar::CreateVar(std::string("名字"));
    EXPECT_EQ("名字", utf8->GetUtf8String());
    auto text = StringVar::CreateVar(std::string("a"));
    // A setter for a kind the variable does not keep is ignored without an error, and the matching
    // getter gives its empty value: "a" stays and the UTF-8 text is empty.
    text->SetUtf8String("b");
    EXPECT_EQ("a", text->GetString());
    EXPECT_EQ("", text->GetUtf8String());

    auto vector = Vector3Var::CreateVar(engine::Vector3(1, 2, 3));
    EXPECT_EQ(3.0f, vector->GetVector3().z);
    text->SetVector3({1, 1, 1});
    EXPECT_EQ(0.0f, text->GetVector3().x);

    int calls = 0;
    auto callback = DelegateVar::CreateVar(VarDelegate([&](const std::shared_ptr<VarStore>&) { ++calls; }));
    // The callback ignores its store argument, so null is fine here.
    callback->GetDelegate()(nullptr);
    EXPECT_EQ(1, calls);
    EXPECT_FALSE(text->GetDelegate());
    for (auto var : std::vector<std::shared_ptr<IVar>>{utf8, text, vector, callback}) var->Destroy();
}

TEST(VarTest, ObjectVarUnboxesOnlyItsOwnTypeAndByteArraysAreShared) {
    auto box = ObjectVar::CreateVar();
    // An empty box reads as the default of the type asked for; the strict type check starts once
    // something is inside.
    EXPECT_EQ(0, box->GetInt());
    EXPECT_EQ("", box->GetString());
    box->SetInt(5);
    EXPECT_EQ(5, box->GetInt());
    // Unboxing does not convert: a boxed 32-bit 5 is refused as int64 although the value would
    // fit. Code that reads boxes must ask for the type that was stored.
    EXPECT_THROW(box->GetInt64(), InvalidCastError);
    EXPECT_THROW(box->GetString(), InvalidCastError);
    // Storing a string replaces both the value and its type, so now the text getter works and the
    // others throw.
    box->SetString("s");
    EXPECT_EQ("s", box->GetString());
    EXPECT_THROW(box->GetBool(), InvalidCastError);

    auto shared = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2});
    auto bytes = BytesVar::CreateVar();
    // With the flag false the variable holds the caller's array itself, so the 9 written
    // afterwards shows through.
    bytes->SetBytes(shared, false, 0, 0);
    (*shared)[0] = 9;
    EXPECT_EQ(9, bytes->GetBytes()->at(0));
    // With the flag true it takes a copy of {9, 2}; the 7 written later reaches the caller's array
    // alone.
    bytes->SetBytes(shared, true, 0, 0);
    (*shared)[0] = 7;
    EXPECT_EQ(9, bytes->GetBytes()->at(0));
    EXPECT_THROW(bytes->SetObject(std::int32_t{1}), InvalidCastError);
    // An object that contains a byte array is stored by reference, hence the comparison of
    // pointers rather than contents.
    bytes->SetObject(shared);
    EXPECT_EQ(shared, bytes->GetBytes());
    // Nothing to store keeps the array held.
    bytes->SetString("");
    bytes->SetBytes(nullptr, false, 0, 0);
    bytes->SetObject({});
    bytes->SetInt(3);
    // An empty text, a null array, an empty object and an int all leave the held array in place,
    // so none of them can be used to clear it.
    EXPECT_EQ(shared, bytes->GetBytes());
    box->Destroy();
    bytes->Destroy();
}

TEST(VarTest, EngineObjectsReadAsAliveUntilDestroyed) {
    engine::EngineTestScope scope;
    auto object = engine::GameObject::Create("Fish");
    auto held = UObjectVar::CreateVar(EngineObject(object));
    auto flag = BoolVar::CreateVar();
    // A bool variable turns the object into true at the moment it is set.
    flag->SetUObject(EngineObject(object));
    EXPECT_TRUE(flag->GetBool());
    EXPECT_EQ(1, held->GetInt());
    EXPECT_EQ("Fish (GameObject)", held->GetString());
    engine::DestroyImmediate(object);
    // The variable checks the object at each read instead of remembering 1. The local pointer
    // still exists here, so it is being destroyed in the engine that counts, not the pointer's
    // lifetime.
    EXPECT_EQ(0, held->GetInt());
    EXPECT_FALSE(held->GetBool());
    EXPECT_EQ("", held->GetString());
    held->Destroy();
    flag->Destroy();
}

TEST(VarTest, PoolsHandBackClearedVariablesAndRefuseAnImmediateSecondRelease) {
    auto var = IntVar::CreateVar(41);
    // Keeps the address so the test can tell later whether the pool hands out the very same
    // object.
    IntVar* address = var.get();
    var->Destroy();
    const int waiting = IntVar::mVarStores().countInactive();
    // Accepting it twice would let two later CreateVar calls share one variable.
    address->Destroy();  // already pooled: refused
    EXPECT_EQ(waiting, IntVar::mVarStores().countInactive());
    auto again = IntVar::CreateVar();
    // The variable released last comes back first, with its 41 reset to 0.
    EXPECT_EQ(address, again.get());
    EXPECT_EQ(0, again->GetInt());
    again->Destroy();
}

}  // namespace
}  // namespace tideshell::BasicLib
