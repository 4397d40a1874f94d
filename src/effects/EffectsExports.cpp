/*
 * Publishes the effect components to Lua through luabind, grouped into one registration function
 * per family. RegisterEffectsExports is the single entry point and runs them in a fixed order on
 * the given state. Each class is bound under a script name with its base, and its members are then
 * chained on by member pointer, or by a small lambda where overloads or callbacks need one. The
 * quoted names are the contract with scripts: a C++ member can be renamed as long as its string
 * stays the same, while a changed string breaks scripts without any compile error.
 */
#include "effects/EffectsExports.h"

#include "effects/CRawImage.h"
#include "effects/CameraShake.h"
#include "effects/FadeOutForTime.h"
#include "effects/GyroControl.h"
#include "effects/MaterialExtension.h"
#include "effects/MeshDeep.h"
#include "effects/MyGradient.h"
#include "effects/PlayerLightCommandBuffer.h"
#include "effects/PlayerLightControl.h"
#include "effects/SelfDestroyers.h"
#include "effects/ShaderEmissionTween.h"
#include "effects/SpinWheel.h"
#include "effects/SystemBaseItem.h"
#include "effects/SyncGameObject.h"
#include "effects/UVMove.h"
#include "luabind/CallbackProperty.h"
#include "luabind/EngineObjects.h"
#include "luabind/Luabind.h"

namespace tideshell {
namespace {

using engine::Vector3;
using Callback = CameraShake::Callback;

// Binds CameraShake twice over: static functions that act on the shared Instance, and member
// functions that act on the component a script already holds. The internal bookkeeping (states,
// shakeCount and the two caches) is not bound.
void RegisterCameraShake(luabind::State& state) {
    using S = CameraShake;
    // Reading Instance, isShaking or isCancelling can add the component to the main camera's
    // object, while IsShaking and IsCancelling only read a flag of the given component. The
    // shaking and cancelling fields are the same flags the routines and cancels test: with
    // cancelling set to true, both forms of DoCancelShake return without doing anything. Changing
    // a setting such as speed affects later default shakes, not running ones, but an edit to
    // cameras takes effect at a running shake's next step.
    luabind::Class<S>(state, "BasicLib.CameraShake")
        .Base<engine::Behaviour>()
        .Event("cameraShakeStarted", &S::cameraShakeStarted)
        .Event("allCameraShakesCompleted", &S::allCameraShakesCompleted)
        .StaticProperty("Instance", &S::Instance)
        .StaticProperty("isShaking", &S::isShaking)
        .StaticProperty("isCancelling", &S::isCancelling)
        .StaticFunction(
            "Shake", [] { S::Shake(); }, [](Callback callback) { S::Shake(std::move(callback)); },
            [](int shakes, Vector3 amount, Vector3 rotation, float distance, float speed, float decay, float gui,
               bool byTimeScale) { S::Shake(shakes, amount, rotation, distance, speed, decay, gui, byTimeScale); },
            [](int shakes, Vector3 amount, Vector3 rotation, float distance, float speed, float decay, float gui,
               bool byTimeScale, Callback callback) {
                // The last of four forms of Shake, taking 0, 1, 8 or 9 arguments. Lambdas are used
                // because the address of an overloaded function is ambiguous by itself. The
                // argument order must match the C++ signature: distance, speed, decay and gui are
                // all floats, so a swap would compile unnoticed.
                S::Shake(shakes, amount, rotation, distance, speed, decay, gui, byTimeScale, std::move(callback));
            })
        .StaticFunction(
            "CancelShake", [] { S::CancelShake(); }, [](float time) { S::CancelShake(time); })
        .StaticFunction("BeginShakeGUI", &S::BeginShakeGUI)
        .StaticFunction("EndShakeGUI", &S::EndShakeGUI)
        .StaticFunction("BeginShakeGUILayout", &S::BeginShakeGUILayout)
        .StaticFunction("EndShakeGUILayout", &S::EndShakeGUILayout)
        .Function(
            "DoShake", [](S& s) { s.DoShake(); }, [](S& s, Callback callback) { s.DoShake(std::move(callback)); },
            [](S& s, int shakes, Vector3 amount, Vector3 rotation, float distance, float speed, float decay, float gui,
               bool byTimeScale) { s.DoShake(shakes, amount, rotation, distance, speed, decay, gui, byTimeScale); },
            [](S& s, int shakes, Vector3 amount, Vector3 rotation, float distance, float speed, float decay, float gui,
               bool byTimeScale, Callback callback) {
                // The member forms mirror the static ones, with the component as an extra first
                // argument. The callback is moved along here, and StartShakes later hands a copy
                // to each camera's routine, so a script function given once runs once per camera.
                s.DoShake(shakes, amount, rotation, distance, speed, decay, gui, byTimeScale, std::move(callback));
            })
        .Function(
            "DoCancelShake", [](S& s) { s.DoCancelShake(); }, [](S& s, float time) { s.DoCancelShake(time); })
        .Function("DoBeginShakeGUI", &S::DoBeginShakeGUI)
        .Function("DoEndShakeGUI", &S::DoEndShakeGUI)
        .Function("DoBeginShakeGUILayout", &S::DoBeginShakeGUILayout)
        .Function("DoEndShakeGUILayout", &S::DoEndShakeGUILayout)
        .Function("IsShaking", &S::IsShaking)
        .Function("IsCancelling", &S::IsCancelling)
        .Function("SampleShake", &S::SampleShake)
        .Field("cameras", &S::cameras)
        .Field("numberOfShakes", &S::numberOfShakes)
        .Field("shakeAmount", &S::shakeAmount)
        .Field("rotationAmount", &S::rotationAmount)
        .Field("distance", &S::distance)
        .Field("speed", &S::speed)
        .Field("decay", &S::decay)
        .Field("guiShakeModifier", &S::guiShakeModifier)
        .Field("multiplyByTimeScale", &S::multiplyByTimeScale)
        .Field("shakeRect", &S::shakeRect)
        .Field("shaking", &S::shaking)
        .Field("cancelling", &S::cancelling)
        .Constant("checkForMinimumValues", S::checkForMinimumValues)
        .Constant("minShakeValue", S::minShakeValue)
        .Constant("minRotationValue", S::minRotationValue);
}

// Binds the tuning values and switches as plain fields of each component. Show is different: it is
// a static field, so one value is shared by all components and a script that changes it changes it
// for every one. GetX and GetY are also static and are bound as properties with a getter only, so
// scripts read them without call brackets.
void RegisterGyroControl(luabind::State& state) {
    using G = GyroControl;
    luabind::Class<G>(state, "Launch.Lua.GyroControl")
        .Base<engine::Behaviour>()
        .Field("target", &G::target)
        .Field("maxOffsetX", &G::maxOffsetX)
        .Field("maxOffsetY", &G::maxOffsetY)
        .Field("lerpFactorX", &G::lerpFactorX)
        .Field("lerpFactorY", &G::lerpFactorY)
        .Field("speedx", &G::speedx)
        .Field("speedy", &G::speedy)
        .Field("UseRotateY", &G::UseRotateY)
        .Field("UseRotateX", &G::UseRotateX)
        .Field("RotateX", &G::RotateX)
        .Field("RotateY", &G::RotateY)
        .Field("SliderX", &G::SliderX)
        .Field("SliderY", &G::SliderY)
        .Field("OpenGyro", &G::OpenGyro)
        .StaticField("Show", &G::Show)
        .StaticProperty("GetX", &G::GetX)
        .StaticProperty("GetY", &G::GetY)
        .Function("ResetCamera", &G::ResetCamera);
}

// Gathers classes that are too small for a function of their own; they do not depend on each other
// here.
void RegisterSmallEffects(luabind::State& state) {
    // Kept as a named variable, unlike most bindings here, because AddProperty is a free function
    // that needs the class object again after the chain has ended.
    luabind::Class<SpinWheel> wheel(state, "Launch.Lua.SpinWheel");
    wheel.Base<engine::Behaviour>()
        .Function("RotateUp",
                  [](SpinWheel& w, int itemNum, int itemIndex, bool cw, luabind::Function callback) {
                      // An empty script function becomes an empty Callback instead of a wrapper
                      // around nothing, so the wheel can tell that no callback was given. A real
                      // function is moved into a LuaCallback, which the Callback then holds. The
                      // getters for rotateCommand, Spinning and the values after them are lambdas
                      // without a setter: scripts get a copy and have no way to write these, while
                      // CW, randomTime and speed are bound as fields.
                      w.RotateUp(itemNum, itemIndex, cw,
                                 callback.IsEmpty() ? SpinWheel::Callback()
                                                    : SpinWheel::Callback(luabind::LuaCallback<>{std::move(callback)}));
                  })
        .StaticFunction("GetFitAngle", &SpinWheel::GetFitAngle)
        .StaticFunction("DefaultCurve", &SpinWheel::DefaultCurve)
        .Field("animationCurves", &SpinWheel::animationCurves)
        .Property("currentAngle", &SpinWheel::currentAngle)
        .Property("rotateCommand", [](SpinWheel& w) { return w.rotateCommand; })
        .Property("Spinning", [](SpinWheel& w) { return w.Spinning; })
        .Property("anglePerItem", [](SpinWheel& w) { return w.anglePerItem; })
        .Property("itemNumber", [](SpinWheel& w) { return w.itemNumber; })
        .Property("targetItemIndex", [](SpinWheel& w) { return w.targetItemIndex; })
        .Field("CW", &SpinWheel::CW)
        .Field("randomTime", &SpinWheel::randomTime)
        .Field("speed", &SpinWheel::speed);
    // Bound through CallbackProperty instead of Field, as are the three callbacks of
    // SystemBaseItem, so this file treats stored callbacks differently from plain data.
    luabind::AddProperty(wheel, "EndCallBack", luabind::CallbackProperty(&SpinWheel::EndCallBack));

    // Has no base and only constants and static functions, so scripts use it through the class and
    // need no object. The two constants are passed as std::string values built from the C++ ones,
    // which keeps a single definition for both languages.
    luabind::Class<MaterialExtension>(state, "Launch.MaterialExtension")
        .Constant("kGrayKeyword", std::string(MaterialExtension::kGrayKeyword))
        .Constant("kGrayProperty", std::string(MaterialExtension::kGrayProperty))
        .StaticFunction("IsGray", &MaterialExtension::IsGray)
        .StaticFunction("SetGray", &MaterialExtension::SetGray)
        .StaticFunction("SetAtlasLayout", &MaterialExtension::SetAtlasLayout);
    // The start time is bound beside the delay, so scripts can read or change both. The same holds
    // for DestroyForTime below.
    luabind::Class<DelayDestroySelf>(state, "Launch.DelayDestroySelf")
        .Base<engine::Behaviour>()
        .Field("Delay", &DelayDestroySelf::Delay)
        .Field("EnableTime", &DelayDestroySelf::EnableTime);
    luabind::Class<DestroyForTime>(state, "Launch.DestroyForTime")
        .Base<engine::Behaviour>()
        .Field("DestroyTime", &DestroyForTime::DestroyTime)
        .Field("fStartTime", &DestroyForTime::fStartTime);
    // The script name has no prefix, as with UVMove and MyGradient, while the other classes here
    // sit under Launch, UIExt or BasicLib. Scripts must use the exact string.
    luabind::Class<SyncGameObject>(state, "SyncGameObject")
        .Base<engine::Behaviour>()
        .Field("syncTarget", &SyncGameObject::syncTarget)
        .Field("syncAngles", &SyncGameObject::syncAngles);
}

// Binds the components that work on materials and renderers. The two enums come before the class
// whose mStyle and method fields use them, so keep that order when adding more.
void RegisterMaterialEffects(luabind::State& state) {
    using T = ShaderEmissionTween;
    // Scripts see the quoted keys, which here match the C++ enumerators. A new enumerator has to
    // be added to this list by hand, since nothing checks that the list is complete.
    luabind::Enum<T::Style>(state, "Launch.Lua.ShaderEmissionTween.Style",
                            {{"Once", T::Style::Once}, {"Loop", T::Style::Loop}, {"PingPong", T::Style::PingPong}});
    luabind::Enum<T::Method>(state, "Launch.Lua.ShaderEmissionTween.Method",
                             {{"Linear", T::Method::Linear},
                              {"EaseIn", T::Method::EaseIn},
                              {"EaseOut", T::Method::EaseOut},
                              {"EaseInOut", T::Method::EaseInOut},
                              {"BounceIn", T::Method::BounceIn},
                              {"BounceOut", T::Method::BounceOut}});
    // Running values such as mFactor and mStartTime are bound next to the settings, so scripts can
    // change a tween while it is in progress. mAmountPerDelta and amountPerDelta are separate
    // entries: the first reads or writes the stored member directly, the second calls the member
    // function and has no setter.
    luabind::Class<T>(state, "Launch.Lua.ShaderEmissionTween")
        .Base<engine::Behaviour>()
        .Field("animationCurve", &T::animationCurve)
        .Field("property", &T::property)
        .Field("mStyle", &T::mStyle)
        .Field("method", &T::method)
        .Field("from", &T::from)
        .Field("to", &T::to)
        .Field("duration", &T::duration)
        .Field("steeperCurves", &T::steeperCurves)
        .Field("materials", &T::materials)
        .Field("bError", &T::bError)
        .Field("mStarted", &T::mStarted)
        .Field("mStartTime", &T::mStartTime)
        .Field("mDuration", &T::mDuration)
        .Field("mAmountPerDelta", &T::mAmountPerDelta)
        .Field("mFactor", &T::mFactor)
        .Property("amountPerDelta", &T::amountPerDelta)
        .Function("Sample", &T::Sample);
    using D = MeshDeep;
    // Layer is a property with a getter and a setter, so assigning it from a script runs SetLayer.
    // Assigning strLayer writes the member directly and does not.
    luabind::Class<D>(state, "Launch.Lua.MeshDeep")
        .Base<engine::Behaviour>()
        .Field("strLayer", &D::strLayer)
        .Field("sortingOrder", &D::sortingOrder)
        .Field("renderers", &D::renderers)
        .Property("Layer", &D::Layer, &D::SetLayer)
        .Function("Execute", &D::Execute)
        .Function("GetCurrentRendererQueue", &D::GetCurrentRendererQueue);
    using F = FadeOutForTime;
    // Settings and running values are both bound as fields, including the material in mat, so a
    // script that writes fStartTime or fDistortion changes the component's own state and not a
    // copy.
    luabind::Class<F>(state, "Launch.FadeOutForTime")
        .Base<engine::Behaviour>()
        .Field("m_DelayTime", &F::m_DelayTime)
        .Field("m_Fadeout", &F::m_Fadeout)
        .Field("m_PropertyName", &F::m_PropertyName)
        .Field("m_EndTime", &F::m_EndTime)
        .Field("mat", &F::mat)
        .Field("fDistortionOld", &F::fDistortionOld)
        .Field("fDistortion", &F::fDistortion)
        .Field("fStartTime", &F::fStartTime);
    luabind::Class<UVMove>(state, "UVMove")
        .Base<engine::Behaviour>()
        .Field("xspeed", &UVMove::xspeed)
        .Field("yspeed", &UVMove::yspeed)
        .Field("v2Pos", &UVMove::v2Pos);
}

// Binds the UI graphics. The two CRawImage material sources are exposed as read-only static
// properties, so scripts can compare or assign the shared materials but cannot replace them here.
void RegisterUiGraphicEffects(luabind::State& state) {
    luabind::Class<MyGradient>(state, "MyGradient")
        .Base<engine::Behaviour>()
        .Field("topColor", &MyGradient::topColor)
        .Field("bottomColor", &MyGradient::bottomColor)
        .Function("ModifyMesh", &MyGradient::ModifyMesh);
    // A holder for one static property, so it declares no base. The getter runs on each read, and
    // nothing is cached in the binding.
    luabind::Class<UIGraphicExtension>(state, "UIExt.UIGraphicExtension")
        .StaticProperty("s_defaultMaterial", &UIGraphicExtension::s_defaultMaterial);
    // m_IsDynamic and IsDynamic reach the same flag, by field and by accessor. Writing
    // m_TexturePath loads nothing; it only changes what Reconstruct answers, and OnLoadedTexture
    // is the call that shows a texture. OnLoadedTexture keeps both of its arguments for scripts
    // although the first is ignored. globalGrayMat is empty until some image has first been greyed
    // with SetGray(true).
    luabind::Class<CRawImage>(state, "UIExt.CRawImage")
        .Base<engine::RawImage>()
        .StaticProperty("globalGrayMat", &CRawImage::globalGrayMat)
        .Field("m_TexturePath", &CRawImage::m_TexturePath)
        .Field("m_IsDynamic", &CRawImage::m_IsDynamic)
        .Field("m_isLoadAsync", &CRawImage::m_isLoadAsync)
        .Property("IsDynamic", &CRawImage::IsDynamic, &CRawImage::SetIsDynamic)
        .Function("OnLoadedTexture", &CRawImage::OnLoadedTexture)
        .Function("SetGray", &CRawImage::SetGray)
        .Function("Discrete", &CRawImage::Discrete)
        .Function("Reconstruct", &CRawImage::Reconstruct);
}

// Binds the item state enum, then the base item, then the text item that derives from it, so each
// binding follows the ones it refers to.
void RegisterNoticeItems(luabind::State& state) {
    // The script name is Launch.State, which differs from the C++ name SystemItemState, so a
    // search for one will not find the other.
    luabind::Enum<SystemItemState>(state, "Launch.State",
                                   {{"Start", SystemItemState::Start},
                                    {"Moving", SystemItemState::Moving},
                                    {"End", SystemItemState::End}});
    using B = SystemBaseItem;
    // Named so that the three callbacks can be attached after the chain, as with the wheel above.
    luabind::Class<B> item(state, "Launch.SystemBaseItem");
    // Index and index are different routes: assigning Index calls SetIndex, while assigning index
    // stores the number and skips whatever the setter does besides. Spellings such as Beigin and
    // useAphla are part of the script contract and must stay as they are in the strings.
    item.Base<engine::Behaviour>()
        .Field("graphicList", &B::graphicList)
        .Field("posCurve", &B::posCurve)
        .Field("colorCurve", &B::colorCurve)
        .Field("state", &B::state)
        .Field("StartPosition", &B::StartPosition)
        .Field("vTempPosition", &B::vTempPosition)
        .Field("Process", &B::Process)
        .Field("AutoRest", &B::AutoRest)
        .Field("Height", &B::Height)
        .Field("Time", &B::Time)
        .Field("useAphla", &B::useAphla)
        .Field("Delay", &B::Delay)
        .Field("mStartTime", &B::mStartTime)
        .Field("Content", &B::Content)
        .Field("index", &B::index)
        .Field("varStore", &B::varStore)
        .Property("Index", &B::Index, &B::SetIndex)
        .Function("OnIndexChange", &B::OnIndexChange)
        .Function("Init", &B::Init)
        .Function("GetSystemType", &B::GetSystemType)
        .Function("Beigin", &B::Beigin)
        .Function("Finish", &B::Finish)
        .Function("Move", &B::Move)
        .Function("Rest", &B::Rest)
        .Function("Start", &B::Start);
    // The three callbacks are attached one by one under the same names as their C++ members, and
    // each is a separate property that scripts can set independently.
    luabind::AddProperty(item, "OnBeigin", luabind::CallbackProperty(&B::OnBeigin));
    luabind::AddProperty(item, "OnMoving", luabind::CallbackProperty(&B::OnMoving));
    luabind::AddProperty(item, "OnFinish", luabind::CallbackProperty(&B::OnFinish));
    // Declares SystemBaseItem as its base, so the members bound above need no second listing; only
    // the constant is new. HorizontalSpace is passed by value, so scripts get a number and not a
    // link to the C++ constant.
    luabind::Class<SystemTextItem>(state, "Launch.SystemTextItem")
        .Base<SystemBaseItem>()
        .Constant("HorizontalSpace", SystemTextItem::HorizontalSpace);
}

// Binds the two character light components. The command buffer class comes first, before the
// control class that has the plcb field.
void RegisterCharacterLight(luabind::State& state) {
    using B = PlayerLightCommandBuffer;
    // Cleanup is the only operation offered to scripts; the camera and the command buffer are
    // bound as fields.
    luabind::Class<B>(state, "Launch.Lua.PlayerLightCommandBuffer")
        .Base<engine::Behaviour>()
        .Field("worldCamera", &B::worldCamera)
        .Field("commandBuffer", &B::commandBuffer)
        .Function("Cleanup", &B::Cleanup);
    using P = PlayerLightControl;
    // AjustSaturation and ConvertRGBToHSV are static in C++ but are bound as member functions:
    // each lambda takes the component and ignores it, so scripts call them on an object like
    // UpdateLight. Both work only from their arguments, as far as the binding passes anything on.
    // The light values are bound as fields, so assigning one writes the member and does not call
    // UpdateLight.
    luabind::Class<P>(state, "Launch.Lua.PlayerLightControl")
        .Base<engine::Behaviour>()
        .Field("sunLight", &P::sunLight)
        .Field("sunLightS", &P::sunLightS)
        .Field("ambientLightS", &P::ambientLightS)
        .Field("playerLightColor", &P::playerLightColor)
        .Field("playerAmbientLightColor", &P::playerAmbientLightColor)
        .Field("color", &P::color)
        .Field("intensity", &P::intensity)
        .Field("reflectionCubMap2D", &P::reflectionCubMap2D)
        .Field("upperHemisphereSG", &P::upperHemisphereSG)
        .Field("diffuseMapTex", &P::diffuseMapTex)
        .Field("mainLightDir", &P::mainLightDir)
        .Field("newLight", &P::newLight)
        .Field("secLightDir", &P::secLightDir)
        .Field("newSecLight", &P::newSecLight)
        .Field("plcb", &P::plcb)
        .Field("mbOpenNpcMode", &P::mbOpenNpcMode)
        .Field("mNpcForward", &P::mNpcForward)
        .Function("UpdateLight", &P::UpdateLight)
        .Function("SetOpenNpcModel", &P::SetOpenNpcModel)
        .Function("AjustSaturation", [](P&, engine::Color color, float percent) { return P::AjustSaturation(color, percent); })
        .Function("ConvertRGBToHSV", [](P&, engine::Color color) { return P::ConvertRGBToHSV(color); });
}

}  // namespace

// The only function here with external linkage; the others sit in the unnamed namespace, so a new
// family must be called from this list or its classes stay unknown to scripts. The state is passed
// by reference to each call, so all the classes end up in the same Lua state.
void RegisterEffectsExports(luabind::State& state) {
    RegisterCameraShake(state);
    RegisterGyroControl(state);
    RegisterSmallEffects(state);
    RegisterMaterialEffects(state);
    RegisterUiGraphicEffects(state);
    RegisterNoticeItems(state);
    RegisterCharacterLight(state);
}

}  // namespace tideshell
