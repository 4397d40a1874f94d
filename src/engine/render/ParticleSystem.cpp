/*
 * Simulates particles as a plain list of ages, so birth appends a zero and death erases an entry.
 * Play, Stop, Clear and Pause change state through ForEach, on this system alone or on those found
 * below its object too. Update then turns frame time into a scaled step for Simulate, which runs
 * down the delay, ages, removes, emits and advances the clock in that order.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace engine {

void ParticleSystem::MainModule::DescribeRecord(RecordBuilder<MainModule>& record) {
    record.Field("duration", &MainModule::duration)
        .Field("loop", &MainModule::loop)
        .Field("startDelay", &MainModule::startDelay)
        .Field("startLifetime", &MainModule::startLifetime)
        .Field("startSpeed", &MainModule::startSpeed)
        .Field("startSize", &MainModule::startSize)
        .Field("startColor", &MainModule::startColor)
        .Field("simulationSpeed", &MainModule::simulationSpeed)
        .Field("playOnAwake", &MainModule::playOnAwake)
        .Field("maxParticles", &MainModule::maxParticles);
}

void ParticleSystem::EmissionModule::DescribeRecord(RecordBuilder<EmissionModule>& record) {
    record.Field("enabled", &EmissionModule::enabled).Field("rateOverTime", &EmissionModule::rateOverTime);
}

void ParticleSystem::DescribeType(ComponentTypeBuilder<ParticleSystem>& type) {
    type.Field("main", &ParticleSystem::main).Field("emission", &ParticleSystem::emission);
}

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& action) {
    if (!withChildren) {
        action(*this);
        return;
    }
    for (const auto& system : owner().GetComponentsInChildren<ParticleSystem>(true)) action(*system);
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& s) {
        // Resets the cycle just when starting from Stopped, so a paused system resumes with its
        // time and remaining delay. Particles still alive from an earlier run are kept.
        if (s.state_ == State::Stopped) {
            s.time_ = 0;
            s.delayLeft_ = std::max(0.0f, s.main.startDelay);
            s.pendingBirths_ = 0;
            s.emitted_ = 0;
        }
        s.state_ = State::Playing;
        s.emitting_ = true;
    });
}

// Leaves the ages alone, so Update keeps running until the last particle has died. Stopping a
// paused system also lets its frozen particles age again.
void ParticleSystem::Stop(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& s) {
        s.state_ = State::Stopped;
        s.emitting_ = false;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& s) {
        s.ages_.clear();
        s.pendingBirths_ = 0;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& s) {
        if (s.state_ == State::Playing) s.state_ = State::Paused;
    });
}

void ParticleSystem::Emit(int count) { Spawn(count); }

// Moves the clock without ageing or emitting particles. The inner max keeps the upper bound from
// falling below the lower one, which std::clamp requires.
void ParticleSystem::SetTime(float seconds) { time_ = std::clamp(seconds, 0.0f, std::max(0.0f, main.duration)); }

void ParticleSystem::Awake() {
    // Starts this system alone; those below it decide by their own playOnAwake.
    if (main.playOnAwake) Play(false);
}

void ParticleSystem::Update() {
    if (state_ == State::Paused) return;
    if (state_ == State::Stopped && ages_.empty()) return;
    Simulate(Time::deltaTime() * std::max(0.0f, main.simulationSpeed));
}

void ParticleSystem::Spawn(int count) {
    // Room is 0 when maxParticles was lowered below the live count. With 990 alive of 1000, a
    // count of 25 adds 10; a negative count adds none.
    const int room = std::max(0, main.maxParticles - particleCount());
    const int born = std::clamp(count, 0, room);
    ages_.insert(ages_.end(), static_cast<std::size_t>(born), 0.0f);
    emitted_ += born;
}

void ParticleSystem::Simulate(float dt) {
    if (state_ == State::Playing && delayLeft_ > 0) {
        // The part of the step left after the delay is still simulated: with 0.3 left and a dt of
        // 0.5, the system runs for 0.2.
        const float used = std::min(delayLeft_, dt);
        delayLeft_ -= used;
        dt -= used;
        if (dt <= 0) return;
    }
    const float lifetime = main.startLifetime;
    for (float& age : ages_) age += dt;
    // Removal comes before Spawn so that the dead free their room under maxParticles, and newborns
    // start at age 0 without being aged by this step.
    std::erase_if(ages_, [lifetime](float age) { return age >= lifetime; });
    if (state_ != State::Playing) return;
    if (emitting_ && emission.enabled && emission.rateOverTime > 0) {
        // At rate 10 and dt 0.25 this gives 2.5: two are born and 0.5 carries over. Births that
        // Spawn refuses for lack of room are not carried.
        pendingBirths_ += emission.rateOverTime * dt;
        const float whole = std::floor(pendingBirths_);
        pendingBirths_ -= whole;
        Spawn(static_cast<int>(whole));
    }
    time_ += dt;
    // With a duration of 0 or less the cycle has no end and time keeps growing.
    if (main.duration > 0 && time_ >= main.duration) {
        if (main.loop) {
            time_ = std::fmod(time_, main.duration);
        } else {
            time_ = main.duration;
            emitting_ = false;
        }
    }
    // A system that emits no more is done once its last particle died.
    if (!emitting_ && ages_.empty()) state_ = State::Stopped;
}

}  // namespace engine
