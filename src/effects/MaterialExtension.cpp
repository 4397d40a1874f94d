/*
 * Switches shader keywords on a material. SetGray writes a keyword and a float together, while
 * IsGray reads the keyword alone, so the two must be changed as a pair.
 */
#include "effects/MaterialExtension.h"

#include <array>

namespace tideshell {
namespace {

// The order is the numbering: layout is the index plus 1, so layout 2 enables "_HORIZONTAL" and
// disables the others. Moving an entry changes its number.
constexpr std::array<const char*, 3> kLayoutKeywords{"_SPLITALPHA", "_HORIZONTAL", "_VERTICAL"};

}  // namespace

bool MaterialExtension::IsGray(const engine::Ref<engine::Material>& mat) {
    return mat && mat->IsKeywordEnabled(kGrayKeyword);
}

void MaterialExtension::SetGray(const engine::Ref<engine::Material>& mat, bool isGray) {
    if (!mat) return;
    if (isGray) {
        mat->EnableKeyword(kGrayKeyword);
    } else {
        mat->DisableKeyword(kGrayKeyword);
    }
    mat->SetFloat(kGrayProperty, isGray ? 1.0f : 0.0f);
}

void MaterialExtension::SetAtlasLayout(const engine::Ref<engine::Material>& mat, int layout) {
    if (!mat || layout < 1 || layout > static_cast<int>(kLayoutKeywords.size())) return;
    for (std::size_t i = 0; i < kLayoutKeywords.size(); ++i) {
        if (static_cast<int>(i) + 1 == layout) {
            mat->EnableKeyword(kLayoutKeywords[i]);
        } else {
            mat->DisableKeyword(kLayoutKeywords[i]);
        }
    }
}

}  // namespace tideshell
