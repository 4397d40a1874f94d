#pragma once
// NotchFit: moves the elements at the screen's edge out from under the
// status bar (the notch). The first frame (or SetNotchFit) asks the Android
// side for the status bar height, none on an emulator, and shares it as
// notchFitOffsetX (none either when the device side fails); the fit is then
// applied once per component.
//
// The height comes in device pixels; it is applied in canvas units (divided
// by the canvas scale the screen adapter gives, min(w / 1920, h / 1080)) on
// the side where the notch is: the left elements move right in landscape-
// left (the top of the phone is on the left), the right elements move left
// in landscape-right. The bottom elements move by notchFitOffsetY.
// Main thread only.
#include <vector>

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/RectTransform.h"

namespace tideshell {

class NotchFit final : public engine::Behaviour {
    ENGINE_COMPONENT(NotchFit, engine::Behaviour)
public:
    NotchFit() = default;

    static engine::Vector2 NotchFitOffset() { return notchFitOffsetX; }
    // Runs the initialisation now (once per component).
    void SetNotchFit() { Initialize(); }

    static inline engine::Vector2 notchFitOffsetX{};
    static inline engine::Vector2 notchFitOffsetY{};
    bool isInitialized = false;
    std::vector<engine::Ref<engine::RectTransform>> leftElements;
    int offectY = 30;
    std::vector<engine::Ref<engine::RectTransform>> bottomElements;
    std::vector<engine::Ref<engine::RectTransform>> rightElements;
    // Landscape-left once the fit is applied: it is never applied twice.
    engine::ScreenOrientation curScreenOrientation = engine::ScreenOrientation::Portrait;

    static void DescribeType(engine::ComponentTypeBuilder<NotchFit>& type) {
        type.Field("leftElements", &NotchFit::leftElements)
            .Field("offectY", &NotchFit::offectY)
            .Field("bottomElements", &NotchFit::bottomElements)
            .Field("rightElements", &NotchFit::rightElements);
    }

protected:
    void Update() override { Initialize(); }

private:
    void Initialize();
    void ApplyFit();
};

}  // namespace tideshell
