#pragma once
// UIModelDrag: an invisible drag area laid over a 3D model shown in the UI
// (a graphic that draws nothing but is hit by the pointer). While enabled,
// horizontal drags turn the target about its own up axis at m_Speed degrees
// per second of frame time: each drag event turns it by deltaTime * m_Speed,
// one way when the pointer moved left, the other way when it moved right or
// not at all (the distance moved does not count). Main thread only.
#include "engine/Component.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEventData.h"

namespace tideshell {

class UIModelDrag : public engine::Graphic, public engine::IUIEventHandler {
    ENGINE_COMPONENT(UIModelDrag, engine::Graphic)
public:
    // Not read by the rotation.
    bool m_LockHorizontal = false;
    // Horizontal drags turn the target (the only mode that turns).
    bool m_LockVertical = true;
    float m_HoriLastValue = 0;
    float m_VerLastValue = 0;
    float m_HoriCurValue = 0;
    float m_VerCurValue = 0;
    bool m_IsEnableDrag = false;
    bool m_IsDraging = false;
    float m_Speed = 300;
    engine::Ref<engine::Transform> m_Target;

    bool EnableDrag() const { return m_IsEnableDrag; }
    void SetEnableDrag(bool value) { m_IsEnableDrag = value; }
    float Speed() const { return m_Speed; }
    void SetSpeed(float value) { m_Speed = value; }
    const engine::Ref<engine::Transform>& Target() const { return m_Target; }
    void SetTarget(engine::Ref<engine::Transform> target) { m_Target = std::move(target); }

    void OnBeginDrag(engine::PointerEventData& eventData);
    void OnDrag(engine::PointerEventData& eventData);
    void OnEndDrag(engine::PointerEventData& eventData);
    // Ends the drag and forgets the target.
    void Clear();

    bool HandlesUIEvent(engine::UIEvent event) const override;
    void OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) override;

    static void DescribeType(engine::ComponentTypeBuilder<UIModelDrag>& type);

private:
    void EndDrag();
};

}  // namespace tideshell
