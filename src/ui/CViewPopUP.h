#pragma once
// Declarative pop-up animations for the parts of a window. Each PopUpItem
// fades, scales or moves one part; CViewPopUP plays its items in the opening
// phase (StartPlay) or the closing phase (EndBack), hands the caller's
// callback to the item that ends last, and reports whether the items ended
// or are playing.
//
// An item without a part completes on the next timer tick and still calls
// back. Completion clears the item's callback before calling it, so each
// callback runs once. Tweens are tied to the parts and stopped when the
// component goes. Main thread only; callbacks may start new plays.
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace tideshell {

enum class PopUpType : std::int32_t { Fade = 0, Scale = 1, Move = 2 };
enum class AnimationPlayType : std::int32_t { None = 0, OnlyStart = 1, OnlyEnd = 2, StartAndEnd = 3 };

class PopUpItem {
public:
    // Forward play: from the start value to the end value after fStartTime.
    void Play();
    // Backward play, without delay; while the item still plays it only
    // completes on the next tick.
    void Back();
    void OnComplete();
    bool isEnd() const { return mEnd; }
    bool isPlaying() const { return mPlaying; }
    // Stops a running tween without completing.
    void Stop();

    bool TakesPartInOpening() const {
        return playType == AnimationPlayType::OnlyStart || playType == AnimationPlayType::StartAndEnd;
    }
    bool TakesPartInClosing() const {
        return playType == AnimationPlayType::OnlyEnd || playType == AnimationPlayType::StartAndEnd;
    }

    int index = 0;
    engine::Ref<engine::GameObject> objOperationObject;
    PopUpType eType = PopUpType::Fade;
    engine::Ease eEaseType = engine::Ease::Linear;
    float fStartTime = 0;
    float fDurationTime = 0;
    float fStartValue = 0;
    float fEndValue = 1;
    engine::Vector3 vStartPos{};
    engine::Vector3 vEndPos{};
    AnimationPlayType playType = AnimationPlayType::None;
    bool bHidePlayReverse = false;
    engine::TweenPtr mTweener;
    engine::Ref<engine::RectTransform> mTraRoot;
    std::function<void()> OnCallBack;
    bool mPlaying = false;
    bool mEnd = false;

    static void DescribeRecord(engine::RecordBuilder<PopUpItem>& record);

private:
    void CompleteOnNextTick();
    // Tweens the part from `from` to `to` (alpha, scale or anchored position).
    void Animate(float from, float to, float delay);
};

class CViewPopUP final : public engine::Behaviour {
    ENGINE_COMPONENT(CViewPopUP, engine::Behaviour)
public:
    using Callback = std::function<void()>;
    CViewPopUP() = default;

    // index -1: every opening item, callback on the one that ends last (a
    // later one wins a tie), or at once when none takes part; a valid index:
    // that item alone; any other index: nothing.
    void StartPlay(int index, Callback callback);
    // The same for the closing phase; items with bHidePlayReverse play
    // backwards.
    void EndBack(int index, Callback callback);
    // Every closing item still playing gets callback; true when there was one.
    bool isHidePlaying(Callback callback);
    // Every item has completed at least once.
    bool isEnd() const;
    // Every item is playing.
    bool isPlaying() const;

    std::vector<PopUpItem> popUpItems;

    static void DescribeType(engine::ComponentTypeBuilder<CViewPopUP>& type) {
        type.Field("popUpItems", &CViewPopUP::popUpItems);
    }

protected:
    void OnDestroy() override;

private:
    void PlayPhase(int index, Callback callback, bool opening);
};

}  // namespace tideshell
