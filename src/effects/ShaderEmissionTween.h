#pragma once
// ShaderEmissionTween (scripts: Launch.Lua.ShaderEmissionTween): animates
// one float property of all materials of its object's renderer from `from`
// to `to` over `duration` seconds, once, looping or back and forth, shaped
// by an ease and then the animation curve. It works on the renderer's own material copies, so the shared
// assets stay untouched. Without a renderer or materials it disables itself
// on its first frame. A Once tween disables itself when it has arrived (at
// once, writing `to`, for duration 0). Main thread only.
#include <string>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/Component.h"
#include "engine/bundle/Material.h"

namespace tideshell {

class ShaderEmissionTween : public engine::Behaviour {
    ENGINE_COMPONENT(ShaderEmissionTween, engine::Behaviour)
public:
    enum class Style { Once = 0, Loop = 1, PingPong = 2 };
    enum class Method { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, BounceIn = 4, BounceOut = 5 };

    std::string property = "_EmissionTimeScale";
    Style mStyle = Style::Loop;
    Method method = Method::Linear;
    // Reshapes the eased factor when it has keys; the default is a straight
    // line from (0, 0) to (1, 1).
    engine::AnimationCurve animationCurve{{{0, 0, 0, 1}, {1, 1, 1, 0}}};
    float from = 0;
    float to = 0;
    float duration = 0;
    bool steeperCurves = false;

    std::vector<engine::Ref<engine::Material>> materials;
    bool bError = false;
    bool mStarted = false;
    float mStartTime = 0;
    float mDuration = 0;
    // Progress per second; its sign is the direction.
    float mAmountPerDelta = 1000;
    float mFactor = 0;

    // The progress per second for the current duration (updates mDuration).
    float amountPerDelta();
    // The value for factor f (limited to 0..1): eased, through the curve,
    // then between from and to; written into every material.
    void Sample(float f);
    // The ease of method over f in 0..1.
    static float Ease(Method method, float f, bool steeper);

    static void DescribeType(engine::ComponentTypeBuilder<ShaderEmissionTween>& type);

protected:
    void Start() override;
    void Update() override;
};

}  // namespace tideshell
