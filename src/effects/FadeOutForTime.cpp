/*
 * Lowers a material float by keeping a running value of its own and writing that to the material,
 * which is read just once, in Start. Start finds the material and saves the original value.
 * Restart, shared by Start and OnEnable, rewinds value and clock, and Update then waits and
 * lowers.
 */
#include "effects/FadeOutForTime.h"

#include "engine/Fields.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/render/Renderer.h"

namespace tideshell {

void FadeOutForTime::DescribeType(engine::ComponentTypeBuilder<FadeOutForTime>& type) {
    type.Field("m_DelayTime", &FadeOutForTime::m_DelayTime)
        .Field("m_Fadeout", &FadeOutForTime::m_Fadeout)
        .Field("m_PropertyName", &FadeOutForTime::m_PropertyName)
        .Field("m_EndTime", &FadeOutForTime::m_EndTime);
}

void FadeOutForTime::Start() {
    if (const auto renderer = GetComponent<engine::Renderer>()) {
        for (const auto& material : renderer->materials()) {
            if (material && material->HasProperty(m_PropertyName)) {
                mat = material;
                break;
            }
        }
    }
    if (mat) fDistortionOld = mat->GetFloat(m_PropertyName);
    Restart();
}

void FadeOutForTime::OnEnable() { Restart(); }

void FadeOutForTime::Restart() {
    fDistortion = fDistortionOld;
    if (mat) mat->SetFloat(m_PropertyName, fDistortion);
    fStartTime = engine::Time::time();
}

void FadeOutForTime::Update() {
    if (!mat || engine::Time::time() - fStartTime <= m_DelayTime) return;
    // With the default m_Fadeout this is 0.5 * 150 = 75 per second, so a value of 150 takes two
    // seconds to reach 0.
    fDistortion -= m_Fadeout * engine::Time::deltaTime() * 150;
    // The floor holds: the value never goes below m_EndTime.
    if (fDistortion < m_EndTime) fDistortion = m_EndTime;
    mat->SetFloat(m_PropertyName, fDistortion);
}

}  // namespace tideshell
