#pragma once
// BaseMeshEffect: a component that changes the mesh of the UI graphic on
// its object each time that mesh is rebuilt (Graphic.h), after the graphic
// filled it. Only enabled effects on active objects run; switching one on or
// off marks the graphic's vertices dirty. Main thread only.
#include "engine/Component.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Graphic;

class BaseMeshEffect : public Behaviour {
    ENGINE_COMPONENT(BaseMeshEffect, Behaviour)
public:
    virtual void ModifyMesh(VertexHelper& vh) = 0;
    // The graphic on the same object, or empty.
    Ref<Graphic> graphic() const;

protected:
    BaseMeshEffect() = default;
    void OnEnable() override { MarkGraphicDirty(); }
    void OnDisable() override { MarkGraphicDirty(); }

private:
    void MarkGraphicDirty() const;
};

}  // namespace engine
