#include "ui/AnimPlayer.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Time.h"

namespace tideshell {
namespace {

double IntervalOf(int frame) { return 1.0 / std::max(1, frame); }

}  // namespace

void AnimPlayer::DescribeType(engine::ComponentTypeBuilder<AnimPlayer>& type) {
    type.Field("Frame", &AnimPlayer::Frame)
        .Field("Loop", &AnimPlayer::Loop)
        .Field("HideWhenDone", &AnimPlayer::HideWhenDone)
        .Field("PlayAwake", &AnimPlayer::PlayAwake)
        .Field("ShowFirst", &AnimPlayer::ShowFirst);
}

void AnimPlayer::Awake() {
    imgComponent = GetComponent<engine::Image>();
    spriteRender = GetComponent<engine::SpriteRenderer>();
    if (imgComponent && spriteRender) {
        engine::Log::Error("存在冲突组件：" + owner().name() + " (SpriteRenderer) 与 " + owner().name() + " (Image)");
    }
    if (imgComponent)
        start = imgComponent->sprite();
    else if (spriteRender)
        start = spriteRender->sprite();
}

void AnimPlayer::OnEnable() {
    Show(start);
    isPlay = false;
    isPause = false;
    if (PlayAwake) Play(nullptr);
}

void AnimPlayer::Play(std::function<void()> call) {
    if (routine_) StopRoutine(routine_);
    routine_ = 0;
    callback = std::move(call);
    routine_ = StartRoutine(PlayRoutine());
}

void AnimPlayer::SetFrame(int frame) {
    Frame = frame;
    wait = IntervalOf(frame);
}

void AnimPlayer::Pause() {
    isPause = true;
    wait = kPauseSeconds;
}

void AnimPlayer::UnPause() {
    isPause = false;
    wait = IntervalOf(Frame);
    // A play standing in the long pause wait would otherwise stay frozen
    // for a million seconds after the player resumed it.
    if (waitLength_ >= kPauseSeconds) waitLength_ = wait;
}

engine::Routine AnimPlayer::Wait() {
    waitStart_ = engine::Time::timeAsDouble();
    waitLength_ = wait;
    co_await engine::WaitUntil{[this] {
        // The same slack as the engine's timed waits: float frame times drift.
        return engine::Time::timeAsDouble() >= waitStart_ + waitLength_ - 1e-6;
    }};
}

engine::Routine AnimPlayer::PlayRoutine() {
    wait = IntervalOf(Frame);
    if (Sprites.empty()) co_return;
    isPlay = true;
    while (true) {
        for (std::size_t i = 0; i < Sprites.size(); ++i) {
            if (Sprites[i]) Show(Sprites[i]);
            co_await Wait();
        }
        // A list emptied by a script during a looping play ends it: looping
        // over nothing would never wait.
        if (!Loop || Sprites.empty()) break;
    }
    isPlay = false;
    co_await Wait();
    // Copied: the callback may start a new play, which replaces it.
    if (auto call = callback) call();
    if (ShowFirst) Show(start);
    owner().SetActive(!HideWhenDone);
}

void AnimPlayer::Show(const engine::SpritePtr& sprite) {
    if (imgComponent)
        imgComponent->SetSprite(sprite);
    else if (spriteRender)
        spriteRender->SetSprite(sprite);
}

}  // namespace tideshell
