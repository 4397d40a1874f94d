/*
 * Builds an audio asset from the info that ReadAudioInfo takes from the bytes.
 */
#include "engine/bundle/AudioClipAsset.h"

namespace engine {

std::shared_ptr<AudioClipAsset> AudioClipAsset::FromBytes(std::string name, std::span<const std::uint8_t> bytes) {
    return std::make_shared<AudioClipAsset>(std::move(name), ReadAudioInfo(bytes));
}

}  // namespace engine
