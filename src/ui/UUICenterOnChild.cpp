/*
 * Snaps a scroll view to evenly spaced pages. BuildPages fills pageArray, GoTo turns a page index
 * into targetPagePosition and reports the change, and then either Update glides to the target or
 * Jump sets it at once. isDrag holds the glide back while the user moves the view.
 */
#include "ui/UUICenterOnChild.h"

#include <algorithm>
#include <cmath>

#include "engine/Time.h"

namespace tideshell {

void UUICenterOnChild::BuildPages(int count) {
    pageCount = count < 0 ? 0 : count;
    pageArray.assign(static_cast<std::size_t>(pageCount), 0.0f);
    // A single page keeps position 0; dividing by pageCount - 1 would divide by zero.
    if (pageCount < 2) return;
    // Five pages sit at 0, 0.25, 0.5, 0.75 and 1.
    for (int i = 0; i < pageCount; ++i) pageArray[i] = static_cast<float>(i) * (1.0f / static_cast<float>(pageCount - 1));
}

void UUICenterOnChild::InitPageArray() { BuildPages(uUIGrid ? uUIGrid->childCount() : 0); }

void UUICenterOnChild::InitPageArray(int count, int curPage) {
    BuildPages(count);
    // Keeps Update still until a drag ends or a gliding page command clears the flag.
    isDrag = true;
    if (!GoTo(curPage)) return;
    Jump();
}

float UUICenterOnChild::Position() const { return scrollRect ? scrollRect->horizontalNormalizedPosition() : 0.0f; }

void UUICenterOnChild::Jump() {
    if (scrollRect) scrollRect->SetHorizontalNormalizedPosition(targetPagePosition);
}

int UUICenterOnChild::NearestPage(float position) const {
    int nearest = -1;
    // The strict comparison gives a tie to the lower page: 0.125 between 0 and 0.25 picks page 0.
    // Without pages the result is -1, which GoTo refuses.
    for (int i = 0; i < static_cast<int>(pageArray.size()); ++i)
        if (nearest < 0 || std::abs(pageArray[i] - position) < std::abs(pageArray[nearest] - position)) nearest = i;
    return nearest;
}

bool UUICenterOnChild::GoTo(int index) {
    if (index < 0 || index >= static_cast<int>(pageArray.size())) return false;
    // The target is set before the callback can run, so a page command issued from it is not
    // overwritten.
    targetPagePosition = pageArray[index];
    SetCurrentPage(index);
    return true;
}

void UUICenterOnChild::SetCurrentPage(int value) {
    if (value == _currentPage) return;
    _currentPage = value;
    if (OnChangePage) OnChangePage(value);
}

void UUICenterOnChild::Update() {
    if (isDrag || !scrollRect) return;
    const float current = Position();
    // At speed 8 a 0.02 s frame covers 0.16 of the remaining way. The clamp stops a long frame
    // from overshooting.
    const float t = std::clamp(scrollSpeed * engine::Time::deltaTime(), 0.0f, 1.0f);
    scrollRect->SetHorizontalNormalizedPosition(current + (targetPagePosition - current) * t);
}

void UUICenterOnChild::OnBeginDrag(engine::PointerEventData&) { isDrag = true; }

void UUICenterOnChild::OnEndDrag(engine::PointerEventData&) {
    isDrag = false;
    GoTo(NearestPage(Position()));
}

void UUICenterOnChild::ToLeft() {
    if (_currentPage - 1 < 0 || !GoTo(_currentPage - 1)) return;
    isDrag = false;
}

void UUICenterOnChild::ToRight() {
    if (_currentPage + 1 > pageCount - 1 || !GoTo(_currentPage + 1)) return;
    isDrag = false;
}

void UUICenterOnChild::ImmediateToLeft() {
    if (_currentPage - 1 < 0 || !GoTo(_currentPage - 1)) return;
    Jump();
}

void UUICenterOnChild::ImmediateToRight() {
    if (_currentPage + 1 > pageCount - 1 || !GoTo(_currentPage + 1)) return;
    Jump();
}

void UUICenterOnChild::SetCurrentPageIndex(int index, bool isImmediately) {
    isDrag = false;
    if (!GoTo(index)) return;
    if (isImmediately) Jump();
}

bool UUICenterOnChild::HandlesUIEvent(engine::UIEvent event) const {
    return event == engine::UIEvent::BeginDrag || event == engine::UIEvent::EndDrag;
}

void UUICenterOnChild::OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) {
    if (event == engine::UIEvent::BeginDrag) {
        OnBeginDrag(eventData);
    } else {
        // HandlesUIEvent admits only two kinds, so this is the end of a drag.
        OnEndDrag(eventData);
    }
}

}  // namespace tideshell
