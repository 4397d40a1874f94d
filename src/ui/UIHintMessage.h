#pragma once
// UIHintMessage: a transient toast. Its panel pops in (alpha and scale from
// 0 over 0.3 s), stays LifeInSeconds, fades out over 0.5 s and the hint
// closes. A newer hint pushes every older one up by the older panel's own
// height plus OffsetSpacingY (RaiseUp); pushes add up, and a push during a
// move continues from where the move got to. A hint closed or destroyed
// earlier stops where it is (its timers and tweens die with it).
// Layer 8, never closed by the back key, several open at once.
// Main thread only.
#include <string>

#include "basic/CompositeFormat.h"
#include "engine/GameObject.h"
#include "engine/tween/Tween.h"
#include "tasks/GameAwaiter.h"
#include "ui/UIWnd.h"

namespace tideshell {

class UIHintMessage : public UIWnd {
    ENGINE_COMPONENT(UIHintMessage, UIWnd)
public:
    static constexpr const char* kTemplatePath = "Lobby/UIPanel/UIHintMessage.prefab";

    UIHintMessage() = default;
    static void DescribeType(engine::ComponentTypeBuilder<UIHintMessage>& type);

    // Designer fields.
    float LifeInSeconds = 3.0f;
    float MoveDuration = 0.3f;
    int OffsetSpacingY = 10;
    // The moving, fading panel (a rect transform; a canvas group is added
    // when missing) and the label.
    engine::Ref<engine::GameObject> _panel;
    engine::Ref<engine::GameObject> _label;

    int OrderInLayer() const override { return 8; }
    bool EscapeClose() const override { return false; }
    bool AllowOnlyOneInstance() const override { return false; }

    // The label shows lanKey: translated when it has the self-translating
    // text component, else as a format text with args.
    void SetLangText(std::string lanKey, FormatArgs args = {});
    void RaiseUp();

    // The panel's target vertical anchored position.
    int offsetY() const { return offsetY_; }

protected:
    void OnStart() override;

private:
    static GameAwaiter<> Live(engine::Ref<UIHintMessage> self);

    int offsetY_ = 0;
    engine::TweenPtr tweener_;
};

}  // namespace tideshell
