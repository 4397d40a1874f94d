#pragma once
// PageView: a horizontal scroll view that snaps to pages and tells a
// Lua-bound component when the page changes (its instance's method
// "OnPageIndexChanged"(instance, index, move), when it has one).
//
// Pages sit at normalised positions: 0, then V * i / (W - V) for the inner
// pages (W the content's width, V the view's, i = 1 .. C - 2 for C children
// of the content), then 1. Content no wider than the view spreads the pages
// evenly instead; one child is one page at 0 and no children no pages, so
// no position is ever infinite or NaN. After a drag the view glides to the
// page nearest to where the drag (amplified by sensitivity) would carry it.
// Main thread only; the Lua method may issue page commands.
#include <vector>

#include "engine/Component.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ScrollRect.h"
#include "ui/UIWnd.h"

namespace tideshell {

class PageView final : public engine::Behaviour, public engine::IUIEventHandler {
    ENGINE_COMPONENT(PageView, engine::Behaviour)
public:
    PageView() = default;

    // false for a page that does not exist; else moves there.
    bool ScrollPageTo(int index);
    int GetPageCount() const { return static_cast<int>(posList.size()); }
    // Makes index current (telling the Lua component), and with move glides there.
    void SetPageIndex(int index, bool move);

    void OnBeginDrag(engine::PointerEventData& eventData);
    void OnEndDrag(engine::PointerEventData& eventData);

    engine::Ref<engine::ScrollRect> rect;
    float targethorizontal = 0;
    bool isDrag = false;
    std::vector<float> posList;
    int currentPageIndex = -1;
    bool stopMove = true;
    float smooting = 4;
    float sensitivity = 0;
    float startTime = 0;
    float startDragHorizontal = 0;
    engine::Ref<UIWnd> OnPageIndexChangedBehaviour;

    bool HandlesUIEvent(engine::UIEvent event) const override;
    void OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) override;

    static void DescribeType(engine::ComponentTypeBuilder<PageView>& type) {
        type.Field("smooting", &PageView::smooting)
            .Field("sensitivity", &PageView::sensitivity)
            .Field("OnPageIndexChangedBehaviour", &PageView::OnPageIndexChangedBehaviour);
    }

protected:
    void Awake() override;
    void Update() override;

private:
    void MoveTo(int index);
};

}  // namespace tideshell
