#include "engine/ui/Graphic.h"

namespace engine {

void Graphic::DescribeType(ComponentTypeBuilder<Graphic>& type) {
    type.Field("color", &Graphic::color_).Field("raycastTarget", &Graphic::raycastTarget_);
}

}  // namespace engine
