#pragma once
// PlayerLightControl (scripts: Launch.Lua.PlayerLightControl): the light of
// characters and models. Their shaders read global values instead of the
// engine's lights; this computes them from a reference sun light, the
// scene's ambient light and its own settings, and records them into the
// command list of the PlayerLightCommandBuffer on its parent's camera (added
// there when missing), which the camera runs. The values are recorded when
// the control starts and on each UpdateLight.
//
// The main and secondary light directions are carried by two hidden objects
// that are never saved (newLight, newSecLight), made on first need and
// destroyed with the control. In single-model mode (SetOpenNpcModel) the
// main direction stays as set there; the secondary one still follows the
// sun light. Main thread only.
#include "effects/PlayerLightCommandBuffer.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/render/Light.h"

namespace tideshell {

class PlayerLightControl : public engine::Behaviour {
    ENGINE_COMPONENT(PlayerLightControl, engine::Behaviour)
public:
    engine::Ref<engine::Light> sunLight;
    // Saturation changes (-1 ... 1) of the light and the ambient colour.
    float sunLightS = 0.15f;
    float ambientLightS = 0.6f;
    // The colours last recorded.
    engine::Color playerLightColor;
    engine::Color playerAmbientLightColor;
    engine::Color color = engine::Color::white();
    float intensity = 0.7f;
    engine::Ref<engine::Texture2D> reflectionCubMap2D;
    float upperHemisphereSG = 0.5f;
    engine::Ref<engine::Texture2D> diffuseMapTex;
    // Degrees added to the sun light's Euler angles.
    engine::Vector3 mainLightDir{0, -0.4f, 0};
    engine::Ref<engine::GameObject> newLight;
    engine::Vector3 secLightDir{0, 0.55f, 0};
    engine::Ref<engine::GameObject> newSecLight;
    engine::Ref<PlayerLightCommandBuffer> plcb;
    bool mbOpenNpcMode = false;
    engine::Vector3 mNpcForward;

    // Records the nine global values into the owner's command list; nothing
    // without an owner, its list or the sun light.
    void UpdateLight();
    // Single-model mode on: the main light looks along -forward, then its
    // Euler angles become (offestX, y + offestY, z). Off: the main light
    // follows the sun light again from the next UpdateLight.
    void SetOpenNpcModel(bool mode, engine::Vector3 forward, float offestX, float offestY);

    // The colour with its saturation changed by percent (HSL-style, alpha
    // kept): -1 gives the grey of its lightness, 0 leaves it, towards 1 it
    // saturates. Greys come back unchanged.
    static engine::Color AjustSaturation(engine::Color color, float percent);
    // (hue, saturation, value, alpha), hue in 0 ... 1.
    static engine::Vector4 ConvertRGBToHSV(engine::Color color);

    static void DescribeType(engine::ComponentTypeBuilder<PlayerLightControl>& type);

protected:
    void OnEnable() override;
    void Start() override { UpdateLight(); }
    void OnDestroy() override;

private:
    // The hidden object carrying a light direction, made when missing.
    static engine::Ref<engine::GameObject>& Ensure(engine::Ref<engine::GameObject>& light);
};

}  // namespace tideshell
