#pragma once
// Text: the plain UI text control. Shows its text as written (no markup).
// Main thread only.
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

class Text : public Graphic {
    ENGINE_COMPONENT(Text, Graphic)
public:
    Text() = default;

    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size) { fontSize_ = size; }
    // The width the text needs on one line per line break (TextMetrics).
    float preferredWidth() const;

    static void DescribeType(ComponentTypeBuilder<Text>& type);

private:
    std::string text_;
    int fontSize_ = 14;
};

}  // namespace engine
