/*
 * Start attaches a completion listener to each skeleton animation that is set, launches a
 * coroutine for the sound and returns without waiting for any of them. The later steps go through
 * engine::Ref handles that are tested at the time of use, since the objects behind them may be
 * gone by then.
 */
#include "shell/OpeningAnimation.h"

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "shell/HotUpdateWnd.h"
#include "tasks/TimerCore.h"

namespace tideshell {

void OpeningAnimation::DescribeType(engine::ComponentTypeBuilder<OpeningAnimation>& type) {
    type.Field("osteo1", &OpeningAnimation::osteo1)
        .Field("osteo2", &OpeningAnimation::osteo2)
        .Field("hotUpdateWnd", &OpeningAnimation::hotUpdateWnd)
        .Field("audioSource", &OpeningAnimation::audioSource);
}

void OpeningAnimation::Start() {
    engine::QualitySettings::SetVSyncCount(2);
    engine::Application::SetTargetFrameRate(30);
    if (auto first = osteo1.Get()) {
        engine::Ref<engine::SkeletonAnimation> animation = osteo1;
        first->AddCompleteListener([animation](engine::TrackEntry&) {
            if (animation) engine::Destroy(animation->gameObject());
        });
    }
    if (auto second = osteo2.Get()) {
        engine::Ref<engine::SkeletonAnimation> animation = osteo2;
        engine::Ref<OpeningAnimation> self(this);
        second->AddCompleteListener([animation, self](engine::TrackEntry&) {
            auto opening = self.Get();
            // A looping or repeated completion must not start the boot twice.
            if (!opening || opening->IsDestroyPending()) return;
            if (animation) engine::Destroy(animation->gameObject());
            // The opening is still read on the next line, so this relies on destruction being
            // pending rather than immediate. The pending state is also what makes a second
            // completion return early above.
            engine::Destroy(opening->gameObject());
            if (auto wnd = opening->hotUpdateWnd.Get()) wnd->StartHotUpdate();
        });
    }
    // Dropping the returned awaiter does not stop the routine: its suspended frame is held as a
    // waiter of the delay.
    PlaySoundLater();
}

GameAwaiter<> OpeningAnimation::PlaySoundLater() {
    // Taken before the suspension, because the component may be destroyed during the delay; after
    // it, members are reached through self and not through this.
    engine::Ref<OpeningAnimation> self(this);
    GameAwaiter<> delay = TimerCore::Delay(0.1f);
    co_await delay;
    if (!self) co_return;
    if (auto source = self->audioSource.Get()) source->Play();
}

}  // namespace tideshell
