#pragma once
// Restarts the game in place: added to the main canvas's object, it acts
// before its first frame (in Awake) and leaves the process with no
// controller, no windows, no connection, no Lua host and no loaded content,
// then loads the scene "Empty", which starts the application again.
// Main thread.
#include <string>

#include "engine/Component.h"

namespace tideshell {

class RestartGameComponent : public engine::Behaviour {
    ENGINE_COMPONENT(RestartGameComponent, engine::Behaviour)
public:
    static constexpr const char* kEmptySceneName = "Empty";

    // The whole restart sequence; Awake runs it.
    static void Restart();

protected:
    void Awake() override;
};

// The "Empty" scene's one component: loads the start-up scene in its first
// frame, which boots the application again.
class RestartLauncher : public engine::Behaviour {
    ENGINE_COMPONENT(RestartLauncher, engine::Behaviour)
public:
    static void DescribeType(engine::ComponentTypeBuilder<RestartLauncher>& type);
    std::string startScene = "Start";

protected:
    void Update() override;

private:
    bool launched_ = false;
};

}  // namespace tideshell
