/*
 * Runs the animation tracks of a UI graphic and keeps a flag for the setup pose: building raises
 * the flag, and a step that reports true lowers it.
 */
#include "engine/animation/SkeletonGraphic.h"

#include "engine/Time.h"

namespace engine {

void SkeletonGraphic::DescribeType(ComponentTypeBuilder<SkeletonGraphic>& type) {
    type.Field("animations", &SkeletonGraphic::animations)
        .Field("startingAnimation", &SkeletonGraphic::startingAnimation)
        .Field("startingLoop", &SkeletonGraphic::startingLoop)
        .Field("timeScale", &SkeletonGraphic::timeScale)
        .Field("freeze", &SkeletonGraphic::freeze);
}

void SkeletonGraphic::Initialize(bool overwrite) {
    // Start passes false, so a graphic already built by an earlier call keeps the tracks it has.
    if (initialized_ && !overwrite) return;
    initialized_ = true;
    state_.ClearTracks();
    atSetupPose_ = true;
    if (!startingAnimation.empty()) state_.SetAnimation(0, startingAnimation, startingLoop);
}

void SkeletonGraphic::Start() { Initialize(false); }

void SkeletonGraphic::Update() {
    if (freeze) return;
    if (state_.Step(Time::deltaTime() * timeScale)) atSetupPose_ = false;
}

}  // namespace engine
