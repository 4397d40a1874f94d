/*
 * Computes a ballistic arc in closed form and moves an object along it. Init derives the times and
 * start velocity that GetPosition and GetVelocity evaluate for a given time, so frame rate does
 * not bend the curve. ParabolaPathUtils advances the path's clock in Update and copies the
 * resulting position to its transform.
 */
#include "ui/ParabolaPath.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace tideshell {

bool ParabolaPath::Init(engine::Vector3 start, engine::Vector3 end, float height, float gravity) {
    const float top = std::max(start.y, end.y) + height;
    const bool downward = gravity < 0 && std::isfinite(gravity);
    // Time to fall a distance d from rest is sqrt(2d / -gravity), and the rise takes as long as
    // the same fall. From y 0 to y 15 with height 5 and gravity -10, the top is 20, the rise 2
    // seconds and the fall 1. A negative height can put the top below a point, and the resulting
    // NaN is refused below.
    const float up = downward ? std::sqrt(-2.0f / gravity * (top - start.y)) : 0.0f;
    const float down = downward ? std::sqrt(-2.0f / gravity * (top - end.y)) : 0.0f;
    if (!downward || !std::isfinite(up) || !std::isfinite(down) || up + down <= 0) {
        engine::Log::Error("ParabolaPath: no flight from (" + std::to_string(start.x) + ", " + std::to_string(start.y) +
                           ", " + std::to_string(start.z) + ") with height " + std::to_string(height) +
                           " under gravity " + std::to_string(gravity) + "; it needs gravity below zero and a top above a point");
        *this = ParabolaPath{};
        m_start = m_end = m_position = start;
        return false;
    }
    m_start = start;
    m_end = end;
    m_height = height;
    m_gravity = gravity;
    m_upTime = up;
    m_downTime = down;
    m_totalTime = up + down;
    m_velocityStart = {(end.x - start.x) / m_totalTime, -m_upTime * gravity, (end.z - start.z) / m_totalTime};
    m_position = start;
    m_time = 0;
    return true;
}

engine::Vector3 ParabolaPath::GetPosition(float time) const {
    if (time == 0 || m_totalTime <= 0) return m_start;
    // The end is returned as given, free of the rounding the formula would add.
    if (time == m_totalTime) return m_end;
    return m_start + m_velocityStart * time + engine::Vector3{0, m_gravity * time * time / 2, 0};
}

engine::Vector3 ParabolaPath::GetVelocity(float time) const {
    if (time == 0) return m_velocityStart;
    return m_velocityStart + engine::Vector3{0, m_gravity * time, 0};
}

void ParabolaPath::SetTime(float time) {
    if (isClampStartEnd) time = std::clamp(time, 0.0f, m_totalTime);
    m_time = time;
    m_position = GetPosition(time);
}

void ParabolaPathUtils::SetStart() {
    path = ParabolaPath{};
    if (!path.Init(transform()->localPosition(), target, height, gravity)) return;
    // Clamping makes the last step stop exactly at totalTime, so the object lands on target
    // however long the frame was.
    path.isClampStartEnd = true;
    isplay = true;
}

void ParabolaPathUtils::Update() {
    if (!isplay) return;
    path.SetTime(path.time() + engine::Time::deltaTime());
    transform()->SetLocalPosition(path.position());
    if (path.time() < path.totalTime()) return;
    // Cleared before the callback, so the callback can start another flight with SetStart.
    isplay = false;
    if (callback) callback();
}

}  // namespace tideshell
