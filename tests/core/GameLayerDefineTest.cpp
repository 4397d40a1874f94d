/*
 * Checks two name lookups: sorting layer names to ids, and game layers to numbers and bit masks
 * cached from the engine's layer table. The cached values are static, so a change to the table
 * shows only after a reload, and the layer test resets both at its start and end to keep its edits
 * from reaching other tests.
 */
#include <gtest/gtest.h>

#include "core/GameLayerDefine.h"
#include "core/GameLayerSortDefine.h"
#include "engine/Layers.h"

using namespace tideshell;

namespace {

TEST(GameLayerSortDefineTest, NameToLayerMatchesExactNamesOnly) {
    struct Row {
        const char* name;
        int id;
    };
    // The ids are multiples of 268435455, for example 4 * 268435455 = 1073741820 for Normal. A
    // name that differs in case or has a trailing space gives 0, the same id as Default, so 0
    // alone doesn't tell a caller that the name was unknown.
    for (auto [name, id] : {Row{"Default", 0}, Row{"Lowest", 268435455}, Row{"Lower", 536870910},
                            Row{"Low", 805306365}, Row{"Normal", 1073741820}, Row{"High", 1342177275},
                            Row{"Higher", 1610612730}, Row{"Highest", 1879048185}, Row{"normal", 0}, Row{"", 0},
                            Row{"Normal ", 0}}) {
        EXPECT_EQ(GameLayerSortDefine::NameToLayer(name), id) << name;
        if (id) {
            EXPECT_EQ(engine::SortingLayer::NameToID(name), id) << "the engine's sorting layers agree";
        }
    }
}

TEST(GameLayerDefineTest, NumbersComeFromTheLayerTableAndMasksAreComputedOnce) {
    engine::LayerMask::ResetTable();
    GameLayerDefine::Reload();
    EXPECT_EQ(GameLayerDefine::LAYER_UI(), engine::LayerMask::NameToLayer(GameLayerDefine::LAYER_NAME_UI));
    for (int layer : {GameLayerDefine::LAYER_DEFAULT(), GameLayerDefine::LAYER_TRANSPARENTFX(),
                      GameLayerDefine::LAYER_IGNORERAYCAST(), GameLayerDefine::LAYER_WATER(),
                      GameLayerDefine::LAYER_UI(), GameLayerDefine::LAYER_HIDEUI(), GameLayerDefine::LAYER_FISH(),
                      GameLayerDefine::LAYER_BULLET(), GameLayerDefine::LAYER_FISH_SKILL(),
                      GameLayerDefine::LAYER_PLAYER(), GameLayerDefine::LAYER_ITEM(), GameLayerDefine::LAYER_TERRAIN(),
                      GameLayerDefine::LAYER_POSTPROCESSING(), GameLayerDefine::LAYER_FISH_WALL(),
                      GameLayerDefine::LAYER_EFFECT()})
        EXPECT_GE(layer, 0) << "every layer the game names is in the table";

    // After a reload, -1 marks a mask that has not been computed yet.
    EXPECT_EQ(GameLayerDefine::m_HitFishLayer(), -1);
    int fishMask = GameLayerDefine::HitFishLayer();
    EXPECT_EQ(fishMask, 1 << GameLayerDefine::LAYER_FISH());
    // The accessor returns a reference, so the number can be overwritten; the mask computed before
    // that keeps its old value.
    GameLayerDefine::LAYER_FISH() = 3;
    EXPECT_EQ(GameLayerDefine::HitFishLayer(), fishMask) << "computed once";
    EXPECT_EQ(GameLayerDefine::HitPlayerLayer(), 1 << GameLayerDefine::LAYER_PLAYER());
    EXPECT_EQ(GameLayerDefine::HitBulletLayer(), 1 << GameLayerDefine::LAYER_BULLET());
    EXPECT_EQ(GameLayerDefine::HitFishWallLayer(), 1 << GameLayerDefine::LAYER_FISH_WALL());

    engine::LayerMask::SetLayerName(GameLayerDefine::LAYER_PLAYER(), "");
    // Reload both looks the number up again and drops the player mask cached above; without it the
    // old values would remain.
    GameLayerDefine::Reload();
    EXPECT_EQ(GameLayerDefine::LAYER_PLAYER(), -1);
    EXPECT_EQ(GameLayerDefine::HitPlayerLayer(), static_cast<std::int32_t>(0x80000000u)) << "-1 modulo 32 is 31";
    engine::LayerMask::ResetTable();
    GameLayerDefine::Reload();
}

}  // namespace
