/*
 * Steps an index through a sprite list in the direction given by the sign of framerate and shows
 * the result on an image, with the enabled flag as the playing state. Play, ResetToBeginning and
 * Update all show sprites through UpdateSprite, which also sets the due time that Update compares
 * with the clock.
 */
#include "ui/CSpriteAnimation.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace tideshell {

void CSpriteAnimation::DescribeType(engine::ComponentTypeBuilder<CSpriteAnimation>& type) {
    type.Field("frameIndex", &CSpriteAnimation::frameIndex)
        .Field("framerate", &CSpriteAnimation::framerate)
        .Field("loop", &CSpriteAnimation::loop)
        .Field("mNguiSprite", &CSpriteAnimation::mNguiSprite);
}

int CSpriteAnimation::RepeatIndex(int val, int max) {
    if (max < 1) return 0;
    // The remainder keeps the sign of val: -1 % 5 is -1, and adding max gives 4.
    val %= max;
    return val < 0 ? val + max : val;
}

void CSpriteAnimation::Play() {
    if (sprites.empty()) return;
    const int next = frameIndex + Direction();
    // With 5 sprites, no loop and a positive rate, a stopped animation at index 4 has next = 5 and
    // restarts at 0; one paused at index 2 carries on from there.
    if (!enabled() && !loop && (next < 0 || next >= Count())) frameIndex = framerate < 0 ? Count() - 1 : 0;
    SetEnabled(true);
    UpdateSprite();
}

void CSpriteAnimation::Pause() { SetEnabled(false); }

void CSpriteAnimation::ResetToBeginning() {
    if (sprites.empty()) return;
    frameIndex = framerate < 0 ? Count() - 1 : 0;
    UpdateSprite();
}

void CSpriteAnimation::Update() {
    if (sprites.empty()) {
        SetEnabled(false);
        return;
    }
    if (framerate == 0) return;
    const float now = engine::Time::time();
    if (now <= mUpdate) return;
    mUpdate = now;
    const int next = frameIndex + Direction();
    if (loop) {
        frameIndex = RepeatIndex(next, Count());
        UpdateSprite();
    } else if (next < 0 || next >= Count()) {
        SetEnabled(false);
    } else {
        frameIndex = next;
        UpdateSprite();
    }
}

void CSpriteAnimation::UpdateSprite() {
    if (!mNguiSprite) mNguiSprite = GetComponent<engine::Image>();
    if (!mNguiSprite) {
        SetEnabled(false);
        return;
    }
    // At rate 0 the division would give infinity, and Update would stay blocked even after the
    // rate was changed.
    if (framerate != 0) mUpdate = engine::Time::time() + std::fabs(1.0f / static_cast<float>(framerate));
    // Scripts may set the index or shorten the list: an index outside it
    // wraps instead of reading past the end.
    frameIndex = RepeatIndex(frameIndex, Count());
    mNguiSprite->SetSprite(sprites[static_cast<std::size_t>(frameIndex)]);
    mNguiSprite->SetNativeSize();
}

}  // namespace tideshell
