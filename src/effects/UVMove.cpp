/*
 * Scrolls the main texture by adding to an offset on each Update and writing it to the renderer's
 * material. The offset keeps growing while there is no renderer or main texture property to take
 * it.
 */
#include "effects/UVMove.h"

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/render/Renderer.h"

namespace tideshell {

void UVMove::DescribeType(engine::ComponentTypeBuilder<UVMove>& type) {
    type.Field("xspeed", &UVMove::xspeed).Field("yspeed", &UVMove::yspeed);
}

void UVMove::Update() {
    const float step = engine::Time::fixedDeltaTime();
    v2Pos.x += xspeed * step;
    v2Pos.y += yspeed * step;
    const auto renderer = GetComponent<engine::Renderer>();
    if (!renderer) return;
    const auto material = renderer->material();
    if (material && material->HasProperty(engine::Material::kMainTexture)) material->SetMainTextureOffset(v2Pos);
}

}  // namespace tideshell
