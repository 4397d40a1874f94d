#pragma once
// UUICenterOnChild: pages of a recycling looping list view that snap to
// the nearest page after a drag and move by page commands. Pages sit at the
// normalised positions i / (pageCount - 1); a single page sits at 0 and no
// pages snap nowhere (commands do nothing). Outside a drag the view glides
// towards the target page every frame (an exponential approach at
// scrollSpeed). Setting the current page calls OnChangePage when it
// changed. Main thread only; the callback may issue page commands.
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ScrollRect.h"

namespace tideshell {

class UUICenterOnChild final : public engine::Behaviour, public engine::IUIEventHandler {
    ENGINE_COMPONENT(UUICenterOnChild, engine::Behaviour)
public:
    UUICenterOnChild() = default;

    // Pages from the children of uUIGrid.
    void InitPageArray();
    // count pages, curPage current, the view put there at once.
    void InitPageArray(int count, int curPage);

    int CurrentPage() const { return _currentPage; }
    void SetCurrentPage(int value);
    void OnPageChange(std::function<void(int)> action) { OnChangePage = std::move(action); }

    void ToLeft();
    void ToRight();
    void ImmediateToLeft();
    void ImmediateToRight();
    void SetCurrentPageIndex(int index, bool isImmediately);
    int GetCurrentPageIndex() const { return _currentPage; }
    int GetTotalPages() const { return pageCount; }
    bool OnDraging() const { return isDrag; }

    void OnBeginDrag(engine::PointerEventData& eventData);
    void OnEndDrag(engine::PointerEventData& eventData);

    std::function<void(int)> OnChangePage;
    float scrollSpeed = 8;
    engine::Ref<engine::Transform> uUIGrid;
    engine::Ref<engine::LoopScrollRect> scrollRect;
    std::vector<float> pageArray;
    float targetPagePosition = 0;
    bool isDrag = false;
    int pageCount = 0;
    int _currentPage = 0;

    bool HandlesUIEvent(engine::UIEvent event) const override;
    void OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) override;

    static void DescribeType(engine::ComponentTypeBuilder<UUICenterOnChild>& type) {
        type.Field("scrollSpeed", &UUICenterOnChild::scrollSpeed).Field("uUIGrid", &UUICenterOnChild::uUIGrid);
    }

protected:
    void Awake() override { scrollRect = GetComponent<engine::LoopScrollRect>(); }
    void Update() override;

private:
    void BuildPages(int count);
    // Makes index current and aims at it; false when there is no such page.
    bool GoTo(int index);
    void Jump();
    int NearestPage(float position) const;
    float Position() const;
};

}  // namespace tideshell
