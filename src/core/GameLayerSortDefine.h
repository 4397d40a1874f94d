#pragma once
// Renderer sorting layers by name and their fixed ids (the engine settings'
// sorting layers carry the same ids).
#include <cstdint>
#include <string_view>

namespace tideshell {

class GameLayerSortDefine {
public:
    static constexpr const char* Layer_Default = "Default";
    static constexpr const char* Layer_Lowest = "Lowest";
    static constexpr const char* Layer_Lower = "Lower";
    static constexpr const char* Layer_Low = "Low";
    static constexpr const char* Layer_Normal = "Normal";
    static constexpr const char* Layer_High = "High";
    static constexpr const char* Layer_Higher = "Higher";
    static constexpr const char* Layer_Highest = "Highest";

    static constexpr std::int32_t Layer_Default_Int = 0;
    static constexpr std::int32_t Layer_Lowest_Int = 268435455;
    static constexpr std::int32_t Layer_Lower_Int = 536870910;
    static constexpr std::int32_t Layer_Low_Int = 805306365;
    static constexpr std::int32_t Layer_Normal_Int = 1073741820;
    static constexpr std::int32_t Layer_High_Int = 1342177275;
    static constexpr std::int32_t Layer_Higher_Int = 1610612730;
    static constexpr std::int32_t Layer_Highest_Int = 1879048185;

    // The id of the row whose name equals name exactly (case-sensitive);
    // 0 for any other name.
    static std::int32_t NameToLayer(std::string_view name);
};

}  // namespace tideshell
