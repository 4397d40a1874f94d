/*
 * Checks that JSON templates become independent object trees, that malformed documents are refused
 * with a message naming the place, and that live objects can be copied. Wiring carries one field
 * for each kind of value the tests need, among them references to objects, components and records,
 * and its Awake notes what was already connected. A template passes through Template::Parse, which
 * validates it, and then through Instantiate, which builds a copy and resolves its references
 * inside that copy.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "engine/EngineTestScope.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "engine/Template.h"

using namespace engine;
using testing::HasSubstr;

namespace {

// A plain record rather than a component. It shows that references nested inside a list of records
// are resolved and remapped like direct fields.
struct Slot {
    std::string name;
    Ref<GameObject> value;
    static void DescribeRecord(RecordBuilder<Slot>& r) { r.Field("name", &Slot::name).Field("value", &Slot::value); }
};

struct Wiring : Behaviour {
    ENGINE_COMPONENT(Wiring, Behaviour)
    float speed = 1;
    int count = 0;
    std::string title;
    Vector3 offset;
    Ref<GameObject> target;
    Ref<Wiring> buddy;
    Ref<RectTransform> panel;
    std::vector<Slot> slots;
    std::string seenInAwake;

    static void DescribeType(ComponentTypeBuilder<Wiring>& type) {
        type.Field("speed", &Wiring::speed)
            .Field("count", &Wiring::count)
            .Field("title", &Wiring::title)
            .Field("offset", &Wiring::offset)
            .Field("target", &Wiring::target)
            .Field("buddy", &Wiring::buddy)
            .Field("panel", &Wiring::panel)
            .Field("slots", &Wiring::slots);
    }
    // Captures the target's name at wake-up time. If references were filled in later, the note
    // would read "none" although the field looks right afterwards.
    void Awake() override { seenInAwake = target ? target->name() : "none"; }
};

// Reference paths start at the root of the template, not at the object that holds them: the
// component on Body names its own object as "Body", and the empty path means the root itself. Body
// is inactive and its component disabled, so its waking can be checked apart from the root's.
const char* kShop = R"({
  "name": "Shop",
  "layer": "UI",
  "transform": {"position": [1, 2, 3]},
  "components": [{"type": "Wiring", "fields": {
      "speed": 2.5, "count": 3, "title": "商店", "offset": [0, 1, 0],
      "target": {"ref": "Body/Icon"}, "buddy": {"ref": "Body"}, "panel": {"ref": "Body/Icon"},
      "slots": [{"name": "self", "value": {"ref": ""}}, {"name": "none", "value": null}]}}],
  "children": [
    {"name": "Body", "active": false, "tag": "Respawn",
     "components": [{"type": "Wiring", "enabled": false, "fields": {"target": {"ref": "Body"}}}],
     "children": [{"name": "Icon", "rect": {"sizeDelta": [64, 32], "anchoredPosition": [5, 6]}}]}
  ]
})";

class TemplateTest : public testing::Test {
protected:
    // Lets the documents say just "Wiring" instead of the full registered type name.
    void SetUp() override { TypeRegistry::AddAlias("Wiring", engine::TypeName<Wiring>()); }
    EngineTestScope scope;
};

TEST_F(TemplateTest, CrossReferencesPointIntoEachIndependentCopy) {
    auto shop = Template::Parse(kShop, "windows/Shop.json");
    // Shop, Body and Icon: inactive objects count too.
    EXPECT_EQ(shop->objectCount(), 3u);
    auto parent = GameObject::Create("UIParent");
    auto a = Instantiate(*shop, parent->transform());
    auto b = Instantiate(*shop, parent->transform());
    ASSERT_NE(a, b);
    EXPECT_EQ(a->name(), "Shop(Clone)");
    EXPECT_EQ(a->layer(), 5);
    EXPECT_EQ(a->transform()->localPosition(), Vector3(1, 2, 3));

    // Both copies get the same checks, and the expected objects are looked up from the copy
    // itself. A reference leading into the other copy would fail here.
    for (const auto& copy : {a, b}) {
        auto w = copy->GetComponent<Wiring>();
        auto body = copy->transform()->Find("Body");
        auto icon = copy->transform()->Find("Body/Icon");
        EXPECT_EQ(w->speed, 2.5f);
        EXPECT_EQ(w->count, 3);
        EXPECT_EQ(w->title, "商店");
        EXPECT_EQ(w->offset, Vector3(0, 1, 0));
        EXPECT_EQ(w->target, icon->gameObject());
        EXPECT_EQ(w->buddy, body->GetComponent<Wiring>());
        // The field holds the more specific type, so it is converted to a Transform reference
        // before the two are compared.
        EXPECT_EQ(Ref<Transform>(w->panel), icon);
        ASSERT_EQ(w->slots.size(), 2u);
        EXPECT_EQ(w->slots[0].value, copy);
        EXPECT_TRUE(w->slots[1].value.IsNull());
        EXPECT_EQ(w->seenInAwake, "Icon") << "references are in place before Awake";
        EXPECT_FALSE(w->buddy->HasAwoken()) << "the inactive child is not awoken";
        EXPECT_FALSE(w->buddy->enabled());
        EXPECT_EQ(body->gameObject()->tag(), "Respawn");
        EXPECT_EQ(icon.As<RectTransform>()->sizeDelta(), Vector2(64, 32));
    }
    // A change in one copy must not show in the other, so field values are not shared between
    // them.
    a->GetComponent<Wiring>()->title = "changed";
    EXPECT_EQ(b->GetComponent<Wiring>()->title, "商店");
}

// One malformed document and a fragment its error must contain. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct BadCase {
    const char* name;
    const char* document;
    const char* expectedInMessage;
};

class MalformedTemplateTest : public TemplateTest, public testing::WithParamInterface<BadCase> {};

TEST_P(MalformedTemplateTest, IsRejectedNamingFileAndPath) {
    try {
        Template::Parse(GetParam().document, "windows/Broken.json");
        // Reached only if the parse succeeds. An exception of another type is not caught below and
        // also fails the test.
        FAIL() << "accepted";
    } catch (const TemplateError& e) {
        std::string message = e.what();
        EXPECT_THAT(message, HasSubstr("windows/Broken.json")) << message;
        EXPECT_THAT(message, HasSubstr(GetParam().expectedInMessage)) << message;
    }
}

// The expected fragments cover different stages. Text that is not JSON, including 1e999, which
// does not fit a double, fails before any field is looked at. "buddy" points at an existing object
// C that lacks the component, which is a different error from a path leading nowhere. 99999999999
// is a valid JSON number but does not fit the int field. The first case pins both ways of locating
// an error, the object path "R/C" and the path within the document.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTemplateTest,
    testing::Values(
        BadCase{"unknownType", R"({"name":"R","children":[{"name":"C","components":[{"type":"No.Such"}]}]})",
                "object \"R/C\" at /children/0/components/0/type: unknown component type \"No.Such\""},
        BadCase{"wrongFieldType",
                R"({"name":"R","components":[{"type":"Wiring","fields":{"speed":"fast"}}]})",
                "object \"R\" at /components/0/fields/speed"},
        BadCase{"danglingReference",
                R"({"name":"R","components":[{"type":"Wiring","fields":{"target":{"ref":"Gone/Away"}}}]})",
                "dangling reference \"Gone/Away\""},
        BadCase{"componentMissingOnTarget",
                R"({"name":"R","children":[{"name":"C"}],
                    "components":[{"type":"Wiring","fields":{"buddy":{"ref":"C"}}}]})",
                "has no"},
        BadCase{"unknownField", R"({"name":"R","components":[{"type":"Wiring","fields":{"sped":1}}]})",
                "no designer field \"sped\""},
        BadCase{"recordFieldType",
                R"({"name":"R","components":[{"type":"Wiring","fields":{"slots":[{"name":1}]}}]})",
                "[0].name: expected a string"},
        BadCase{"missingName", R"({"children":[]})", "every object needs a string \"name\""},
        BadCase{"integerOutOfRange",
                R"({"name":"R","components":[{"type":"Wiring","fields":{"count":99999999999}}]})",
                "in range"},
        BadCase{"notJson", R"({"name": )", "not valid JSON"},
        BadCase{"numberOverflow", R"({"name": "R", "layer": 1e999})", "not valid JSON"},
        BadCase{"unknownLayer", R"({"name":"R","layer":"Nowhere"})", "unknown layer"}),
    [](const auto& info) { return std::string(info.param.name); });

// Copies a live object instead of a template. References to objects inside the copied tree must
// lead to their counterparts in the copy, while a reference to something outside it stays as it
// is.
TEST_F(TemplateTest, LiveCopyMapsInnerReferencesAndKeepsOuterOnes) {
    auto outside = GameObject::Create("Outside");
    auto original = GameObject::Create("Item");
    auto label = GameObject::Create("Label", original->transform());
    auto w = original->AddComponent<Wiring>();
    w->target = label;
    // A component that refers to itself: the copy must refer to itself too, not back to the
    // original.
    w->buddy = w;
    w->slots = {{"outer", outside}, {"inner", label}};
    w->title = "x";
    original->transform()->SetLocalPosition({4, 0, 0});

    // The new parent is also the object the "outer" slot refers to, so being the parent must not
    // change how that reference is treated.
    auto copy = Instantiate(original, outside->transform());
    auto cw = copy->GetComponent<Wiring>();
    EXPECT_EQ(copy->name(), "Item(Clone)");
    EXPECT_EQ(cw->title, "x");
    EXPECT_EQ(cw->target, copy->transform()->Find("Label")->gameObject());
    EXPECT_EQ(cw->buddy, cw);
    EXPECT_EQ(cw->slots[0].value, outside);
    EXPECT_EQ(cw->slots[1].value, cw->target);
    // seenInAwake is not a described field, so the text comes from the copy's own Awake, which
    // must run after the references are mapped.
    EXPECT_EQ(cw->seenInAwake, "Label");
    EXPECT_EQ(copy->transform()->localPosition(), Vector3(4, 0, 0));
    EXPECT_EQ(copy->transform()->parent(), outside->transform());

    auto placed = Instantiate(original, Vector3(9, 9, 0), Quaternion::identity());
    // The given position replaces the original's local (4, 0, 0) rather than being added to it.
    EXPECT_EQ(placed->transform()->position(), Vector3(9, 9, 0));
}

TEST_F(TemplateTest, ResourceTemplatesLoadFromTheResourcesRoot) {
    std::filesystem::create_directories(scope.dataDir() / "res" / "Prefabs");
    std::ofstream(scope.dataDir() / "res" / "Prefabs" / "Fish.json") << R"({"name":"Fish","tag":"Fish"})";
    Resources::SetRoot(scope.dataDir() / "res");
    auto fish = Resources::LoadTemplate("Prefabs/Fish");
    ASSERT_TRUE(fish);
    // The extension is optional: both spellings lead to the same file.
    EXPECT_EQ(Resources::LoadTemplate("Prefabs/Fish.json")->name(), "Fish");
    EXPECT_EQ(Instantiate(*fish)->tag(), "Fish");
    // A missing file and a path that climbs out of the root both give an empty result when
    // loading, whereas FullPath throws for a path it does not accept.
    EXPECT_FALSE(Resources::LoadTemplate("Prefabs/Shark"));
    EXPECT_FALSE(Resources::LoadText("../secret"));
    EXPECT_THROW(Resources::FullPath("/etc/passwd"), std::invalid_argument);
    // The rule is strict about form: empty, absolute, backslashed or doubled separators and dot
    // segments are refused, even where the path would still end up inside the root, as with
    // "a/../b".
    for (const char* bad : {"", "/abs", "a/../b", "a\\b", "a//b", "./a"}) EXPECT_FALSE(Resources::IsValidPath(bad)) << bad;
}

}  // namespace
