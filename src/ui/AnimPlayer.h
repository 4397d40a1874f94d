#pragma once
// AnimPlayer: plays a list of sprites once (or endlessly with Loop) on the
// image control of its object, or on its 2D sprite renderer when it has no
// image, at Frame sprites per second, then calls the play's callback, shows
// the resting sprite again (ShowFirst) and hides the object (HideWhenDone).
//
// Timing of a play started at t with n sprites and interval w = 1 / max(1,
// Frame): sprite i shows at t + i * w; isPlay turns false at t + n * w; the
// callback, the resting sprite and the hiding follow at t + (n + 1) * w.
// Each wait takes the interval that `wait` holds when the wait begins.
// Pause makes the next wait a million seconds (one more sprite may show);
// UnPause also ends such a pause wait already begun, so the play goes on
// one interval after that wait began (at once when that is past).
//
// An object with both an image and a sprite renderer logs the conflict and
// uses the image; with neither, plays run their timing and show nothing.
// Main thread only; the callback may call Play again.
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/SpriteRenderer.h"

namespace tideshell {

class AnimPlayer : public engine::Behaviour {
    ENGINE_COMPONENT(AnimPlayer, engine::Behaviour)
public:
    static constexpr double kPauseSeconds = 1000000.0;

    engine::SpritePtr start;
    std::vector<engine::SpritePtr> Sprites;
    int Frame = 10;
    bool Loop = false;
    bool HideWhenDone = true;
    bool PlayAwake = true;
    bool ShowFirst = true;
    std::function<void()> callback;
    engine::Ref<engine::Image> imgComponent;
    engine::Ref<engine::SpriteRenderer> spriteRender;
    bool isPlay = false;
    bool isPause = false;
    // Seconds of the next wait between sprites.
    double wait = 0.1;

    // Stops the running play and starts one from the first sprite; call
    // replaces the earlier callback (empty clears it).
    void Play(std::function<void()> call);
    bool IsPlay() const { return isPlay; }
    void SetFrame(int frame);
    void Pause();
    void UnPause();
    bool IsPause() const { return isPause; }

    static void DescribeType(engine::ComponentTypeBuilder<AnimPlayer>& type);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    engine::Routine PlayRoutine();
    engine::Routine Wait();
    void Show(const engine::SpritePtr& sprite);

    int routine_ = 0;
    double waitStart_ = 0;
    double waitLength_ = 0;
};

}  // namespace tideshell
