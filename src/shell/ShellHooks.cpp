#include "shell/ShellHooks.h"

#include "content/AssetBundleUpdateActor.h"
#include "content/PackagesManager.h"
#include "core/BasicDefine.h"
#include "locale/LocaleSelector.h"
#include "lua/LuaManager.h"
#include "lua/LuaScriptManager.h"
#include "shell/LogCat.h"
#include "shell/ShellExports.h"

namespace tideshell {

void InstallShellHooks() {
    LuaManager::SetExportRegistrar(&RegisterAllExports);
    AssetBundleUpdateActor::SetScriptPackageLoader(
        [](std::string moduleName) { return LuaScriptManager::LoadScriptPackage(std::move(moduleName)); });
    PackagesManager::SetLanguageReloader([] { return LocaleSelector::ReloadAsync(false); });
    BasicDefine::SetLogCollectorStart(&LogCat::Init);
}

}  // namespace tideshell
