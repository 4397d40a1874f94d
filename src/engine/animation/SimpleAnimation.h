#pragma once
// SimpleAnimation: plays named animation states on a model, each state a
// clip (AnimationClip) run for the clip's length. Playing a state stops the
// others and starts it from its beginning; each frame's Update moves the
// playing states on by the scaled frame time times their speed. Past its
// length a state that wraps Once (or Default) stops and goes back to 0,
// Loop and PingPong go on (time keeps running, the pose would wrap), and
// ClampForever holds at its length and keeps playing. Nothing is posed;
// names, times and playing flags read back.
//
// SimpleAnimationProxy: the component through which a model's animation is
// driven from outside; it plays the SimpleAnimation on its own object, and
// players of models (the scene model) only play models that carry one.
//
// In templates:
//   {"type": "SimpleAnimation", "fields": {"states": [
//       {"name": "Default", "clip": {"name": "idle", "length": 2}}, ...]}}
// A state without a clip has length 0. State names are unique; a later
// state of a name already taken is left out. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/animation/AnimationClip.h"

namespace engine {

// How a state is written in a template.
struct SimpleAnimationStateInfo {
    std::string name;
    AnimationClipPtr clip;
    static void DescribeRecord(RecordBuilder<SimpleAnimationStateInfo>& record) {
        record.Field("name", &SimpleAnimationStateInfo::name).Field("clip", &SimpleAnimationStateInfo::clip);
    }
};

// One named state: shared with whoever asked for it (GetState) and kept up
// to date by its component while the component lives.
class SimpleAnimationState {
public:
    SimpleAnimationState(std::string name, AnimationClipPtr clip) : name_(std::move(name)), clip_(std::move(clip)) {}

    const std::string& name() const { return name_; }
    const AnimationClipPtr& clip() const { return clip_; }
    // Seconds: the clip's length, 0 without a clip.
    float length() const { return clip_ ? clip_->length() : 0; }
    WrapMode wrapMode() const { return clip_ ? clip_->wrapMode() : WrapMode::Default; }
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }
    void SetTime(float seconds) { time_ = seconds; }
    // time / length; 0 for a state of length 0.
    float normalizedTime() const { return length() > 0 ? time_ / length() : 0; }
    float speed = 1;

private:
    friend class SimpleAnimation;
    std::string name_;
    AnimationClipPtr clip_;
    bool playing_ = false;
    float time_ = 0;
};

using SimpleAnimationStatePtr = std::shared_ptr<SimpleAnimationState>;

class SimpleAnimation : public Behaviour {
    ENGINE_COMPONENT(SimpleAnimation, Behaviour)
public:
    SimpleAnimation() = default;

    // Stops every state and plays the named one from 0; false (and nothing
    // changes) when there is no state of that name.
    bool Play(std::string_view stateName);
    // Stops every state (times back to 0).
    void Stop();
    // Stops the named state; nothing when there is none.
    void Stop(std::string_view stateName);
    bool IsPlaying(std::string_view stateName) const;
    // Some state is playing.
    bool isPlaying() const;

    // The named state, or empty.
    SimpleAnimationStatePtr GetState(std::string_view stateName) const;
    SimpleAnimationStatePtr operator[](std::string_view stateName) const { return GetState(stateName); }
    // States in the order they were added.
    const std::vector<SimpleAnimationStatePtr>& states() const;
    int GetStateCount() const { return static_cast<int>(states().size()); }
    // Adds a state playing clip under name; false when the name is taken or
    // the clip is empty.
    bool AddState(AnimationClipPtr clip, std::string name);
    // Removes the named state (it stops); false when there is none.
    bool RemoveState(std::string_view stateName);

    static void DescribeType(ComponentTypeBuilder<SimpleAnimation>& type);

protected:
    void Update() override;

private:
    // The states of the designer's list, made on first use.
    void EnsureStates() const;

    std::vector<SimpleAnimationStateInfo> stateInfos_;
    mutable std::vector<SimpleAnimationStatePtr> states_;
    mutable bool built_ = false;
};

class SimpleAnimationProxy : public Behaviour {
    ENGINE_COMPONENT(SimpleAnimationProxy, Behaviour)
public:
    SimpleAnimationProxy() = default;
    // The SimpleAnimation on this object, or empty.
    Ref<SimpleAnimation> animation() const;
    // Plays the named state of animation(); false without one or the state.
    bool Play(std::string_view stateName) const;
};

}  // namespace engine
