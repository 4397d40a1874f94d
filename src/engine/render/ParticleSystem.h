#pragma once
// ParticleSystem: the smallest honest model of a particle emitter. Nothing
// is drawn; what scripts and effects look at is simulated: the play state,
// the simulation time, the main module's values and the live particles.
//
// Simulation (each frame while playing, and while stopped with particles
// still alive; never while paused), with dt = frame time x simulationSpeed:
//   - the start delay runs down first; the system's time does not advance
//     before it is over;
//   - live particles age by dt and die once they reach startLifetime;
//   - while emitting, emission.rateOverTime x dt particles are born (the
//     fractions add up across frames), never more than maxParticles alive;
//   - time advances by dt; at duration a looping system starts over from
//     the remainder, a non-looping one stops emitting.
// Play starts a stopped system from time 0 (its delay again) and resumes a
// paused one. Stop ends emitting (the live particles age out), Clear removes
// the live particles, Pause freezes everything. With withChildren (the
// default) each call also reaches the particle systems below the object.
// A system with playOnAwake plays from its Awake.
// Main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class ParticleSystem : public Behaviour {
    ENGINE_COMPONENT(ParticleSystem, Behaviour)
public:
    struct MainModule {
        float duration = 5;
        bool loop = true;
        float startDelay = 0;
        float startLifetime = 5;
        float startSpeed = 5;
        float startSize = 1;
        Color startColor = Color::white();
        float simulationSpeed = 1;
        bool playOnAwake = true;
        int maxParticles = 1000;
        static void DescribeRecord(RecordBuilder<MainModule>& record);
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10;
        static void DescribeRecord(RecordBuilder<EmissionModule>& record);
    };

    ParticleSystem() = default;

    MainModule main;
    EmissionModule emission;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    void Clear(bool withChildren = true);
    void Pause(bool withChildren = true);
    // Adds count particles now (up to maxParticles), whatever the state.
    void Emit(int count);

    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }
    // Not playing and no particle left.
    bool isStopped() const { return state_ == State::Stopped && ages_.empty(); }
    bool isEmitting() const { return state_ == State::Playing && emitting_; }
    // Seconds into the current cycle (0..duration).
    float time() const { return time_; }
    void SetTime(float seconds);
    int particleCount() const { return static_cast<int>(ages_.size()); }
    // Particles born since the last Play from stopped.
    long long emittedCount() const { return emitted_; }

    static void DescribeType(ComponentTypeBuilder<ParticleSystem>& type);

protected:
    void Awake() override;
    void Update() override;

private:
    enum class State { Stopped, Playing, Paused };
    template <class F>
    void ForEach(bool withChildren, F&& action);
    void Simulate(float dt);
    void Spawn(int count);

    State state_ = State::Stopped;
    bool emitting_ = false;
    float time_ = 0;
    float delayLeft_ = 0;
    float pendingBirths_ = 0;
    long long emitted_ = 0;
    std::vector<float> ages_;
};

}  // namespace engine
