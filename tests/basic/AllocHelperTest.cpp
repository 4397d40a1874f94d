/*
 * Exercises AllocHelper's factories for small math values, for objects made from a type name, and
 * for containers. Name lookups depend on entries in the static TypeRegistry, so the test that
 * needs them registers its probes first and then names the basic library through Init. The
 * container checks also pin how odd sizes are treated: a negative array length throws, while a
 * negative capacity just gives an empty container.
 */
#include "basic/AllocHelper.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/TypeRegistry.h"

namespace tideshell {
namespace {

struct AllocProbe {
    int value = 7;
};

// A basic-library type known to the scripts as "BasicLib.AllocProbe", and a
// type of another library with the same short name.
void RegisterProbes() {
    // Registration goes through static calls and nothing here undoes it, so this flag makes a
    // second call in the same process do nothing.
    static bool done = false;
    if (done) return;
    done = true;
    engine::TypeRegistry::RegisterPlain({"tideshell::AllocProbe", "tideshell",
                                         [] { return std::static_pointer_cast<void>(std::make_shared<AllocProbe>()); }});
    engine::TypeRegistry::AddAlias("BasicLib.AllocProbe", "tideshell::AllocProbe");
    // The empty factory leaves a type that can be found by name but not built, which the
    // CreateVar(other) check relies on.
    engine::TypeRegistry::RegisterPlain({"probes::Uncreatable", "probes", {}});
}

TEST(AllocHelper, ValueTypesWithDefaults) {
    EXPECT_EQ(AllocHelper::CreateVector2(1).y, 0.0f);
    engine::Vector3 v3 = AllocHelper::CreateVector3(1, 2);
    EXPECT_EQ(v3.x + v3.y + v3.z, 3.0f);
    EXPECT_EQ(AllocHelper::CreateVector4(1, 2, 3).w, 0.0f);
    // Without arguments alpha is 0, but with three components it is 1.
    EXPECT_EQ(AllocHelper::CreateColor().a, 0.0f);
    engine::Color grey = AllocHelper::CreateColor(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(grey.r, 0.5f);
    EXPECT_EQ(grey.a, 1.0f);
    EXPECT_EQ(AllocHelper::CreateColor(0.1f, 0.2f, 0.3f, 0.4f).a, 0.4f);
}

TEST(AllocHelper, TypesResolveByNameAcrossLibraries) {
    RegisterProbes();
    AllocHelper::Init("tideshell");
    EXPECT_EQ(AllocHelper::s_BasicLib(), "tideshell");

    AllocHelper::TypeRef probe = AllocHelper::GetType("BasicLib.AllocProbe");
    ASSERT_TRUE(probe);
    // The lookup went through the alias, so the reference reports the registered name and not the
    // one asked for.
    EXPECT_EQ(probe.Name(), "tideshell::AllocProbe");
    auto created = std::static_pointer_cast<AllocProbe>(AllocHelper::CreateVar("BasicLib.AllocProbe"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->value, 7);

    // Found in neither first library: every library is searched.
    AllocHelper::TypeRef other = AllocHelper::GetType("probes.Uncreatable");
    ASSERT_TRUE(other);
    EXPECT_EQ(other.Library(), "probes");
    EXPECT_EQ(AllocHelper::CreateVar(other), nullptr);

    EXPECT_FALSE(AllocHelper::GetType("BasicLib.NoSuchType"));
    EXPECT_FALSE(AllocHelper::GetType("Nowhere.Type"));
    EXPECT_EQ(AllocHelper::CreateVar("Nowhere.Type"), nullptr);
}

TEST(AllocHelper, ArraysAndCollections) {
    EXPECT_EQ(AllocHelper::CreateArray<int>(3u).size(), 3u);
    EXPECT_EQ(AllocHelper::CreateArray<int>(std::int64_t{2}).size(), 2u);
    EXPECT_THROW(AllocHelper::CreateArray<int>(-1), std::invalid_argument);
    auto jagged = AllocHelper::Create2DArray<int>(4);
    ASSERT_EQ(jagged.size(), 4u);
    // Only the outer dimension is sized here; the rows start empty, unlike those of the grid
    // below.
    EXPECT_TRUE(jagged[3].empty());
    auto grid = AllocHelper::CreateArray2D<int>(2, 3);
    EXPECT_EQ(grid[1].size(), 3u);
    EXPECT_EQ(AllocHelper::CreateArray3D<float>(2, 3, 4)[1][2].size(), 4u);

    for (int capacity : {0, -5, 16}) EXPECT_TRUE(AllocHelper::CreateList<int>(capacity).empty());
    EXPECT_GE(AllocHelper::CreateList<int>(16).capacity(), 16u);
    int source[] = {1, 2, 3};
    EXPECT_EQ(AllocHelper::CreateList<int>(source), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(AllocHelper::CreateQueue<int>(-1).empty());

    auto dictionary = AllocHelper::CreateDictionary<std::string, int>(8);
    dictionary["a"] = 1;
    // The copy is taken before "b" is added, so a size of 1 shows that it shares no storage with
    // its source.
    auto copy = AllocHelper::CreateDictionary(dictionary);
    dictionary["b"] = 2;
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_EQ(AllocHelper::CreateVar<std::string>(), "");
}

}  // namespace
}  // namespace tideshell
