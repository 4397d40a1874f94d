/*
 * Forwards to AssetBundleManager::UnloadAll, which Restart also calls directly.
 */
#include "assets/AssetBundleManager.h"
#include "shell/RestartGameComponent.h"

namespace tideshell {

void RestartGameComponent::UnloadBundles() { AssetBundleManager::UnloadAll(); }

}  // namespace tideshell
