/*
 * Turns the scroll view's free position into discrete pages. Awake computes one normalised
 * position per page into posList, which the other methods index. Page changes go through
 * SetPageIndex, which informs the Lua component, while MoveTo sets a target that Update approaches
 * frame by frame. A drag suspends the glide until OnEndDrag picks a page.
 */
#include "ui/PageView.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "luabind/Luabind.h"

namespace tideshell {

void PageView::Awake() {
    rect = GetComponent<engine::ScrollRect>();
    posList.clear();
    const auto content = rect ? rect->content() : engine::Ref<engine::RectTransform>();
    const auto* own = dynamic_cast<const engine::RectTransform*>(transform().Get());
    const int children = content ? content->childCount() : 0;
    if (children == 0) return;
    posList.push_back(0);
    if (children == 1) return;
    const float w = content->rect().width;
    const float v = own ? own->rect().width : 0.0f;
    // The first and last pages are fixed at 0 and 1, so only the inner ones are computed. With
    // four children, a view of 1000 and content of 4000, they land at 1/3 and 2/3.
    for (int i = 1; i <= children - 2; ++i) {
        const float position = w > v ? v * static_cast<float>(i) / (w - v)
                                     : static_cast<float>(i) / static_cast<float>(children - 1);
        posList.push_back(position);
    }
    posList.push_back(1);
}

void PageView::Update() {
    if (isDrag || stopMove || !rect) return;
    startTime += engine::Time::deltaTime();
    // The share of the remaining distance covered grows with time. With smooting at 4 it reaches 1
    // after 0.25 seconds, when the step lands on the target and the glide ends.
    const float t = std::min(1.0f, startTime * smooting);
    const float current = rect->horizontalNormalizedPosition();
    rect->SetHorizontalNormalizedPosition(current + (targethorizontal - current) * t);
    if (startTime * smooting >= 1) stopMove = true;
}

void PageView::MoveTo(int index) {
    startTime = 0;
    stopMove = false;
    // The index is not checked here, so callers must pass one inside posList.
    targethorizontal = posList[index];
}

void PageView::SetPageIndex(int index, bool move) {
    if (index == currentPageIndex) return;
    // Stored before the Lua call, so a script asking for this same page again returns at once
    // instead of recursing.
    currentPageIndex = index;
    if (OnPageIndexChangedBehaviour) {
        const luabind::Table instance = OnPageIndexChangedBehaviour->LuaObject();
        if (!instance.IsEmpty()) {
            const auto method = instance.Get<luabind::Function>("OnPageIndexChanged");
            if (!method.IsEmpty()) method.Call<void>(instance, index, move);
        }
    }
    if (move && index >= 0 && index < GetPageCount()) MoveTo(index);
}

bool PageView::ScrollPageTo(int index) {
    if (index < 0 || index >= GetPageCount()) return false;
    SetPageIndex(index, true);
    return true;
}

void PageView::OnBeginDrag(engine::PointerEventData&) {
    isDrag = true;
    if (rect) startDragHorizontal = rect->horizontalNormalizedPosition();
}

void PageView::OnEndDrag(engine::PointerEventData&) {
    isDrag = false;
    if (!rect || posList.empty()) return;
    float p = rect->horizontalNormalizedPosition();
    // With sensitivity 2, a drag from 0.2 to 0.3 counts as ending at 0.5.
    p = std::clamp(p + (p - startDragHorizontal) * sensitivity, 0.0f, 1.0f);
    int nearest = 0;
    for (int i = 1; i < GetPageCount(); ++i)
        if (std::abs(posList[i] - p) < std::abs(posList[nearest] - p)) nearest = i;
    SetPageIndex(nearest, false);
    // Called even when the page did not change, because SetPageIndex then does nothing and the
    // view would stay where the finger left it.
    MoveTo(nearest);
}

bool PageView::HandlesUIEvent(engine::UIEvent event) const {
    return event == engine::UIEvent::BeginDrag || event == engine::UIEvent::EndDrag;
}

void PageView::OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) {
    if (event == engine::UIEvent::BeginDrag) {
        OnBeginDrag(eventData);
    } else {
        OnEndDrag(eventData);
    }
}

}  // namespace tideshell
