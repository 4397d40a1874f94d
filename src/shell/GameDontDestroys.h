#pragma once
// GameDontDestroys: the list of objects marked to survive scene loads, so
// that they can be destroyed together (restart). Main thread only.
#include <vector>

#include "engine/GameObject.h"

namespace tideshell {

class GameDontDestroys {
public:
    // Created on first access.
    static GameDontDestroys& Instance();

    // Marks the object to survive scene loads and appends it to the list.
    void DontDestroyOnLoad(const engine::Ref<engine::GameObject>& gameObject);
    // Destroys every listed object that is still alive, in list order (at
    // the end of the frame, as every destroy), then empties the list.
    void DestroyAll();

    const std::vector<engine::Ref<engine::GameObject>>& dontdestroyObjects() const { return dontdestroyObjects_; }

private:
    GameDontDestroys() = default;
    std::vector<engine::Ref<engine::GameObject>> dontdestroyObjects_;
};

}  // namespace tideshell
