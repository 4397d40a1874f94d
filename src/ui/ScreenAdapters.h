#pragma once
// Screen adaptation of a UI designed for the reference screen
// SysDefines::WIDTH x HEIGHT (1920 x 1080, landscape):
//   AdapterCanvasResolution  the canvas root scales by s = min(w / 1920,
//                            h / 1080) and spans the whole screen in
//                            reference units (size w / s x h / s);
//   BackgroundAutoAdapt      a background scales to cover the screen
//                            without borders (the aspect ratio quotient,
//                            never below 1);
//   AdapterNoBorderScale     an element scales uniformly to cover its
//                            parent's rectangle.
// Each adapts once when created (the no-border one before its first frame),
// and again when an object pool asks (IAdapter). A zero screen, reference
// or rectangle size leaves the scale as it is, never infinite or NaN.
// Main thread only.
#include "assets/IAdapter.h"
#include "engine/Component.h"

namespace tideshell {

class AdapterCanvasResolution final : public engine::Behaviour, public IAdapter {
    ENGINE_COMPONENT(AdapterCanvasResolution, engine::Behaviour)
public:
    AdapterCanvasResolution() = default;
    // The reference size, taken from SysDefines at first use.
    static float ResolutionWidth();
    static float ResolutionHeight();
    void AdaptOnce() override;

protected:
    void Awake() override { AdaptOnce(); }
};

class BackgroundAutoAdapt final : public engine::Behaviour, public IAdapter {
    ENGINE_COMPONENT(BackgroundAutoAdapt, engine::Behaviour)
public:
    BackgroundAutoAdapt() = default;
    void AdaptOnce() override;

protected:
    void Awake() override { AdaptOnce(); }
};

class AdapterNoBorderScale final : public engine::Behaviour, public IAdapter {
    ENGINE_COMPONENT(AdapterNoBorderScale, engine::Behaviour)
public:
    AdapterNoBorderScale() = default;
    void AdaptOnce() override;

protected:
    void Start() override { AdaptOnce(); }
};

}  // namespace tideshell
