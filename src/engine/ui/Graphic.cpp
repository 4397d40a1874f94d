#include "engine/ui/Graphic.h"

namespace engine {

void Graphic::DescribeType(ComponentTypeBuilder<Graphic>& type) {
    type.Field("color", &Graphic::color_).Field("raycastTarget", &Graphic::raycastTarget_);
}

Ref<Material> Graphic::defaultMaterial() {
    static const std::shared_ptr<Material> material = Material::Create(Shader::Find(Shader::kUIDefault));
    return Ref<Material>(material.get());
}

}  // namespace engine
