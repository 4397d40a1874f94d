#pragma once
// Implemented by the screen-adaptation components: spawning a pooled object
// asks each one on the fresh instance to adapt once. Main thread.
namespace tideshell {

class IAdapter {
public:
    virtual ~IAdapter() = default;
    virtual void AdaptOnce() = 0;
};

}  // namespace tideshell
