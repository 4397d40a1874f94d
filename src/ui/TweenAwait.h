#pragma once
// Awaiting a tween: the awaiter completes when the tween completes (on the
// main thread, from the tween step); a tween killed without completing
// leaves it pending forever, so code awaiting it simply stops, and it is
// abandoned once the tween lets go of its completion callback.
#include "engine/tween/Tween.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

inline GameAwaiter<> AwaitTween(const engine::TweenPtr& tween) {
    GameAwaiterSource<> source;
    if (!tween) return source.Awaiter();
    if (tween->IsComplete()) {
        source.SetResult();
        return source.Awaiter();
    }
    tween->OnComplete([source]() mutable {
        if (!source.IsCompleted()) source.SetResult();
    });
    return source.Awaiter();
}

}  // namespace tideshell
