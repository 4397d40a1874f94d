/*
 * Publishes the UI classes, enums and extension operations to Lua through luabind.
 * RegisterUiExports is the entry point; it runs the registration functions in turn, and they open
 * classes on the given state and chain their fields, properties and functions. Helper templates
 * adapt C++ signatures to what a script can call: sprite lists without const, text functions with
 * and without parameters, and object operations offered on several receivers. Parameter lists for
 * message boxes and hints arrive as ScriptArg values and become FormatArgs before they reach the
 * windows.
 */
#include "ui/UiExports.h"

#include <string>
#include <utility>
#include <vector>

#include "core/SingletonHandle.h"
#include "luabind/CallbackProperty.h"
#include "luabind/EngineObjects.h"
#include "luabind/Luabind.h"
#include "ui/AnimPlayer.h"
#include "ui/CSpriteAnimation.h"
#include "ui/CannoAnimation.h"
#include "ui/FpsDisplayState.h"
#include "ui/LuaWnd.h"
#include "ui/MethodExtension.h"
#include "ui/UGUIDrag.h"
#include "ui/UGUIDrop.h"
#include "ui/UIHintMessage.h"
#include "ui/UIManager.h"
#include "ui/UIMessageBox.h"
#include "ui/SceneModel.h"
#include "ui/UIModelDrag.h"
#include "ui/UIWaiting.h"
#include <map>
#include "basic/LuaFormatArg.h"
#include "engine/ui/Button.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "ui/EventTriggerListener.h"
#include "ui/TouchHandle.h"

namespace tideshell {
namespace {

// One language parameter from a script's list: numbers keep their kind
// (the plural choice reads it), anything else is its text.
struct ScriptArg {
    // Wrapped in a type of its own, so the conversion below applies to these lists alone and
    // leaves other conversions of FormatArg as they are.
    FormatArg value;
};

}  // namespace
}  // namespace tideshell

// Tells luabind how to read a ScriptArg from the Lua stack. Check and Get have to accept the same
// types: one added to Check alone would pass the test and then end in the bad-argument branch of
// Get.
template <>
struct luabind::Convert<tideshell::ScriptArg> {
    static bool Check(lua_State* L, int index) {
        // Testing the exact type tag keeps the kinds apart. lua_isstring would also accept a
        // number, and lua_isnumber a numeric string; here the string "12" stays text.
        const int type = lua_type(L, index);
        return type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TBOOLEAN;
    }
    static tideshell::ScriptArg Get(lua_State* L, int index) {
        switch (lua_type(L, index)) {
            case LUA_TNUMBER:
                // The integer subtype is tested first, as lua_tonumber would turn both kinds into
                // a double. The literal 3 becomes a 64-bit integer, while 3.0 and 2.5 become
                // doubles.
                if (lua_isinteger(L, index)) return {static_cast<std::int64_t>(lua_tointeger(L, index))};
                return {static_cast<double>(lua_tonumber(L, index))};
            case LUA_TBOOLEAN:
                // lua_toboolean answers an int; the comparison gives a real bool, so the value is
                // not stored as the number 1 or 0.
                return {lua_toboolean(L, index) != 0};
            case LUA_TSTRING:
                // The text is copied because Lua owns the pointer, which is only sure to stay
                // valid while the value is on the stack.
                return {std::string(lua_tostring(L, index))};
            default:
                // Reached for nil, a table, a function or userdata, which Check also turns down.
                detail::ThrowBadArgument(L, index, "a number, a string or a boolean");
        }
    }
};

namespace tideshell {
namespace {

using luabind::AddProperty;
using luabind::CallbackProperty;

// Sprites are immutable; scripts hold them as plain sprite objects.
using SpriteList = std::vector<std::shared_ptr<engine::Sprite>>;

// Builds the getter and setter for a member that holds immutable sprites, given only the pointer
// to that member. Both lambdas keep the member pointer by value, so one template serves lists in
// different components, such as Sprites in AnimPlayer and Idles and Fires in CannoAnimation.
template <class C>
auto SpritesProperty(std::vector<engine::SpritePtr> C::*member) {
    // A new list is built on each read, so changing that list leaves the component alone; a script
    // has to assign a whole list back.
    auto get = [member](C& self) {
        SpriteList out;
        // The cast changes the pointer type only. Both pointers share one sprite and its
        // ownership, and no sprite is copied.
        for (const auto& sprite : self.*member) out.push_back(std::const_pointer_cast<engine::Sprite>(sprite));
        return out;
    };
    // Replaces the whole list. The pointers become pointers to const again on the way in, and an
    // empty list clears the member.
    auto set = [member](C& self, SpriteList sprites) { (self.*member).assign(sprites.begin(), sprites.end()); };
    return std::pair{get, set};
}

// Registers the animation components and the FPS display state. Classes with sprite lists or
// callbacks are held in a named variable, because AddProperty takes the class object as its first
// argument and so stands outside the member chain.
void RegisterAnimations(luabind::State& state) {
    using luabind::Class;
    Class<CSpriteAnimation> spriteAnimation(state, "CSpriteAnimation");
    AddProperty(spriteAnimation, "sprites", SpritesProperty(&CSpriteAnimation::sprites));
    spriteAnimation.Function("SetFramesPerSecond", &CSpriteAnimation::SetFramesPerSecond)
        .Field("frameIndex", &CSpriteAnimation::frameIndex)
        .Field("framerate", &CSpriteAnimation::framerate)
        .Field("loop", &CSpriteAnimation::loop)
        .Field("mNguiSprite", &CSpriteAnimation::mNguiSprite)
        .Field("mUpdate", &CSpriteAnimation::mUpdate)
        .Property("isPlaying", &CSpriteAnimation::isPlaying)
        .Property("framesPerSecond", &CSpriteAnimation::framesPerSecond, &CSpriteAnimation::SetFramesPerSecond)
        .Function("Play", &CSpriteAnimation::Play)
        .Function("Pause", &CSpriteAnimation::Pause)
        .Function("ResetToBeginning", &CSpriteAnimation::ResetToBeginning)
        .StaticFunction("RepeatIndex", &CSpriteAnimation::RepeatIndex)
        .StaticFunction("SetNativeSize", &CSpriteAnimation::SetNativeSize);
    Class<AnimPlayer> player(state, "AnimPlayer");
    AddProperty(player, "Sprites", SpritesProperty(&AnimPlayer::Sprites));
    AddProperty(player, "callback", CallbackProperty(&AnimPlayer::callback));
    // start points to a const sprite, so its getter casts const away as the sprite lists do, and
    // its setter converts back. Play is offered with and without a callback; the short form passes
    // nullptr in its place.
    player
        .Property(
            "start", [](AnimPlayer& p) { return std::const_pointer_cast<engine::Sprite>(p.start); },
            [](AnimPlayer& p, std::shared_ptr<engine::Sprite> sprite) { p.start = std::move(sprite); })
        .Field("Frame", &AnimPlayer::Frame)
        .Field("Loop", &AnimPlayer::Loop)
        .Field("HideWhenDone", &AnimPlayer::HideWhenDone)
        .Field("PlayAwake", &AnimPlayer::PlayAwake)
        .Field("ShowFirst", &AnimPlayer::ShowFirst)
        .Field("imgComponent", &AnimPlayer::imgComponent)
        .Field("spriteRender", &AnimPlayer::spriteRender)
        .Field("isPlay", &AnimPlayer::isPlay)
        .Field("isPause", &AnimPlayer::isPause)
        .Field("wait", &AnimPlayer::wait)
        .Function(
            "Play", [](AnimPlayer& player, std::function<void()> call) { player.Play(std::move(call)); },
            [](AnimPlayer& player) { player.Play(nullptr); })
        .Function("IsPlay", &AnimPlayer::IsPlay)
        .Function("SetFrame", &AnimPlayer::SetFrame)
        .Function("Pause", &AnimPlayer::Pause)
        .Function("UnPause", &AnimPlayer::UnPause)
        .Function("IsPause", &AnimPlayer::IsPause);
    Class<CannoAnimation> cannon(state, "CannoAnimation");
    AddProperty(cannon, "Idles", SpritesProperty(&CannoAnimation::Idles));
    AddProperty(cannon, "Fires", SpritesProperty(&CannoAnimation::Fires));
    cannon.Field("idleInterval", &CannoAnimation::idleInterval)
        .Field("fireInterval", &CannoAnimation::fireInterval)
        .Field("idleFlag", &CannoAnimation::idleFlag)
        .Field("fireFlag", &CannoAnimation::fireFlag)
        .Field("fireMult", &CannoAnimation::fireMult)
        .Field("isFire", &CannoAnimation::isFire)
        .Field("img", &CannoAnimation::img)
        .Function("PlayFire", &CannoAnimation::PlayFire)
        .Function("SetFast", &CannoAnimation::SetFast);
    // The constants belong to the class, while the fields read and write the given instance
    // directly, with no setter in between.
    Class<FpsDisplayState>(state, "FpsDisplayState")
        .Constant("kGreen", FpsDisplayState::kGreen)
        .Constant("kYellow", FpsDisplayState::kYellow)
        .Constant("kRed", FpsDisplayState::kRed)
        .Function("Label", &FpsDisplayState::Label)
        .Function("LabelColor", &FpsDisplayState::LabelColor)
        .Field("ShowFPS", &FpsDisplayState::ShowFPS)
        .Field("updateInterval", &FpsDisplayState::updateInterval)
        .Field("lastInterval", &FpsDisplayState::lastInterval)
        .Field("frames", &FpsDisplayState::frames)
        .Field("fps", &FpsDisplayState::fps);
}

// Registers UGUIDrag, UGUIDrop and UIModelDrag. Their event handlers are exported next to the
// fields, so a script that has an event record can call them itself, without an event from the
// event system.
void RegisterDragAndDrop(luabind::State& state) {
    using luabind::Class;
    Class<UGUIDrag> drag(state, "UGUIDrag");
    AddProperty(drag, "OnDragCallBack", CallbackProperty(&UGUIDrag::OnDragCallBack));
    AddProperty(drag, "OnEndDragCallBack", CallbackProperty(&UGUIDrag::OnEndDragCallBack));
    drag.Field("objClone", &UGUIDrag::objClone)
        .Field("scroll", &UGUIDrag::scroll)
        .Field("m_DraggingIcons", &UGUIDrag::m_DraggingIcons)
        .Field("m_DraggingPlanes", &UGUIDrag::m_DraggingPlanes)
        .Field("bDrag", &UGUIDrag::bDrag)
        .Field("vectLast", &UGUIDrag::vectLast)
        .Field("bMoveing", &UGUIDrag::bMoveing)
        .Function("OnPointerDown", &UGUIDrag::OnPointerDown)
        .Function("OnBeginDrag", &UGUIDrag::OnBeginDrag)
        .Function("OnDrag", &UGUIDrag::OnDrag)
        .Function("OnEndDrag", &UGUIDrag::OnEndDrag)
        .StaticFunction("GetAngle", &UGUIDrag::GetAngle)
        .Function("bDragOrMove", &UGUIDrag::bDragOrMove)
        .Function("MoveScroll", &UGUIDrag::MoveScroll)
        .Function("CloneImage", &UGUIDrag::CloneImage)
        .Function("SetDraggedPosition", &UGUIDrag::SetDraggedPosition);
    Class<UGUIDrop> drop(state, "UGUIDrop");
    AddProperty(drop, "OnDropCallBack", CallbackProperty(&UGUIDrop::OnDropCallBack));
    drop.Field("containerImage", &UGUIDrop::containerImage)
        .Field("receivingImage", &UGUIDrop::receivingImage)
        .Field("normalColor", &UGUIDrop::normalColor)
        .Field("highlightColor", &UGUIDrop::highlightColor)
        .Field("bReceviImage", &UGUIDrop::bReceviImage)
        .Function("OnPointerEnter", &UGUIDrop::OnPointerEnter)
        .Function("OnPointerExit", &UGUIDrop::OnPointerExit)
        .Function("OnDrop", &UGUIDrop::OnDrop)
        .Function("GetDropSprite", &UGUIDrop::GetDropSprite);
    // The raw fields and the EnableDrag, Speed and Target properties reach the same members, so
    // writing either way has the same effect. m_IsDraging is the state that OnBeginDrag sets and
    // EndDrag clears. Setting it by hand lets OnDrag turn the target without a begin, comparing
    // against whatever m_HoriLastValue then holds.
    Class<UIModelDrag>(state, "UIModelDrag")
        .Field("m_LockHorizontal", &UIModelDrag::m_LockHorizontal)
        .Field("m_LockVertical", &UIModelDrag::m_LockVertical)
        .Field("m_HoriLastValue", &UIModelDrag::m_HoriLastValue)
        .Field("m_VerLastValue", &UIModelDrag::m_VerLastValue)
        .Field("m_HoriCurValue", &UIModelDrag::m_HoriCurValue)
        .Field("m_VerCurValue", &UIModelDrag::m_VerCurValue)
        .Field("m_IsEnableDrag", &UIModelDrag::m_IsEnableDrag)
        .Field("m_IsDraging", &UIModelDrag::m_IsDraging)
        .Field("m_Speed", &UIModelDrag::m_Speed)
        .Field("m_Target", &UIModelDrag::m_Target)
        .Property("EnableDrag", &UIModelDrag::EnableDrag, &UIModelDrag::SetEnableDrag)
        .Property("Speed", &UIModelDrag::Speed, &UIModelDrag::SetSpeed)
        .Property("Target", &UIModelDrag::Target, &UIModelDrag::SetTarget)
        .Function("OnBeginDrag", &UIModelDrag::OnBeginDrag)
        .Function("OnDrag", &UIModelDrag::OnDrag)
        .Function("OnEndDrag", &UIModelDrag::OnEndDrag)
        .Function("Clear", &UIModelDrag::Clear);
}

// Registers the components tied to Lua code, from their small set-up records to the window
// classes. LuaBehaviour is registered before LuaWnd, which names it as its base.
void RegisterLuaComponents(luabind::State& state) {
    using luabind::Class;
    Class<InjectionObject>(state, "InjectionObject")
        .Field("name", &InjectionObject::name)
        .Field("value", &InjectionObject::value);
    Class<InjectionString>(state, "InjectionString")
        .Field("name", &InjectionString::name)
        .Field("value", &InjectionString::value);
    Class<ButtonInvoker>(state, "ButtonInvoker")
        .Field("button", &ButtonInvoker::button)
        .Field("luaCallbackName", &ButtonInvoker::luaCallbackName)
        .Field("luaCallbackParam", &ButtonInvoker::luaCallbackParam)
        .Field("audioName", &ButtonInvoker::audioName)
        .Field("lockType", &ButtonInvoker::lockType)
        .Field("lockTime", &ButtonInvoker::lockTime);
    // The general window functions come from the UIWnd base. Close and IsUI are registered again
    // through lambdas that make a virtual call on self, so an object that is really a LuaWnd
    // answers with its own version. The members from luaStart to luaOnAnimationEnd are fields, so
    // a script can read or replace them on the live component.
    Class<LuaBehaviour>(state, "LuaBehaviour")
        .Base<UIWnd>()
        .Function("Close", [](LuaBehaviour& self) { self.Close(); })
        .Function("SetLuaFile", &LuaBehaviour::SetLuaFile)
        .Function("ClearLuaFile", &LuaBehaviour::ClearLuaFile)
        .Property("IsUI", [](LuaBehaviour& self) { return self.IsUI(); })
        .Property("luaData", [](LuaBehaviour& self) { return self.luaData(); })
        .Field("luaFile", &LuaBehaviour::luaFile)
        .Field("injectionObjects", &LuaBehaviour::injectionObjects)
        .Field("injectionStrings", &LuaBehaviour::injectionStrings)
        .Field("buttonInvokers", &LuaBehaviour::buttonInvokers)
        .Field("scriptTable", &LuaBehaviour::scriptTable)
        .Field("luaStart", &LuaBehaviour::luaStart)
        .Field("luaUpdate", &LuaBehaviour::luaUpdate)
        .Field("luaFixedUpdate", &LuaBehaviour::luaFixedUpdate)
        .Field("luaLateUpdate", &LuaBehaviour::luaLateUpdate)
        .Field("luaClose", &LuaBehaviour::luaClose)
        .Field("luaOnRenderObject", &LuaBehaviour::luaOnRenderObject)
        .Field("luaOnEnable", &LuaBehaviour::luaOnEnable)
        .Field("luaOnDisable", &LuaBehaviour::luaOnDisable)
        .Field("luaOnDestroy", &LuaBehaviour::luaOnDestroy)
        .Field("luaOnTriggerEnter", &LuaBehaviour::luaOnTriggerEnter)
        .Field("luaOnTriggerStay", &LuaBehaviour::luaOnTriggerStay)
        .Field("luaOnTriggerExit", &LuaBehaviour::luaOnTriggerExit)
        .Field("luaOnTriggerEnter2D", &LuaBehaviour::luaOnTriggerEnter2D)
        .Field("luaOnTriggerStay2D", &LuaBehaviour::luaOnTriggerStay2D)
        .Field("luaOnTriggerExit2D", &LuaBehaviour::luaOnTriggerExit2D)
        .Field("luaOnCollisionEnter", &LuaBehaviour::luaOnCollisionEnter)
        .Field("luaOnCollisionExit", &LuaBehaviour::luaOnCollisionExit)
        .Field("luaOnCollisionStay", &LuaBehaviour::luaOnCollisionStay)
        .Field("luaOnCollisionEnter2D", &LuaBehaviour::luaOnCollisionEnter2D)
        .Field("luaOnCollisionExit2D", &LuaBehaviour::luaOnCollisionExit2D)
        .Field("luaOnCollisionStay2D", &LuaBehaviour::luaOnCollisionStay2D)
        .Field("luaOnClose", &LuaBehaviour::luaOnClose)
        .Field("luaOnAnimationEnd", &LuaBehaviour::luaOnAnimationEnd);
    // Names that differ only in the first letter are two things. orderInLayer and escapeClose are
    // stored fields that can be set, while OrderInLayer and EscapeClose call the virtual getters
    // and are read-only. SortIntoLayer runs once, as the window starts, so a later change of layer
    // does not sort an open window again.
    Class<LuaWnd>(state, "LuaWnd")
        .Base<LuaBehaviour>()
        .Field("orderInLayer", &LuaWnd::orderInLayer)
        .Field("escapeClose", &LuaWnd::escapeClose)
        .Field("isAudio", &LuaWnd::isAudio)
        .Property("OrderInLayer", [](LuaWnd& self) { return self.OrderInLayer(); })
        .Property("EscapeClose", [](LuaWnd& self) { return self.EscapeClose(); })
        .Property("AllowOnlyOneInstance", [](LuaWnd& self) { return self.AllowOnlyOneInstance(); })
        .Property("IsUI", [](LuaWnd& self) { return self.IsUI(); })
        .Function("SetGrey", &LuaWnd::SetGrey)
        .Function("GetGrayMat", &LuaWnd::GetGrayMat)
        .Constant("kGrayShader", std::string(LuaWnd::kGrayShader));
    // MethodExtension is opened here and again in RegisterExtensions. This relies on each opening
    // adding to the class of that name and not replacing it.
    Class<MethodExtension>(state, "MethodExtension").StaticFunction("GetLuaObject", &MethodExtension::GetLuaObject);
}

using luabind::Class;
using Args = std::vector<ScriptArg>;
using Callback = UIMessageBox::Callback;

// Unwraps script values into the form the text functions take, keeping their order and number. The
// list {"coins", 3} gives the text first and the integer 3 second. An empty list gives empty
// FormatArgs, the same as the forms without a list.
FormatArgs ToFormatArgs(const Args& args) {
    FormatArgs out;
    out.reserve(args.size());
    for (const auto& arg : args) out.push_back(arg.value);
    return out;
}

// The Show… family with and without the parameter list.
template <class R>
auto WithArgs(R (*show)(std::string, FormatArgs)) {
    // The function pointer is captured by value, so the returned callable can outlive this call.
    // show takes both arguments by value, so it gets its own copy of the key and cannot change the
    // script's list.
    return [show](const std::string& lanKey, const Args& args) { return show(lanKey, ToFormatArgs(args)); };
}
// Supplies the empty parameter list itself, because a default argument is not part of a function's
// type and would be lost when calling through the pointer. With both forms registered under one
// name, a script can simply leave the list out.
template <class R>
auto WithoutArgs(R (*show)(std::string, FormatArgs)) {
    return [show](const std::string& lanKey) { return show(lanKey, {}); };
}

// A text setter of the box with and without the parameter list.
template <class Setter>
void TextSetter(Class<UIMessageBox>& cls, const char* name, Setter setter) {
    // setter is a pointer to a member function, so it is called on the box with .* inside its own
    // brackets. Both forms end in the same method; the short one passes empty braces, so the
    // second parameter must be of a type that can be built from them.
    cls.Function(
        name, [setter](UIMessageBox& box, const std::string& lanKey) { (box.*setter)(lanKey, {}); },
        [setter](UIMessageBox& box, const std::string& lanKey, const Args& args) {
            (box.*setter)(lanKey, ToFormatArgs(args));
        });
}

// Registers the message box and its type enum. The creating and showing functions differ mostly in
// how many trailing arguments a script gives, and each such form is listed separately.
void RegisterMessageBox(luabind::State& state) {
    // The list is kept by hand: a new MessageBoxType value needs an entry here before scripts can
    // name it.
    luabind::Enum<MessageBoxType>(state, "MessageBoxType",
                                  {{"Ok", MessageBoxType::Ok},
                                   {"OkCancel", MessageBoxType::OkCancel},
                                   {"Yes", MessageBoxType::Yes},
                                   {"YesNo", MessageBoxType::YesNo},
                                   {"GotIt", MessageBoxType::GotIt}});
    // Held in a variable because the TextSetter calls at the end add to the same class after the
    // chain is finished.
    Class<UIMessageBox> cls(state, "UIMessageBox");
    cls.Base<UIWnd>()
        .StaticFunction(
            "Create",
            [](MessageBoxType type, const std::string& lanKey) { return UIMessageBox::Create(type, lanKey); },
            [](MessageBoxType type, const std::string& lanKey, const Args& args) {
                return UIMessageBox::Create(type, lanKey, ToFormatArgs(args));
            })
        .StaticFunction("ShowOk", WithoutArgs(&UIMessageBox::ShowOk), WithArgs(&UIMessageBox::ShowOk))
        .StaticFunction("ShowYes", WithoutArgs(&UIMessageBox::ShowYes), WithArgs(&UIMessageBox::ShowYes))
        .StaticFunction("ShowGotIt", WithoutArgs(&UIMessageBox::ShowGotIt), WithArgs(&UIMessageBox::ShowGotIt))
        .StaticFunction("ShowOkCancel", WithoutArgs(&UIMessageBox::ShowOkCancel),
                        WithArgs(&UIMessageBox::ShowOkCancel))
        .StaticFunction("ShowYesNo", WithoutArgs(&UIMessageBox::ShowYesNo), WithArgs(&UIMessageBox::ShowYesNo))
        .StaticFunction(
            "Show",
            [](const std::string& content, MessageBoxType type, Callback okclick, Callback cancelclick) {
                // Each number of arguments has its own lambda, since default arguments cannot be
                // reached through a function pointer. The callbacks arrive by value and are moved
                // on, which saves a second copy of what they hold.
                return UIMessageBox::Show(content, type, std::move(okclick), std::move(cancelclick));
            },
            [](const std::string& content, MessageBoxType type, Callback okclick) {
                // The shorter forms call Show with fewer arguments instead of passing empty
                // callbacks, so Show itself settles what a missing callback means.
                return UIMessageBox::Show(content, type, std::move(okclick));
            },
            [](const std::string& content, MessageBoxType type) { return UIMessageBox::Show(content, type); })
        .StaticFunction(
            "ShowByTime",
            [](const std::string& content, MessageBoxType type, int time, Callback okclick, Callback cancelclick) {
                // time stands before the callbacks, so the shortest form is content, type and
                // time. A script can give a time without callbacks, but no callback without a
                // time.
                return UIMessageBox::ShowByTime(content, type, time, std::move(okclick), std::move(cancelclick));
            },
            [](const std::string& content, MessageBoxType type, int time, Callback okclick) {
                return UIMessageBox::ShowByTime(content, type, time, std::move(okclick));
            },
            [](const std::string& content, MessageBoxType type, int time) {
                return UIMessageBox::ShowByTime(content, type, time);
            })
        .Function("WaitAsync", &UIMessageBox::WaitAsync)
        .Function("SetOkText", &UIMessageBox::SetOkText)
        .Function("SetCancelText", &UIMessageBox::SetCancelText)
        .Function("SetDurationTime", &UIMessageBox::SetDurationTime)
        .Function("Close", [](UIMessageBox& box) { box.Close(); })
        .Function("Answer", &UIMessageBox::Answer)
        .Field("Mask", &UIMessageBox::Mask)
        .Field("Panel", &UIMessageBox::Panel)
        .Field("_btnOk", &UIMessageBox::_btnOk)
        .Field("_btnCancel", &UIMessageBox::_btnCancel)
        .Field("_btnClose", &UIMessageBox::_btnClose)
        .Property("result", &UIMessageBox::result)
        .Constant("kTemplatePath", std::string(UIMessageBox::kTemplatePath))
        .Constant("kCountdownKey", std::string(UIMessageBox::kCountdownKey));
    // These four setters share the shape TextSetter calls, a key followed by parameters, so one
    // call gives each of them both script forms. A setter with another signature would not compile
    // here.
    TextSetter(cls, "SetTitleTextI18n", &UIMessageBox::SetTitleTextI18n);
    TextSetter(cls, "SetContentTextI18n", &UIMessageBox::SetContentTextI18n);
    TextSetter(cls, "SetOkTextI18n", &UIMessageBox::SetOkTextI18n);
    TextSetter(cls, "SetCancelTextI18n", &UIMessageBox::SetCancelTextI18n);
}

// Registers the hint and the busy indicator. Both name UIWnd as their base, so the window
// functions registered there, such as Close and Hide, serve them as well.
void RegisterHintAndWaiting(luabind::State& state) {
    Class<UIHintMessage>(state, "UIHintMessage")
        .Base<UIWnd>()
        .Constant("kTemplatePath", std::string(UIHintMessage::kTemplatePath))
        .Field("_panel", &UIHintMessage::_panel)
        .Field("_label", &UIHintMessage::_label)
        .Property("offsetY", &UIHintMessage::offsetY)
        .Field("LifeInSeconds", &UIHintMessage::LifeInSeconds)
        .Field("MoveDuration", &UIHintMessage::MoveDuration)
        .Field("OffsetSpacingY", &UIHintMessage::OffsetSpacingY)
        .Function(
            "SetLangText", [](UIHintMessage& hint, const std::string& lanKey) { hint.SetLangText(lanKey); },
            [](UIHintMessage& hint, const std::string& lanKey, const Args& args) {
                // Going through ToFormatArgs keeps an integer parameter an integer, which the
                // plural choice depends on.
                hint.SetLangText(lanKey, ToFormatArgs(args));
            })
        .Function("RaiseUp", &UIHintMessage::RaiseUp);
    // referenceCount is read-only; scripts change it through Retain and Release. From a count of
    // 0, two Retain calls and one Release leave 1 and the indicator stays. One more Release brings
    // it to 0, and the window closes at its next check, not inside the Release call.
    Class<UIWaiting>(state, "UIWaiting")
        .Base<UIWnd>()
        .Constant("kTemplatePath", std::string(UIWaiting::kTemplatePath))
        .Constant("kWindowId", std::string(UIWaiting::kWindowId))
        .Property("referenceCount", &UIWaiting::referenceCount)
        .Function("Retain", &UIWaiting::Retain)
        .Function("Release", &UIWaiting::Release);
}

using engine::GameObject;
using engine::Ref;

// Windows, the window manager, touch handling and the extension operations.
void RegisterWindows(luabind::State& state) {
    luabind::Enum<UILayerLevel>(state, "UILayerLevel",
                                {{"EffectBelowUI", UILayerLevel::EffectBelowUI},
                                 {"UIBackground", UILayerLevel::UIBackground},
                                 {"EffectAboveUI", UILayerLevel::EffectAboveUI},
                                 {"UINormal", UILayerLevel::UINormal},
                                 {"UIHigh", UILayerLevel::UIHigh},
                                 {"UIWaiting", UILayerLevel::UIWaiting},
                                 {"UIMessageBox", UILayerLevel::UIMessageBox},
                                 {"UIHintMessage", UILayerLevel::UIHintMessage}});
    using engine::Transform;
    // isClosing has a getter and no setter. Close returns at once while it is true, so a script
    // that set it would leave a window that Close no longer closes. The policy properties are
    // virtual calls and report the values of the actual window class, for instance layer 6 for a
    // UIWaiting against the default of 4.
    Class<UIWnd>(state, "UIWnd")
        .Base<engine::Behaviour>()
        .Field("thisObj", &UIWnd::thisObj)
        .Field("thisT", &UIWnd::thisT)
        .Field("isClosed", &UIWnd::isClosed)
        .Property("isClosing", [](const UIWnd& w) { return w.isClosing; })
        .Property("LuaObject", [](const UIWnd& w) { return w.LuaObject(); })
        .Property("OrderInLayer", &UIWnd::OrderInLayer)
        .Property("EscapeClose", &UIWnd::EscapeClose)
        .Property("AllowOnlyOneInstance", &UIWnd::AllowOnlyOneInstance)
        .Property("IsUI", &UIWnd::IsUI)
        .Property("IsAudio", &UIWnd::IsAudio)
        .Function("Show", &UIWnd::Show)
        .Function("Hide", &UIWnd::Hide)
        .Function("Close", &UIWnd::Close)
        .Function("CloseDirect", &UIWnd::CloseDirect)
        .Function("OnBtnRelease", &UIWnd::OnBtnRelease)
        .Function("PlayAudio", &UIWnd::PlayAudio)
        .Function("Schedule",
                  [](UIWnd& window, float interval, luabind::UniqueFunction<void(float)> callback) {
                      // Schedule is a template in UIWnd and has no single address to register, so
                      // the lambda fixes the type of the callable. The callback is moved on into
                      // the timer, and the returned id is the one Unschedule takes.
                      return window.Schedule(interval, std::move(callback));
                  })
        .Function("ScheduleOnce",
                  [](UIWnd& window, float interval, luabind::UniqueFunction<void()> callback) {
                      // UIWnd::ScheduleOnce wraps the callback and takes the timer's id off the
                      // window's list before calling it. A script function that closes the window
                      // therefore does not make it cancel the timer that is just firing.
                      return window.ScheduleOnce(interval, std::move(callback));
                  })
        .Function("Unschedule", &UIWnd::Unschedule)
        .Function("Delay", &UIWnd::Delay)
        .Function("Find", &UIWnd::Find)
        .Function("GetTransform", &UIWnd::GetTransform)
        .Function("GetGameObject", &UIWnd::GetGameObject)
        .Function(
            "GetComponent",
            [](const UIWnd& w, std::string_view typeName, std::string_view name) { return w.GetComponent(typeName, name); },
            [](const UIWnd& w, std::string_view typeName) { return w.owner().GetComponent(typeName); })
        .Function("GetRectTransform", &UIWnd::GetRectTransform)
        .Function("GetButton", &UIWnd::GetButton)
        .Function("GetImage", &UIWnd::GetImage)
        .Function("GetInputField", &UIWnd::GetInputField)
        .Function("GetRawImage", &UIWnd::GetRawImage)
        .Function("GetNativeScrollBar", &UIWnd::GetNativeScrollBar)
        .Function("GetSlider", &UIWnd::GetSlider)
        .Function("GetText", &UIWnd::GetText)
        .Function("GetToggle", &UIWnd::GetToggle)
        .Function("GetToggleGroup", &UIWnd::GetToggleGroup)
        .StaticFunction("CloseChildren", [](Transform* t) { UIWnd::CloseChildren(Ref<Transform>(t)); })
        .StaticFunction("SetActiveChildren",
                        [](Transform* t, bool active) { UIWnd::SetActiveChildren(Ref<Transform>(t), active); });

    // Instance answers the address of the manager, so reading it gives a script no ownership. Add,
    // Remove and Open receive raw pointers from the script and wrap them in a Ref here. Open
    // without a parent leaves the placement to UIManager::Open.
    Class<UIManager>(state, "UIManager")
        .StaticProperty("Instance", [] { return &UIManager::Instance(); })
        .StaticFunction("WindowId", &UIManager::WindowId)
        .Function("TopmostBackKeyWindow", &UIManager::TopmostBackKeyWindow)
        .Function(
            "Open", [](UIManager& m, const std::string& path) { return m.Open(path); },
            [](UIManager& m, const std::string& path, Transform* parent) { return m.Open(path, Ref<Transform>(parent)); })
        .Function("Show", &UIManager::Show)
        .Function("Hide", &UIManager::Hide)
        .Function("HideAll", &UIManager::HideAll)
        .Function("Close", &UIManager::Close)
        .Function("CloseAll", &UIManager::CloseAll)
        .Function("CloseSceneAll", &UIManager::CloseSceneAll)
        .Function("CloseAllExcept", &UIManager::CloseAllExcept)
        .Function("Destroy", &UIManager::Destroy)
        .Function("DestroyAll", &UIManager::DestroyAll)
        .Function("DestroyAllExcept", &UIManager::DestroyAllExcept)
        .Function("FindWnd", &UIManager::FindWnd)
        .Function("FindLuaObject", &UIManager::FindLuaObject)
        .Function("GetAllWnds", &UIManager::GetAllWnds)
        .Function("Add", [](UIManager& m, const std::string& id, UIWnd* wnd) { m.Add(id, Ref<UIWnd>(wnd)); })
        .Function("Remove", [](UIManager& m, UIWnd* wnd) { m.Remove(Ref<UIWnd>(wnd)); })
        .Function("UnInit", &UIManager::UnInit)
        .Function("PushWaiting", &UIManager::PushWaiting)
        .Function("PopWaiting", &UIManager::PopWaiting)
        .Function("CloseWaiting", &UIManager::CloseWaiting)
        .Function(
            "ShowHintMessage", [](UIManager& m, const std::string& message) { m.ShowHintMessage(message); },
            [](UIManager& m, const std::string& message, FormatArgs args) { m.ShowHintMessage(message, std::move(args)); })
        .Function("CloseAllHintMessage", &UIManager::CloseAllHintMessage)
        .Property("WindowDictionary", [](const UIManager& m) {
            // The script gets a snapshot: a new map, ordered by id, that refers to the same
            // windows. Adding or removing entries in it does not touch the manager, and windows
            // opened later do not show up in it.
            std::map<std::string, Ref<UIWnd>> windows;
            for (const auto& [id, wnd] : m.WindowDictionary()) windows.emplace(id, wnd);
            return windows;
        });
}

// Registers the touch enums and EventTriggerListener. The enums come first because SetEventHandle
// and RemoveHandle take their values as arguments.
void RegisterTouch(luabind::State& state) {
    luabind::Enum<EnumTouchEventType>(state, "EnumTouchEventType",
                                      {{"OnBeginDrag", EnumTouchEventType::OnBeginDrag},
                                       {"OnCancel", EnumTouchEventType::OnCancel},
                                       {"OnDeselect", EnumTouchEventType::OnDeselect},
                                       {"OnDrag", EnumTouchEventType::OnDrag},
                                       {"OnDrop", EnumTouchEventType::OnDrop},
                                       {"OnEndDrag", EnumTouchEventType::OnEndDrag},
                                       {"OnInitializePotentialDrag", EnumTouchEventType::OnInitializePotentialDrag},
                                       {"OnMove", EnumTouchEventType::OnMove},
                                       {"OnClick", EnumTouchEventType::OnClick},
                                       {"OnDoubleClick", EnumTouchEventType::OnDoubleClick},
                                       {"OnDown", EnumTouchEventType::OnDown},
                                       {"OnEnter", EnumTouchEventType::OnEnter},
                                       {"OnExit", EnumTouchEventType::OnExit},
                                       {"OnUp", EnumTouchEventType::OnUp},
                                       {"OnScroll", EnumTouchEventType::OnScroll},
                                       {"OnSelect", EnumTouchEventType::OnSelect},
                                       {"OnSubmit", EnumTouchEventType::OnSubmit},
                                       {"OnUpdateSelected", EnumTouchEventType::OnUpdateSelected}});
    // The kinds of lock a script can pass to SetEventHandle and to the pointer operations
    // published by RegisterExtensions.
    luabind::Enum<ButtonLockType>(
        state, "ButtonLockType",
        {{"None", ButtonLockType::None}, {"LockAll", ButtonLockType::LockAll}, {"LockSelf", ButtonLockType::LockSelf}});

    using engine::PointerEventData;
    using Callback = TouchHandle::Callback;

    using Listener = EventTriggerListener;
    // Within this function Callback means TouchHandle::Callback and hides the message box alias of
    // the same name declared earlier. The class is held in a variable so that the loop at the end
    // can add the entry points to it.
    Class<Listener> listener(state, "EventTriggerListener");
    // Get accepts a scene object, a button or another component, so a script can pass whichever it
    // has. A null component is turned into an empty object reference here and is not dereferenced.
    listener.Base<engine::Behaviour>()
        .StaticFunction(
            "Get", [](GameObject* go) { return Listener::Get(Ref<GameObject>(go)); },
            [](engine::Button* button) { return Listener::Get(Ref<engine::Button>(button)); },
            [](engine::Component* c) { return Listener::Get(c ? c->gameObject() : Ref<GameObject>()); })
        .Function(
            "SetEventHandle",
            [](Listener& l, EnumTouchEventType type, Callback callback) { l.SetEventHandle(type, std::move(callback)); },
            [](Listener& l, EnumTouchEventType type, Callback callback, std::string audio) {
                // The optional arguments build up in a fixed order: audio, then lock, then lock
                // time. A script cannot skip one in the middle, so to set a lock it must also give
                // an audio name.
                l.SetEventHandle(type, std::move(callback), std::move(audio));
            },
            [](Listener& l, EnumTouchEventType type, Callback callback, std::string audio, ButtonLockType lock) {
                l.SetEventHandle(type, std::move(callback), std::move(audio), lock);
            },
            [](Listener& l, EnumTouchEventType type, Callback callback, std::string audio, ButtonLockType lock,
               float lockTime) { l.SetEventHandle(type, std::move(callback), std::move(audio), lock, lockTime); })
        // Handlers stay inside their listener, so scripts name one by its event.
        .Function("RemoveHandle",
                  [](Listener& l, EnumTouchEventType type) {
                      // The handler is looked up by its event type first. When the listener has
                      // none for that type, the call does nothing.
                      if (TouchHandle* handle = l.Handle(type)) l.RemoveHandle(handle);
                  })
        .Function("RemoveClick", &Listener::RemoveClick)
        .Function("RemoveAllHandle", &Listener::RemoveAllHandle)
        .Function("CanClick", &Listener::CanClick)
        .Field("IngnoreClick", &Listener::IngnoreClick)
        .Field("islockSelfClick", &Listener::islockSelfClick)
        .StaticField("isLockAllClick", &Listener::isLockAllClick)
        .StaticField("isLoading", &Listener::isLoading);
    // The event system's entry points, callable by scripts with an event record.
    using EntryPoint = void (Listener::*)(PointerEventData&);
    // A table works because the listed methods share one signature, taking an event record and
    // returning nothing. Scripts use the method names, which for some events differ from the enum:
    // it has OnClick and OnDown where the methods are called OnPointerClick and OnPointerDown.
    const std::pair<const char*, EntryPoint> entryPoints[] = {
        {"OnBeginDrag", &Listener::OnBeginDrag},
        {"OnCancel", &Listener::OnCancel},
        {"OnDeselect", &Listener::OnDeselect},
        {"OnDrag", &Listener::OnDrag},
        {"OnDrop", &Listener::OnDrop},
        {"OnEndDrag", &Listener::OnEndDrag},
        {"OnInitializePotentialDrag", &Listener::OnInitializePotentialDrag},
        {"OnMove", &Listener::OnMove},
        {"OnPointerClick", &Listener::OnPointerClick},
        {"OnPointerDown", &Listener::OnPointerDown},
        {"OnPointerEnter", &Listener::OnPointerEnter},
        {"OnPointerExit", &Listener::OnPointerExit},
        {"OnPointerUp", &Listener::OnPointerUp},
        {"OnScroll", &Listener::OnScroll},
        {"OnSelect", &Listener::OnSelect},
        {"OnSubmit", &Listener::OnSubmit},
        {"OnUpdateSelected", &Listener::OnUpdateSelected},
    };
    for (const auto& [name, entry] : entryPoints) {
        // The member pointer is copied into the lambda. The table is a local that is gone by the
        // time a script calls, so a captured reference into it would dangle.
        listener.Function(name, [call = entry](Listener& l, PointerEventData& eventData) { (l.*call)(eventData); });
    }
}

// Extension operations on a scene object: static on MethodExtension with
// the object (or a transform or control on it) first, and methods of
// Engine.GameObject and of every component, acting on their scene object.
template <class R, class... A>
auto OnObject(R (*op)(const Ref<GameObject>&, A...)) {
    // Static form for a scene object: wraps the raw pointer in a Ref and passes the other
    // arguments through. R and A are deduced from the function pointer, so op has to be a plain
    // function or a lambda converted to one. A null go is not stopped here; op receives the
    // wrapped null and has to deal with it.
    return [op](GameObject* go, A... args) -> R { return op(Ref<GameObject>(go), std::forward<A>(args)...); };
}
template <class R, class... A>
auto OnComponent(R (*op)(const Ref<GameObject>&, A...)) {
    // The explicit return type keeps R exactly as op declares it; plain deduction would drop a
    // reference.
    return [op](engine::Component* c, A... args) -> R {
        // A null component becomes an empty object reference, so op handles that case just as in
        // the scene-object form and gameObject() is not called through a null pointer.
        return op(c ? c->gameObject() : Ref<GameObject>(), std::forward<A>(args)...);
    };
}
template <class R, class... A>
auto ObjectMethod(R (*op)(const Ref<GameObject>&, A...)) {
    // Method form: the object is the receiver and arrives as a reference, so there is no null case
    // to handle. Its address is wrapped because op takes a Ref.
    return [op](GameObject& go, A... args) -> R { return op(Ref<GameObject>(&go), std::forward<A>(args)...); };
}
template <class R, class... A>
auto ComponentMethod(R (*op)(const Ref<GameObject>&, A...)) {
    // Method form for components. op acts on the scene object that owns the component, so the same
    // call on two components of one object reaches the same target.
    return [op](engine::Component& c, A... args) -> R { return op(c.gameObject(), std::forward<A>(args)...); };
}

// Publishes one operation, with its overloads, on three classes. An operation with three ops gives
// MethodExtension six static overloads, three for scene objects and three for components, while
// the scene object and component classes get three methods each. A script can thus write
// go:OnClick(cb) or MethodExtension.OnClick(go, cb) and end in the same function.
template <class... Ops>
void Extension(luabind::State& state, const char* name, Ops... ops) {
    // Both receiver kinds go into a single StaticFunction call, so they form one overload set
    // under the name.
    Class<MethodExtension>(state, "MethodExtension").StaticFunction(name, OnObject(ops)..., OnComponent(ops)...);
    // The class names here and on the next line have to match the ones scripts' engine objects are
    // registered under, as the methods are added to the class of that name.
    Class<GameObject>(state, "Engine.GameObject").Function(name, ObjectMethod(ops)...);
    Class<engine::Component>(state, "Engine.Component").Function(name, ComponentMethod(ops)...);
}

// A pointer operation with the lock arguments optional.
#define TIDESHELL_POINTER_EXTENSION(state, name)                                                                  \
    Extension(                                                                                                    \
        state, #name, +[](const Ref<GameObject>& go, GoCallback cb) { MethodExtension::name(go, std::move(cb)); }, \
        +[](const Ref<GameObject>& go, GoCallback cb, ButtonLockType lock) {                                      \
            MethodExtension::name(go, std::move(cb), lock);                                                       \
        },                                                                                                        \
        +[](const Ref<GameObject>& go, GoCallback cb, ButtonLockType lock, float time) {                          \
            MethodExtension::name(go, std::move(cb), lock, time);                                                 \
        })

// Publishes the MethodExtension operations. The leading plus turns a lambda into a plain function
// pointer, which OnObject and its siblings need to deduce the argument types; a lambda with a
// capture would not convert. GoCallback has to be declared before the macro is used, since the
// macro names it without a qualifier.
void RegisterExtensions(luabind::State& state) {
    using GoCallback = MethodExtension::GoCallback;
    // The macro uses the name twice, as the C++ function to call and as text for the script name.
    // Script names therefore match the C++ spelling exactly, OnPointDown included.
    TIDESHELL_POINTER_EXTENSION(state, OnClick);
    TIDESHELL_POINTER_EXTENSION(state, OnPointDown);
    TIDESHELL_POINTER_EXTENSION(state, OnPointerUp);
    TIDESHELL_POINTER_EXTENSION(state, OnPointerExit);
    TIDESHELL_POINTER_EXTENSION(state, OnPointerEnter);
    TIDESHELL_POINTER_EXTENSION(state, OnDoubleClick);
    // Written out by hand because the audio name comes between the callback and the optional lock
    // arguments, an order the macro does not cover.
    Extension(
        state, "OnClickWithAudio",
        +[](const Ref<GameObject>& go, GoCallback cb, std::string audio) {
            MethodExtension::OnClickWithAudio(go, std::move(cb), std::move(audio));
        },
        +[](const Ref<GameObject>& go, GoCallback cb, std::string audio, ButtonLockType lock) {
            MethodExtension::OnClickWithAudio(go, std::move(cb), std::move(audio), lock);
        },
        +[](const Ref<GameObject>& go, GoCallback cb, std::string audio, ButtonLockType lock, float time) {
            MethodExtension::OnClickWithAudio(go, std::move(cb), std::move(audio), lock, time);
        });
    // The two forms differ only in the parameter list. The short one leaves the parameters out
    // entirely instead of passing an empty list, so MethodExtension settles what a missing list
    // means.
    Extension(
        state, "SetTextI18n",
        +[](const Ref<GameObject>& go, std::string key) { MethodExtension::SetTextI18n(go, std::move(key)); },
        +[](const Ref<GameObject>& go, std::string key, FormatArgs args) {
            MethodExtension::SetTextI18n(go, std::move(key), std::move(args));
        });
    Extension(state, "SetTextI18nParams", +[](const Ref<GameObject>& go, FormatArgs args) {
        MethodExtension::SetTextI18nParams(go, std::move(args));
    });
    Extension(
        state, "SetText", +[](const Ref<GameObject>& go, std::string key) { MethodExtension::SetText(go, std::move(key)); },
        +[](const Ref<GameObject>& go, std::string key, FormatArgs args) {
            MethodExtension::SetText(go, std::move(key), std::move(args));
        });
    Extension(state, "GetText", +[](const Ref<GameObject>& go) { return MethodExtension::GetText(go); });
    // Operations passed by address already take a scene object reference first, so they need no
    // lambda. Scripts must give their full argument list, as a pointer carries no default values.
    Extension(state, "SetRectSize", &MethodExtension::SetRectSize);
    Extension(state, "RegisterDestroyCallback", &MethodExtension::RegisterDestroyCallback);
    Extension(state, "RemoveDestroyCallback", &MethodExtension::RemoveDestroyCallback);
    Extension(state, "ClearDestroyCallback", &MethodExtension::ClearDestroyCallback);
    Extension(state, "SetVar", &MethodExtension::SetVar);
    Extension(state, "GetVar", &MethodExtension::GetVar);
    // Finds a component by type name and adds one only when there is none, so repeated calls do
    // not pile up copies. The lambda's return type is deduced, so its three returns must have the
    // same type; that is why the empty result is spelled out as a Ref to Component.
    Extension(state, "GetOrAddComponent", +[](const Ref<GameObject>& go, std::string_view typeName) {
        // The static forms can deliver an empty object from a null pointer; the answer is then an
        // empty reference and nothing is added.
        if (!go) return Ref<engine::Component>();
        if (auto found = go->GetComponent(typeName)) return found;
        return go->AddComponent(typeName);
    });
    Extension(
        state, "SetChildTextI18n",
        +[](const Ref<GameObject>& go, std::string_view path, std::string key) {
            // The path starts at the object's own transform. An empty object has none, so a null
            // transform is passed on and the object is not dereferenced.
            MethodExtension::SetChildTextI18n(go ? go->transform() : nullptr, path, std::move(key));
        },
        +[](const Ref<GameObject>& go, std::string_view path, std::string key, FormatArgs args) {
            MethodExtension::SetChildTextI18n(go ? go->transform() : nullptr, path, std::move(key), std::move(args));
        });
    Extension(state, "SetChildTextI18nParams", +[](const Ref<GameObject>& go, std::string_view path, FormatArgs args) {
        // Takes no key, only the path and the new parameters; the null transform for an empty
        // object works as in SetChildTextI18n.
        MethodExtension::SetChildTextI18nParams(go ? go->transform() : nullptr, path, std::move(args));
    });
    // Lets a script ask whether a value still stands for an object. The parameter is a
    // luabind::Ref, so the function is not tied to one bound class. It is registered directly and
    // not through Extension, because it looks at the Lua value itself and not at a scene object.
    Class<MethodExtension>(state, "MethodExtension").StaticFunction("IsNull", [](const luabind::Ref& value) {
        lua_State* L = value.MainState();
        // A reference without a Lua state has nothing to look at and counts as null.
        if (!L) return true;
        // Records the stack height before the push and brings it back on return. Without it each
        // call would leave one value behind on the Lua stack.
        luabind::detail::StackRestore restore{L, lua_gettop(L)};
        value.Push(L);
        luabind::detail::Box* box = luabind::detail::ToBox(L, -1);
        // Only a box can be null here: one that no longer holds an object answers true, one that
        // does answers false. A value that is no box, such as a number, also answers false.
        return box && !box->Get();
    });
}

#undef TIDESHELL_POINTER_EXTENSION

// Registers SceneModel under a dotted name. Drag, EnableDrag, Pause and Id read a field but write
// through a setter, so assigning them runs the component's own code, while writing the matching m_
// field skips it. The property EnableDrag reads m_IsEnabelDrag, spelled that way in scripts too.
// _curCoroutine has a getter alone, so scripts cannot replace it.
void RegisterSceneModel(luabind::State& state) {
    using M = SceneModel;
    using luabind::Class;
    Class<M>(state, "GameLogic.Lua.SceneModel")
        .Base<engine::Behaviour>()
        .Field("m_IsRandomPlayAnim", &M::m_IsRandomPlayAnim)
        .Property("_curCoroutine", [](const M& m) { return m._curCoroutine; })
        .Field("m_Animation", &M::m_Animation)
        .Field("m_AnimationProxy", &M::m_AnimationProxy)
        .Field("m_IsRandomPlaySound", &M::m_IsRandomPlaySound)
        .Field("m_Model", &M::m_Model)
        .Field("m_TalkMusics", &M::m_TalkMusics)
        .Field("m_TalkAnim", &M::m_TalkAnim)
        .Field("m_IsPause", &M::m_IsPause)
        .Field("m_Action", &M::m_Action)
        .Field("m_Mute", &M::m_Mute)
        .Field("m_DataSetted", &M::m_DataSetted)
        .Field("m_Drag", &M::m_Drag)
        .Field("m_IsEnabelDrag", &M::m_IsEnabelDrag)
        .Field("m_Id", &M::m_Id)
        .Field("m_strFileName", &M::m_strFileName)
        .Field("m_LastTalkMusic", &M::m_LastTalkMusic)
        .Property("RandomPlayAnim", &M::RandomPlayAnim, &M::SetRandomPlayAnim)
        .Property("IsLoop", &M::IsLoop, &M::SetIsLoop)
        .Property("RandomPlaySound", &M::RandomPlaySound, &M::SetRandomPlaySound)
        .Property("Mute", &M::Mute, &M::SetMute)
        .Property("Drag", [](const M& m) { return m.m_Drag; }, &M::SetDrag)
        .Property("EnableDrag", [](const M& m) { return m.m_IsEnabelDrag; }, &M::SetEnableDrag)
        .Property("Pause", [](const M& m) { return m.m_IsPause; }, &M::SetPause)
        .Property("Id", [](const M& m) { return m.m_Id; }, &M::SetId)
        .Function("LoadResComplete", &M::LoadResComplete)
        .Function("Play", &M::Play)
        .Function("PlayAnim", &M::PlayAnim)
        .Function("StartRandomAnim", &M::StartRandomAnim)
        .Function("StopRandomAnim", &M::StopRandomAnim)
        .Function("Stop", &M::Stop)
        .Function("ClearModelComponent", &M::ClearModelComponent)
        .Function("OnAnimTimerHandler", &M::OnAnimTimerHandler);
}

}  // namespace

// The one function here that is visible outside. RegisterWindows comes first because it registers
// UIWnd, which LuaBehaviour, the message box, the hint and the busy indicator name as their base.
// RegisterTouch runs before RegisterExtensions, whose pointer operations take ButtonLockType. Keep
// both orders when adding a step, and put a new window class after RegisterWindows.
void RegisterUiExports(luabind::State& state) {
    RegisterWindows(state);
    RegisterTouch(state);
    RegisterExtensions(state);
    RegisterAnimations(state);
    RegisterDragAndDrop(state);
    RegisterUiKitExports(state);
    RegisterLuaComponents(state);
    RegisterMessageBox(state);
    RegisterHintAndWaiting(state);
    RegisterSceneModel(state);
}

}  // namespace tideshell
