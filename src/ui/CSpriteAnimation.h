#pragma once
// CSpriteAnimation: a flip-book on the image control of its object, driven
// by the per-frame update. It advances at most one sprite per engine frame
// and does not catch up late frames: the next sprite is due |1 / framerate|
// seconds of game time after the frame that showed the previous one. A
// negative rate plays backwards, 0 never advances; with loop the index wraps,
// without it the component disables itself on the last sprite it reaches.
// Every sprite shown resizes the image to the sprite's native size.
//
// Playing means enabled: Pause disables the component, Play enables it.
// Without sprites, or without an image on the object, it stops (disables
// itself) instead of failing. Main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"

namespace tideshell {

class CSpriteAnimation : public engine::Behaviour {
    ENGINE_COMPONENT(CSpriteAnimation, engine::Behaviour)
public:
    int frameIndex = 0;
    int framerate = 12;
    bool loop = true;
    std::vector<engine::SpritePtr> sprites;
    engine::Ref<engine::Image> mNguiSprite;
    // Game time after which the next sprite is due.
    float mUpdate = 0;

    bool isPlaying() const { return enabled(); }
    int framesPerSecond() const { return framerate; }
    void SetFramesPerSecond(int rate) { framerate = rate; }

    // Enables the component and shows the current sprite; a stopped
    // animation without loop rewinds first when it stands at its end.
    void Play();
    void Pause();
    // Shows the first sprite of the direction (the last one when playing
    // backwards). Nothing without sprites.
    void ResetToBeginning();

    // val brought into [0, max); 0 when max < 1.
    static int RepeatIndex(int val, int max);
    // Whether the sprite is present; changes nothing.
    static bool SetNativeSize(const engine::SpritePtr& sprite) { return sprite != nullptr; }

    static void DescribeType(engine::ComponentTypeBuilder<CSpriteAnimation>& type);

protected:
    void Start() override { Play(); }
    void Update() override;

private:
    int Direction() const { return framerate > 0 ? 1 : -1; }
    int Count() const { return static_cast<int>(sprites.size()); }
    void UpdateSprite();
};

}  // namespace tideshell
