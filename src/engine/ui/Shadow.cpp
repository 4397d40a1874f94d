/*
 * Registers the colour, offset and alpha settings of the shadow effect as named fields.
 */
#include "engine/ui/Shadow.h"

namespace engine {

void Shadow::DescribeType(ComponentTypeBuilder<Shadow>& type) {
    type.Field("effectColor", &Shadow::effectColor)
        .Field("effectDistance", &Shadow::effectDistance)
        .Field("useGraphicAlpha", &Shadow::useGraphicAlpha);
}

}  // namespace engine
