#pragma once
// Ease curves: progress 0..1 in, eased progress out (may overshoot for the
// back and elastic curves). Unset means the tween library's default, out-quad.
namespace engine {

enum class Ease {
    Unset = 0,
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    OutElastic,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;

float EvaluateEase(Ease ease, float t);

}  // namespace engine
