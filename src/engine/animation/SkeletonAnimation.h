#pragma once
// SkeletonAnimation: the stand-in for skeletal animation on scene objects.
// The designer lists the skeleton's animations with their lengths;
// SetAnimation starts one on a track and its completion listeners run once
// its length of scaled time has passed (each loop, when looping). Tests
// read which animation plays. Main thread only; listeners may start other
// animations.
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/animation/AnimationState.h"

namespace engine {

class SkeletonAnimation : public Behaviour {
    ENGINE_COMPONENT(SkeletonAnimation, Behaviour)
public:
    SkeletonAnimation() = default;

    std::vector<SkeletonAnimationInfo> animations;
    std::string startingAnimation;
    bool startingLoop = false;
    float timeScale = 1;

    AnimationState& animationState() { return state_; }
    TrackEntryPtr SetAnimation(int track, const std::string& name, bool loop) {
        return state_.SetAnimation(track, name, loop);
    }
    TrackEntryPtr GetCurrent(int track) const { return state_.GetCurrent(track); }
    void ClearTrack(int track) { state_.ClearTrack(track); }
    void ClearTracks() { state_.ClearTracks(); }
    bool HasAnimation(const std::string& name) const { return state_.HasAnimation(name); }
    // Starts over: every track cleared, then the starting animation (when
    // set) on track 0.
    void Initialize();
    void AddCompleteListener(std::function<void(TrackEntry&)> listener) {
        state_.AddCompleteListener(std::move(listener));
    }

    static void DescribeType(ComponentTypeBuilder<SkeletonAnimation>& type);

protected:
    void Start() override;
    void Update() override;

private:
    AnimationState state_{animations};
};

}  // namespace engine
