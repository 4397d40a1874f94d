/*
 * Highlights a target while a draggable item is over it and reports the drop to a script callback.
 * Enter and drop both ask GetDropSprite whether the event carries a real drag, which reads the
 * state that UGUIDrag set at the start of its gesture. The tint goes on only for such an item but
 * comes off on every exit or drop.
 */
#include "ui/UGUIDrop.h"

#include "ui/UGUIDrag.h"

namespace tideshell {

void UGUIDrop::DescribeType(engine::ComponentTypeBuilder<UGUIDrop>& type) {
    type.Field("containerImage", &UGUIDrop::containerImage)
        .Field("receivingImage", &UGUIDrop::receivingImage)
        .Field("highlightColor", &UGUIDrop::highlightColor)
        .Field("bReceviImage", &UGUIDrop::bReceviImage);
}

bool UGUIDrop::HandlesUIEvent(engine::UIEvent event) const {
    using engine::UIEvent;
    return event == UIEvent::PointerEnter || event == UIEvent::PointerExit || event == UIEvent::Drop;
}

void UGUIDrop::OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) {
    using engine::UIEvent;
    if (event == UIEvent::PointerEnter)
        OnPointerEnter(eventData);
    else if (event == UIEvent::PointerExit)
        OnPointerExit(eventData);
    else if (event == UIEvent::Drop)
        OnDrop(eventData);
}

void UGUIDrop::OnEnable() {
    // The colour found at each enabling becomes the one that leaving and dropping restore.
    if (containerImage) normalColor = containerImage->color();
}

engine::Ref<engine::GameObject> UGUIDrop::GetDropSprite(const engine::PointerEventData& data) const {
    auto dragged = data.pointerDrag;
    if (!dragged) return {};
    auto drag = dragged->GetComponent<UGUIDrag>();
    // bMoveing is cleared by the item's OnEndDrag, so a scroll gesture is recognised here only
    // while it has not ended.
    if (!drag || !drag->bDrag || drag->bMoveing) return {};
    return dragged;
}

void UGUIDrop::OnPointerEnter(engine::PointerEventData& data) {
    if (containerImage && GetDropSprite(data)) containerImage->SetColor(highlightColor);
}

void UGUIDrop::OnPointerExit(engine::PointerEventData&) {
    if (containerImage) containerImage->SetColor(normalColor);
}

void UGUIDrop::OnDrop(engine::PointerEventData& data) {
    if (containerImage) containerImage->SetColor(normalColor);
    auto dragged = GetDropSprite(data);
    auto receiving = receivingImage ? receivingImage->gameObject() : engine::Ref<engine::GameObject>();
    auto call = OnDropCallBack;
    if (!call || !receiving) return;
    // With bReceviImage off, the callback also runs for a refused item and then gets an empty
    // first argument.
    if (!bReceviImage || dragged) call(dragged, receiving);
}

}  // namespace tideshell
