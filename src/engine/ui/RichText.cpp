/*
 * Measures a rich text label by stripping its markup first, then rounding the float font size to
 * the whole number that TextMetrics takes.
 */
#include "engine/ui/RichText.h"

#include <cmath>

#include "engine/ui/TextMetrics.h"

namespace engine {

std::string RichText::GetParsedText() const { return StripRichTextTags(text_); }

float RichText::preferredWidth() const {
    return MeasureTextWidth(GetParsedText(), static_cast<int>(std::lround(fontSize_)));
}

void RichText::DescribeType(ComponentTypeBuilder<RichText>& type) {
    type.Field("text", &RichText::text_).Field("fontSize", &RichText::fontSize_);
}

}  // namespace engine
