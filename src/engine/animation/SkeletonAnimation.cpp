/*
 * Drives one animation state from the frame clock: Update steps it by delta time times timeScale,
 * and Start or Initialize puts the starting animation on track 0.
 */
#include "engine/animation/SkeletonAnimation.h"

#include "engine/Time.h"

namespace engine {

void SkeletonAnimation::DescribeType(ComponentTypeBuilder<SkeletonAnimation>& type) {
    type.Field("animations", &SkeletonAnimation::animations)
        .Field("startingAnimation", &SkeletonAnimation::startingAnimation)
        .Field("startingLoop", &SkeletonAnimation::startingLoop)
        .Field("timeScale", &SkeletonAnimation::timeScale);
}

void SkeletonAnimation::Start() {
    // An animation set on track 0 before Start wins; the starting one only fills an empty track.
    if (!startingAnimation.empty() && !GetCurrent(0)) SetAnimation(0, startingAnimation, startingLoop);
}

void SkeletonAnimation::Initialize() {
    ClearTracks();
    if (!startingAnimation.empty()) SetAnimation(0, startingAnimation, startingLoop);
}

void SkeletonAnimation::Update() { state_.Step(Time::deltaTime() * timeScale); }

}  // namespace engine
