/*
 * Caches the engine's layer numbers and the hit masks built from them in one lazily created
 * struct. Every accessor goes through N(), so the first call of any of them looks up all the names
 * at once. Masks are filled in later, one by one, when first asked for. The number and m_
 * accessors return references into that struct, so a write through them changes what later callers
 * read.
 */
#include "core/GameLayerDefine.h"

#include "engine/Layers.h"

namespace tideshell {
namespace {

struct Numbers {
    std::int32_t defaultLayer, transparentFx, ignoreRaycast, water, ui, hideUi, fish, bullet, fishSkill, player, item,
        terrain, postprocessing, fishWall, effect;
    // -1 marks a mask not yet computed. It cannot clash with a real mask, which has exactly one
    // bit set while -1 has all of them.
    std::int32_t hitFish = -1, hitWall = -1, hitBullet = -1, hitPlayer = -1;
};

Numbers Read() {
    using engine::LayerMask;
    // The empty braces zero the layer numbers but keep the -1 initialisers of the masks.
    Numbers n{};
    n.defaultLayer = LayerMask::NameToLayer("Default");
    n.transparentFx = LayerMask::NameToLayer("TransparentFX");
    n.ignoreRaycast = LayerMask::NameToLayer("Ignore Raycast");
    n.water = LayerMask::NameToLayer("Water");
    n.ui = LayerMask::NameToLayer("UI");
    n.hideUi = LayerMask::NameToLayer("HideUI");
    n.fish = LayerMask::NameToLayer("Fish");
    n.bullet = LayerMask::NameToLayer("Bullet");
    n.fishSkill = LayerMask::NameToLayer("FishSkill");
    n.player = LayerMask::NameToLayer("Player");
    n.item = LayerMask::NameToLayer("Item");
    n.terrain = LayerMask::NameToLayer("Terrain");
    n.postprocessing = LayerMask::NameToLayer("Postprocessing");
    n.fishWall = LayerMask::NameToLayer("FishWall");
    n.effect = LayerMask::NameToLayer("Effect");
    return n;
}

// Set on first use, as the class's static fields are.
Numbers& N() {
    // The lookup runs once, so the engine's layer table must be filled before the first access;
    // later table changes need Reload.
    static Numbers numbers = Read();
    return numbers;
}

std::int32_t Mask(std::int32_t& stored, std::int32_t layer) {
    // For layer 10 this stores 1024. The shift is done unsigned so that layer 31 sets the top bit
    // without signed overflow.
    if (stored == -1) stored = static_cast<std::int32_t>(1u << (static_cast<std::uint32_t>(layer) & 31u));
    return stored;
}

}  // namespace

std::int32_t& GameLayerDefine::LAYER_DEFAULT() { return N().defaultLayer; }
std::int32_t& GameLayerDefine::LAYER_TRANSPARENTFX() { return N().transparentFx; }
std::int32_t& GameLayerDefine::LAYER_IGNORERAYCAST() { return N().ignoreRaycast; }
std::int32_t& GameLayerDefine::LAYER_WATER() { return N().water; }
std::int32_t& GameLayerDefine::LAYER_UI() { return N().ui; }
std::int32_t& GameLayerDefine::LAYER_HIDEUI() { return N().hideUi; }
std::int32_t& GameLayerDefine::LAYER_FISH() { return N().fish; }
std::int32_t& GameLayerDefine::LAYER_BULLET() { return N().bullet; }
std::int32_t& GameLayerDefine::LAYER_FISH_SKILL() { return N().fishSkill; }
std::int32_t& GameLayerDefine::LAYER_PLAYER() { return N().player; }
std::int32_t& GameLayerDefine::LAYER_ITEM() { return N().item; }
std::int32_t& GameLayerDefine::LAYER_TERRAIN() { return N().terrain; }
std::int32_t& GameLayerDefine::LAYER_POSTPROCESSING() { return N().postprocessing; }
std::int32_t& GameLayerDefine::LAYER_FISH_WALL() { return N().fishWall; }
std::int32_t& GameLayerDefine::LAYER_EFFECT() { return N().effect; }

std::int32_t GameLayerDefine::HitFishLayer() { return Mask(N().hitFish, N().fish); }
std::int32_t GameLayerDefine::HitFishWallLayer() { return Mask(N().hitWall, N().fishWall); }
std::int32_t GameLayerDefine::HitBulletLayer() { return Mask(N().hitBullet, N().bullet); }
std::int32_t GameLayerDefine::HitPlayerLayer() { return Mask(N().hitPlayer, N().player); }

// Writing -1 through these makes the next mask read compute it again from the current layer
// number; another value is returned as it stands.
std::int32_t& GameLayerDefine::m_HitFishLayer() { return N().hitFish; }
std::int32_t& GameLayerDefine::m_HitWallLayer() { return N().hitWall; }
std::int32_t& GameLayerDefine::m_HitBulletLayer() { return N().hitBullet; }
std::int32_t& GameLayerDefine::m_HitPlayerLayer() { return N().hitPlayer; }

// Assigns over the same object, so references handed out earlier stay valid and show the new
// values. Numbers written by callers are lost.
void GameLayerDefine::Reload() { N() = Read(); }

}  // namespace tideshell
