#pragma once
// UGUIDrop: a drop target for UGUIDrag items. While a dragging item (not a
// list-scrolling gesture) hovers, containerImage is tinted highlightColor;
// leaving or dropping tints it back. A drop hands the dragged object and
// receivingImage's object to OnDropCallBack (with bReceviImage, only when
// something is dragged). Main thread only.
#include <functional>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"

namespace tideshell {

class UGUIDrop : public engine::Behaviour, public engine::IUIEventHandler {
    ENGINE_COMPONENT(UGUIDrop, engine::Behaviour)
public:
    // (drag, drop): the dragged object and the receiving object.
    using callBack = std::function<void(engine::Ref<engine::GameObject>, engine::Ref<engine::GameObject>)>;

    callBack OnDropCallBack;
    engine::Ref<engine::Image> containerImage;
    engine::Ref<engine::Image> receivingImage;
    engine::Color normalColor;
    engine::Color highlightColor{1, 0.92156863f, 0.015686275f, 1};
    bool bReceviImage = true;

    void OnPointerEnter(engine::PointerEventData& data);
    void OnPointerExit(engine::PointerEventData& data);
    void OnDrop(engine::PointerEventData& data);
    // The event's dragged object when it is a UGUIDrag item that drags (not
    // one scrolling its list); empty otherwise.
    engine::Ref<engine::GameObject> GetDropSprite(const engine::PointerEventData& data) const;

    bool HandlesUIEvent(engine::UIEvent event) const override;
    void OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) override;

    static void DescribeType(engine::ComponentTypeBuilder<UGUIDrop>& type);

protected:
    void OnEnable() override;
};

}  // namespace tideshell
