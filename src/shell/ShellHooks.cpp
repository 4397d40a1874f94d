/*
 * Passes functions and lambdas to the static setters of lower layers, so that those layers can
 * call upwards without including shell headers. None of the lambdas captures anything, and the two
 * view lambdas look up GameController::Instance when called. Hooks installed before a controller
 * exists therefore find it later, and answer an empty handle while there is none.
 */
#include "shell/ShellHooks.h"

#include "basic/EngineHelper.h"
#include "content/AssetBundleUpdateActor.h"
#include "content/PackagesManager.h"
#include "core/BasicDefine.h"
#include "locale/LocaleSelector.h"
#include "lua/LuaManager.h"
#include "lua/LuaScriptManager.h"
#include "shell/GameController.h"
#include "shell/LogCat.h"
#include "shell/ShellExports.h"
#include "ui/LuaBehaviour.h"

namespace tideshell {

void InstallShellHooks() {
    LuaManager::SetExportRegistrar(&RegisterAllExports);
    LuaManager::SetBoundComponentFinder(&LuaBehaviour::FindActive);
    // The module name is taken by value and moved on, so the loader receives its own string and
    // does not depend on the caller's.
    AssetBundleUpdateActor::SetScriptPackageLoader(
        [](std::string moduleName) { return LuaScriptManager::LoadScriptPackage(std::move(moduleName)); });
    PackagesManager::SetLanguageReloader([] { return LocaleSelector::ReloadAsync(false); });
    BasicDefine::SetLogCollectorStart(&LogCat::Init);
    // The engine helpers measure against the controller's UI camera and rectangle.
    EngineHelper::InstallShellView(
        {[] { return GameController::Instance ? GameController::Instance->UICamera() : engine::Ref<engine::Camera>(); },
         [] { return GameController::Instance ? GameController::Instance->ThisT() : engine::Ref<engine::RectTransform>(); }});
}

}  // namespace tideshell
