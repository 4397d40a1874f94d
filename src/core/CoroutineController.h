#pragma once
// CoroutineController: the persistent host on which code that is no
// component itself runs timed routines (click locks, ...):
//     CoroutineController::Instance()->StartRoutine(MyRoutine());
// It lives on "DDOLGameObject", so its routines survive scene loads and the
// objects that started them. Main thread only.
#include "core/DDOLSingleton.h"

namespace tideshell {

class CoroutineController final : public DDOLSingleton<CoroutineController> {
    ENGINE_COMPONENT(CoroutineController, DDOLSingleton<CoroutineController>)
public:
    CoroutineController() = default;
};

}  // namespace tideshell
