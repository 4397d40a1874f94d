/*
 * Turns frame times into a current rate, a rolling average, one-second figures and extremes that
 * expire. The parameterless Update fetches the engine's time for Update(float), where one dt feeds
 * all of them.
 */
#include "basic/FpsUtils.h"

#include <numeric>

#include "engine/Time.h"

namespace tideshell::BasicLib {

FpsUtils::FpsUtils(int averageSamples) {
    while (m_avgFpsSamplesCapacity < averageSamples) m_avgFpsSamplesCapacity *= 2;
    m_averageFpsSamples.assign(static_cast<std::size_t>(m_avgFpsSamplesCapacity), 0.0f);
}

void FpsUtils::Update() { Update(engine::Time::unscaledDeltaTime()); }

void FpsUtils::Update(float dt) {
    if (!(dt > 0)) return;
    unscaledDeltaTime = dt;
    m_deltaTime += dt;
    ++m_frameCount;
    // 48 frames of 0.021 s add up to 1.008 s, giving 21 ms and, truncated, 47 fps.
    if (m_deltaTime > m_updateRate) {
        m_msTime = m_deltaTime / static_cast<float>(m_frameCount) * 1000.0f;
        m_currentIntFps = static_cast<int>(static_cast<float>(m_frameCount) / m_deltaTime);
        m_frameCount = 0;
        m_deltaTime = 0;
    }

    m_currentFps = 1.0f / dt;
    m_averageFpsSamples[static_cast<std::size_t>(m_indexSample)] = m_currentFps;
    m_indexSample = (m_indexSample + 1) % m_avgFpsSamplesCapacity;
    if (m_avgFpsSamplesCount < m_avgFpsSamplesCapacity) ++m_avgFpsSamplesCount;
    // Until the ring is full only its first m_avgFpsSamplesCount slots hold rates; the zeros
    // behind them would drag the average down.
    m_avgFps = std::accumulate(m_averageFpsSamples.begin(), m_averageFpsSamples.begin() + m_avgFpsSamplesCount, 0.0f) /
               static_cast<float>(m_avgFpsSamplesCount);

    m_timeToResetMinFpsPassed += dt;
    m_timeToResetMaxFpsPassed += dt;
    // After more than 10 s without a new minimum, 0 marks it as unset and the comparison below
    // takes this frame's rate, so the reset must come first.
    if (m_timeToResetMinFpsPassed > static_cast<float>(m_timeToResetMinMaxFps)) {
        m_minFps = 0;
        m_timeToResetMinFpsPassed = 0;
    }
    if (m_timeToResetMaxFpsPassed > static_cast<float>(m_timeToResetMinMaxFps)) {
        m_maxFps = 0;
        m_timeToResetMaxFpsPassed = 0;
    }
    if (m_currentFps < m_minFps || m_minFps <= 0) {
        m_minFps = m_currentFps;
        m_timeToResetMinFpsPassed = 0;
    }
    if (m_currentFps > m_maxFps || m_maxFps <= 0) {
        m_maxFps = m_currentFps;
        m_timeToResetMaxFpsPassed = 0;
    }
}

}  // namespace tideshell::BasicLib
