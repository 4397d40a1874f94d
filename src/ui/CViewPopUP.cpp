/*
 * Runs the tweens of a window's parts for opening and closing and reports the end of a phase
 * through one callback. PlayPhase stores the callback in the item expected to end last, then
 * starts the items; Play and Back prepare the part and hand over to Animate, whose tween ends in
 * OnComplete. Items without a part end through CompleteOnNextTick instead. The flags mPlaying and
 * mEnd carry the state that the queries read.
 */
#include "ui/CViewPopUP.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "tasks/TimerCore.h"

namespace tideshell {

void PopUpItem::DescribeRecord(engine::RecordBuilder<PopUpItem>& record) {
    record.Field("index", &PopUpItem::index)
        .Field("objOperationObject", &PopUpItem::objOperationObject)
        .Field("eType", &PopUpItem::eType)
        .Field("eEaseType", &PopUpItem::eEaseType)
        .Field("fStartTime", &PopUpItem::fStartTime)
        .Field("fDurationTime", &PopUpItem::fDurationTime)
        .Field("fStartValue", &PopUpItem::fStartValue)
        .Field("fEndValue", &PopUpItem::fEndValue)
        .Field("vStartPos", &PopUpItem::vStartPos)
        .Field("vEndPos", &PopUpItem::vEndPos)
        .Field("playType", &PopUpItem::playType)
        .Field("bHidePlayReverse", &PopUpItem::bHidePlayReverse);
}

void PopUpItem::CompleteOnNextTick() {
    // The item may be gone by then (its component destroyed with the window),
    // so the tick holds only what completion needs to call.
    auto callback = std::make_shared<std::function<void()>>(std::move(OnCallBack));
    // A moved-from std::function has an unspecified state, so it is emptied explicitly. The item
    // can then take a new callback before the tick runs the old one.
    OnCallBack = nullptr;
    mPlaying = false;
    mEnd = true;
    TimerCore::ScheduleOnce(0, [callback] {
        if (*callback) (*callback)();
    });
}

void PopUpItem::Stop() {
    if (mTweener) mTweener->Kill();
    mTweener.reset();
}

void PopUpItem::Animate(float from, float to, float delay) {
    Stop();
    engine::TweenPtr tween;
    switch (eType) {
    case PopUpType::Fade: {
        auto group = objOperationObject->GetComponent<engine::CanvasGroup>();
        if (!group) group = objOperationObject->AddComponent<engine::CanvasGroup>();
        // The start value is applied at once, before any delay: with from = 0 and a delay of 0.3 s
        // the part stays invisible for 0.3 s instead of showing its old alpha.
        group->SetAlpha(from);
        tween = engine::Tweens::DOFade(group, to, fDurationTime);
        break;
    }
    case PopUpType::Scale: {
        auto t = objOperationObject->transform();
        t->SetLocalScale({from, from, from});
        tween = engine::Tweens::DOScale(t, to, fDurationTime);
        break;
    }
    case PopUpType::Move: {
        if (!mTraRoot) return OnComplete();
        // The resting position is the part's own when the move starts; the
        // backward play sends it back to the recorded one.
        const engine::Vector2 target{vEndPos.x, vEndPos.y};
        tween = engine::Tweens::DOAnchorPos(mTraRoot, target, fDurationTime);
        break;
    }
    }
    // Without a tween no later event would complete the item, so it ends here and a waiting
    // callback still runs.
    if (!tween) return OnComplete();
    tween->SetEase(eEaseType);
    if (delay > 0) tween->SetDelay(delay);
    mTweener = tween;
    // The handler holds the tween weakly, since a strong pointer stored inside the tween would
    // keep it alive forever. The comparison lets only the current tween complete the item; one
    // replaced by a later Animate no longer matches.
    tween->OnComplete([this, weak = std::weak_ptr<engine::Tween>(tween)] {
        if (weak.lock() == mTweener) OnComplete();
    });
}

void PopUpItem::Play() {
    if (!objOperationObject) return CompleteOnNextTick();
    // The cast gives null for a part with a plain Transform. Only Move needs the rectangle; fades
    // and scales go on without it.
    if (!mTraRoot) mTraRoot = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(objOperationObject->transform().Get()));
    mPlaying = true;
    if (eType == PopUpType::Move) {
        if (!mTraRoot) return OnComplete();
        // The resting position must be read before the part is moved: a part at (0, 0) with
        // vStartPos (0, -300) jumps to -300 and slides back to 0. Read afterwards, start and end
        // would be the same point.
        const engine::Vector2 resting = mTraRoot->anchoredPosition();
        vEndPos = {resting.x, resting.y, vEndPos.z};
        mTraRoot->SetAnchoredPosition({vStartPos.x, vStartPos.y});
    }
    Animate(fStartValue, fEndValue, fStartTime);
}

void PopUpItem::Back() {
    if (!objOperationObject || mPlaying) return CompleteOnNextTick();
    if (!mTraRoot) mTraRoot = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(objOperationObject->transform().Get()));
    mPlaying = true;
    // The values are swapped, so a fade that opened from 0 to 1 closes from 1 to 0.
    Animate(fEndValue, fStartValue, 0);
}

void PopUpItem::OnComplete() {
    mTweener.reset();
    mPlaying = false;
    mEnd = true;
    // The callback is moved to a local before the call, so it may start this item again and set a
    // new callback without that one being erased.
    auto callback = std::move(OnCallBack);
    OnCallBack = nullptr;
    if (callback) callback();
}

void CViewPopUP::PlayPhase(int index, Callback callback, bool opening) {
    const int count = static_cast<int>(popUpItems.size());
    auto play = [opening](PopUpItem& item) {
        if (opening || !item.bHidePlayReverse) {
            item.Play();
        } else {
            item.Back();
        }
    };
    if (index >= 0 && index < count) {
        // Stored before playing, because a Move without a rectangle completes inside Play and
        // would otherwise find no callback.
        popUpItems[index].OnCallBack = std::move(callback);
        play(popUpItems[index]);
        return;
    }
    if (index != -1) return;
    PopUpItem* last = nullptr;
    for (auto& item : popUpItems) {
        if (!(opening ? item.TakesPartInOpening() : item.TakesPartInClosing())) continue;
        // An item's end is its start plus its duration: 0.25 + 0.25 and 0 + 0.5 both end at 0.5,
        // and >= then picks the later one in the list.
        if (!last || item.fStartTime + item.fDurationTime >= last->fStartTime + last->fDurationTime) last = &item;
    }
    if (!last) {
        if (callback) callback();
        return;
    }
    last->OnCallBack = std::move(callback);
    // Playing may call back at once (an item without its part does not), and
    // the callback may replace the items: walk indices, not iterators.
    for (std::size_t i = 0; i < popUpItems.size(); ++i) {
        PopUpItem& item = popUpItems[i];
        if (opening ? item.TakesPartInOpening() : item.TakesPartInClosing()) play(item);
    }
}

void CViewPopUP::StartPlay(int index, Callback callback) { PlayPhase(index, std::move(callback), true); }
void CViewPopUP::EndBack(int index, Callback callback) { PlayPhase(index, std::move(callback), false); }

bool CViewPopUP::isHidePlaying(Callback callback) {
    bool any = false;
    for (auto& item : popUpItems) {
        if (!item.TakesPartInClosing() || !item.mPlaying) continue;
        // Each item gets its own copy, replacing the callback it held, so with three items still
        // playing it can run three times.
        item.OnCallBack = callback;
        any = true;
    }
    return any;
}

// True for an empty list, as is isPlaying. Play and Back do not clear mEnd, so an item that
// completed once still counts as ended while it plays again.
bool CViewPopUP::isEnd() const {
    return std::all_of(popUpItems.begin(), popUpItems.end(), [](const PopUpItem& i) { return i.mEnd; });
}

bool CViewPopUP::isPlaying() const {
    return std::all_of(popUpItems.begin(), popUpItems.end(), [](const PopUpItem& i) { return i.mPlaying; });
}

// The tween handlers hold their item by raw pointer, so the tweens are stopped before the items
// are freed. Callbacks still held by items are dropped without being called; those already handed
// to a timer tick are not affected.
void CViewPopUP::OnDestroy() {
    for (auto& item : popUpItems) {
        item.OnCallBack = nullptr;
        item.Stop();
    }
}

}  // namespace tideshell
