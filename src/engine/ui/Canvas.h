#pragma once
// Canvas: the root of a group of UI controls that draw and receive pointer
// events together. A canvas below another canvas draws with its parent's
// order unless its sorting override is on. Main thread only.
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Canvas : public Behaviour {
    ENGINE_COMPONENT(Canvas, Behaviour)
public:
    enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

    Canvas() = default;

    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool value) { overrideSorting_ = value; }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float distance) { planeDistance_ = distance; }
    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode) { renderMode_ = mode; }

    // The camera that shows a canvas not drawn as an overlay.
    const Ref<Camera>& worldCamera() const { return worldCamera_; }
    void SetWorldCamera(Ref<Camera> camera) { worldCamera_ = std::move(camera); }
    // The camera pointer events over this canvas are seen through: its root
    // canvas's world camera, empty for an overlay (screen points are then
    // world x, y).
    Ref<Camera> eventCamera() const;

    // No enabled canvas above it.
    bool isRootCanvas() const;
    // The order it draws and is ray-cast with: its own when it is a root or
    // overrides sorting, else its nearest enclosing canvas's.
    int renderOrder() const;

    static void DescribeType(ComponentTypeBuilder<Canvas>& type);

private:
    const Canvas* ParentCanvas() const;
    bool overrideSorting_ = false;
    int sortingOrder_ = 0;
    float planeDistance_ = 100;
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera_;
};

}  // namespace engine
