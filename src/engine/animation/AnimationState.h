#pragma once
// The animation tracks of a skeletal-animation stand-in: which animation
// plays on which track, for how long, looping or not, and the completion
// listeners. Shared by SkeletonAnimation (scene objects) and
// SkeletonGraphic (UI). Main thread only; listeners may start other
// animations.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Fields.h"

namespace engine {

struct SkeletonAnimationInfo {
    std::string name;
    float duration = 0;
    static void DescribeRecord(RecordBuilder<SkeletonAnimationInfo>& record);
};

struct TrackEntry : std::enable_shared_from_this<TrackEntry> {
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

class AnimationState {
public:
    // The skeleton's animations, owned by the component (it outlives this).
    explicit AnimationState(const std::vector<SkeletonAnimationInfo>& animations) : animations_(&animations) {}

    // Replaces the track's animation; nothing (logged) for an unknown name.
    TrackEntryPtr SetAnimation(int track, const std::string& name, bool loop);
    // The running entry of a track, or nothing.
    TrackEntryPtr GetCurrent(int track) const;
    void ClearTrack(int track);
    void ClearTracks() { tracks_.clear(); }
    bool HasAnimation(const std::string& name) const;
    // Runs for every completion on any track.
    void AddCompleteListener(std::function<void(TrackEntry&)> listener) { onComplete_.push_back(std::move(listener)); }
    // Advances every running entry by seconds, running completions; answers
    // whether any entry advanced.
    bool Step(float seconds);

private:
    const std::vector<SkeletonAnimationInfo>* animations_;
    std::vector<TrackEntryPtr> tracks_;
    std::vector<std::function<void(TrackEntry&)>> onComplete_;
};

}  // namespace engine
