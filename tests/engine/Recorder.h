/*
 * Recorder appends "label.hook" to a journal shared by all recorders, so one list shows how hooks
 * of different objects interleave. A test attaches recorders with AddRecorder, runs the engine,
 * then compares what TakeJournal returns.
 */
#pragma once
// A behaviour that records its hooks into a shared journal, for order tests.
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace enginetest {

// Being inline, the function has one static vector for the whole program, whichever source files
// include it.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

class Recorder : public engine::Behaviour {
    ENGINE_COMPONENT(Recorder, engine::Behaviour)
public:
    std::string label = "?";
    // Optional actions run inside a hook (destroy another object, ...).
    std::function<void()> onUpdate;
    std::function<void()> onAwake;

    static void DescribeType(engine::ComponentTypeBuilder<Recorder>& type) { type.Field("label", &Recorder::label); }

protected:
    void Note(const char* hook) { Journal().push_back(label + "." + hook); }
    void Awake() override {
        Note("Awake");
        if (onAwake) onAwake();
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationQuit() override { Note("OnApplicationQuit"); }
};

// Journal entries since the last call.
inline std::vector<std::string> TakeJournal() {
    auto out = std::move(Journal());
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
    Journal().clear();
    return out;
}

inline engine::Ref<Recorder> AddRecorder(const engine::Ref<engine::GameObject>& go, std::string label) {
    // The label is set only after the component is added, so a hook that runs inside AddComponent
    // is noted under "?".
    auto r = go->AddComponent<Recorder>();
    r->label = std::move(label);
    return r;
}

}  // namespace enginetest
