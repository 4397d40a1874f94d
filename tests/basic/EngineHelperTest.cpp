/*
 * Covers the services of EngineHelper: text formatting, device calls, object tree edits, glides,
 * skeleton playback, screen and ray queries, QR codes and the script bindings. The plain text
 * tests run without an engine, while the scene fixture opens an engine scope and captures the log.
 * Time moves only when a test steps the scope, so glides, playback, injected input and child
 * removal are checked after stepping. The shell view is installed through a static call, so tests
 * that set one put an empty one back at their end.
 */
#include "basic/EngineHelper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "basic/BasicExports.h"
#include "engine/Application.h"
#include "engine/Device.h"
#include "engine/EngineTestScope.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "engine/animation/SkeletonAnimation.h"
#include "engine/animation/SkeletonGraphic.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"
#include "net/NetHelper.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

using engine::LogType;

TEST(EngineHelperTest, NumberTexts) {
    // dec is the largest number of decimals shown, and byThousand picks the variant that also has
    // a unit for thousands.
    struct Case {
        std::int64_t number;
        int dec;
        bool byThousand;
        const char* expected;
    };
    // The units are 万 (10,000) and 亿 (100,000,000), and byThousand adds 千 (1,000). 123456789 /
    // 100,000,000 = 1.23456789, shown as 1.23亿; trailing zeros are dropped, so 120000 is 12万. The
    // unit is chosen before rounding: 99999999 is still below one 亿, so it is 9999.9999万, which
    // rounds to 10,000万. Numbers below the smallest unit stay as they are.
    const std::vector<Case> cases = {
        {123456789, 2, false, "1.23亿"}, {120000, 2, false, "12万"},     {9999, 2, false, "9999"},
        {100000000, 0, false, "1亿"},     {99999999, 2, false, "10,000万"}, {123456789012, 1, false, "1,234.6亿"},
        {-5, 2, false, "-5"},             {1500, 1, true, "1.5千"},        {999, 1, true, "999"},
        {10000, 1, true, "1万"},          {1000, 2, true, "1千"},          {123456789, 2, true, "1.23亿"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number));
        EXPECT_EQ(c.expected, c.byThousand ? EngineHelper::NumberFormatByThousand(c.number, c.dec)
                                           : EngineHelper::NumberFormat(c.number, c.dec));
    }
    // The larger unit starts only above 1,048,576 bytes, so exactly that size still reads in KB
    // and one byte more gives 1.0 MB.
    EXPECT_EQ("1,024.0 KB", EngineHelper::ToFileLength(1048576));
    EXPECT_EQ("1.0 MB", EngineHelper::ToFileLength(1048577));
    EXPECT_EQ("1.5 GB", EngineHelper::ToFileLength(1610612736));
    EXPECT_EQ("0.0 KB", EngineHelper::ToFileLength(0));
    using std::chrono::seconds;
    EXPECT_EQ("1天", EngineHelper::ToLeftTimeString(seconds(86400)));
    EXPECT_EQ("3小时5分钟9秒", EngineHelper::ToLeftTimeString(seconds(3 * 3600 + 5 * 60 + 9)));
    // Once there are days, the trailing 59 seconds are dropped. Parts that are zero are left out,
    // as in the one-day case above.
    EXPECT_EQ("2天4小时", EngineHelper::ToLeftTimeString(seconds(2 * 86400 + 4 * 3600 + 59)));
    EXPECT_EQ("3.14", EngineHelper::GetPreciseDecimal(3.14159f, 2));
    EXPECT_EQ("2.9", EngineHelper::GetPreciseDecimal(2.99f, 1));  // cut, never rounded up
    EXPECT_EQ("7", EngineHelper::GetPreciseDecimal(7.0f, 3));
}

TEST(EngineHelperTest, NicknamesAreMeasuredAndCutOnWholeCharacters) {
    EXPECT_EQ(0, EngineHelper::GetStringlength(""));
    // ASCII letters count 1 and Chinese characters 2, so this is 3 + 4 = 7.
    EXPECT_EQ(7, EngineHelper::GetStringlength("ab渔夫c"));
    // A character outside the basic plane is two UTF-16 units wide: 4.
    EXPECT_EQ(5, EngineHelper::GetStringlength("a🐟"));
    // The full name measures 10. With a limit of 8 four characters fit exactly; with 7 the fourth
    // would reach 8, so three remain. The two dots are added on top of the limit, and text that
    // fits, such as "ab" below, gets none.
    EXPECT_EQ("渔夫小王..", EngineHelper::GetNickNameFormat("渔夫小王子", 8));
    EXPECT_EQ("渔夫小..", EngineHelper::GetNickNameFormat("渔夫小王子", 7));
    EXPECT_EQ("ab", EngineHelper::GetNickNameFormat("ab", 2));
    // The text measures 1 + 4 + 4 = 9. A limit of 6 keeps the letter and one fish (5), while 4 has
    // no room for even one fish, which is never split.
    EXPECT_EQ("a🐟..", EngineHelper::GetNickNameFormat("a🐟🐟", 6));
    EXPECT_EQ("a..", EngineHelper::GetNickNameFormat("a🐟🐟", 4));
    EXPECT_EQ("", EngineHelper::GetNickNameFormat("", 3));
}

TEST(EngineHelperTest, UrlColourAndScramblerTexts) {
    EXPECT_EQ("%41%2f", EngineHelper::GetUrlEncode("A/"));
    // Escaping works on the bytes of the UTF-8 text, so one Chinese character gives three escapes.
    // The hex digits are lowercase.
    EXPECT_EQ("%a%e9%b1%bc", EngineHelper::GetUrlEncode("\n鱼"));
    // 0.5 * 255 = 127.5, which rounds to 128, or 80 in hex. The order is red, green, blue, alpha.
    EXPECT_EQ("FF8000FF", EngineHelper::ColorToHex({1, 0.5f, 0, 1}));
    // Only the first eight digits are read, so the trailing text does no harm, while fewer digits
    // or a character that is not hex throws.
    const engine::Color colour = EngineHelper::HexToColor("FF8000CCignored");
    EXPECT_FLOAT_EQ(128.0f / 255.0f, colour.g);
    EXPECT_FLOAT_EQ(204.0f / 255.0f, colour.a);
    EXPECT_THROW(EngineHelper::HexToColor("FF80"), std::invalid_argument);
    EXPECT_THROW(EngineHelper::HexToColor("FF80zz00"), std::invalid_argument);
    const std::string scrambled = EngineHelper::CA3Encode("房间 42", 7777);
    // Both helpers must give the same text for the same key, so that what one encodes the other
    // can decode.
    EXPECT_EQ(NetHelper::CA3Encode("房间 42", 7777), scrambled);
    EXPECT_EQ("房间 42", NetHelper::CA3Decode(scrambled, 7777));
    // A key other than the one used for encoding gives an empty text here, not garbled characters.
    EXPECT_EQ("", EngineHelper::CA3Decode(scrambled, 7778));
    testkit::LogCapture log;
    EXPECT_FALSE(EngineHelper::CreateHashtable(std::vector<int>{1, 2, 3}));
    EXPECT_EQ(std::vector<std::string>{"Hashtable Error: Hash requires an even number of arguments!"},
              log.Messages(LogType::Error));
}

class EngineHelperSceneTest : public ::testing::Test {
protected:
    engine::EngineTestScope scope;
    // Declared after scope and so destroyed first, while the engine scope is still open.
    testkit::LogCapture log;
};

TEST_F(EngineHelperSceneTest, NativeCallsPassTheActivityFirstAndRefuseMoreThanTenArguments) {
    engine::DevicePlatform::SetAnswer("IsEmulator", true);
    EXPECT_TRUE(EngineHelper::InvokeAndroidMethod<bool>("IsEmulator", {}));
    // The prepared answer is a bool, so a request for an integer falls back to 0. The call still
    // reaches the device and is counted, which makes CopyText the third entry below.
    EXPECT_EQ(0, EngineHelper::InvokeAndroidMethod<std::int32_t>("IsEmulator", {}));  // another kind: the default
    EngineHelper::InvokeAndroidMethod("CopyText", {std::string("abc")});
    // This refers to the live list, so the later checks on calls also see the calls made after
    // this line.
    const auto& calls = engine::DevicePlatform::Calls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(EngineHelper::kActivityClass, calls[2].className);
    EXPECT_EQ((std::vector<engine::DeviceValue>{engine::DeviceObject{"Activity"}, std::string("abc")}), calls[2].args);

    // The limit applies to the caller's arguments, without the activity. Eleven are refused before
    // the device is reached: the result is false although the prepared answer is true, and the
    // count stays at 3. Ten go through and arrive as eleven.
    const std::vector<engine::DeviceValue> eleven(11, engine::DeviceValue{1});
    EXPECT_FALSE(EngineHelper::InvokeAndroidMethod<bool>("IsEmulator", eleven));
    EXPECT_EQ(3u, calls.size());
    ASSERT_EQ(1u, log.Messages(LogType::Error).size());
    EXPECT_NE(std::string::npos, log.Messages(LogType::Error)[0].find("IsEmulator"));
    EngineHelper::InvokeAndroidMethod("CopyText", std::vector<engine::DeviceValue>(10, engine::DeviceValue{1}));
    EXPECT_EQ(11u, calls.back().args.size());

    engine::DevicePlatform::SetFailure("OpenWx", "java.lang.RuntimeException");
    // A failure on the device reaches the caller as an exception, unlike too many arguments, which
    // are only logged.
    EXPECT_THROW(EngineHelper::InvokeAndroidMethod("OpenWx", {}), engine::DevicePlatformError);
}

TEST_F(EngineHelperSceneTest, TreeOperations) {
    auto root = engine::GameObject::Create("Root");
    auto a = engine::GameObject::Create("A", root->transform());
    auto b = engine::GameObject::Create("B", a->transform());
    auto target = engine::GameObject::Create("Target", b->transform());
    auto c = engine::GameObject::Create("C", root->transform());
    engine::GameObject::Create("Target", c->transform());  // later in depth-first order
    // A path is followed name by name, while a bare name is searched through the whole tree and
    // gives the first match, so the Target under A wins over the one under C.
    EXPECT_EQ(target, EngineHelper::FindTheChild(root, "A/B/Target"));
    EXPECT_EQ(target, EngineHelper::FindTheChild(root, "Target"));
    EXPECT_FALSE(EngineHelper::FindTheChild(root, "Nobody"));
    // B has no skeleton yet, so a result here means that the getter adds a missing component. The
    // add call below then returns the same one and does not attach a second.
    auto skeleton = EngineHelper::GetTheChildComponent(root, "B", "engine::SkeletonAnimation");
    ASSERT_TRUE(skeleton);
    EXPECT_EQ(skeleton, EngineHelper::AddTheChildComponent(root, "B", "engine::SkeletonAnimation"));
    EXPECT_FALSE(EngineHelper::GetTheChildComponent(root, "Nobody", "engine::SkeletonAnimation"));

    EngineHelper::SetLayer(root, 5);
    // Target lies three levels below the root, so this shows that the layer reaches the whole
    // subtree.
    EXPECT_EQ(5, target->layer());
    // A nonzero start makes the reset visible: attaching to a new parent sets the local position
    // to zero.
    b->transform()->SetLocalPosition({3, 3, 3});
    EngineHelper::AddChildToParent(root->transform(), b->transform());
    EXPECT_EQ(root->transform(), b->transform()->parent());
    EXPECT_EQ(engine::Vector3(), b->transform()->localPosition());
    EngineHelper::SetChildrenActive(root->transform(), false);
    EXPECT_FALSE(a->activeSelf());
    EngineHelper::ClearChildren(root->transform());
    // The step lets the removal take effect before the children are counted.
    scope.Step();
    EXPECT_EQ(0, root->transform()->childCount());
}

TEST_F(EngineHelperSceneTest, GlidesEndExactlyOnTheirTarget) {
    std::vector<float> values;
    EngineHelper::GlideToFloat(0, 1, 0.1f, [&](float v) { values.push_back(v); });
    std::vector<std::int64_t> longs;
    EngineHelper::GlideToLong(10, 13, 0.1f, [&](std::int64_t v) { longs.push_back(v); });
    // Ten frames of 0.03 s run well past the 0.1 s glides. Since 0.1 is not a multiple of 0.03, a
    // glide has to clamp its last step to end on its target and not overshoot it.
    scope.StepFrames(10, 0.03);
    ASSERT_FALSE(values.empty());
    EXPECT_FLOAT_EQ(1.0f, values.back());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    ASSERT_FALSE(longs.empty());
    EXPECT_EQ(13, longs.back());
}

TEST_F(EngineHelperSceneTest, SkeletonPlaybackRestartsAndClearsWhenAsked) {
    auto object = engine::GameObject::Create("Fish");
    auto skeleton = object->AddComponent<engine::SkeletonAnimation>();
    skeleton->animations = {{"swim", 0.5f}, {"die", 0.2f}};
    // Only a UI skeleton takes a new starting animation.
    EngineHelper::PlayOsteoAnim(object, "swim", true);
    EXPECT_FALSE(skeleton->GetCurrent(0));
    auto panel = engine::GameObject::CreateUI("Panel");
    auto graphic = panel->AddComponent<engine::SkeletonGraphic>();
    graphic->animations = skeleton->animations;
    EngineHelper::PlaySkeletonAnim(panel, "swim", true);
    EXPECT_EQ("swim", graphic->GetCurrent(0)->animation);
    EXPECT_EQ("swim", graphic->startingAnimation);
    // PlayOsteo takes the plain skeleton first, the UI one when there is no other.
    EngineHelper::PlayOsteo(object, "die", false, true);
    EXPECT_EQ("die", skeleton->GetCurrent(0)->animation);
    EngineHelper::PlayOsteo(panel, "die", false, false);
    EXPECT_EQ("die", graphic->GetCurrent(0)->animation);
    // This advances 0.5 s, more than the 0.2 s of "die". Both skeletons played it without looping,
    // but only the first call passed true as its last argument, so its track is cleared while the
    // other keeps its entry.
    scope.StepFrames(10, 0.05);
    EXPECT_FALSE(skeleton->GetCurrent(0));
    EXPECT_TRUE(graphic->GetCurrent(0));
}

TEST_F(EngineHelperSceneTest, ScreenQueriesUseTheControllersViewAndThePointer) {
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    auto canvas = engine::GameObject::CreateUI("Canvas");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    auto button = engine::GameObject::CreateUI("Button", canvas->transform());
    button->AddComponent<engine::Image>();
    button->GetComponent<engine::RectTransform>()->SetAnchoredPosition({500, 500});
    // The button is injected as not pressed, so this only places the pointer. The step makes the
    // position current before it is queried.
    engine::Input::InjectMouseButton(0, false, {500, 500});
    scope.Step();
    EXPECT_FALSE(EngineHelper::IsPointerOverUIObject());  // layer 0
    button->SetLayer(EngineHelper::kUiLayer);
    // The layer is read when the query runs, so the change counts without another step. Only
    // graphics on kUiLayer are taken as UI.
    EXPECT_TRUE(EngineHelper::IsPointerOverUIObject());
    engine::Input::InjectMouseButton(0, false, {100, 100});
    scope.Step();
    EXPECT_FALSE(EngineHelper::IsPointerOverUIObject());

    // Without the controller's view screen points are world x, y.
    engine::Screen::SetSafeArea({100, 0, 1720, 1080});  // centre (960, 540)
    // 959 and 961 lie one unit to either side of the centre line. For the top half y grows
    // upwards, so 541 is above the centre.
    EXPECT_TRUE(EngineHelper::InScreenLeft({959, 0, 0}));
    EXPECT_FALSE(EngineHelper::InScreenLeft({961, 0, 0}));
    EXPECT_TRUE(EngineHelper::InScreenTop({0, 541, 0}));
    auto cameraObject = engine::GameObject::Create("UICamera");
    cameraObject->transform()->SetPosition({0, 0, -10});
    auto camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographic = true;
    auto rect = engine::GameObject::CreateUI("Main")->GetComponent<engine::RectTransform>();
    rect->SetSizeDelta({1920, 1080});
    // From here points are world positions seen through the camera, so x = 0.1 falls right of the
    // centre, although as a plain screen point it would be far to the left.
    EngineHelper::InstallShellView({[camera] { return camera; }, [rect] { return rect; }});
    // The camera sees (0, 0) at the screen's centre.
    EXPECT_FALSE(EngineHelper::InScreenLeft({0.1f, 0, 0}));
    EXPECT_TRUE(EngineHelper::InScreenLeft({-0.1f, 0, 0}));
    // The 1920 by 1080 rectangle spans 19.2 by 10.8 world units at 100 pixels to the unit. The
    // first two arguments are fractions of it: 0.5 gives x = 0, 1 gives y = 540 / 100 = 5.4, and 0
    // gives -9.6 and -5.4. The third maps 0 to -49 and 1 to 49.
    EXPECT_TRUE(Approximately(EngineHelper::ConvertToVector3(0.5f, 1, 0), engine::Vector3(0, 5.4f, -49)));
    EXPECT_TRUE(Approximately(EngineHelper::ConvertToVector3(0, 0, 1), engine::Vector3(-9.6f, -5.4f, 49)));
    EngineHelper::InstallShellView({});
}

TEST_F(EngineHelperSceneTest, ScriptsCastRaysThroughTheEngineAndTheHelper) {
    auto box = engine::GameObject::Create("Rock");
    box->transform()->SetPosition({0, 0, 5});
    // Centred on z = 5 with a depth of 2, the box spans z = 4 to 6, so a ray from the origin along
    // z hits it after 4 units.
    box->AddComponent<engine::BoxCollider>()->size = {2, 2, 2};
    luabind::State lua;
    luabind::RegisterEngineExports(lua);
    // The script uses both Host.Engine and Host.EngineHelper, so both sets of exports must be
    // registered before it runs.
    RegisterBasicExports(lua);
    // Scaling by 100 turns 0.01 into a direction of length 1. Results go into globals because
    // locals end with the chunk and could not be read from C++. The helper's hit lies 14 units
    // away, so the same query limited to 10 misses and returns nil as its second value.
    lua.DoString(R"(
        local E = Host.EngineHelper
        -- FishConvertToVector3 scales by 100: a way to make vectors here.
        local ray = Host.Engine.Ray.New(E.FishConvertToVector3(0, 0, 0), E.FishConvertToVector3(0, 0, 0.01))
        local hit, info = Host.Engine.Physics.Raycast(ray, 100, -1)
        engineDistance = hit and info.distance
        local found, back = E.Raycast(E.FishConvertToVector3(0, 0, 0.2), 100, -1)
        helperDistance = found and back.distance
        local missed, nothing = E.Raycast(E.FishConvertToVector3(0, 0, 0.2), 10, -1)
        missedNothing = not missed and nothing == nil
        width = Host.Engine.Screen.width
        qrWidth = E.GetQRCode('x', 64, 48).width
    )");
    // A rectangle and a screen point handed to the script.
    auto panel = engine::GameObject::CreateUI("Panel")->GetComponent<engine::RectTransform>();
    panel->SetAnchoredPosition({300, 200});
    lua.Globals().RawSet("panel", panel);
    lua.Globals().RawSet("inside", engine::Vector2(320, 210));
    // This differs from the inside point only in x, so the check turns on the panel's right edge
    // alone.
    lua.Globals().RawSet("outside", engine::Vector2(351, 210));
    lua.DoString(R"(
        local U = Host.Engine.RectTransformUtility
        contains = U.RectangleContainsScreenPoint(panel, inside, nil) and not U.RectangleContainsScreenPoint(panel, outside, nil)
        local ok, local_ = U.ScreenPointToLocalPointInRectangle(panel, inside, nil)
        localOk = ok and local_ ~= nil
    )");
    EXPECT_TRUE(lua.Globals().RawGet<bool>("contains"));
    EXPECT_TRUE(lua.Globals().RawGet<bool>("localOk"));
    auto g = lua.Globals();
    EXPECT_FLOAT_EQ(4.0f, g.RawGet<float>("engineDistance"));
    EXPECT_FLOAT_EQ(14.0f, g.RawGet<float>("helperDistance"));
    EXPECT_TRUE(g.RawGet<bool>("missedNothing"));
    // Through the UI camera: the screen's centre looks at the rock.
    EXPECT_FALSE(EngineHelper::PhysicsHit({960, 540}, 100, -1));
    auto cameraObject = engine::GameObject::Create("UICamera");
    auto camera = cameraObject->AddComponent<engine::Camera>();
    // The second function is left empty, as PhysicsHit needs only the camera.
    EngineHelper::InstallShellView({[camera] { return camera; }, {}});
    EXPECT_EQ(box->transform(), EngineHelper::PhysicsHit({960, 540}, 100, -1));
    // The mask admits layer 5 alone, and the rock was never moved there. The -1 used above has all
    // bits set and so admits every layer.
    EXPECT_FALSE(EngineHelper::PhysicsHit({960, 540}, 100, 1 << 5));
    EngineHelper::InstallShellView({});
    EXPECT_EQ(1920, g.RawGet<int>("width"));
    EXPECT_EQ(64, g.RawGet<int>("qrWidth"));
}

// A QR image written as PNG and read back by a real decoder.
TEST_F(EngineHelperSceneTest, QrCodeDecodesBackToItsText) {
    // The Chinese character takes several bytes in UTF-8, so the round trip also checks how text
    // beyond ASCII is encoded.
    const std::string url = "https://127.0.0.1:8443/invite?code=渔42&x=1";
    auto texture = EngineHelper::GetQRCode(url, 300, 260);
    ASSERT_EQ(300, texture->width());
    const auto png = texture->EncodeToPNG();
    testkit::TempDir dir;
    const auto file = dir.path() / "qr.png";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the decoder opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // --raw leaves out the symbology prefix, and -Sbinary stops the decoder from converting the
    // bytes, so the UTF-8 text comes back as encoded. The quotes keep a path with spaces in one
    // piece.
    const std::string command = "zbarimg --quiet --raw -Sbinary '" + file.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe) << "zbarimg (Debian zbar-tools) is needed";
    std::string decoded;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) decoded.append(buffer, n);
    // pclose returns the exit status of the command, which is zero only when a code was found. It
    // comes after the read loop has drained the pipe.
    ASSERT_EQ(0, ::pclose(pipe)) << "zbarimg found no code";
    while (!decoded.empty() && (decoded.back() == '\n' || decoded.back() == '\r')) decoded.pop_back();
    EXPECT_EQ(url, decoded);
    EXPECT_THROW(EngineHelper::GenerateQRCode(url, 0, 10), std::invalid_argument);
}

TEST_F(EngineHelperSceneTest, ScriptsUseTheHelpers) {
    luabind::State lua;
    RegisterBasicExports(lua);
    engine::DevicePlatform::SetAnswer("GetTopStatusBarHeight", 66);
    // A Lua table serves as the argument list: {'extra', 2} reaches the device as a string and an
    // integer after the activity. SpellInt packs 3 and 4 into one number and SplitShort returns
    // them in the same order, so 3 * 10 + 4 = 34.
    lua.DoString(R"(
        local E = Host.EngineHelper
        texts = { E.NumberFormat(123456789, 2), E.ToFileLength(1048576), E.GetUrlEncode('A/'),
                  E.ToLeftTimeString(3 * 3600 + 5 * 60 + 9), E.GetNickNameFormat('渔夫小王子', 8) }
        height = E.InvokeAndroidMethod('GetTopStatusBarHeight', {'extra', 2})
        local t = E.CreateHashtable({'a', 1, 'b', 2})
        pairsSum = t.a + t.b
        odd = E.CreateHashtable({'a'})
        angle = Host.Launch.MathTools.Deg(-30)
        local hi, lo = Host.Launch.MathTools.SplitShort(Host.Launch.MathTools.SpellInt(3, 4))
        split = hi * 10 + lo
        local fps = Host.BasicLib.FpsUtils.New(30)
        fps:Update()
        fpsAfterZeroFrame = fps.CurrentFPS
        qr = #E.GenerateQRCode('x', 30, 30)
    )");
    auto g = lua.Globals();
    EXPECT_EQ((std::vector<std::string>{"1.23亿", "1,024.0 KB", "%41%2f", "3小时5分钟9秒", "渔夫小王.."}),
              g.RawGet<std::vector<std::string>>("texts"));
    EXPECT_EQ(66, g.RawGet<int>("height"));
    EXPECT_EQ((std::vector<engine::DeviceValue>{engine::DeviceObject{"Activity"}, std::string("extra"), 2}),
              engine::DevicePlatform::Calls().back().args);
    EXPECT_EQ(3, g.RawGet<int>("pairsSum"));
    // An odd number of items gives nil in Lua, matching the empty result in C++.
    EXPECT_EQ(LUA_TNIL, g.RawGet<luabind::Ref>("odd").Type());
    // Deg wraps a negative angle into the positive range: -30 + 360 = 330.
    EXPECT_EQ(330.0f, g.RawGet<float>("angle"));
    EXPECT_EQ(34, g.RawGet<int>("split"));
    EXPECT_EQ(0.0f, g.RawGet<float>("fpsAfterZeroFrame"));
    // The script gets one entry per pixel: 30 * 30 = 900.
    EXPECT_EQ(900, g.RawGet<int>("qr"));
}

}  // namespace
}  // namespace tideshell
