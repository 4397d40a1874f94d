/*
 * Translates object layer names to slot numbers and mask bits, and sorting layer names to ids, by
 * linear search. Object layers live in one changeable table, filled on first use and shared by
 * lookups, renames and the reset. The sorting table is constant.
 */
#include "engine/Layers.h"

#include <array>

namespace engine {
namespace {

// The project's layer table: the built-in layers, then the game's own.
std::array<std::string, LayerMask::kLayerCount> ProjectLayers() {
    std::array<std::string, LayerMask::kLayerCount> t;
    t[0] = "Default";
    t[1] = "TransparentFX";
    t[2] = "Ignore Raycast";
    t[4] = "Water";
    t[5] = "UI";
    t[8] = "Bullet";
    t[9] = "Fish";
    t[10] = "FishSkill";
    t[11] = "FishWall";
    t[12] = "Player";
    t[13] = "Item";
    t[14] = "Effect";
    t[15] = "Postprocessing";
    t[16] = "Terrain";
    t[17] = "HideUI";
    return t;
}

std::array<std::string, LayerMask::kLayerCount>& Table() {
    static auto table = ProjectLayers();
    return table;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so without this test an empty name would match slot 3.
    if (name.empty()) return -1;
    auto& t = Table();
    for (int i = 0; i < kLayerCount; ++i)
        if (t[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return Table()[static_cast<std::size_t>(layer)];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    unsigned mask = 0;
    for (auto n : names)
        if (int l = NameToLayer(n); l >= 0) mask |= 1u << l;
    return static_cast<int>(mask);
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) return;
    Table()[static_cast<std::size_t>(layer)] = std::move(name);
}

void LayerMask::ResetTable() { Table() = ProjectLayers(); }

const std::vector<SortingLayerInfo>& SortingLayer::layers() {
    static const std::vector<SortingLayerInfo> table = {
        {"Default", 0},          {"Lowest", 268435455},  {"Lower", 536870910},   {"Low", 805306365},
        {"Normal", 1073741820},  {"High", 1342177275},   {"Higher", 1610612730}, {"Highest", 1879048185},
    };
    return table;
}

int SortingLayer::NameToID(std::string_view name) {
    for (const auto& l : layers())
        if (l.name == name) return l.id;
    // Default also has id 0, so a result of 0 doesn't prove that the name exists.
    return 0;
}

std::string SortingLayer::IDToName(int id) {
    for (const auto& l : layers())
        if (l.id == id) return l.name;
    return {};
}

}  // namespace engine
