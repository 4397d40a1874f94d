// Asset bundle files from the resource server: the RC4 layer, then the
// engine's bundle container.
#include <cstdint>
#include <stdexcept>
#include <span>

#include "content/ABRCDECODER.h"
#include "engine/bundle/BundleContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const auto container = engine::BundleContainer::FromBytes(bytes);
        // A container that reads must write back to the same bytes.
        if (container.ToBytes() != std::vector<std::uint8_t>(bytes.begin(), bytes.end())) __builtin_trap();
    } catch (const engine::BundleFormatError&) {
    }
    try {
        engine::BundleContainer::FromBytes(tideshell::ABRCDECODER::DecodeBytes(bytes));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
