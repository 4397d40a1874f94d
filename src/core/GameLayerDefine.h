#pragma once
// Stable names for the engine's object layers, their numbers and the hit
// masks used by ray-cast hit tests. Main thread only.
#include <cstdint>

namespace tideshell {

class GameLayerDefine {
public:
    static constexpr const char* LAYER_NAME_BULLET = "Bullet";
    static constexpr const char* LAYER_NAME_FISH = "Fish";
    static constexpr const char* LAYER_NAME_FISH_SKILL = "FishSkill";
    static constexpr const char* LAYER_NAME_DEFAULT = "Default";
    static constexpr const char* LAYER_NAME_UI = "UI";
    static constexpr const char* LAYER_NAME_FISH_WALL = "FishWall";
    static constexpr const char* LAYER_NAME_PLAYER = "Player";
    static constexpr const char* LAYER_NAME_ITEM = "Item";
    static constexpr const char* LAYER_NAME_WATER = "Water";
    static constexpr const char* LAYER_NAME_EFFECT = "Effect";
    static constexpr const char* LAYER_NAME_POSTPROCESSING = "Postprocessing";
    static constexpr const char* LAYER_NAME_TERRAIN = "Terrain";
    static constexpr const char* LAYER_NAME_HIDEUI = "HideUI";

    // Layer numbers, read from the engine's layer table by name the first
    // time any of them is used (-1 for a name the table lacks). Writable.
    static std::int32_t& LAYER_DEFAULT();
    static std::int32_t& LAYER_TRANSPARENTFX();
    static std::int32_t& LAYER_IGNORERAYCAST();
    static std::int32_t& LAYER_WATER();
    static std::int32_t& LAYER_UI();
    static std::int32_t& LAYER_HIDEUI();
    static std::int32_t& LAYER_FISH();
    static std::int32_t& LAYER_BULLET();
    static std::int32_t& LAYER_FISH_SKILL();
    static std::int32_t& LAYER_PLAYER();
    static std::int32_t& LAYER_ITEM();
    static std::int32_t& LAYER_TERRAIN();
    static std::int32_t& LAYER_POSTPROCESSING();
    static std::int32_t& LAYER_FISH_WALL();
    static std::int32_t& LAYER_EFFECT();

    // Hit masks: 1 shifted left by the layer number (modulo 32), computed
    // on first read and kept (a later change of the number changes nothing).
    static std::int32_t HitFishLayer();
    static std::int32_t HitFishWallLayer();
    static std::int32_t HitBulletLayer();
    static std::int32_t HitPlayerLayer();

    // The stored masks, -1 until first read.
    static std::int32_t& m_HitFishLayer();
    static std::int32_t& m_HitWallLayer();
    static std::int32_t& m_HitBulletLayer();
    static std::int32_t& m_HitPlayerLayer();

    // Reads the numbers from the layer table again and forgets the masks
    // (tests, a changed layer table).
    static void Reload();
};

}  // namespace tideshell
