#pragma once
// ItemScrollView: lets a list item that has its own touch listener pass
// its drags on to the list view (scrollRect and/or loopRect) instead of
// swallowing them. The drag's start plays "Btn_Click" once; a drag never
// ends in a click (the listener ignores clicks while it lasts). Without a
// view set before the first frame it does nothing. Main thread only.
#include "engine/Component.h"
#include "engine/ui/ScrollRect.h"
#include "ui/EventTriggerListener.h"

namespace tideshell {

class ItemScrollView final : public engine::Behaviour {
    ENGINE_COMPONENT(ItemScrollView, engine::Behaviour)
public:
    static constexpr const char* kDragSound = "Btn_Click";
    ItemScrollView() = default;

    engine::Ref<engine::ScrollRect> scrollRect;
    engine::Ref<engine::LoopScrollRect> loopRect;
    engine::Ref<engine::Transform> thisT;
    engine::Ref<EventTriggerListener> eventMgr;

    static void DescribeType(engine::ComponentTypeBuilder<ItemScrollView>& type) {
        type.Field("scrollRect", &ItemScrollView::scrollRect).Field("loopRect", &ItemScrollView::loopRect);
    }

protected:
    void Start() override;
};

}  // namespace tideshell
