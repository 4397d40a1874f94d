#include "ui/UiExports.h"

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
#include "ui/UIModelDrag.h"

namespace tideshell {
namespace {

using luabind::AddProperty;
using luabind::CallbackProperty;

// Sprites are immutable; scripts hold them as plain sprite objects.
using SpriteList = std::vector<std::shared_ptr<engine::Sprite>>;

template <class C>
auto SpritesProperty(std::vector<engine::SpritePtr> C::*member) {
    auto get = [member](C& self) {
        SpriteList out;
        for (const auto& sprite : self.*member) out.push_back(std::const_pointer_cast<engine::Sprite>(sprite));
        return out;
    };
    auto set = [member](C& self, SpriteList sprites) { (self.*member).assign(sprites.begin(), sprites.end()); };
    return std::pair{get, set};
}

void RegisterAnimations(luabind::State& state) {
    using luabind::Class;
    Class<CSpriteAnimation> spriteAnimation(state, "CSpriteAnimation");
    AddProperty(spriteAnimation, "sprites", SpritesProperty(&CSpriteAnimation::sprites));
    spriteAnimation.Field("frameIndex", &CSpriteAnimation::frameIndex)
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
    Class<FpsDisplayState>(state, "FpsDisplayState")
        .Field("ShowFPS", &FpsDisplayState::ShowFPS)
        .Field("updateInterval", &FpsDisplayState::updateInterval)
        .Field("lastInterval", &FpsDisplayState::lastInterval)
        .Field("frames", &FpsDisplayState::frames)
        .Field("fps", &FpsDisplayState::fps);
}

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
        .Field("luaOnClose", &LuaBehaviour::luaOnClose)
        .Field("luaOnAnimationEnd", &LuaBehaviour::luaOnAnimationEnd);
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
        .Function("GetGrayMat", &LuaWnd::GetGrayMat);
    Class<MethodExtension>(state, "MethodExtension").StaticFunction("GetLuaObject", &MethodExtension::GetLuaObject);
}

}  // namespace

void RegisterUiExports(luabind::State& state) {
    RegisterAnimations(state);
    RegisterDragAndDrop(state);
    RegisterUiKitExports(state);
    RegisterLuaComponents(state);
}

}  // namespace tideshell
