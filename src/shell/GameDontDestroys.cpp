#include "shell/GameDontDestroys.h"

#include <memory>

namespace tideshell {

GameDontDestroys& GameDontDestroys::Instance() {
    static std::unique_ptr<GameDontDestroys> mInstance(new GameDontDestroys());
    return *mInstance;
}

void GameDontDestroys::DontDestroyOnLoad(const engine::Ref<engine::GameObject>& gameObject) {
    engine::DontDestroyOnLoad(gameObject);
    dontdestroyObjects_.push_back(gameObject);
}

void GameDontDestroys::DestroyAll() {
    // Handles of objects destroyed elsewhere test as destroyed and are skipped.
    for (const auto& object : dontdestroyObjects_)
        if (object) engine::Destroy(object);
    dontdestroyObjects_.clear();
}

}  // namespace tideshell
