#pragma once
// Script packages for tests, written the way the content pipeline writes
// them (package file, then the script cipher), under a temporary data
// directory installed as the persistent data path.
#include <string>

#include "content/Common.h"
#include "content/PackageFileParser.h"
#include "content/ScriptCryptography.h"
#include "lua/LuaScriptManager.h"
#include "testkit/MainThreadPump.h"
#include "testkit/TempDir.h"

namespace tideshell::testing {

class ScriptPackages {
public:
    ScriptPackages() {
        Common::SetPersistentDataPathSource([path = dir_.path().string()] { return path; });
        LuaScriptManager::Unload();
    }
    ~ScriptPackages() {
        LuaScriptManager::Unload();
        Common::SetPersistentDataPathSource(nullptr);
    }

    // Writes <data>/<lower-case folder>/scripts.bytes.
    void Write(const std::string& folder, const PackageEntries& entries) const {
        Bytes cipher = ScriptCryptography::EncryptBytes(PackageFileParser::Write(entries));
        testkit::WriteFile(dir_.path() / folder / "scripts.bytes",
                           std::string_view(reinterpret_cast<const char*>(cipher.data()), cipher.size()));
    }
    void WriteRaw(const std::string& folder, std::string_view bytes) const {
        testkit::WriteFile(dir_.path() / folder / "scripts.bytes", bytes);
    }

    // Loads the module and waits for it on the main thread; rethrows its failure.
    static void Load(const std::string& moduleName) {
        auto awaiter = LuaScriptManager::LoadScriptPackage(moduleName);
        if (!testkit::PumpUntilCompleted(awaiter)) throw std::runtime_error("script package load timed out");
        awaiter.GetResult();
    }

    const testkit::TempDir& dir() const { return dir_; }

private:
    testkit::TempDir dir_;
};

}  // namespace tideshell::testing
