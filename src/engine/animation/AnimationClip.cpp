/*
 * Checks a clip's settings wherever they come in, so that a bad length, frame rate or wrap mode is
 * not stored. The constructor and the setters share the same checkers, which hand a good value
 * back and throw std::invalid_argument otherwise. Templates take that path too: the JSON is read
 * into a plain record, the record goes through Create, and a refusal is turned into a FieldError.
 */
#include "engine/animation/AnimationClip.h"

#include <cmath>
#include <stdexcept>

#include "engine/TypeRegistry.h"

namespace engine {
namespace {

float CheckedLength(float length) {
    // Comparisons with NaN are false, so length < 0 alone would let it in; isfinite stops it. A
    // length of 0 passes.
    if (!std::isfinite(length) || length < 0)
        throw std::invalid_argument("AnimationClip: length must be a finite number of seconds, not below 0");
    return length;
}

float CheckedFrameRate(float frameRate) {
    if (!std::isfinite(frameRate) || frameRate <= 0)
        throw std::invalid_argument("AnimationClip: frameRate must be a finite number above 0");
    return frameRate;
}

WrapMode CheckedWrapMode(WrapMode mode) {
    const int value = static_cast<int>(mode);
    // An enum class over int can hold a number that names no value, such as 3 cast from a
    // template. 1 covers both Once and Clamp.
    if (value != 0 && value != 1 && value != 2 && value != 4 && value != 8)
        throw std::invalid_argument("AnimationClip: wrapMode " + std::to_string(value) +
                                    " is not a wrap mode (0, 1, 2, 4 or 8)");
    return mode;
}

// The fields of a clip as written in a template, with the clip's defaults.
struct ClipFields {
    std::string name = "AnimationClip";
    float length = 0;
    float frameRate = 60;
    // Kept as a plain int until Create, where CheckedWrapMode judges it.
    int wrapMode = 0;

    static void DescribeRecord(RecordBuilder<ClipFields>& record) {
        record.Field("name", &ClipFields::name)
            .Field("length", &ClipFields::length)
            .Field("frameRate", &ClipFields::frameRate)
            .Field("wrapMode", &ClipFields::wrapMode);
    }
};

}  // namespace

AnimationClip::AnimationClip(std::string name, float length, float frameRate, WrapMode wrapMode)
    : Asset(std::move(name)), length_(CheckedLength(length)), frameRate_(CheckedFrameRate(frameRate)),
      wrapMode_(CheckedWrapMode(wrapMode)) {}

std::shared_ptr<AnimationClip> AnimationClip::Create(std::string name, float length, float frameRate,
                                                     WrapMode wrapMode) {
    return std::make_shared<AnimationClip>(std::move(name), length, frameRate, wrapMode);
}

// The check comes before the assignment, so a refused rate leaves the old one in place.
void AnimationClip::SetFrameRate(float frameRate) { frameRate_ = CheckedFrameRate(frameRate); }

void AnimationClip::SetWrapMode(WrapMode wrapMode) { wrapMode_ = CheckedWrapMode(wrapMode); }

void FieldCodec<AnimationClipPtr>::Read(const nlohmann::json& j, AnimationClipPtr& out, FieldReader& reader) {
    if (j.is_null()) {
        out = nullptr;
        return;
    }
    ClipFields fields;
    FieldCodec<ClipFields>::Read(j, fields, reader);
    try {
        // A throw here happens before the assignment, so out keeps its previous clip.
        out = AnimationClip::Create(std::move(fields.name), fields.length, fields.frameRate,
                                    static_cast<WrapMode>(fields.wrapMode));
    } catch (const std::invalid_argument& e) {
        throw FieldError(e.what());
    }
}

}  // namespace engine
