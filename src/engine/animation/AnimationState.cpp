/*
 * Keeps one entry per track and moves the entries' times on, calling listeners when an entry
 * reaches its duration. SetAnimation looks the name up in the component's list and puts a fresh
 * entry on the track; Step advances it from then on, until completion if it does not loop. Entries
 * are shared, so a caller can add listeners to the one it got back.
 */
#include "engine/animation/AnimationState.h"

#include "engine/Log.h"

namespace engine {

void SkeletonAnimationInfo::DescribeRecord(RecordBuilder<SkeletonAnimationInfo>& record) {
    record.Field("name", &SkeletonAnimationInfo::name).Field("duration", &SkeletonAnimationInfo::duration);
}

bool AnimationState::HasAnimation(const std::string& name) const {
    for (const auto& a : *animations_)
        if (a.name == name) return true;
    return false;
}

TrackEntryPtr AnimationState::SetAnimation(int track, const std::string& name, bool loop) {
    if (track < 0) return nullptr;
    const SkeletonAnimationInfo* info = nullptr;
    for (const auto& a : *animations_)
        if (a.name == name) info = &a;
    if (!info) {
        Log::Error("Animation not found: " + name);
        return nullptr;
    }
    auto entry = std::make_shared<TrackEntry>();
    entry->animation = name;
    entry->duration = info->duration;
    entry->loop = loop;
    // Slots in between stay null, which Step and GetCurrent allow for: track 2 on an empty list
    // makes three slots, with 0 and 1 empty.
    if (tracks_.size() <= static_cast<std::size_t>(track)) tracks_.resize(static_cast<std::size_t>(track) + 1);
    tracks_[static_cast<std::size_t>(track)] = entry;
    return entry;
}

TrackEntryPtr AnimationState::GetCurrent(int track) const {
    if (track < 0 || static_cast<std::size_t>(track) >= tracks_.size()) return nullptr;
    return tracks_[static_cast<std::size_t>(track)];
}

void AnimationState::ClearTrack(int track) {
    if (track >= 0 && static_cast<std::size_t>(track) < tracks_.size()) tracks_[static_cast<std::size_t>(track)] = nullptr;
}

bool AnimationState::Step(float seconds) {
    bool advanced = false;
    // Listeners may replace entries: step a snapshot of the tracks.
    auto snapshot = tracks_;
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        TrackEntryPtr entry = snapshot[i];
        if (!entry || (entry->completedOnce && !entry->loop)) continue;
        advanced = true;
        entry->time += seconds;
        if (entry->time < entry->duration) continue;
        entry->completedOnce = true;
        // Wrapped before the listeners run, so they read the new time: 0.9 + 0.3 on a duration of
        // 1 leaves 0.2.
        if (entry->loop && entry->duration > 0) entry->time -= entry->duration;
        // Copied because a listener may call OnComplete on this entry, and growing the vector
        // during the loop would invalidate its iterators.
        auto listeners = entry->complete;
        for (auto& l : listeners) l(*entry);
        // Copied after the entry's own listeners have run, so a state-wide listener added by one
        // of them already hears this completion.
        auto global = onComplete_;
        for (auto& l : global) l(*entry);
    }
    return advanced;
}

}  // namespace engine
