#pragma once
// UIWaiting: the one shared busy indicator (registered as "UIWaiting"),
// reference-counted by its callers through the window manager's
// PushWaiting / PopWaiting. It fades in over 0.2 s and checks every 0.01 s:
// once the count is below 1 it closes, so a push and pop in one frame still
// show it for one check. Layer 6, never closed by the back key.
// Main thread only.
#include "tasks/GameAwaiter.h"
#include "ui/UIWnd.h"

namespace tideshell {

class UIWaiting : public UIWnd {
    ENGINE_COMPONENT(UIWaiting, UIWnd)
public:
    static constexpr const char* kTemplatePath = "Lobby/UIPanel/UIWaiting.prefab";
    static constexpr const char* kWindowId = "UIWaiting";

    UIWaiting() = default;

    int OrderInLayer() const override { return 6; }
    bool EscapeClose() const override { return false; }
    bool AllowOnlyOneInstance() const override { return false; }

    void Retain() { ++referenceCount_; }
    // Never below 0.
    void Release() {
        if (referenceCount_ > 0) --referenceCount_;
    }
    int referenceCount() const { return referenceCount_; }

protected:
    void OnStart() override;

private:
    static GameAwaiter<> Watch(engine::Ref<UIWaiting> self);

    int referenceCount_ = 0;
};

}  // namespace tideshell
