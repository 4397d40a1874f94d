#pragma once
// TweenAnimation: a tween set up by the designer on an object (what to
// animate, to which value, how long, ease, delay, loops). It builds its
// tween before its first frame, playing unless autoPlay is off; DORewind
// puts the object back at the start value and pauses, DOPlay continues,
// DORestart plays from the start. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/tween/Tween.h"

namespace engine {

class TweenAnimation : public Behaviour {
    ENGINE_COMPONENT(TweenAnimation, Behaviour)
public:
    enum class AnimationType { Move = 0, LocalMove = 1, AnchorPos = 2, Scale = 3, Fade = 4, Rotate = 5, ShakePosition = 6 };

    TweenAnimation() = default;

    AnimationType animationType = AnimationType::Scale;
    float duration = 1;
    float delay = 0;
    Ease easeType = Ease::OutQuad;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    // The end value; for a shake its strength on each axis.
    Vector3 endValueV3{1, 1, 1};
    float endValueFloat = 1;
    bool autoPlay = true;
    // Shake only: shakes per second, direction change in degrees, fading out.
    int vibrato = 10;
    float randomness = 90;
    bool fadeOut = true;
    std::string id;

    // The tween, built on first use (before the first frame at the latest).
    TweenPtr tween();
    void DOPlay();
    void DOPause();
    void DORestart();
    void DORewind();
    void DOComplete();
    void DOKill();
    // Builds the tween again from the current settings (after they changed),
    // paused unless autoPlay.
    void CreateTween();
    // Runs each time the tween completes; the tween stays for rewinds.
    void AddCompleteListener(std::function<void()> listener) { onComplete_.push_back(std::move(listener)); }

    static void DescribeType(ComponentTypeBuilder<TweenAnimation>& type);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    TweenPtr Build();
    TweenPtr tween_;
    std::vector<std::function<void()>> onComplete_;
};

}  // namespace engine
