#pragma once
// SkeletonAnimation: the stand-in for skeletal animation. The designer
// lists the skeleton's animations with their lengths; SetAnimation starts
// one on a track and its completion listeners run once its length of
// scaled time has passed (each loop, when looping). Tests read which
// animation plays. Main thread only; listeners may start other animations.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {

struct SkeletonAnimationInfo {
    std::string name;
    float duration = 0;
    static void DescribeRecord(RecordBuilder<SkeletonAnimationInfo>& record);
};

struct TrackEntry {
    std::string animation;
    float duration = 0;
    bool loop = false;
    float time = 0;
    bool completedOnce = false;
    std::vector<std::function<void(TrackEntry&)>> complete;
    // Adds a listener for each completion of this entry.
    TrackEntry& OnComplete(std::function<void(TrackEntry&)> listener) {
        complete.push_back(std::move(listener));
        return *this;
    }
};
using TrackEntryPtr = std::shared_ptr<TrackEntry>;

class SkeletonAnimation : public Behaviour {
    ENGINE_COMPONENT(SkeletonAnimation, Behaviour)
public:
    SkeletonAnimation() = default;

    std::vector<SkeletonAnimationInfo> animations;
    std::string startingAnimation;
    bool startingLoop = false;
    float timeScale = 1;

    // Replaces the track's animation; nothing (logged) for an unknown name.
    TrackEntryPtr SetAnimation(int track, const std::string& name, bool loop);
    // The running entry of a track, or nothing.
    TrackEntryPtr GetCurrent(int track) const;
    void ClearTrack(int track);
    void ClearTracks() { tracks_.clear(); }
    bool HasAnimation(const std::string& name) const;
    // Starts over: every track cleared, then the starting animation (when
    // set) on track 0.
    void Initialize();
    // Runs for every completion on any track.
    void AddCompleteListener(std::function<void(TrackEntry&)> listener) { onComplete_.push_back(std::move(listener)); }

    static void DescribeType(ComponentTypeBuilder<SkeletonAnimation>& type);

protected:
    void Start() override;
    void Update() override;

private:
    std::vector<TrackEntryPtr> tracks_;
    std::vector<std::function<void(TrackEntry&)>> onComplete_;
};

// The skeleton drawn on a canvas (the UI variant); it plays like
// SkeletonAnimation and is told apart by type.
class SkeletonGraphic final : public SkeletonAnimation {
    ENGINE_COMPONENT(SkeletonGraphic, SkeletonAnimation)
public:
    SkeletonGraphic() = default;
};

}  // namespace engine
