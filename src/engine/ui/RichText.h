#pragma once
// RichText: the rich text label (the text-mesh control). Its text may carry
// markup tags ("<b>", "<color=#ff0000>", "<size=30>"...), which take no width.
// Main thread only.
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class RichText : public Graphic {
    ENGINE_COMPONENT(RichText, Graphic)
public:
    RichText() = default;

    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float size) { fontSize_ = size; }
    // The text without its markup.
    std::string GetParsedText() const;
    // The width of the visible text (TextMetrics), markup excluded.
    float preferredWidth() const;

    static void DescribeType(ComponentTypeBuilder<RichText>& type);

private:
    std::string text_;
    float fontSize_ = 36;
};

}  // namespace engine
