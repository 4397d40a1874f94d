#pragma once
// The registry of script packages: one enciphered package file per content
// module (<persistent>/<module lower case>/scripts.bytes), held in memory and
// searched by the Lua host's module loader. Scripts never exist as loose
// files; their text lives only here.
//
// Thread: main thread. File work (read, digest, decipher, parse) runs on a
// worker and its result is applied on the main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/PackageFileParser.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

// The scripts of one module. Immutable once registered (shared with the
// worker that checks whether the file changed).
struct LuaPackage {
    std::string ModuleName;  // as the caller passed it, case kept
    std::string Md5;         // of the enciphered file as read; empty without a file
    PackageEntries Files;    // entry name → script text
};

class LuaScriptManager {
public:
    // Loads or reloads one module's package. An unchanged file (same digest,
    // letter case ignored) changes and logs nothing; a missing file registers
    // the module without scripts. Fails with the read failure (the registry
    // unchanged) and with std::invalid_argument for a module name that is not
    // one plain folder name.
    static GameAwaiter<> LoadScriptPackage(std::string moduleName);
    // Starts reading the module's package on a worker (the boot does so for
    // its module in its first frame, long before the module is checked), so
    // that the next load of it finds it read. That load uses the read only
    // when the file is still the one read (content/FileBytes.h FileIdentity)
    // and the read has finished, and reads the file itself otherwise. The
    // read ahead of one module at a time; Unload drops it. Throws as
    // LoadScriptPackage does for a bad module name.
    static void ReadPackageAhead(const std::string& moduleName);
    // The worker step: the new package, or nothing when the file on disk is
    // unchanged against currentPackage.
    static GameAwaiter<std::optional<std::shared_ptr<const LuaPackage>>> load_lua_package_async(
        std::string moduleName, std::shared_ptr<const LuaPackage> currentPackage);

    // The text of the entry, first registered package first; logs
    // "[LuaScriptManager] 无法找到脚本: " + path and answers nothing when no
    // package holds it. Never throws.
    static std::optional<std::string> GetScriptContent(const std::string& scriptRelativePath);

    static void Unload();

    // The registry in order (tests and diagnostics).
    static const std::vector<std::shared_ptr<const LuaPackage>>& Packages() { return _luaPackages; }

private:
    static inline std::vector<std::shared_ptr<const LuaPackage>> _luaPackages;
};

}  // namespace tideshell
