/*
 * Derives character lighting from the sun, the scene's ambient light and its own settings, and
 * records it as shader globals in a command list. OnEnable looks for a camera on the parent object
 * and takes the list from the PlayerLightCommandBuffer there; UpdateLight refills that list. Two
 * hidden helper objects turn Euler angles into directions, and SetOpenNpcModel can fix the first
 * of them in place of the sun's angles.
 */
#include "effects/PlayerLightControl.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/render/CommandBuffer.h"

namespace tideshell {
namespace {

using engine::Color;
using engine::Vector3;
using engine::Vector4;

Vector3 Forward(const engine::GameObject& object) {
    return object.transformRef().rotation() * Vector3::forward();
}

}  // namespace

void PlayerLightControl::DescribeType(engine::ComponentTypeBuilder<PlayerLightControl>& type) {
    using P = PlayerLightControl;
    type.Field("sunLight", &P::sunLight)
        .Field("sunLightS", &P::sunLightS)
        .Field("ambientLightS", &P::ambientLightS)
        .Field("color", &P::color)
        .Field("intensity", &P::intensity)
        .Field("upperHemisphereSG", &P::upperHemisphereSG)
        .Field("mainLightDir", &P::mainLightDir)
        .Field("secLightDir", &P::secLightDir);
}

void PlayerLightControl::OnEnable() {
    engine::Transform* parent = owner().transformRef().ParentPtr();
    if (!parent) return;
    auto camera = parent->owner().GetComponent<engine::Camera>();
    if (!camera) return;
    plcb = camera->gameObject()->GetOrAddComponent<PlayerLightCommandBuffer>();
    if (!plcb) return;
    plcb->SetEnabled(true);
    // Enabling comes first so that the component can make and attach its own list. This fallback
    // list is not attached and runs through the component's OnPreRender.
    if (!plcb->commandBuffer) plcb->commandBuffer = std::make_shared<engine::CommandBuffer>("TmpPlayerLight");
}

void PlayerLightControl::OnDestroy() {
    // The helpers are created without a parent, so they are destroyed explicitly. plcb belongs to
    // the camera's object and is only let go.
    engine::Destroy(newLight);
    engine::Destroy(newSecLight);
    newLight = nullptr;
    newSecLight = nullptr;
    plcb = nullptr;
}

engine::Ref<engine::GameObject>& PlayerLightControl::Ensure(engine::Ref<engine::GameObject>& light) {
    if (!light) {
        light = engine::GameObject::Create("");
        light->SetHideFlags(engine::HideFlags::HideAndDontSave);
    }
    return light;
}

void PlayerLightControl::UpdateLight() {
    if (!plcb || !plcb->commandBuffer || !sunLight) return;
    engine::CommandBuffer& list = *plcb->commandBuffer;
    // Without this, each call would append another full set of commands to the last.
    list.Clear();
    playerLightColor = AjustSaturation(sunLight->color, sunLightS);
    playerAmbientLightColor = AjustSaturation(engine::RenderSettings::ambientLight(), ambientLightS);
    list.SetGlobalColor("_mLightColor", playerLightColor);
    list.SetGlobalColor("_mAmbientLightColor", playerAmbientLightColor);
    list.SetGlobalColor("_WorldSpaceLightColorForCharacter",
                        {color.r * intensity, color.g * intensity, color.b * intensity, color.a * intensity});

    const Vector3 sunAngles = sunLight->owner().transformRef().eulerAngles();
    Ensure(newLight);
    // In NPC mode the helper keeps the rotation from SetOpenNpcModel, while the secondary light
    // below still follows the sun.
    if (!mbOpenNpcMode) newLight->transformRef().SetEulerAngles(sunAngles + mainLightDir);
    const Vector3 main = Forward(*newLight);
    list.SetGlobalVector("_MainLightAdjust", {-main.x, -main.y, -main.z, 0});
    Ensure(newSecLight)->transformRef().SetEulerAngles(sunAngles + secLightDir);
    const Vector3 secondary = Forward(*newSecLight);
    list.SetGlobalVector("_SecLightAdjust", {secondary.x, secondary.y, secondary.z, 0});

    list.SetGlobalTexture("_SelfReflectionCubeMap2D", reflectionCubMap2D);
    list.SetGlobalTexture("_DiffuseMapTex", diffuseMapTex);
    list.SetGlobalFloat("_SelfUpperHemisphereSG", upperHemisphereSG);
    list.SetGlobalVector("_EnvironmentReflectionCubeMap_HDR", {1, 1, 1, 1});
}

void PlayerLightControl::SetOpenNpcModel(bool mode, Vector3 forward, float offestX, float offestY) {
    mbOpenNpcMode = mode;
    // Leaving the mode does not turn the light back; the next UpdateLight that gets past its
    // checks does.
    if (!mode) return;
    mNpcForward = forward;
    engine::Transform& light = Ensure(newLight)->transformRef();
    light.SetEulerAngles(Vector3::zero());
    light.SetRotation(engine::Quaternion::LookRotation(-forward));
    const Vector3 angles = light.eulerAngles();
    // offestX replaces the pitch, while offestY is added to the yaw: a yaw of 180 with offestY 20
    // becomes 200.
    light.SetEulerAngles({offestX, angles.y + offestY, angles.z});
}

Color PlayerLightControl::AjustSaturation(Color c, float percent) {
    const float max = std::max({c.r, c.g, c.b});
    const float min = std::min({c.r, c.g, c.b});
    // A grey has no saturation to change, and returning here keeps the saturation below above
    // zero.
    if (max - min <= 0) return c;
    const float lightness = (max + min) / 2;
    if (percent < 0) {
        // Pulls each channel towards the lightness: at percent -0.25 and lightness 0.6, 0.8
        // becomes 0.75. At -1 all three meet at the lightness.
        auto toward = [&](float v) { return lightness + (v - lightness) * (percent + 1); };
        return {toward(c.r), toward(c.g), toward(c.b), c.a};
    }
    // Channels above 1 (HDR) can make the divisor zero or negative; such a
    // colour counts as fully saturated, as the brightest LDR colours do.
    const float divisor = lightness < 0.5f ? max + min : 2 - (max + min);
    const float saturation = divisor > 0 ? std::min((max - min) / divisor, 1.0f) : 1.0f;
    // For (0.6, 0.4, 0.4) the saturation is 0.2. Percent 0.5 gives f = 0.5 and k = 1, so the
    // result is (0.7, 0.3, 0.3). Percent 0.9 passes the limit, so f = 0.2 and k = 4 give (1, 0,
    // 0). In both cases f stays above zero, so the division holds.
    const float f = saturation + percent >= 1 ? saturation : 1 - percent;
    const float k = 1 / f - 1;
    auto away = [&](float v) { return v + (v - lightness) * k; };
    return {away(c.r), away(c.g), away(c.b), c.a};
}

// Packs hue, saturation, value and alpha into x, y, z and w, with hue as a fraction of a full
// turn. Grey gets hue 0, and black also saturation 0.
Vector4 PlayerLightControl::ConvertRGBToHSV(Color c) {
    const float max = std::max({c.r, c.g, c.b});
    const float min = std::min({c.r, c.g, c.b});
    const float delta = max - min;
    float hue = 0;
    if (delta > 0) {
        if (max == c.r) hue = (c.g - c.b) / delta;
        else if (max == c.g) hue = 2 + (c.b - c.r) / delta;
        else hue = 4 + (c.r - c.g) / delta;
        hue /= 6;
        // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6, about -0.083, which
        // wraps to 0.917.
        if (hue < 0) hue += 1;
    }
    const float saturation = max > 0 ? delta / max : 0;
    return {hue, saturation, max, c.a};
}

}  // namespace tideshell
