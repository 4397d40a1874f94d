#pragma once
// FpsDisplayState: the frame-rate and memory readout in the top right
// corner, drawn by the immediate-mode GUI pass while ShowFPS is on. The rate
// is measured over updateInterval seconds of real time; the label is green
// above 30 frames per second, yellow above 15, red otherwise, and reads
//   FPS:<rate, no decimals>
//   TotalAllocated:<MiB>MB
//   TotalReserved:<MiB>MB
//   UnusedReserved:<MiB>MB
// from the engine's memory counters (whole MiB, truncated). Main thread only.
#include <string>

#include "engine/Component.h"
#include "engine/ImmediateGui.h"
#include "engine/Math.h"

namespace tideshell {

class FpsDisplayState : public engine::Behaviour {
    ENGINE_COMPONENT(FpsDisplayState, engine::Behaviour)
public:
    static constexpr engine::Color kGreen{0, 1, 0, 1};
    static constexpr engine::Color kYellow{1, 0.92156863f, 0.015686275f, 1};
    static constexpr engine::Color kRed{1, 0, 0, 1};

    bool ShowFPS = false;
    float updateInterval = 0.1f;
    float lastInterval = 0;
    int frames = 0;
    float fps = 0;

    // The readout as drawn.
    std::string Label() const;
    engine::Color LabelColor() const;

    static void DescribeType(engine::ComponentTypeBuilder<FpsDisplayState>& type);

protected:
    void OnEnable() override;
    void OnDisable() override { drawer_.Reset(); }
    void Start() override;
    void Update() override;

private:
    void OnGUI();

    engine::ImmediateGui::DrawerHandle drawer_;
};

}  // namespace tideshell
