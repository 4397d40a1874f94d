/*
 * Turns pointer drag events into rotation of m_Target. OnUIEvent routes begin, drag and end to
 * their handlers. An accepted begin sets m_IsDraging, and OnDrag ignores events until that has
 * happened. EndDrag is the shared reset behind both the end event and Clear.
 */
#include "ui/UIModelDrag.h"

#include "engine/Time.h"

namespace tideshell {

void UIModelDrag::DescribeType(engine::ComponentTypeBuilder<UIModelDrag>& type) {
    type.Field("m_LockHorizontal", &UIModelDrag::m_LockHorizontal)
        .Field("m_LockVertical", &UIModelDrag::m_LockVertical)
        .Field("m_IsEnableDrag", &UIModelDrag::m_IsEnableDrag)
        .Field("m_Speed", &UIModelDrag::m_Speed)
        .Field("m_Target", &UIModelDrag::m_Target);
}

bool UIModelDrag::HandlesUIEvent(engine::UIEvent event) const {
    using engine::UIEvent;
    return event == UIEvent::BeginDrag || event == UIEvent::Drag || event == UIEvent::EndDrag;
}

void UIModelDrag::OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) {
    using engine::UIEvent;
    if (event == UIEvent::BeginDrag)
        OnBeginDrag(eventData);
    else if (event == UIEvent::Drag)
        OnDrag(eventData);
    else if (event == UIEvent::EndDrag)
        OnEndDrag(eventData);
}

void UIModelDrag::OnBeginDrag(engine::PointerEventData& eventData) {
    // A refused begin leaves m_IsDraging as it was, so with dragging disabled the moves that
    // follow are ignored too. A second begin during a drag does not reset the last position.
    if (!m_IsEnableDrag || m_IsDraging || !m_Target) return;
    m_IsDraging = true;
    m_HoriLastValue = 0;
    m_VerLastValue = 0;
    if (m_LockVertical) m_HoriLastValue = eventData.position.x;
}

void UIModelDrag::OnDrag(engine::PointerEventData& eventData) {
    if (!m_IsDraging || !m_Target || !m_LockVertical) return;
    m_HoriCurValue = eventData.position.x;
    // At the default speed of 300 and a frame of 0.02 s the step is 6 degrees.
    const float angle = engine::Time::deltaTime() * m_Speed;
    const bool movedLeft = m_HoriLastValue - m_HoriCurValue > 0;
    m_Target->Rotate(engine::Vector3::up(), movedLeft ? angle : -angle);
    m_HoriLastValue = m_HoriCurValue;
}

void UIModelDrag::OnEndDrag(engine::PointerEventData&) { EndDrag(); }

void UIModelDrag::EndDrag() {
    m_IsDraging = false;
    m_HoriLastValue = m_VerLastValue = m_HoriCurValue = m_VerCurValue = 0;
}

void UIModelDrag::Clear() {
    EndDrag();
    m_Target = nullptr;
}

}  // namespace tideshell
