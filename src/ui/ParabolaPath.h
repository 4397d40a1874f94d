#pragma once
// ParabolaPath: a flight from start to end over a top `height` above the
// higher of the two, under gravity (negative: pointing down). Init works out
// the rise and fall times and the start velocity; positions follow the
// parabola, exactly start at time 0 and exactly end at totalTime.
//
// A path that cannot exist (gravity zero or pointing up, or a flight of no
// duration: start equal to end with no height) is refused: Init logs an
// error and answers false, and the path keeps resting at start (times zero,
// no velocity), so callers never see NaN positions.
//
// ParabolaPathUtils flies its own object from its local position to
// `target` once SetStart is called, one step per frame, and calls back when
// it lands. Main thread only.
#include <functional>

#include "engine/Component.h"
#include "engine/Math.h"

namespace tideshell {

class ParabolaPath {
public:
    ParabolaPath() = default;

    bool Init(engine::Vector3 start, engine::Vector3 end, float height, float gravity);

    engine::Vector3 start() const { return m_start; }
    engine::Vector3 end() const { return m_end; }
    float height() const { return m_height; }
    float gravity() const { return m_gravity; }
    float upTime() const { return m_upTime; }
    float downTime() const { return m_downTime; }
    float totalTime() const { return m_totalTime; }
    engine::Vector3 top() const { return GetPosition(m_upTime); }
    engine::Vector3 velocityStart() const { return m_velocityStart; }
    engine::Vector3 position() const { return m_position; }
    engine::Vector3 velocity() const { return GetVelocity(m_time); }
    float time() const { return m_time; }
    // Clamped to [0, totalTime] when isClampStartEnd; moves position.
    void SetTime(float time);

    engine::Vector3 GetPosition(float time) const;
    engine::Vector3 GetVelocity(float time) const;

    bool isClampStartEnd = false;

private:
    engine::Vector3 m_start{};
    engine::Vector3 m_end{};
    float m_height = 0;
    float m_gravity = 0;
    float m_upTime = 0;
    float m_downTime = 0;
    float m_totalTime = 0;
    engine::Vector3 m_velocityStart{};
    engine::Vector3 m_position{};
    float m_time = 0;
};

class ParabolaPathUtils final : public engine::Behaviour {
    ENGINE_COMPONENT(ParabolaPathUtils, engine::Behaviour)
public:
    ParabolaPathUtils() = default;

    // Starts the flight from the object's local position (nothing when the
    // path is refused).
    void SetStart();

    engine::Vector3 target{};
    float height = 16;
    float gravity = -1000;
    ParabolaPath path;
    bool isplay = false;
    std::function<void()> callback;

    static void DescribeType(engine::ComponentTypeBuilder<ParabolaPathUtils>& type) {
        type.Field("target", &ParabolaPathUtils::target)
            .Field("height", &ParabolaPathUtils::height)
            .Field("gravity", &ParabolaPathUtils::gravity);
    }

protected:
    void Update() override;
};

}  // namespace tideshell
