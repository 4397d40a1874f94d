/*
 * Maps a sorting layer name to its fixed id by scanning a small compile-time table.
 */
#include "core/GameLayerSortDefine.h"

#include <array>
#include <utility>

namespace tideshell {

std::int32_t GameLayerSortDefine::NameToLayer(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 8> rows{{
        {Layer_Default, Layer_Default_Int},
        {Layer_Lowest, Layer_Lowest_Int},
        {Layer_Lower, Layer_Lower_Int},
        {Layer_Low, Layer_Low_Int},
        {Layer_Normal, Layer_Normal_Int},
        {Layer_High, Layer_High_Int},
        {Layer_Higher, Layer_Higher_Int},
        {Layer_Highest, Layer_Highest_Int},
    }};
    // Compares the text, not the pointers, so names built at run time match too.
    for (const auto& [rowName, id] : rows)
        if (rowName == name) return id;
    // Also the id of "Default", so callers cannot tell an unknown name from that layer.
    return 0;
}

}  // namespace tideshell
