#pragma once
// The time source of the process: real for the executable, manual for tests
// so that frame-exact behaviour is tested without sleeping.
#include <atomic>
#include <cstdint>
#include <memory>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds since an arbitrary origin.
    virtual double Seconds() const = 0;

    // The clock in force (a RealClock until one is installed). Main thread.
    static Clock& Current();
    // Installs clock (nullptr: a fresh RealClock) and returns the previous one.
    static std::shared_ptr<Clock> Install(std::shared_ptr<Clock> clock);
    // The 32-bit millisecond tick of the clock in force; wraps at 2^32.
    static std::uint32_t TickMilliseconds();
};

class RealClock final : public Clock {
public:
    RealClock();
    double Seconds() const override;
private:
    double origin_;
};

// Advanced only by hand. Thread-safe reads.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double startSeconds = 0.0) : seconds_(startSeconds) {}
    double Seconds() const override;
    void Advance(double seconds);
    void Set(double seconds);
private:
    std::atomic<double> seconds_;
};

// Installs a ManualClock for the lifetime of the scope and puts the previous
// clock back afterwards (tests).
class ScopedManualClock {
public:
    explicit ScopedManualClock(double startSeconds = 0.0);
    ~ScopedManualClock();
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
    ManualClock& clock() { return *clock_; }
    void Advance(double seconds) { clock_->Advance(seconds); }
private:
    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<Clock> previous_;
};

}  // namespace engine
