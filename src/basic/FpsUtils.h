#pragma once
// FpsUtils: frame-rate statistics over the engine's unscaled frame times.
// Its owner calls Update once per frame. A frame that took no time (a
// paused or manual clock) is skipped: it would give an infinite rate.
// Main thread only.
#include <cstdint>
#include <vector>

namespace tideshell::BasicLib {

class FpsUtils {
public:
    // Keeps the smallest power of two >= averageSamples (at least 1) of
    // per-frame rates for the average.
    explicit FpsUtils(int averageSamples);

    void Update();
    // The same with a given frame time (seconds).
    void Update(float dt);

    float CurrentFPS() const { return m_currentFps; }
    float AverageFPS() const { return m_avgFps; }
    // Milliseconds per frame over the last second.
    float FPS_Time() const { return m_msTime; }
    // Frames per second over the last second.
    int CurrentIntFPS() const { return m_currentIntFps; }
    float MinFPS() const { return m_minFps; }
    float MaxFPS() const { return m_maxFps; }
    int SampleCapacity() const { return m_avgFpsSamplesCapacity; }

private:
    float m_currentFps = 0;
    float m_avgFps = 0;
    float m_minFps = 0;
    float m_maxFps = 0;
    std::vector<float> m_averageFpsSamples;
    int m_avgFpsSamplesCapacity = 1;
    int m_avgFpsSamplesCount = 0;
    int m_timeToResetMinMaxFps = 10;
    int m_indexSample = 0;
    int m_frameCount = 0;
    float m_updateRate = 1;
    int m_currentIntFps = 0;
    float m_timeToResetMinFpsPassed = 0;
    float m_timeToResetMaxFpsPassed = 0;
    float unscaledDeltaTime = 0;
    float m_deltaTime = 0;
    float m_msTime = 0;
};

}  // namespace tideshell::BasicLib
