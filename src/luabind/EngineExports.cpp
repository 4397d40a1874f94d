#include "luabind/EngineExports.h"

#include "engine/AsyncOperation.h"
#include "engine/Camera.h"
#include "engine/tween/TweenAnimation.h"
#include "luabind/Luabind.h"

namespace luabind {

void RegisterEngineExports(State& state) {
    Class<engine::AsyncOperation>(state, "Engine.AsyncOperation")
        .Property("isDone", &engine::AsyncOperation::isDone)
        .Property("progress", &engine::AsyncOperation::progress);
    Class<engine::Camera>(state, "Camera")
        .Field("depth", &engine::Camera::depth)
        .Field("orthographic", &engine::Camera::orthographic)
        .Field("orthographicSize", &engine::Camera::orthographicSize)
        .Field("cullingMask", &engine::Camera::cullingMask);
    Class<engine::TweenAnimation>(state, "TweenAnimation")
        .Field("duration", &engine::TweenAnimation::duration)
        .Field("delay", &engine::TweenAnimation::delay)
        .Field("vibrato", &engine::TweenAnimation::vibrato)
        .Function("DOPlay", &engine::TweenAnimation::DOPlay)
        .Function("DOPause", &engine::TweenAnimation::DOPause)
        .Function("DORestart", &engine::TweenAnimation::DORestart)
        .Function("DORewind", &engine::TweenAnimation::DORewind)
        .Function("DOComplete", &engine::TweenAnimation::DOComplete)
        .Function("CreateTween", &engine::TweenAnimation::CreateTween);
}

}  // namespace luabind
