/*
 * Tests how animation clips are written inline in JSON templates and which values are refused. A
 * small component with one clip field and one list field acts as the target: templates are parsed,
 * instantiated and read back through it. Valid clips get defaults for omitted fields and are
 * shared between copies, while bad ones fail at parse time with an error that names the field. The
 * same limits are then checked on clips made in code.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Template.h"
#include "engine/animation/AnimationClip.h"

using namespace engine;
using testing::HasSubstr;

namespace {

struct ClipHolder : Behaviour {
    ENGINE_COMPONENT(ClipHolder, Behaviour)
    AnimationClipPtr clip;
    std::vector<AnimationClipPtr> clips;
    // Templates can fill only what is described here, and the names must match the keys used under
    // "fields" in the JSON below.
    static void DescribeType(ComponentTypeBuilder<ClipHolder>& type) {
        type.Field("clip", &ClipHolder::clip).Field("clips", &ClipHolder::clips);
    }
};

class AnimationClipTest : public testing::Test {
protected:
    // The template JSON says plain "ClipHolder", so the alias has to be registered before a test
    // parses one.
    void SetUp() override { TypeRegistry::AddAlias("ClipHolder", TypeName<ClipHolder>()); }
    EngineTestScope scope;
};

TEST_F(AnimationClipTest, TemplatesWriteClipsInlineWithDefaultsAndCopiesShareThem) {
    auto original = Template::Parse(R"({"name": "Model", "components": [{"type": "ClipHolder", "fields": {
        "clip": {"name": "Wave", "length": 1.5, "frameRate": 30, "wrapMode": 2},
        "clips": [{"name": "Idle"}, null]}}]})",
                                    "models/Model.json");
    auto model = Instantiate(*original);
    auto holder = model->GetComponent<ClipHolder>();
    ASSERT_TRUE(holder->clip);
    EXPECT_EQ(holder->clip->name(), "Wave");
    EXPECT_FLOAT_EQ(holder->clip->length(), 1.5f);
    EXPECT_FLOAT_EQ(holder->clip->frameRate(), 30);
    // The number 2 in the JSON is read as Loop.
    EXPECT_EQ(holder->clip->wrapMode(), WrapMode::Loop);
    ASSERT_EQ(holder->clips.size(), 2u);
    EXPECT_EQ(holder->clips[0]->name(), "Idle");
    EXPECT_FLOAT_EQ(holder->clips[0]->length(), 0);
    EXPECT_FLOAT_EQ(holder->clips[0]->frameRate(), 60);
    EXPECT_EQ(holder->clips[0]->wrapMode(), WrapMode::Default);
    // A null entry keeps its place in the list as an empty pointer, so later indices do not shift.
    EXPECT_EQ(holder->clips[1], nullptr);

    auto copy = Instantiate(model);
    EXPECT_EQ(copy->GetComponent<ClipHolder>()->clip, holder->clip) << "a live copy shares the clip";
}

TEST_F(AnimationClipTest, ImpossibleClipsAreRefusedInTemplatesAndInCode) {
    struct Case {
        const char* clip;
        const char* expected;
    };
    // Each clip has a single fault. Omitted fields fall back to defaults, so the message can only
    // be about the value under test.
    for (const Case& c : {Case{R"({"length": -1})", "length must be"},
                          Case{R"({"frameRate": 0})", "frameRate must be"},
                          Case{R"({"wrapMode": 3})", "wrapMode 3 is not a wrap mode"},
                          Case{R"({"speed": 1})", "unknown field \"speed\""},
                          Case{R"("Wave")", "expected an object"}}) {
        // The clip text lands inside the open "fields" object; the closing part then ends fields,
        // component, list and document in that order.
        std::string document = std::string(R"({"name": "M", "components": [{"type": "ClipHolder", "fields": {"clip": )") +
                               c.clip + "}}]}";
        try {
            Template::Parse(document, "models/Bad.json");
            ADD_FAILURE() << "accepted " << c.clip;
        } catch (const TemplateError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.expected)) << c.clip;
            EXPECT_THAT(e.what(), HasSubstr("fields/clip")) << c.clip;
        }
    }
    // NaN compares false with everything, so a plain "less than zero" test would let it through.
    EXPECT_THROW(AnimationClip::Create("Nan", std::nanf("")), std::invalid_argument);
    auto clip = AnimationClip::Create("Walk", 2);
    EXPECT_THROW(clip->SetFrameRate(-30), std::invalid_argument);
    EXPECT_THROW(clip->SetWrapMode(static_cast<WrapMode>(16)), std::invalid_argument);
    EXPECT_FLOAT_EQ(clip->frameRate(), 60) << "a refused change leaves the clip";
    EXPECT_EQ(clip->wrapMode(), WrapMode::Default);
}

}  // namespace
