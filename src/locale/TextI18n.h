#pragma once
// TextI18n: makes the text label on its scene object show a language key
// translated into the active language, with parameters. The label is the
// object's rich text label, else its plain UI text.
//
// Window templates carry the key as the label's design-time text: before its
// first frame a component without key takes the label's text as its key and
// shows its translation. Labels show a new language only when refreshed
// (LocaleSelector refreshes every active one after a switch).
//
// Main thread only. A translation whose placeholders do not fit the
// parameters raises FormatError from SetText, SetTextParams and RefreshText.
#include <string>

#include "basic/CompositeFormat.h"
#include "engine/Component.h"

namespace tideshell {

class TextI18n : public engine::Behaviour {
    ENGINE_COMPONENT(TextI18n, engine::Behaviour)
public:
    TextI18n() = default;

    // Shows lanKey with lanParams; an empty key clears the label.
    void SetText(std::string lanKey, FormatArgs lanParams = {});
    // Keeps the key, shows it with new parameters.
    void SetTextParams(FormatArgs lanParams);
    // Translates the key again with the current table (nothing for an empty key).
    void RefreshText();

    const std::string& lanKey() const { return _lanKey; }
    const FormatArgs& lanParams() const { return _lanParams; }

    static void DescribeType(engine::ComponentTypeBuilder<TextI18n>& type);

protected:
    void Start() override;

private:
    // The label's text: the rich label's, else the plain text's, else empty.
    std::string _getText() const;
    // Writes to the rich label if there is one, else to the plain text.
    void _setText(std::string str);

    std::string _lanKey;
    FormatArgs _lanParams;
};

}  // namespace tideshell
