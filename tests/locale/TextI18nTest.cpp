/*
 * Checks how text labels and images take their content from the active language. The fixture
 * resets the static state of I18n and LocaleSelector around each test and starts from a small
 * English table. Tests arrange their objects, let engine_.Step() run the first frame, in which the
 * translators do their work, and then read what the engine's own components show. A language
 * switch goes through LocaleSelector and is pumped on the main thread until it completes, because
 * its result is not there before that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RichText.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/ui/Text.h"
#include "locale/I18n.h"
#include "locale/ImageI18n.h"
#include "locale/LocaleSelector.h"
#include "locale/TextI18n.h"
#include "testkit/MainThreadPump.h"

namespace tideshell {
namespace {

using engine::GameObject;
using engine::Ref;

// "Pair" needs two values, so a call with one value can be made to fail.
constexpr const char* kEnglish = R"({"Retry": "Retry", "Level {0}": "Level {0}", "Pair": "{0} and {1}"})";
// The placeholder moves to the front here: "Level {0}" with 7 gives "7级".
constexpr const char* kChinese = R"({"Retry": "重试", "Level {0}": "{0}级"})";

class TextI18nTest : public ::testing::Test {
protected:
    void SetUp() override {
        I18n::Reset();
        LocaleSelector::Reset();
        ASSERT_TRUE(I18n::Configure(kEnglish, SystemLanguage::English));
    }
    // The sprite loader is static and the image test's loader refers to a local vector, so it must
    // not stay installed once that test is over.
    void TearDown() override {
        ImageI18n::SetSpriteLoader(nullptr);
        LocaleSelector::Reset();
        I18n::Reset();
    }

    // A label with a plain text showing designText, and its translator.
    static Ref<TextI18n> Label(const std::string& designText, const Ref<engine::Transform>& parent = nullptr) {
        // The text is filled in before the translator is added, so the design text is already
        // there when the translator looks for its key.
        auto object = GameObject::CreateUI("label", parent);
        object->AddComponent<engine::Text>()->SetText(designText);
        return object->AddComponent<TextI18n>();
    }
    // Reads the engine component rather than the translator, so it proves what a player would see.
    // The object must have a plain Text.
    static std::string Shown(const Ref<TextI18n>& label) {
        return label->gameObject()->GetComponent<engine::Text>()->text();
    }

    engine::EngineTestScope engine_;
};

TEST_F(TextI18nTest, DesignTimeTextIsTheKeyFromTheFirstFrame) {
    ASSERT_TRUE(I18n::Configure(kChinese, SystemLanguage::ChineseSimplified));
    auto label = Label("Retry");
    auto keyed = Label("Retry");
    keyed->SetText("Level {0}", {7});  // a key set before the first frame wins
    engine_.Step();
    EXPECT_EQ(Shown(label), "重试");
    EXPECT_EQ(label->lanKey(), "Retry");
    EXPECT_EQ(Shown(keyed), "7级");

    // An empty design text gives an empty key, and the label stays empty instead of showing a
    // failed lookup.
    auto blank = Label("");
    engine_.Step();
    EXPECT_EQ(blank->lanKey(), "");
    EXPECT_EQ(Shown(blank), "");
}

TEST_F(TextI18nTest, SetTextAndParameters) {
    auto label = Label("Retry");
    engine_.Step();
    label->SetText("Level {0}", {3});
    EXPECT_EQ(Shown(label), "Level 3");
    // New parameters are formatted into the key already set, so 4 turns "Level 3" into "Level 4"
    // and the key stays "Level {0}".
    label->SetTextParams({4});
    EXPECT_EQ(Shown(label), "Level 4");
    EXPECT_EQ(label->lanKey(), "Level {0}");
    label->SetText("");
    EXPECT_EQ(Shown(label), "");
    label->RefreshText();  // nothing to translate without a key
    EXPECT_EQ(Shown(label), "");
    label->SetText("Level {0}");  // without parameters nothing is formatted
    EXPECT_EQ(Shown(label), "Level {0}");
    // "{0} and {1}" with a single value raises an error rather than showing a half-filled text.
    EXPECT_THROW(label->SetText("Pair", {1}), FormatError);
}

TEST_F(TextI18nTest, RichLabelIsPreferredOverPlainText) {
    auto object = GameObject::CreateUI("both");
    object->AddComponent<engine::Text>()->SetText("plain");
    object->AddComponent<engine::RichText>()->SetText("Retry");
    auto label = object->AddComponent<TextI18n>();
    // The language changes after the label was built but before its first frame, and that frame
    // must already show Chinese.
    ASSERT_TRUE(I18n::Configure(kChinese, SystemLanguage::ChineseSimplified));
    engine_.Step();
    EXPECT_EQ(object->GetComponent<engine::RichText>()->text(), "重试");
    EXPECT_EQ(object->GetComponent<engine::Text>()->text(), "plain");

    auto bare = GameObject::CreateUI("bare")->AddComponent<TextI18n>();
    bare->SetText("Retry");  // no label: nothing to write, nothing breaks
    engine_.Step();
}

TEST_F(TextI18nTest, LanguageSwitchRefreshesActiveLabelsOnly) {
    // The built-in texts of the checkout's resources: English and Chinese.
    ASSERT_TRUE(LocaleSelector::Reload());
    // The switch below must be a real change, or a hidden label still showing "Retry" would prove
    // nothing.
    ASSERT_EQ(LocaleSelector::CurrentLanguage(), SystemLanguage::English);
    auto shown = Label("Retry");
    auto hiddenParent = GameObject::CreateUI("hidden");
    auto hidden = Label("Retry", hiddenParent->transform());
    auto persistent = GameObject::CreateUI("persistent");
    // Takes this root out of the active scene, so the refresh has to reach labels in both places.
    engine::DontDestroyOnLoad(persistent);
    auto survivor = Label("Retry", persistent->transform());
    // The hidden label gets its first frame while still active and so has its key before it is
    // switched off.
    engine_.Step();
    hiddenParent->SetActive(false);

    auto switching = LocaleSelector::SetLanguageAsync(SystemLanguage::ChineseSimplified);
    ASSERT_TRUE(testkit::PumpUntilCompleted(switching));
    ASSERT_TRUE(switching.GetResult());
    EXPECT_EQ(Shown(shown), "重试");
    EXPECT_EQ(Shown(survivor), "重试");
    // An inactive label is passed over by the switch and keeps its old text. It catches up through
    // the RefreshText call after it is active again.
    EXPECT_EQ(Shown(hidden), "Retry");
    hiddenParent->SetActive(true);
    hidden->RefreshText();
    EXPECT_EQ(Shown(hidden), "重试");
}

TEST_F(TextI18nTest, ImageTakesTheSpriteOfTheActiveLanguage) {
    ASSERT_TRUE(LocaleSelector::Reload());
    auto chinese = LocaleSelector::SetLanguageAsync(SystemLanguage::ChineseSimplified);
    ASSERT_TRUE(testkit::PumpUntilCompleted(chinese));
    std::vector<std::string> asked;
    // Records the names asked for, and has a sprite for Chinese alone, so that English takes the
    // path of a missing sprite.
    ImageI18n::SetSpriteLoader([&](const std::string& name) -> engine::SpritePtr {
        asked.push_back(name);
        if (name == "flag_ChineseSimplified") return std::make_shared<engine::Sprite>(name, 64, 32);
        return nullptr;
    });
    auto object = GameObject::CreateUI("flag");
    auto rect = object->transform().As<engine::RectTransform>();
    // The anchors stretch over the parent, yet the rect must end up at the sprite's own 64 by 32.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    auto image = object->AddComponent<engine::Image>();
    auto renderer = object->AddComponent<engine::SpriteRenderer>();
    auto translated = object->AddComponent<ImageI18n>();
    // The placeholder takes the language name: "flag_{0}" becomes "flag_ChineseSimplified".
    translated->resourceKey = "flag_{0}";
    engine_.Step();
    ASSERT_EQ(asked, std::vector<std::string>{"flag_ChineseSimplified"});
    ASSERT_TRUE(image->sprite());
    EXPECT_EQ(image->sprite()->name(), "flag_ChineseSimplified");
    // Both components on the object get the same sprite, not two loads of it, as the single name
    // in asked confirms.
    EXPECT_EQ(renderer->sprite(), image->sprite());
    EXPECT_EQ(rect->rect().width, 64);
    EXPECT_EQ(rect->rect().height, 32);

    // No sprite for English: the image keeps what it shows.
    auto english = LocaleSelector::SetLanguageAsync(SystemLanguage::English);
    ASSERT_TRUE(testkit::PumpUntilCompleted(english));
    EXPECT_EQ(asked.back(), "flag_English");
    EXPECT_EQ(image->sprite()->name(), "flag_ChineseSimplified");

    auto unkeyed = GameObject::CreateUI("plain")->AddComponent<ImageI18n>();
    // Without a resource key the loader is not asked at all; the earlier names are cleared so that
    // they do not count.
    asked.clear();
    unkeyed->RefreshImage();
    EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace tideshell
