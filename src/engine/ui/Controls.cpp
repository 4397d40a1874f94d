/*
 * Changes control state and tells what depends on it: RawImage marks its vertices dirty, Toggle
 * informs its group and listeners. Turning a toggle on calls NotifyOn, which calls SetIsOn(false)
 * on the others; the chain ends there, because only a toggle turning on notifies the group.
 */
#include "engine/ui/Controls.h"

namespace engine {

void RawImage::SetTexture(const Ref<Texture2D>& texture) {
    if (texture == texture_) return;
    texture_ = texture;
    SetVerticesDirty();
}

void RawImage::SetUvRect(Rect uvRect) {
    if (uvRect == uvRect_) return;
    uvRect_ = uvRect;
    SetVerticesDirty();
}

Ref<Texture2D> RawImage::mainTexture() const {
    if (texture_) return texture_;
    return Graphic::mainTexture();
}

void ToggleGroup::NotifyOn(const Toggle& on) {
    std::erase_if(members_, [](const Ref<Toggle>& t) { return !t; });
    // A copy: turning a member off raises its listeners, which may regroup.
    const std::vector<Ref<Toggle>> members = members_;
    for (const auto& member : members)
        if (member && member.Get() != &on) member->SetIsOn(false);
}

void Toggle::Awake() {
    // A group set by the template joins here.
    if (group_) SetGroup(group_);
}

void Toggle::SetGroup(Ref<ToggleGroup> group) {
    // Leaving first keeps a single entry even when the same group is joined again, as Awake does.
    if (group_) std::erase_if(group_->members_, [this](const Ref<Toggle>& t) { return !t || t.Get() == this; });
    group_ = std::move(group);
    if (!group_) return;
    group_->members_.push_back(Ref<Toggle>(this));
    if (isOn_) group_->NotifyOn(*this);
}

void Toggle::SetIsOn(bool value) {
    if (value == isOn_) return;
    isOn_ = value;
    if (isOn_ && group_) group_->NotifyOn(*this);
    onValueChanged.Raise(isOn_);
}

void Toggle::OnUIEvent(UIEvent event, PointerEventData&) {
    if (event != UIEvent::PointerClick || !isActiveAndEnabled() || !interactable_) return;
    // Holds back clicks only; SetIsOn(false) can still leave the group with nothing on.
    if (isOn_ && group_ && !group_->allowSwitchOff()) return;
    SetIsOn(!isOn_);
}

}  // namespace engine
