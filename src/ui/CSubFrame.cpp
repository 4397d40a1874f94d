/*
 * Builds child panels from a list of frame names and removes them when the panel is destroyed.
 * LoadSubPanel turns each name into a path, loads the prefab and instantiates it under this
 * transform. GetFrameByIndex searches only the list, so it also finds frames whose template failed
 * to load.
 */
#include "ui/CSubFrame.h"

#include <algorithm>

#include "assets/AssetBundleManager.h"
#include "basic/EngineHelper.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Template.h"

namespace tideshell {

void Frame::DescribeRecord(engine::RecordBuilder<Frame>& record) {
    record.Field("SubIndex", &Frame::SubIndex).Field("FrameName", &Frame::FrameName);
}

void CSubFrame::DescribeType(engine::ComponentTypeBuilder<CSubFrame>& type) { type.Field("m_Frames", &CSubFrame::m_Frames); }

std::string CSubFrame::TemplatePath(const std::string& frameName) {
    std::string path = frameName;
    // The dots are replaced before the extension is added, or its own dot would become a slash
    // too: "shop.Main" gives "shop/Main.prefab".
    std::replace(path.begin(), path.end(), '.', '/');
    return path + ".prefab";
}

void CSubFrame::LoadSubPanel() {
    for (const Frame& frame : m_Frames) {
        const std::string path = TemplatePath(frame.FrameName);
        engine::Ref<engine::PrefabAsset> prefab;
        try {
            prefab = AssetBundleManager::LoadPrefab(path);
        } catch (const std::exception& e) {
            engine::Log::Error("CSubFrame: loading " + path + " failed: " + e.what());
            continue;
        }
        if (!prefab) {
            engine::Log::Error("CSubFrame: no sub-panel template at " + path);
            continue;
        }
        engine::Instantiate(prefab->original(), engine::Vector3{}, engine::Quaternion::identity(), transform());
    }
}

// The result points into m_Frames, so it is valid only until that vector changes or the component
// goes.
const Frame* CSubFrame::GetFrameByIndex(int index) const {
    const auto found = std::find_if(m_Frames.begin(), m_Frames.end(), [index](const Frame& f) { return f.SubIndex == index; });
    return found == m_Frames.end() ? nullptr : &*found;
}

void CSubFrame::OnDestroy() { EngineHelper::ClearChildren(transform()); }

}  // namespace tideshell
