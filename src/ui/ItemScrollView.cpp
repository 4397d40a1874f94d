/*
 * Puts three drag handlers on the object's own listener, which hand each drag event to whichever
 * views are set and keep IngnoreClick on from begin to end.
 */
#include "ui/ItemScrollView.h"

#include "engine/GameObject.h"

namespace tideshell {

void ItemScrollView::Start() {
    thisT = transform();
    if (!scrollRect && !loopRect) return;
    eventMgr = EventTriggerListener::Get(gameObject());
    const engine::Ref<ItemScrollView> self(this);
    // The views are looked up through self at each event, so a destroyed item forwards nothing.
    auto forward = [self](void (engine::ScrollRect::*entry)(engine::PointerEventData&)) {
        return [self, entry](engine::PointerEventData& eventData) {
            if (!self) return;
            if (self->scrollRect) (self->scrollRect.Get()->*entry)(eventData);
            if (self->loopRect) (self->loopRect.Get()->*entry)(eventData);
        };
    };
    auto begin = forward(&engine::ScrollRect::OnBeginDrag);
    auto end = forward(&engine::ScrollRect::OnEndDrag);
    eventMgr->SetEventHandle(
        EnumTouchEventType::OnBeginDrag,
        [self, begin](engine::PointerEventData& eventData) {
            // CallEventHandle plays the sound before running this callback, so the begin sound is
            // heard before the flag mutes those of the drag. The end sound is muted too, as the
            // flag is cleared only after its check.
            if (self && self->eventMgr) self->eventMgr->IngnoreClick = true;
            begin(eventData);
        },
        kDragSound, ButtonLockType::None, 0);
    eventMgr->SetEventHandle(EnumTouchEventType::OnDrag, forward(&engine::ScrollRect::OnDrag), kDragSound,
                             ButtonLockType::None, 0);
    eventMgr->SetEventHandle(
        EnumTouchEventType::OnEndDrag,
        [self, end](engine::PointerEventData& eventData) {
            if (self && self->eventMgr) self->eventMgr->IngnoreClick = false;
            end(eventData);
        },
        kDragSound, ButtonLockType::None, 0);
}

}  // namespace tideshell
