/*
 * Advances a progress factor each frame by a signed rate and turns it into a shader float. Start
 * collects the renderer's materials and writes the first value. Update then moves mFactor, wraps,
 * reflects or stops it according to the style, and hands it to Sample, which eases, reshapes and
 * interpolates. The sign of mAmountPerDelta is the only record of the direction, so whatever
 * recomputes the rate has to keep it.
 */
#include "effects/ShaderEmissionTween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/render/Renderer.h"

namespace tideshell {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Fraction(float v) { return v - std::floor(v); }

// The later arcs are parabolas that dip to 0.75, 0.9375 and 0.984375 and climb back to about 1 at
// their ends, so the dips get smaller towards v = 1. BounceOut uses the same shape mirrored in
// both axes.
float Bounce(float v) {
    const auto arc = [](float d, float lift) { return 7.5625f * d * d + lift; };
    if (v < 0.363636f) return 7.5685f * v * v;
    if (v < 0.727272f) return arc(v - 0.545454f, 0.75f);
    if (v < 0.90909f) return arc(v - 0.818181f, 0.9375f);
    return arc(v - 0.9545454f, 0.984375f);
}

}  // namespace

void ShaderEmissionTween::DescribeType(engine::ComponentTypeBuilder<ShaderEmissionTween>& type) {
    type.Field("property", &ShaderEmissionTween::property)
        .Field("mStyle", &ShaderEmissionTween::mStyle)
        .Field("method", &ShaderEmissionTween::method)
        .Field("animationCurve", &ShaderEmissionTween::animationCurve)
        .Field("from", &ShaderEmissionTween::from)
        .Field("to", &ShaderEmissionTween::to)
        .Field("duration", &ShaderEmissionTween::duration)
        .Field("steeperCurves", &ShaderEmissionTween::steeperCurves);
}

float ShaderEmissionTween::amountPerDelta() {
    // The rate is recomputed only when duration differs from the cached mDuration, so duration may
    // change while the tween runs. For 2 seconds it is 0.5, or -0.5 on the way back of a PingPong;
    // a duration changed to zero or less gives 1000 with the same sign.
    if (mDuration != duration) {
        mDuration = duration;
        const float sign = mAmountPerDelta < 0 ? -1.0f : 1.0f;
        mAmountPerDelta = std::abs(duration > 0 ? 1 / duration : 1000.0f) * sign;
    }
    return mAmountPerDelta;
}

float ShaderEmissionTween::Ease(Method method, float f, bool steeper) {
    f = std::clamp(f, 0.0f, 1.0f);
    switch (method) {
        case Method::Linear:
            return f;
        case Method::EaseIn: {
            const float v = 1 - std::sin((1 - f) * kPi / 2);
            return steeper ? v * v : v;
        }
        case Method::EaseOut: {
            const float v = std::sin(f * kPi / 2);
            return steeper ? 1 - (1 - v) * (1 - v) : v;
        }
        case Method::EaseInOut: {
            const float v = f - std::sin(2 * kPi * f) / (2 * kPi);
            if (!steeper) return v;
            // Steeper squares the distance to the nearer end: v = 0.25 gives b = -0.5 and rest =
            // 0.5, and the result is 0.125 instead of 0.25. The middle stays at 0.5.
            const float b = 2 * v - 1;
            const float rest = 1 - std::abs(b);
            return (1 - rest * rest) * (b < 0 ? -1.0f : 1.0f) * 0.5f + 0.5f;
        }
        case Method::BounceIn:
            return Bounce(f);
        case Method::BounceOut:
            return 1 - Bounce(1 - f);
    }
    return f;
}

void ShaderEmissionTween::Sample(float f) {
    float t = Ease(method, f, steeperCurves);
    if (animationCurve.length() > 0) t = animationCurve.Evaluate(t);
    // The curve may overshoot, so its result is limited again to keep the value between from and
    // to.
    t = std::clamp(t, 0.0f, 1.0f);
    const float value = from + (to - from) * t;
    for (const auto& material : materials) {
        if (material) material->SetFloat(property, value);
    }
}

void ShaderEmissionTween::Start() {
    const auto renderer = GetComponent<engine::Renderer>();
    if (renderer) materials = renderer->materials();
    bError = materials.empty();
    for (const auto& material : materials) {
        if (material) material->SetFloat(property, from);
    }
}

void ShaderEmissionTween::Update() {
    if (bError) {
        SetEnabled(false);
        return;
    }
    const float step = amountPerDelta();
    if (!mStarted) {
        mStarted = true;
        mStartTime = engine::Time::time();
    }
    mFactor += engine::Time::deltaTime() * step;

    if (mStyle == Style::PingPong) {
        // The overshoot is reflected rather than cut off, so no time is lost at a turn: 1.25
        // becomes 0.75 going down, and -0.25 becomes 0.25 going up. Loop carries it over instead,
        // 1.25 becoming 0.25.
        if (mFactor > 1) {
            mFactor = 1 - Fraction(mFactor);
            mAmountPerDelta = -mAmountPerDelta;
        } else if (mFactor < 0) {
            mFactor = Fraction(-mFactor);
            mAmountPerDelta = -mAmountPerDelta;
        }
    } else if (mStyle == Style::Loop && mFactor > 1) {
        mFactor = Fraction(mFactor);
    }

    if (mStyle != Style::Once) {
        Sample(mFactor);
        return;
    }
    // Arriving exactly at the end finishes too: the tween is done at its
    // duration, not one frame later.
    const bool forward = mAmountPerDelta > 0;
    const bool arrived = duration == 0 || (forward && mFactor >= 1) || (!forward && mFactor <= 0);
    if (!arrived) {
        Sample(mFactor);
        return;
    }
    mFactor = std::clamp(mFactor, 0.0f, 1.0f);
    // With a deltaTime of 0 the factor has not moved, so a zero duration sets the end explicitly.
    if (duration == 0) mFactor = forward ? 1.0f : 0.0f;
    Sample(mFactor);
    SetEnabled(false);
}

}  // namespace tideshell
