// The settings document from the resource server, then path queries and
// writes on whatever it held. The first line of the input is a query path.
#include <cstdint>
#include <span>
#include <string>

#include "content/AppSettings.h"
#include "engine/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tideshell::AppSettings;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    // Input without a newline gives an empty path and is all document; the text "a.b", a newline
    // and "{}" give path "a.b" and document "{}".
    const std::string path(input.substr(0, newline == std::string_view::npos ? 0 : newline));
    const auto document = newline == std::string_view::npos ? input : input.substr(newline + 1);
    // AppSettings keeps its document in a static member that outlives one call, so each input
    // starts by unloading what the last one left.
    AppSettings::Unload();
    AppSettings::AcceptDocument(std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()));
    AppSettings::QueryValue<std::int32_t>(path);
    AppSettings::QueryValue<std::optional<std::string>>(path);
    AppSettings::QueryValue<bool>(path);
    AppSettings::AllowMinVersion();
    AppSettings::AppDownloadUrl();
    AppSettings::MaxDownloadTask();
    AppSettings::GetPackageMd5(path);
    AppSettings::GetVersionMd5(path);
    const auto before = AppSettings::JsonObject;
    // Setting a value, whatever the path, must neither create a document where none was held nor
    // drop one, and the root must still be an object afterwards.
    AppSettings::SetAppSettingValue(path, "value");
    if (AppSettings::JsonObject.has_value() != before.has_value()) __builtin_trap();
    if (AppSettings::JsonObject && !AppSettings::JsonObject->is_object()) __builtin_trap();
    return 0;
}
