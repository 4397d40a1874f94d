#pragma once
// The small UI controls: raw image, toggle and its group, input field and
// scroll bar. Main thread only.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

// An image showing a texture: one quad over its rectangle sampling uvRect
// of it. The texture is held as a Ref (whoever made it owns it); without
// one it draws the engine's white texture.
class RawImage : public Graphic {
    ENGINE_COMPONENT(RawImage, Graphic)
public:
    RawImage() = default;
    const Ref<Texture2D>& texture() const { return texture_; }
    void SetTexture(const Ref<Texture2D>& texture);
    Rect uvRect() const { return uvRect_; }
    void SetUvRect(Rect uvRect);

    Ref<Texture2D> mainTexture() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override { AddQuad(vh, GetPixelAdjustedRect(), uvRect_); }

private:
    Ref<Texture2D> texture_;
    Rect uvRect_{0, 0, 1, 1};
};

class Toggle;

// Toggles of one group are exclusive: turning one on turns the others off.
// Without allowSwitchOff the toggle that is on cannot be clicked off.
class ToggleGroup : public Behaviour {
    ENGINE_COMPONENT(ToggleGroup, Behaviour)
public:
    ToggleGroup() = default;
    bool allowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool value) { allowSwitchOff_ = value; }
    static void DescribeType(ComponentTypeBuilder<ToggleGroup>& type) {
        type.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff_);
    }

private:
    friend class Toggle;
    // Turns every other live member off.
    void NotifyOn(const Toggle& on);
    std::vector<Ref<Toggle>> members_;
    bool allowSwitchOff_ = false;
};

// A two-state control. A click (while active, enabled and interactable)
// flips it; onValueChanged is raised after every change of isOn, whether by
// a click or by SetIsOn, never for a set that changes nothing.
class Toggle : public Behaviour, public IUIEventHandler {
    ENGINE_COMPONENT(Toggle, Behaviour)
public:
    Toggle() = default;
    bool isOn() const { return isOn_; }
    void SetIsOn(bool value);
    // Without raising onValueChanged.
    void SetIsOnWithoutNotify(bool value) { isOn_ = value; }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }
    Ref<ToggleGroup> group() const { return group_; }
    void SetGroup(Ref<ToggleGroup> group);

    Event<bool> onValueChanged{"Toggle.onValueChanged"};

    bool HandlesUIEvent(UIEvent event) const override { return event == UIEvent::PointerClick; }
    void OnUIEvent(UIEvent event, PointerEventData& eventData) override;

    static void DescribeType(ComponentTypeBuilder<Toggle>& type) {
        type.Field("isOn", &Toggle::isOn_).Field("interactable", &Toggle::interactable_).Field("group", &Toggle::group_);
    }

protected:
    void Awake() override;

private:
    bool isOn_ = true;
    bool interactable_ = true;
    Ref<ToggleGroup> group_;
};

class InputField : public Behaviour {
    ENGINE_COMPONENT(InputField, Behaviour)
public:
    InputField() = default;
    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    int characterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int limit) { characterLimit_ = std::max(0, limit); }
    static void DescribeType(ComponentTypeBuilder<InputField>& type) {
        type.Field("text", &InputField::text_).Field("characterLimit", &InputField::characterLimit_);
    }

private:
    std::string text_;
    int characterLimit_ = 0;
};

class Scrollbar : public Behaviour {
    ENGINE_COMPONENT(Scrollbar, Behaviour)
public:
    Scrollbar() = default;
    float value() const { return value_; }
    void SetValue(float value) { value_ = std::clamp(value, 0.0f, 1.0f); }
    float size() const { return size_; }
    void SetSize(float size) { size_ = std::clamp(size, 0.0f, 1.0f); }
    static void DescribeType(ComponentTypeBuilder<Scrollbar>& type) {
        type.Field("value", &Scrollbar::value_).Field("size", &Scrollbar::size_);
    }

private:
    float value_ = 0;
    float size_ = 0.2f;
};

}  // namespace engine
