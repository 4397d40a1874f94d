/*
 * Closes the window on button release and greys or restores a whole subtree. SetGrey walks the
 * transforms and hands each object to GreyOne, which keeps earlier materials and colours in the
 * window's three maps and reads them back on restore. GetGrayMat supplies the one material the
 * greyed graphics share.
 */
#include "ui/LuaWnd.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Shader.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace tideshell {
namespace {

constexpr engine::Color kGreyOutline{0.4f, 0.4f, 0.4f, 1};

}  // namespace

void LuaWnd::DescribeType(engine::ComponentTypeBuilder<LuaWnd>& type) {
    type.Field("orderInLayer", &LuaWnd::orderInLayer)
        .Field("escapeClose", &LuaWnd::escapeClose)
        .Field("isAudio", &LuaWnd::isAudio);
}

void LuaWnd::OnBtnRelease(engine::PointerEventData&) { Close(); }

// A failed shader lookup is not cached, so a later call searches, and logs, again. grayMat_ keeps
// the ownership; callers only get a Ref.
engine::Ref<engine::Material> LuaWnd::GetGrayMat() {
    if (grayMat_) return engine::Ref<engine::Material>(grayMat_.get());
    auto shader = engine::Shader::Find(kGrayShader);
    if (!shader) {
        engine::Log::Info("null");
        return {};
    }
    grayMat_ = engine::Material::Create(shader);
    return engine::Ref<engine::Material>(grayMat_.get());
}

void LuaWnd::SetGrey(const engine::Ref<engine::Transform>& trans, bool isgrey) {
    if (!trans) return;
    // Depth first in child order, over a snapshot of each level.
    std::vector<engine::Ref<engine::Transform>> pending{trans};
    while (!pending.empty()) {
        engine::Ref<engine::Transform> current = pending.back();
        pending.pop_back();
        if (!current) continue;
        GreyOne(current->owner(), isgrey);
        // The stack pops from the back, so children go in last to first: children 0, 1, 2 are
        // pushed as 2, 1, 0, and child 0 with its subtree is handled before child 1.
        for (int i = current->childCount() - 1; i >= 0; --i) pending.push_back(current->GetChild(i));
    }
}

void LuaWnd::GreyOne(engine::GameObject& object, bool isgrey) {
    if (auto skeleton = object.GetComponent<engine::SkeletonGraphic>()) {
        if (isgrey) {
            osteoMatDic.try_emplace(skeleton, skeleton->materialRef());
            skeleton->SetMaterial(GetGrayMat());
            skeleton->SetMaterialDirty();
        } else if (auto it = osteoMatDic.find(skeleton); it != osteoMatDic.end()) {
            skeleton->SetMaterial(it->second);
        }
    }
    if (auto image = object.GetComponent<engine::Image>()) {
        if (isgrey) {
            image->SetMaterial(GetGrayMat());
            image->SetMaterialDirty();
        } else {
            image->SetMaterial(nullptr);
        }
    }
    if (auto text = object.GetComponent<engine::Text>()) {
        engine::Ref<engine::GameObject> key(&object);
        if (isgrey) {
            // try_emplace leaves an existing entry alone. A red text greyed twice stores red once;
            // the second call does not overwrite it with white, so restoring gives red.
            textColorDic.try_emplace(key, text->color());
            text->SetColor(engine::Color::white());
        } else if (auto it = textColorDic.find(key); it != textColorDic.end()) {
            text->SetColor(it->second);
        }
    }
    // Outlines arrive here as Shadow too. Their colours are keyed by effect, not by object, since
    // one object can carry several.
    for (const auto& effect : object.GetComponents<engine::Shadow>()) {
        if (!effect->isOutline()) {
            effect->SetEnabled(!isgrey);
        } else if (isgrey) {
            outlineColorDic.try_emplace(effect, effect->effectColor);
            effect->effectColor = kGreyOutline;
        } else if (auto it = outlineColorDic.find(effect); it != outlineColorDic.end()) {
            effect->effectColor = it->second;
        }
    }
}

}  // namespace tideshell
