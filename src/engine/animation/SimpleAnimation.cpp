/*
 * Runs named states, each with its own time and playing flag, and lets a proxy on the same object
 * start them. The designer's list is turned into shared state objects on first use, and lookups
 * and changes make sure that has happened first. Play and Stop set the flags and times; Update
 * then moves the playing states on and applies the clip's wrap mode at the ends.
 */
#include "engine/animation/SimpleAnimation.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace engine {

void SimpleAnimation::DescribeType(ComponentTypeBuilder<SimpleAnimation>& type) {
    // The template's "states" fills the designer's list, not the running states, which
    // EnsureStates makes from it once.
    type.Field("states", &SimpleAnimation::stateInfos_);
}

void SimpleAnimation::EnsureStates() const {
    if (built_) return;
    built_ = true;
    for (const auto& info : stateInfos_) {
        const bool taken = std::any_of(states_.begin(), states_.end(),
                                       [&](const SimpleAnimationStatePtr& s) { return s->name() == info.name; });
        if (!taken) states_.push_back(std::make_shared<SimpleAnimationState>(info.name, info.clip));
    }
}

const std::vector<SimpleAnimationStatePtr>& SimpleAnimation::states() const {
    EnsureStates();
    return states_;
}

SimpleAnimationStatePtr SimpleAnimation::GetState(std::string_view stateName) const {
    for (const auto& state : states())
        if (state->name() == stateName) return state;
    return nullptr;
}

bool SimpleAnimation::Play(std::string_view stateName) {
    auto state = GetState(stateName);
    if (!state) return false;
    // Comes after the lookup, so an unknown name disturbs nothing, and before the flag is set,
    // since it also stops and rewinds the state about to play. Speeds are left as they were.
    Stop();
    state->playing_ = true;
    return true;
}

void SimpleAnimation::Stop() {
    for (const auto& state : states()) {
        state->playing_ = false;
        state->time_ = 0;
    }
}

void SimpleAnimation::Stop(std::string_view stateName) {
    if (auto state = GetState(stateName)) {
        state->playing_ = false;
        state->time_ = 0;
    }
}

bool SimpleAnimation::IsPlaying(std::string_view stateName) const {
    auto state = GetState(stateName);
    return state && state->playing_;
}

bool SimpleAnimation::isPlaying() const {
    const auto& all = states();
    return std::any_of(all.begin(), all.end(), [](const SimpleAnimationStatePtr& s) { return s->playing_; });
}

bool SimpleAnimation::AddState(AnimationClipPtr clip, std::string name) {
    // GetState also builds the states from the designer's list. That must happen before the push
    // below, or the new entry would be built from the list and then added a second time.
    if (!clip || GetState(name)) return false;
    // Copies name and clip first, because the next line moves them away.
    stateInfos_.push_back({name, clip});
    states_.push_back(std::make_shared<SimpleAnimationState>(std::move(name), std::move(clip)));
    return true;
}

bool SimpleAnimation::RemoveState(std::string_view stateName) {
    // The search below reads states_ directly, which is empty until built.
    EnsureStates();
    auto it = std::find_if(states_.begin(), states_.end(),
                           [&](const SimpleAnimationStatePtr& s) { return s->name() == stateName; });
    if (it == states_.end()) return false;
    (*it)->playing_ = false;
    (*it)->time_ = 0;
    // Callers may still hold the state, so it was stopped and rewound first; Update no longer
    // reaches it after this.
    states_.erase(it);
    // Takes out every listed entry of that name, including duplicates that never became a state.
    std::erase_if(stateInfos_, [&](const SimpleAnimationStateInfo& info) { return info.name == stateName; });
    return true;
}

void SimpleAnimation::Update() {
    const float delta = Time::deltaTime();
    for (const auto& state : states()) {
        if (!state->playing_) continue;
        // A negative speed plays backwards. For Once on a 2 second clip, 1.9 + 0.2 passes the end,
        // so the state stops at 0.
        state->time_ += delta * state->speed;
        const float length = state->length();
        // Clamp needs no case, being the same value as Once. A state without a clip wraps as
        // Default with length 0, so it stops at its first update.
        switch (state->wrapMode()) {
            case WrapMode::Default:
            case WrapMode::Once:
                // Either end: played backwards, a state ends at 0.
                if (state->time_ >= length || state->time_ < 0) {
                    state->playing_ = false;
                    state->time_ = 0;
                }
                break;
            // The state stays flagged as playing while held, so isPlaying() remains true until
            // something stops it.
            case WrapMode::ClampForever: state->time_ = std::clamp(state->time_, 0.0f, length); break;
            case WrapMode::Loop:
            case WrapMode::PingPong: break;
        }
    }
}

// Looked up on each call rather than kept, so the proxy holds no reference of its own.
Ref<SimpleAnimation> SimpleAnimationProxy::animation() const { return owner().GetComponent<SimpleAnimation>(); }

bool SimpleAnimationProxy::Play(std::string_view stateName) const {
    auto target = animation();
    return target && target->Play(stateName);
}

}  // namespace engine
