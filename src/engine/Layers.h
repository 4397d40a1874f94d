#pragma once
// The engine settings' layer table (32 object layers by name) and sorting
// layers (by name and fixed id). Main thread only.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class LayerMask {
public:
    static constexpr int kLayerCount = 32;
    // The layer number of a name, -1 when the table has no such name.
    static int NameToLayer(std::string_view name);
    // The name of a layer number, empty when unnamed or out of range.
    static std::string LayerToName(int layer);
    // Bit mask of the named layers (unknown names add nothing).
    static int GetMask(std::initializer_list<std::string_view> names);
    // Renames a layer slot (project settings; tests).
    static void SetLayerName(int layer, std::string name);
    // Puts the project's table back.
    static void ResetTable();
};

struct SortingLayerInfo {
    std::string name;
    int id = 0;
};

class SortingLayer {
public:
    // Id of the named sorting layer; 0 (Default) when there is none.
    static int NameToID(std::string_view name);
    static std::string IDToName(int id);  // empty when unknown
    // Back to front.
    static const std::vector<SortingLayerInfo>& layers();
};

}  // namespace engine
