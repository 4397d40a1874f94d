#pragma once
// Sprites named "<prefix><i>" with distinct sizes, and a recorder of the
// sprite an image shows after each frame (tests of the frame animations).
#include <memory>
#include <string>
#include <vector>

#include "engine/EngineTestScope.h"
#include "engine/Time.h"
#include "engine/ui/Sprite.h"

namespace tideshell::testing_ui {

inline std::vector<engine::SpritePtr> SpriteSheet(const std::string& prefix, int count) {
    std::vector<engine::SpritePtr> sheet;
    for (int i = 0; i < count; ++i)
        sheet.push_back(std::make_shared<engine::Sprite>(prefix + std::to_string(i), 10.0f + i, 20.0f + i));
    return sheet;
}

struct Shown {
    std::string sprite;
    double time;
};

// Steps frames of `step` seconds until `until` and notes every change of
// what `current` answers, with the game time of the frame.
template <class Current>
std::vector<Shown> Record(engine::EngineTestScope& scope, double step, double until, Current current) {
    std::vector<Shown> shown;
    std::string last = current();
    while (engine::Time::timeAsDouble() < until - 1e-9) {
        scope.Step(step);
        std::string now = current();
        if (now != last) shown.push_back({now, engine::Time::timeAsDouble()});
        last = now;
    }
    return shown;
}

inline std::vector<std::string> Names(const std::vector<Shown>& shown) {
    std::vector<std::string> names;
    for (const auto& s : shown) names.push_back(s.sprite);
    return names;
}

}  // namespace tideshell::testing_ui
