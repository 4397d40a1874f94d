/*
 * Turns pointer events into either an icon drag or sideways scrolling of a list. The press records
 * the pointer in vectLast, the start of the gesture compares it with the current pointer and
 * stores the choice in bMoveing, and later drag events follow that choice until the end event
 * clears it. Icons and the surfaces they move on are kept per pointer id, while vectLast and
 * bMoveing are shared by the whole item.
 */
#include "ui/UGUIDrag.h"

#include <cmath>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/RectTransformUtility.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"

namespace tideshell {
namespace {

constexpr float kRadToDeg = 57.29578f;

engine::Vector3 Pointer() { return engine::Input::mousePosition(); }

}  // namespace

void UGUIDrag::DescribeType(engine::ComponentTypeBuilder<UGUIDrag>& type) {
    type.Field("objClone", &UGUIDrag::objClone).Field("scroll", &UGUIDrag::scroll).Field("bDrag", &UGUIDrag::bDrag);
}

bool UGUIDrag::HandlesUIEvent(engine::UIEvent event) const {
    using engine::UIEvent;
    // Keep this list in step with the switch in OnUIEvent, which ignores other events.
    return event == UIEvent::PointerDown || event == UIEvent::BeginDrag || event == UIEvent::Drag ||
           event == UIEvent::EndDrag;
}

void UGUIDrag::OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) {
    using engine::UIEvent;
    switch (event) {
        case UIEvent::PointerDown: OnPointerDown(eventData); break;
        case UIEvent::BeginDrag: OnBeginDrag(eventData); break;
        case UIEvent::Drag: OnDrag(eventData); break;
        case UIEvent::EndDrag: OnEndDrag(eventData); break;
        default: break;
    }
}

float UGUIDrag::GetAngle(engine::Vector3 a, engine::Vector3 b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    // Vertical movement is answered before the division by dy, so a movement of zero length
    // returns 0 instead of dividing zero by zero.
    if (dx == 0) return dy < 0 ? 180.0f : 0.0f;
    if (dy == 0) return dx > 0 ? 90.0f : -90.0f;
    const float angle = std::atan(dx / dy) * kRadToDeg;
    if (dy > 0) return angle;
    // The arctangent covers only half a turn, so downward movement is shifted by 180 degrees.
    // Right and down by equal amounts gives atan(-1) = -45, hence 135; left and down gives 45,
    // hence -135.
    return dx > 0 ? 180.0f + angle : -180.0f + angle;
}

bool UGUIDrag::bDragOrMove(const engine::PointerEventData&) {
    // A zero vectLast stands for no recorded press, and OnBeginDrag then scrolls if a list is set.
    if (vectLast == engine::Vector3::zero()) return false;
    const engine::Vector3 now = Pointer();
    // Adding 90 turns up into 90 and straight down into 270, which both drag, while right becomes
    // 180 and left 0, which both scroll. A pointer that has not moved also gives 90 and drags. The
    // limits are exclusive, so exactly 45 degrees to the right of up, giving 135, scrolls.
    const float a = GetAngle(vectLast, now) + 90.0f;
    vectLast = now;
    return (a > 45 && a < 135) || (a > 225 && a < 345);
}

void UGUIDrag::OnPointerDown(engine::PointerEventData&) { vectLast = Pointer(); }

void UGUIDrag::OnBeginDrag(engine::PointerEventData& eventData) {
    // The direction test comes first so that vectLast moves even for an item without a list; such
    // an item goes on to the drag branch whatever the direction.
    if (!bDragOrMove(eventData) && scroll) {
        bMoveing = true;
        MoveScroll(eventData);
        return;
    }
    bMoveing = false;
    if (!bDrag) return;
    auto icon = CloneImage(gameObject());
    if (!icon) {
        engine::Log::Error("UGUIDrag: " + owner().name() + " has no drag icon (objClone); the drag is refused");
        return;
    }
    m_DraggingIcons[eventData.pointerId] = icon;
    SetButtonEnabled(false);
    SetDraggedPosition(eventData);
}

engine::Ref<engine::GameObject> UGUIDrag::CloneImage(const engine::Ref<engine::GameObject>&) {
    // The icon is remembered before the callback runs, because the callback may fill, replace or
    // clear objClone; the field is read again afterwards.
    engine::Ref<engine::GameObject> icon = objClone;
    // Calling a copy lets the script reassign OnDragCallBack while it is running.
    if (auto call = OnDragCallBack) call(objClone, gameObject());
    if (auto clone = objClone) {
        clone->SetActive(true);
        // A callback that put another object into objClone gets the prepared
        // icon attached under it; the icon itself is what moves.
        if (!icon) icon = clone;
        if (icon != clone) icon->transform()->SetParent(clone->transform(), false);
        icon->transform()->SetLocalScale(engine::Vector3::one());
    }
    if (!icon) return {};
    auto* own = dynamic_cast<engine::RectTransform*>(&owner().transformRef());
    // The icon takes the dragged item's size, whatever size it was prepared with.
    if (auto rect = icon->transform().As<engine::RectTransform>(); rect && own) rect->SetSizeDelta(own->rect().size());
    // The icon lets the pointer through to the drop targets below it.
    icon->GetOrAddComponent<engine::CanvasGroup>()->SetBlocksRaycasts(false);
    return icon;
}

void UGUIDrag::SetDraggedPosition(const engine::PointerEventData& eventData) {
    vectLast = Pointer();
    // The surface is renewed while the pointer is over an object with a rect transform; over empty
    // space the last one stays in use, so the icon keeps following.
    if (eventData.pointerEnter) {
        if (auto plane = eventData.pointerEnter->transform().As<engine::RectTransform>())
            m_DraggingPlanes[eventData.pointerId] = plane;
    }
    auto planeIt = m_DraggingPlanes.find(eventData.pointerId);
    auto iconIt = m_DraggingIcons.find(eventData.pointerId);
    if (planeIt == m_DraggingPlanes.end() || !planeIt->second || iconIt == m_DraggingIcons.end() || !iconIt->second)
        return;
    const auto& plane = planeIt->second;
    engine::Vector3 world;
    if (engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*plane, eventData.position,
                                                                         eventData.pressEventCamera.Get(), world)) {
        auto iconTransform = iconIt->second->transform();
        iconTransform->SetPosition(world);
        // Taking the surface's rotation keeps the icon flat on a tilted one.
        iconTransform->SetRotation(plane->rotation());
    }
}

void UGUIDrag::OnDrag(engine::PointerEventData& eventData) {
    // The choice made in OnBeginDrag holds here, so a change of direction in mid gesture does not
    // switch between scrolling and dragging.
    if (bMoveing) {
        if (scroll) MoveScroll(eventData);
        return;
    }
    auto icon = m_DraggingIcons.find(eventData.pointerId);
    if (bDrag && icon != m_DraggingIcons.end() && icon->second) SetDraggedPosition(eventData);
}

void UGUIDrag::MoveScroll(const engine::PointerEventData& eventData) {
    vectLast = Pointer();
    if (!scroll) return;
    auto system = engine::EventSystem::current();
    auto selected = system ? system->currentSelectedGameObject() : engine::Ref<engine::GameObject>();
    auto pressed = selected ? selected->transform().As<engine::RectTransform>() : engine::Ref<engine::RectTransform>();
    if (!pressed) {
        engine::Log::Error("UGUIDrag: no selected item to scroll " + owner().name() + "'s list from; the step is refused");
        return;
    }
    engine::Vector3 point;
    if (!engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*pressed, eventData.position,
                                                                          eventData.pressEventCamera.Get(), point))
        return;
    // The step grows with the pointer's distance from the pressed item, not
    // with the movement since the last event.
    scroll->SetHorizontalNormalizedPosition(scroll->horizontalNormalizedPosition() +
                                            (pressed->position().x - point.x) * 0.001f);
}

void UGUIDrag::OnEndDrag(engine::PointerEventData& eventData) {
    bMoveing = false;
    SetButtonEnabled(true);
    // The callback runs before the icon is looked up, so changes it makes to objClone or the icon
    // map are already in place below.
    if (auto call = OnEndDragCallBack) call(nullptr, nullptr);
    if (m_DraggingIcons.empty()) return;
    // For a pointer without an icon this lookup inserts an empty entry, hence the test on the next
    // line. Entries are emptied rather than erased, so OnDrag has to check the reference as well
    // as the key.
    auto& icon = m_DraggingIcons[eventData.pointerId];
    if (icon) icon->SetActive(false);
    icon = nullptr;
}

void UGUIDrag::SetButtonEnabled(bool enabled) {
    if (auto button = GetComponent<engine::Button>()) button->SetEnabled(enabled);
}

}  // namespace tideshell
