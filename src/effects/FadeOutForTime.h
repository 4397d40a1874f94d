#pragma once
// FadeOutForTime (scripts: Launch.FadeOutForTime): after m_DelayTime
// seconds, lowers one float of its renderer's material (a distortion
// strength, "_BumpAmt" by default) by m_Fadeout * 150 per second down to
// m_EndTime, where it stays. Each enabling writes the original value back
// and starts over. The material is the first of the renderer's own copies
// that has the property; without one nothing happens. Main thread only.
#include <string>

#include "engine/Component.h"
#include "engine/bundle/Material.h"

namespace tideshell {

class FadeOutForTime : public engine::Behaviour {
    ENGINE_COMPONENT(FadeOutForTime, engine::Behaviour)
public:
    float m_DelayTime = 2;
    float m_Fadeout = 0.5f;
    std::string m_PropertyName = "_BumpAmt";
    float m_EndTime = 0;
    engine::Ref<engine::Material> mat;
    float fDistortionOld = 0;
    float fDistortion = 0;
    float fStartTime = 0;

    static void DescribeType(engine::ComponentTypeBuilder<FadeOutForTime>& type);

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    void Restart();
};

}  // namespace tideshell
