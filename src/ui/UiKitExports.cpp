/*
 * Describes gesture, paging, screen-fit, popup, geometry and mesh classes to a Lua state so that
 * scripts can use them by name. RegisterUiKitExports runs four file-local helpers, which chain the
 * base, fields, properties and functions of a class onto a luabind Class object. Member pointers
 * are bound directly; lambdas step in where overloads must be told apart, a pointer or reference
 * must be unwrapped, or a Lua function must become a std::function. The strings are the names
 * scripts write, so changing the spelling of one breaks the scripts that use it even though the
 * C++ still compiles.
 */
#include "ui/UiExports.h"

#include "luabind/CallbackProperty.h"
#include "luabind/EngineObjects.h"
#include "luabind/Luabind.h"
#include "ui/ButtonClickAnim.h"
#include "ui/CSubFrame.h"
#include "ui/CViewPopUP.h"
#include "ui/CoordinateHelp.h"
#include "ui/EffectWatcher.h"
#include "ui/GameDefine.h"
#include "ui/HoleImage.h"
#include "ui/ItemScrollView.h"
#include "ui/LongPress.h"
#include "ui/NotchFit.h"
#include "ui/PageView.h"
#include "ui/ParabolaPath.h"
#include "ui/ScreenAdapters.h"
#include "ui/ToggleHelper.h"
#include "ui/UIMeshRenderer.h"
#include "ui/UITouchPass.h"
#include "ui/UUICenterOnChild.h"

namespace tideshell {
namespace {

using luabind::AddProperty;
using luabind::CallbackProperty;
using luabind::Class;

// Components driven by pointer input, toggles and paging. Most are registered on a temporary Class
// object; LongPress and UUICenterOnChild get a named one because AddProperty needs the object
// again after the chain has ended.
void RegisterGestures(luabind::State& state) {
    Class<LongPress> longPress(state, "LongPress");
    longPress.Base<engine::Behaviour>()
        .Field("forbidClick", &LongPress::forbidClick)
        .Field("delay", &LongPress::delay)
        .Function("OnPointerDown", &LongPress::OnPointerDown)
        .Function("OnPointerUp", &LongPress::OnPointerUp)
        .Function("OnPointerExit", &LongPress::OnPointerExit);
    // The three callbacks are std::function-style members that a script assigns a Lua function to,
    // so they go through CallbackProperty instead of Field, which binds the plain values above.
    AddProperty(longPress, "onDown", CallbackProperty(&LongPress::onDown));
    AddProperty(longPress, "onUp", CallbackProperty(&LongPress::onUp));
    AddProperty(longPress, "onExit", CallbackProperty(&LongPress::onExit));

    // The three constants are taken from the class itself, so scripts see the same numbers as the
    // C++ code. OtherScript has a getter and a setter, so assigning it runs SetOtherScript, while
    // a field such as oldScale is bound straight to its member.
    Class<ButtonClickAnim>(state, "ButtonClickAnim")
        .Base<engine::Behaviour>()
        .Constant("kPressedScale", ButtonClickAnim::kPressedScale)
        .Constant("kPressSeconds", ButtonClickAnim::kPressSeconds)
        .Constant("kReleaseSeconds", ButtonClickAnim::kReleaseSeconds)
        .Field("oldScale", &ButtonClickAnim::oldScale)
        .Field("unionObujects", &ButtonClickAnim::unionObujects)
        .Field("isPress", &ButtonClickAnim::isPress)
        .Field("PlayAnim", &ButtonClickAnim::PlayAnim)
        .Property("OtherScript", &ButtonClickAnim::OtherScript, &ButtonClickAnim::SetOtherScript)
        .Function("OnDown", &ButtonClickAnim::OnDown)
        .Function("OnUp", &ButtonClickAnim::OnUp);

    // Data members only: scripts configure the component and get no function of its own to call.
    Class<ToggleHelper>(state, "ToggleHelper")
        .Base<engine::Behaviour>()
        .Field("showWhenIsOn", &ToggleHelper::showWhenIsOn)
        .Field("toggle", &ToggleHelper::toggle)
        .Field("hideWhenIsOn", &ToggleHelper::hideWhenIsOn);

    Class<ItemScrollView>(state, "ItemScrollView")
        .Base<engine::Behaviour>()
        .Field("scrollRect", &ItemScrollView::scrollRect)
        .Field("loopRect", &ItemScrollView::loopRect);

    // currentPageIndex is bound to the member, so access through it does not run SetPageIndex or
    // ScrollPageTo. Scripts that want the behaviour of those methods have to call them.
    Class<PageView>(state, "PageView")
        .Base<engine::Behaviour>()
        .Field("smooting", &PageView::smooting)
        .Field("sensitivity", &PageView::sensitivity)
        .Field("currentPageIndex", &PageView::currentPageIndex)
        .Field("OnPageIndexChangedBehaviour", &PageView::OnPageIndexChangedBehaviour)
        .Function("ScrollPageTo", &PageView::ScrollPageTo)
        .Function("GetPageCount", &PageView::GetPageCount)
        .Function("SetPageIndex", &PageView::SetPageIndex);

    Class<UITouchPass>(state, "UITouchPass").Base<engine::Behaviour>().Field("CacheGameObject", &UITouchPass::CacheGameObject);

    // The current page has several routes. _currentPage is a getter without a setter, while
    // assigning CurrentPage and calling SetCurrentPage both end in the same C++ method, so
    // center.CurrentPage = 2 and center:SetCurrentPage(2) are equivalent. InitPageArray is
    // registered with two lambdas under one name, told apart by their arguments: none, or a count
    // and a current page.
    Class<UUICenterOnChild> center(state, "UIExt.UUICenterOnChild");
    center.Base<engine::Behaviour>()
        .Field("scrollSpeed", &UUICenterOnChild::scrollSpeed)
        .Field("uUIGrid", &UUICenterOnChild::uUIGrid)
        .Field("scrollRect", &UUICenterOnChild::scrollRect)
        .Field("pageArray", &UUICenterOnChild::pageArray)
        .Field("targetPagePosition", &UUICenterOnChild::targetPagePosition)
        .Field("isDrag", &UUICenterOnChild::isDrag)
        .Field("pageCount", &UUICenterOnChild::pageCount)
        .Property("_currentPage", [](const UUICenterOnChild& c) { return c._currentPage; })
        .Function("SetCurrentPage", &UUICenterOnChild::SetCurrentPage)
        .Function("OnBeginDrag", &UUICenterOnChild::OnBeginDrag)
        .Function("OnEndDrag", &UUICenterOnChild::OnEndDrag)
        .Property("CurrentPage", &UUICenterOnChild::CurrentPage, &UUICenterOnChild::SetCurrentPage)
        .Property("OnDraging", &UUICenterOnChild::OnDraging)
        .Function("InitPageArray", [](UUICenterOnChild& c) { c.InitPageArray(); },
                  [](UUICenterOnChild& c, int count, int curPage) { c.InitPageArray(count, curPage); })
        .Function("OnPageChange", [](UUICenterOnChild& c, luabind::Function action) {
            // An empty Lua function has to become an empty std::function. Wrapped in LuaCallback
            // it would give a std::function that tests as set although there is nothing to call.
            // The assignment replaces the previous listener instead of adding one.
            c.OnChangePage = action.IsEmpty() ? std::function<void(int)>()
                                              : luabind::LuaCallback<int>{std::move(action)};
        })
        .Function("ToLeft", &UUICenterOnChild::ToLeft)
        .Function("ToRight", &UUICenterOnChild::ToRight)
        .Function("ImmediateToLeft", &UUICenterOnChild::ImmediateToLeft)
        .Function("ImmediateToRight", &UUICenterOnChild::ImmediateToRight)
        .Function("SetCurrentPageIndex", &UUICenterOnChild::SetCurrentPageIndex)
        .Function("GetCurrentPageIndex", &UUICenterOnChild::GetCurrentPageIndex)
        .Function("GetTotalPages", &UUICenterOnChild::GetTotalPages);
    // Reaches the same member that OnPageChange assigns, so whichever of the two a script uses
    // last decides the listener.
    AddProperty(center, "OnChangePage", CallbackProperty(&UUICenterOnChild::OnChangePage));
}

// Components that fit the UI to the screen. The three adapters before NotchFit each offer
// AdaptOnce, which lets a script ask for the fitting itself.
void RegisterAdapters(luabind::State& state) {
    // The resolution values are static properties, so scripts read them from the class without
    // having an instance.
    Class<AdapterCanvasResolution>(state, "AdapterCanvasResolution")
        .Base<engine::Behaviour>()
        .StaticProperty("ResolutionWidth", &AdapterCanvasResolution::ResolutionWidth)
        .StaticProperty("ResolutionHeight", &AdapterCanvasResolution::ResolutionHeight)
        .Function("AdaptOnce", &AdapterCanvasResolution::AdaptOnce);
    Class<BackgroundAutoAdapt>(state, "BackgroundAutoAdapt")
        .Base<engine::Behaviour>()
        .Function("AdaptOnce", &BackgroundAutoAdapt::AdaptOnce);
    Class<AdapterNoBorderScale>(state, "AdapterNoBorderScale")
        .Base<engine::Behaviour>()
        .Function("AdaptOnce", &AdapterNoBorderScale::AdaptOnce);
    // Static and instance data are mixed here: notchFitOffsetX and notchFitOffsetY belong to the
    // class and are shared by all instances, while offectY, isInitialized and the element lists
    // belong to one component. NotchFitOffset is registered with a getter alone.
    Class<NotchFit>(state, "NotchFit")
        .Base<engine::Behaviour>()
        .StaticProperty("NotchFitOffset", &NotchFit::NotchFitOffset)
        .Field("offectY", &NotchFit::offectY)
        .Field("isInitialized", &NotchFit::isInitialized)
        .StaticField("notchFitOffsetX", &NotchFit::notchFitOffsetX)
        .StaticField("notchFitOffsetY", &NotchFit::notchFitOffsetY)
        .Field("leftElements", &NotchFit::leftElements)
        .Field("bottomElements", &NotchFit::bottomElements)
        .Field("rightElements", &NotchFit::rightElements)
        .Field("curScreenOrientation", &NotchFit::curScreenOrientation)
        .Function("SetNotchFit", &NotchFit::SetNotchFit);
}

// Popups, the hole mask, parabola flight and coordinate conversion. The names carry the UIExt
// prefix, which scripts must include to reach them.
void RegisterExtensionKit(luabind::State& state) {
    // Scripts pass these enumerators by name; each string is paired with its C++ value by hand, so
    // a new enumerator needs an entry here before Lua can use it.
    luabind::Enum<PopUpType>(state, "UIExt.PopUpType",
                             {{"Fade", PopUpType::Fade}, {"Scale", PopUpType::Scale}, {"Move", PopUpType::Move}});
    luabind::Enum<AnimationPlayType>(state, "UIExt.AnimationPlayType",
                                     {{"None", AnimationPlayType::None},
                                      {"OnlyStart", AnimationPlayType::OnlyStart},
                                      {"OnlyEnd", AnimationPlayType::OnlyEnd},
                                      {"StartAndEnd", AnimationPlayType::StartAndEnd}});
    using Callback = CViewPopUP::Callback;
    // Turns an optional Lua callback into the type CViewPopUP expects, keeping an empty function
    // empty so that a popup can tell that no callback was given. The registered lambdas below
    // capture this helper by value because they outlive the present call; a reference to the local
    // would dangle.
    auto callback = [](luabind::Function f) { return f.IsEmpty() ? Callback() : Callback(luabind::LuaCallback<>{std::move(f)}); };
    // The first two functions take an index and a callback. isHidePlaying takes a callback too and
    // also returns a result, so a script that calls it as a query is passing something for C++ to
    // act on. isEnd and isPlaying are functions here and need a call.
    Class<CViewPopUP>(state, "UIExt.CViewPopUP")
        .Base<engine::Behaviour>()
        .Function("StartPlay", [callback](CViewPopUP& p, int index, luabind::Function f) { p.StartPlay(index, callback(std::move(f))); })
        .Function("EndBack", [callback](CViewPopUP& p, int index, luabind::Function f) { p.EndBack(index, callback(std::move(f))); })
        .Function("isHidePlaying", [callback](CViewPopUP& p, luabind::Function f) { return p.isHidePlaying(callback(std::move(f))); })
        .Function("isEnd", &CViewPopUP::isEnd)
        .Function("isPlaying", &CViewPopUP::isPlaying);
    // No base and no constructor are registered. Unlike on CViewPopUP, isEnd and isPlaying are
    // properties, so a script reads item.isEnd without parentheses.
    Class<PopUpItem>(state, "UIExt.PopUpItem")
        .Function("Play", &PopUpItem::Play)
        .Function("Back", &PopUpItem::Back)
        .Function("OnComplete", &PopUpItem::OnComplete)
        .Property("isEnd", &PopUpItem::isEnd)
        .Property("isPlaying", &PopUpItem::isPlaying);

    // The fields are bound to the members, while holeCircle, the two hole rectangles and rectForm
    // have getters only; scripts change the shape through SetHole, SetHoleRect or the fields.
    Class<HoleImage>(state, "UIExt.HoleImage")
        .Base<engine::Behaviour>()
        .Field("mvCirclePoint", &HoleImage::mvCirclePoint)
        .Field("mvCirclePoint1", &HoleImage::mvCirclePoint1)
        .Field("mfRadius", &HoleImage::mfRadius)
        .Field("mfWidth", &HoleImage::mfWidth)
        .Field("mfHeight", &HoleImage::mfHeight)
        .Field("mfWidth1", &HoleImage::mfWidth1)
        .Field("mfHeight1", &HoleImage::mfHeight1)
        .Property("holeCircle", &HoleImage::holeCircle)
        .Property("holeRect", &HoleImage::holeRect)
        .Property("holeRect1", &HoleImage::holeRect1)
        .Property("rectForm", &HoleImage::rectForm)
        .Function("SetHole", &HoleImage::SetHole)
        .Function("SetHoleRect",
                  [](HoleImage& h, engine::Vector2 p, float w, float hh) { h.SetHoleRect(p, w, hh); },
                  [](HoleImage& h, engine::Vector2 p, float w, float hh, engine::Vector2 p1, float w1, float h1) {
                      // The longer overload describes two rectangles, each as a point, a width and
                      // a height. It is picked by its six arguments against three for a single
                      // rectangle.
                      h.SetHoleRect(p, w, hh, p1, w1, h1);
                  })
        .Function("IsRaycastLocationValid", [](HoleImage& h, engine::Vector2 screenPoint, engine::Ref<engine::Camera> camera) {
            // Scripts hold the camera as an engine reference, but the C++ method wants the raw
            // pointer, hence Get.
            return h.IsRaycastLocationValid(screenPoint, camera.Get());
        });

    // A plain value type that Lua can construct; call Init on the new object to give it its path.
    // The properties up to velocity have getters only. time is the one with a setter, so moving
    // along the path goes through SetTime, while GetPosition and GetVelocity are bound as ordinary
    // methods.
    Class<ParabolaPath>(state, "UIExt.ParabolaPath")
        .Constructor([] { return ParabolaPath(); })
        .Function("Init", &ParabolaPath::Init)
        .Property("start", &ParabolaPath::start)
        .Property("end", &ParabolaPath::end)
        .Property("height", &ParabolaPath::height)
        .Property("gravity", &ParabolaPath::gravity)
        .Property("upTime", &ParabolaPath::upTime)
        .Property("downTime", &ParabolaPath::downTime)
        .Property("totalTime", &ParabolaPath::totalTime)
        .Property("top", &ParabolaPath::top)
        .Property("velocityStart", &ParabolaPath::velocityStart)
        .Property("position", &ParabolaPath::position)
        .Property("velocity", &ParabolaPath::velocity)
        .Property("time", &ParabolaPath::time, &ParabolaPath::SetTime)
        .Field("isClampStartEnd", &ParabolaPath::isClampStartEnd)
        .Function("GetPosition", &ParabolaPath::GetPosition)
        .Function("GetVelocity", &ParabolaPath::GetVelocity);
    // Kept in a named object because the callback property is added after the chain.
    Class<ParabolaPathUtils> flyer(state, "UIExt.ParabolaPathUtils");
    // The lambda for path has a deduced return type, which drops references, so Lua receives a
    // copy of the member instead of a reference into the component.
    flyer.Base<engine::Behaviour>()
        .Field("target", &ParabolaPathUtils::target)
        .Field("height", &ParabolaPathUtils::height)
        .Field("gravity", &ParabolaPathUtils::gravity)
        .Field("isplay", &ParabolaPathUtils::isplay)
        .Property("path", [](const ParabolaPathUtils& u) { return u.path; })
        .Function("SetStart", &ParabolaPathUtils::SetStart);
    AddProperty(flyer, "callback", CallbackProperty(&ParabolaPathUtils::callback));

    using Rect = engine::Ref<engine::RectTransform>;
    using CanvasRef = engine::Ref<engine::Canvas>;
    // A set of static functions with neither base nor constructor.
    // ScreenPointToLocalPointInRectangle exists in two forms with the same argument count, so the
    // type of the second argument, canvas or camera, is what tells them apart.
    Class<CoordinateHelp>(state, "UIExt.CoordinateHelp")
        .StaticFunction("WorldToCanvasPoint", &CoordinateHelp::WorldToCanvasPoint)
        .StaticFunction("ScreenPointToLocalPointInRectangle",
                        [](const Rect& rect, const CanvasRef& canvas, engine::Vector2 p) {
                            // The explicit parameter types select the canvas overload; a bare
                            // pointer to an overloaded function would be ambiguous.
                            return CoordinateHelp::ScreenPointToLocalPointInRectangle(rect, canvas, p);
                        },
                        [](const Rect& rect, const engine::Ref<engine::Camera>& camera, engine::Vector2 p) {
                            return CoordinateHelp::ScreenPointToLocalPointInRectangle(rect, camera, p);
                        })
        .StaticFunction("UIPostionToScreenPoint", &CoordinateHelp::UIPostionToScreenPoint)
        .StaticFunction("UIPostionToLocalPointInRectangle", &CoordinateHelp::UIPostionToLocalPointInRectangle);
    // Shared vector values, registered as constants from the C++ definitions so that both sides
    // compare against the same numbers.
    Class<GameDefine>(state, "UIExt.GameDefine")
        .Constant("VECOTR3_MAX", GameDefine::VECOTR3_MAX)
        .Constant("VECTOR2_MAX", GameDefine::VECTOR2_MAX)
        .Constant("VECTOR3_ZERO", GameDefine::VECTOR3_ZERO);
}

// Mesh graphics, sub-panels and the effect watcher.
void RegisterPanelsAndMeshes(luabind::State& state) {
    // The enumerator strings repeat the C++ spelling, Defualt included, and scripts have to use
    // that spelling.
    luabind::Enum<ColorRender>(state, "UIExt.ColorRender",
                               {{"Defualt", ColorRender::Defualt}, {"Vertex", ColorRender::Vertex}});
    // Comes before UIMeshRenderer so that the base is already known to the state when the derived
    // class names it. Enable goes through SetEnable when assigned, whereas bShow is bound directly
    // to the member.
    Class<UIRenderer>(state, "UIExt.UIRenderer")
        .Base<engine::Graphic>()
        .Field("bShow", &UIRenderer::bShow)
        .Property("Enable", &UIRenderer::Enable, &UIRenderer::SetEnable);
    // Inherits bShow and Enable from UIRenderer. The vertex, uv, colour and triangle arrays are
    // bound as fields next to the mesh sources, so scripts can reach the geometry itself.
    Class<UIMeshRenderer>(state, "UIExt.UIMeshRenderer")
        .Base<UIRenderer>()
        .Field("mFilter", &UIMeshRenderer::mFilter)
        .Field("mRenderer", &UIMeshRenderer::mRenderer)
        .Field("m_Texture", &UIMeshRenderer::m_Texture)
        .Field("mColorRender", &UIMeshRenderer::mColorRender)
        .Field("allocArray", &UIMeshRenderer::allocArray)
        .Field("vertices", &UIMeshRenderer::vertices)
        .Field("uv", &UIMeshRenderer::uv)
        .Field("colors32", &UIMeshRenderer::colors32)
        .Field("triangles", &UIMeshRenderer::triangles)
        .Field("m_Rect", &UIMeshRenderer::m_Rect)
        .Function("Initialize", &UIMeshRenderer::Initialize)
        .Function("GetDrawingDimensions", &UIMeshRenderer::GetDrawingDimensions);
    // Built as an empty aggregate; a script then fills in SubIndex and FrameName.
    Class<Frame>(state, "UIExt.Frame")
        .Constructor([] { return Frame{}; })
        .Field("SubIndex", &Frame::SubIndex)
        .Field("FrameName", &Frame::FrameName);
    Class<CSubFrame>(state, "UIExt.CSubFrame")
        .Base<engine::Behaviour>()
        .Field("m_Frames", &CSubFrame::m_Frames)
        .Function("LoadSubPanel", &CSubFrame::LoadSubPanel)
        .Function("GetFrameByIndex", [](const CSubFrame& panel, int index) -> std::optional<Frame> {
            // The lookup returns a pointer that may be null. Copying the frame into an optional
            // gives Lua a value of its own that stays valid if the panel's frames change later,
            // and turns a failed lookup into an empty result instead of a null dereference.
            const Frame* frame = panel.GetFrameByIndex(index);
            return frame ? std::optional<Frame>(*frame) : std::nullopt;
        });
    // The three collections are exposed along with Collect and ResetEffect, so a script can
    // inspect them as well as trigger both operations.
    Class<EffectWatcher>(state, "UIExt.EffectWatcher")
        .Base<engine::Behaviour>()
        .Field("delayActivations", &EffectWatcher::delayActivations)
        .Field("effectAnimations", &EffectWatcher::effectAnimations)
        .Field("particleSystems", &EffectWatcher::particleSystems)
        .Function("Collect", &EffectWatcher::Collect)
        .Function("ResetEffect", &EffectWatcher::ResetEffect);
}

}  // namespace

// The helpers do not depend on each other for base classes: the one base registered here,
// UIRenderer, sits in the same helper as the class derived from it. The engine bases are named
// here but not registered here.
void RegisterUiKitExports(luabind::State& state) {
    RegisterGestures(state);
    RegisterAdapters(state);
    RegisterExtensionKit(state);
    RegisterPanelsAndMeshes(state);
}

}  // namespace tideshell
