/*
 * Keeps a label showing the translation of a language key: the setters store key and parameters,
 * RefreshText looks the key up through I18n, and _setText writes the result. Start fills a missing
 * key from the label's own text. An object with neither label type is left as it is.
 */
#include "locale/TextI18n.h"

#include "engine/GameObject.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "locale/I18n.h"

namespace tideshell {

void TextI18n::DescribeType(engine::ComponentTypeBuilder<TextI18n>& type) { type.Field("_lanKey", &TextI18n::_lanKey); }

void TextI18n::Start() {
    // A key set before Start wins; reading the label then would take already translated text as a
    // key.
    if (!_lanKey.empty()) return;
    std::string designText = _getText();
    if (designText.empty()) return;
    _lanKey = std::move(designText);
    RefreshText();
}

void TextI18n::SetText(std::string lanKey, FormatArgs lanParams) {
    _lanKey = std::move(lanKey);
    _lanParams = std::move(lanParams);
    if (_lanKey.empty()) {
        // Cleared here because RefreshText returns early on an empty key and would leave the old
        // text showing.
        _setText({});
        return;
    }
    RefreshText();
}

void TextI18n::SetTextParams(FormatArgs lanParams) {
    _lanParams = std::move(lanParams);
    RefreshText();
}

void TextI18n::RefreshText() {
    if (_lanKey.empty()) return;
    _setText(I18n::Translate(_lanKey, _lanParams));
}

std::string TextI18n::_getText() const {
    if (auto rich = GetComponent<engine::RichText>()) return rich->text();
    if (auto plain = GetComponent<engine::Text>()) return plain->text();
    return {};
}

void TextI18n::_setText(std::string str) {
    if (auto rich = GetComponent<engine::RichText>()) {
        rich->SetText(std::move(str));
    } else if (auto plain = GetComponent<engine::Text>()) {
        plain->SetText(std::move(str));
    }
}

}  // namespace tideshell
