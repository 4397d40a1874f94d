/*
 * Measures plain text as written, tags included, and registers the text and font size fields.
 */
#include "engine/ui/Text.h"

#include "engine/ui/TextMetrics.h"

namespace engine {

float Text::preferredWidth() const { return MeasureTextWidth(text_, fontSize_); }

void Text::DescribeType(ComponentTypeBuilder<Text>& type) {
    type.Field("text", &Text::text_).Field("fontSize", &Text::fontSize_);
}

}  // namespace engine
