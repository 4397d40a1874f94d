#pragma once
// Material switches the effect shaders read: grey ("_GRAY" keyword with the
// float "_Gray" at 1 or 0) and the texture atlas layout, one of
// "_SPLITALPHA" (1), "_HORIZONTAL" (2) and "_VERTICAL" (3). Setting a layout
// switches the other two off, so a material never carries two layouts;
// any other layout value changes nothing. A missing material is not grey
// and is left alone. Main thread only.
#include "engine/Object.h"
#include "engine/bundle/Material.h"

namespace tideshell {

class MaterialExtension {
public:
    static constexpr const char* kGrayKeyword = "_GRAY";
    static constexpr const char* kGrayProperty = "_Gray";

    static bool IsGray(const engine::Ref<engine::Material>& mat);
    static void SetGray(const engine::Ref<engine::Material>& mat, bool isGray);
    static void SetAtlasLayout(const engine::Ref<engine::Material>& mat, int layout);
};

}  // namespace tideshell
