#pragma once
// LuaWnd: a Lua-bound component (LuaBehaviour) that is a full window: its
// layer, back-key policy and sounds come from designer fields, only one
// instance per id stays open, and the release button goes through Close
// (so a Lua "Close" method handles it too).
//
// SetGrey greys a subtree to show a disabled state, and restores it:
// skeletal-animation graphics and images get the grey material (shader
// "Custom/UI-Gray"), texts turn opaque white, outline effects turn grey
// (0.4) and other shadow effects are switched off. What greying replaced is
// recorded once per graphic, text and effect and never forgotten, so
// restoring after any number of greyings gives back what was there before
// the first. The grey material belongs to the window: once the window is
// gone, graphics still holding it fall back to their default material.
// Main thread only.
#include <memory>
#include <unordered_map>

#include "engine/Math.h"
#include "engine/animation/SkeletonGraphic.h"
#include "engine/bundle/Material.h"
#include "engine/ui/Shadow.h"
#include "ui/LuaBehaviour.h"

namespace tideshell {

class LuaWnd : public LuaBehaviour {
    ENGINE_COMPONENT(LuaWnd, LuaBehaviour)
public:
    static constexpr const char* kGrayShader = "Custom/UI-Gray";

    LuaWnd() = default;

    int orderInLayer = 4;
    bool escapeClose = true;
    bool isAudio = true;

    // Colours texts had before the first greying, by object.
    std::unordered_map<engine::Ref<engine::GameObject>, engine::Color> textColorDic;
    // Colours outline effects had before the first greying, by effect.
    std::unordered_map<engine::Ref<engine::Shadow>, engine::Color> outlineColorDic;
    // Materials skeletal-animation graphics had before the first greying.
    std::unordered_map<engine::Ref<engine::SkeletonGraphic>, engine::Ref<engine::Material>> osteoMatDic;

    int OrderInLayer() const override { return orderInLayer; }
    bool EscapeClose() const override { return escapeClose; }
    bool AllowOnlyOneInstance() const override { return true; }
    bool IsUI() const override { return true; }
    bool IsAudio() const override { return isAudio; }
    void OnBtnRelease(engine::PointerEventData& eventData) override;

    // Greys (true) or restores (false) trans and every descendant.
    void SetGrey(const engine::Ref<engine::Transform>& trans, bool isgrey);
    // The grey material, made on first use; empty (logged "null") while the
    // shader is not registered.
    engine::Ref<engine::Material> GetGrayMat();

    static void DescribeType(engine::ComponentTypeBuilder<LuaWnd>& type);

private:
    void GreyOne(engine::GameObject& object, bool isgrey);
    std::shared_ptr<engine::Material> grayMat_;
};

}  // namespace tideshell
