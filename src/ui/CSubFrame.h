#pragma once
// CSubFrame: a panel that fills itself with sub-panels from templates.
// When created it loads, in order, the template of each Frame (FrameName
// with "." turned into "/", plus ".prefab", through the asset bundles) and
// instantiates it under itself at world position zero without rotation; a
// frame whose template cannot be loaded is logged and skipped, the others
// still load. When destroyed it destroys all its children. Main thread only.
#include <string>
#include <vector>

#include "engine/Component.h"

namespace tideshell {

struct Frame {
    int SubIndex = 0;
    std::string FrameName;
    static void DescribeRecord(engine::RecordBuilder<Frame>& record);
};

class CSubFrame : public engine::Behaviour {
    ENGINE_COMPONENT(CSubFrame, engine::Behaviour)
public:
    CSubFrame() = default;

    std::vector<Frame> m_Frames;

    void LoadSubPanel();
    // The first frame with that SubIndex, or null.
    const Frame* GetFrameByIndex(int index) const;
    // The template path a frame name stands for.
    static std::string TemplatePath(const std::string& frameName);

    static void DescribeType(engine::ComponentTypeBuilder<CSubFrame>& type);

protected:
    void Awake() override { LoadSubPanel(); }
    void OnDestroy() override;
};

}  // namespace tideshell
