#pragma once
// Awaiting a tween: the awaiter completes when the tween completes (on the
// main thread, from the tween step); a tween killed without completing
// leaves it pending forever, so code awaiting it simply stops.
#include "engine/tween/Tween.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

inline GameAwaiter<> AwaitTween(const engine::TweenPtr& tween) {
    GameAwaiter<> awaiter;
    if (!tween) return awaiter;
    if (tween->IsComplete()) {
        awaiter.SetResult();
        return awaiter;
    }
    tween->OnComplete([awaiter]() mutable {
        if (!awaiter.IsCompleted()) awaiter.SetResult();
    });
    return awaiter;
}

}  // namespace tideshell
