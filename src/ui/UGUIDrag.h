#pragma once
// UGUIDrag: makes a UI item draggable. A drag shows the prepared icon
// objClone, which follows the pointer on the surface under it; the scripts
// hear when a drag starts (OnDragCallBack, which may fill or replace the
// icon) and when a gesture ends (OnEndDragCallBack, two empty arguments).
// An item in a scrolling list (scroll set) decides at the start of each
// gesture, from the direction of the pointer's movement since the press,
// whether it drags (within 45 degrees of straight up, or between 135 and 180
// degrees clockwise from up) or scrolls the list sideways. The item's button
// is disabled during a gesture, so the press never ends as a click.
//
// Pointer positions of the classification are the input's pointer (the
// primary touch or the mouse), not the event's. A drag without an icon, and
// a scroll step with nothing selected in the event system, are refused with
// an error log. Icons are only activated and deactivated, never created.
// Main thread only; callbacks may change objClone and the item.
#include <functional>
#include <map>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ScrollRect.h"

namespace tideshell {

class UGUIDrag : public engine::Behaviour, public engine::IUIEventHandler {
    ENGINE_COMPONENT(UGUIDrag, engine::Behaviour)
public:
    // (objClone, drag): the icon and the dragged item.
    using callBack = std::function<void(engine::Ref<engine::GameObject>, engine::Ref<engine::GameObject>)>;

    engine::Ref<engine::GameObject> objClone;
    engine::Ref<engine::ScrollRect> scroll;
    std::map<int, engine::Ref<engine::GameObject>> m_DraggingIcons;
    std::map<int, engine::Ref<engine::RectTransform>> m_DraggingPlanes;
    callBack OnDragCallBack;
    callBack OnEndDragCallBack;
    bool bDrag = true;
    engine::Vector3 vectLast;
    bool bMoveing = false;

    void OnPointerDown(engine::PointerEventData& eventData);
    void OnBeginDrag(engine::PointerEventData& eventData);
    void OnDrag(engine::PointerEventData& eventData);
    void OnEndDrag(engine::PointerEventData& eventData);

    // The clockwise angle of the movement a -> b from straight up, in
    // degrees, in (-180, 180]; 0 for no movement.
    static float GetAngle(engine::Vector3 a, engine::Vector3 b);
    // True when the movement since vectLast drags, false when it scrolls
    // (also before any press); moves vectLast to the pointer.
    bool bDragOrMove(const engine::PointerEventData& eventData);
    void MoveScroll(const engine::PointerEventData& eventData);
    // The icon for a drag (the argument is not used); empty when none is set.
    engine::Ref<engine::GameObject> CloneImage(const engine::Ref<engine::GameObject>& objdrag);
    void SetDraggedPosition(const engine::PointerEventData& eventData);

    bool HandlesUIEvent(engine::UIEvent event) const override;
    void OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) override;

    static void DescribeType(engine::ComponentTypeBuilder<UGUIDrag>& type);

private:
    void SetButtonEnabled(bool enabled);
};

}  // namespace tideshell
