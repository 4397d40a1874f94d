#pragma once
// AnimationClip: a named stretch of animation, known by its length, the
// frame rate it was sampled at and how it behaves past its end. There are no
// curves; players (the named-state animation, the animator) only time it.
//
// Guarantees: length is finite and never negative; frameRate is finite and
// above 0; wrapMode is one of WrapMode's values. Clips are shared assets:
// players and templates hold them through shared_ptr and copies of a
// hierarchy share the same clip. Main thread only.
//
// In a template a clip is written inline, every field optional:
//   {"name": "Idle", "length": 1.5, "frameRate": 30, "wrapMode": 2}
// (wrapMode as the integer of WrapMode), or null for no clip.
#include <memory>
#include <string>

#include "engine/Fields.h"
#include "engine/bundle/Asset.h"

namespace engine {

// What a clip does past its end. Clamp is Once under another name.
enum class WrapMode : int { Default = 0, Once = 1, Clamp = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

class AnimationClip final : public Asset {
public:
    // Throws std::invalid_argument for a negative or non-finite length, a
    // frame rate that is not finite and above 0, or an unknown wrap mode.
    static std::shared_ptr<AnimationClip> Create(std::string name, float length, float frameRate = 60,
                                                 WrapMode wrapMode = WrapMode::Default);

    AnimationClip(std::string name, float length, float frameRate, WrapMode wrapMode);

    // Seconds.
    float length() const { return length_; }
    // Frames per second.
    float frameRate() const { return frameRate_; }
    // Refused (std::invalid_argument) unless finite and above 0.
    void SetFrameRate(float frameRate);
    WrapMode wrapMode() const { return wrapMode_; }
    // Refused (std::invalid_argument) unless one of WrapMode's values.
    void SetWrapMode(WrapMode wrapMode);

private:
    float length_;
    float frameRate_;
    WrapMode wrapMode_;
};

using AnimationClipPtr = std::shared_ptr<AnimationClip>;

template <>
struct FieldCodec<AnimationClipPtr> {
    static constexpr const char* label = "AnimationClip";
    static void Read(const nlohmann::json& j, AnimationClipPtr& out, FieldReader& reader);
    // Copies share the clip.
    static void Copy(const AnimationClipPtr& s, AnimationClipPtr& d, const CloneMap&) { d = s; }
};

}  // namespace engine
