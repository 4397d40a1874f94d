/*
 * Checks the simple text measure and the controls built on it, then the sizing of images. Width
 * depends on character class and font size alone: a narrow character takes half the font size, a
 * wide one the full size, and the widest line decides. Rich text is stripped of its tags before it
 * is measured. The control tests use UI objects, since the sizes they check belong to a rectangle.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Template.h"
#include "engine/ui/Image.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMetrics.h"

namespace engine {
namespace {

TEST(TextMetrics, WidthOfNarrowWideAndMultiLineText) {
    const struct {
        const char* text;
        float width;
    } cases[] = {
        {"", 0},         {"abc", 30},      {"中文", 40},          {"Lv.中", 50},
        {"ab\n中文字", 60}, {"中文字\nab", 60}, {"\xff\xfe", 20},  // malformed bytes: narrow each
        {"한글", 40},       {"Ａｱ", 30},  // full-width A, half-width katakana
    };
    // At size 20 a narrow character is 10 and a wide one 20: "Lv.中" is 3 * 10 + 20 = 50. In
    // "ab\n中文字" the lines are 20 and 60, so the result is 60 in either order. The form of the
    // character counts, not its script: full-width A is 20 and half-width katakana 10.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(MeasureTextWidth(c.text, 20), c.width) << c.text;
}

TEST(TextMetrics, RichTextTagsTakeNoRoom) {
    const struct {
        const char* text;
        const char* parsed;
    } cases[] = {
        {"<b>中</b><color=#ff0000>ab</color>", "中ab"},
        {"<size=30>x</size>", "x"},
        {"a < b", "a < b"},
        {"<3 <<b>x</b>", "<3 <x"},
        {"unclosed <b", "unclosed <b"},
    };
    // A "<" that does not open a complete tag stays as text. In "<3 <<b>x</b>" the first two are
    // kept and just the bold pair goes, leaving "<3 <x".
    for (const auto& c : cases) EXPECT_EQ(StripRichTextTags(c.text), c.parsed) << c.text;
}

TEST(TextControls, PreferredWidthFollowsTextAndFontSize) {
    EngineTestScope scope;
    auto object = GameObject::CreateUI("label");
    auto text = object->AddComponent<Text>();
    text->SetText("abcd");
    text->SetFontSize(10);
    // Four narrow characters at half of 10 each.
    EXPECT_FLOAT_EQ(text->preferredWidth(), 20);
    auto rich = GameObject::CreateUI("rich")->AddComponent<RichText>();
    rich->SetText("<b>中文</b>");
    rich->SetFontSize(30);
    EXPECT_EQ(rich->GetParsedText(), "中文");
    // Two wide characters at 30 each; counting the seven characters of the tags would give far
    // more.
    EXPECT_FLOAT_EQ(rich->preferredWidth(), 60);
}

TEST(TextControls, TemplatesSetTheDesignerFields) {
    EngineTestScope scope;
    auto document = Template::Parse(R"({"name": "Panel", "rect": {},
        "components": [{"type": "engine::Text", "fields": {"text": "Retry", "fontSize": 24, "color": [1, 0, 0]}}],
        "children": [{"name": "Title", "rect": {},
                      "components": [{"type": "engine::RichText", "fields": {"text": "<b>Hi</b>", "fontSize": 40.5}}]}]})",
                                   "panel.json");
    auto panel = Instantiate(*document);
    auto text = panel->GetComponent<Text>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "Retry");
    EXPECT_EQ(text->fontSize(), 24);
    // The document gives three components, so alpha falls back to 1.
    EXPECT_EQ(text->color(), Color(1, 0, 0, 1));
    EXPECT_TRUE(text->raycastTarget());
    auto title = panel->GetComponentInChildren<RichText>();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "<b>Hi</b>");
    EXPECT_FLOAT_EQ(title->fontSize(), 40.5f);
}

TEST(TextControls, NativeSizeOfAnImage) {
    EngineTestScope scope;
    auto object = GameObject::CreateUI("icon");
    auto rect = object->transform().As<RectTransform>();
    // Stretched anchors make sizeDelta an offset from the anchored area rather than a size.
    // SetNativeSize therefore has to bring the anchors together as well, or the rectangle would
    // not come out as 48 by 24 under a parent that has a size.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({5, 5});
    auto image = object->AddComponent<Image>();
    image->SetNativeSize();  // no sprite: unchanged
    EXPECT_EQ(rect->sizeDelta(), Vector2(5, 5));
    image->SetSprite(std::make_shared<Sprite>("icon", 48, 24));
    image->SetNativeSize();
    EXPECT_EQ(rect->anchorMax(), rect->anchorMin());
    EXPECT_FLOAT_EQ(rect->rect().width, 48);
    EXPECT_FLOAT_EQ(rect->rect().height, 24);

    // Outside the UI (no rectangle) there is nothing to size.
    auto plain = GameObject::Create("sprite")->AddComponent<Image>();
    plain->SetSprite(std::make_shared<Sprite>("icon", 48, 24));
    // Nothing is asserted: the call must simply return when there is no rectangle.
    plain->SetNativeSize();
}

}  // namespace
}  // namespace engine
