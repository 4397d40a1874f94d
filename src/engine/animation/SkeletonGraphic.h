#pragma once
// SkeletonGraphic: the skeletal-animation stand-in as a UI graphic (colour,
// material and ray-cast target of Graphic), beside SkeletonAnimation for
// scene objects. Before its first frame it initializes itself: the tracks
// start empty, the skeleton is in its setup pose and the starting animation
// (when set) plays on track 0. Every frame its tracks advance by scaled
// time x timeScale, which moves the skeleton out of the setup pose.
// Main thread only; completion listeners may start other animations.
#include <string>
#include <vector>

#include "engine/animation/AnimationState.h"
#include "engine/ui/Graphic.h"

namespace engine {

class SkeletonGraphic : public Graphic {
    ENGINE_COMPONENT(SkeletonGraphic, Graphic)
public:
    SkeletonGraphic() = default;

    std::vector<SkeletonAnimationInfo> animations;
    std::string startingAnimation;
    bool startingLoop = false;
    float timeScale = 1;
    // While frozen the tracks do not advance.
    bool freeze = false;

    AnimationState& animationState() { return state_; }
    const AnimationState& animationState() const { return state_; }
    // The tracks' operations, as SkeletonAnimation offers them.
    TrackEntryPtr SetAnimation(int track, const std::string& name, bool loop) {
        return state_.SetAnimation(track, name, loop);
    }
    TrackEntryPtr GetCurrent(int track) const { return state_.GetCurrent(track); }
    void ClearTracks() { state_.ClearTracks(); }

    bool IsValid() const { return initialized_; }
    // Builds the skeleton and its animation state: always when overwrite,
    // else only when not built yet. Building clears the tracks, puts the
    // skeleton in its setup pose and starts the starting animation.
    void Initialize(bool overwrite);
    // Bones and slots back to the setup pose; the tracks keep playing.
    void SetToSetupPose() { atSetupPose_ = true; }
    bool IsAtSetupPose() const { return atSetupPose_; }

    static void DescribeType(ComponentTypeBuilder<SkeletonGraphic>& type);

protected:
    void Start() override;
    void Update() override;

private:
    AnimationState state_{animations};
    bool initialized_ = false;
    bool atSetupPose_ = true;
};

}  // namespace engine
