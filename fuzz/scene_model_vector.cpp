// A model's scale and rotation texts come from downloaded configuration:
// any text must either give three finite numbers or be refused, never read
// past its end.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/SceneModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto value = tideshell::SceneModel::ParseTriple(text)) {
        if (!std::isfinite(value->x) || !std::isfinite(value->y) || !std::isfinite(value->z)) std::abort();
    }
    return 0;
}
