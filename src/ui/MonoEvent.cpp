#include "ui/MonoEvent.h"

namespace tideshell {

int MonoEvent::Event::Add(Callback callback) {
    int id = nextId_++;
    callbacks_.emplace_back(id, std::move(callback));
    return id;
}

void MonoEvent::Event::Remove(int id) {
    std::erase_if(callbacks_, [id](const auto& entry) { return entry.first == id; });
}

void MonoEvent::Event::Invoke(const engine::Ref<engine::GameObject>& go) {
    // Callbacks may add or remove callbacks: run the ones present now.
    auto snapshot = callbacks_;
    for (auto& [id, callback] : snapshot)
        if (callback) callback(go);
}

}  // namespace tideshell
