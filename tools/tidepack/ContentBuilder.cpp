/*
 * Turns a folder of source files into package, bundle, manifest and settings files. Tables,
 * languages and modules are first built in memory as Bytes, Module and Bundle values, and problems
 * in the source stop the build with ContentError. Dependencies are checked once all modules are
 * built, because a bundle may name one in another module. Output is then written from the inside
 * out: scripts and bundles, the manifest holding their digests, and finally the settings holding
 * the digests of the manifests and packages. Directory listings are sorted before use, since the
 * output bytes depend on their order.
 */
#include "ContentBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <span>

#include "content/ABRCDECODER.h"
#include "content/Common.h"
#include "content/FileBytes.h"
#include "content/PackageFileParser.h"
#include "content/ScriptCryptography.h"
#include "content/VersionManifest.h"
#include "engine/bundle/BundleContainer.h"
#include "ToneWriter.h"

namespace tideshell::tidepack {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Fixed for all builds: options.channel changes the name of the settings file, not this folder.
constexpr const char* kPlatformFolder = "android";
constexpr const char* kToneSuffix = ".tone.json";

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Refuses dots and slashes too, so an accepted name is a single path component and can be joined
// into output paths and item names. An empty name fails.
bool IsPlainName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
}

// Copies byte for byte, zero bytes included, so binary packages and enciphered bundles can also
// pass through it on their way to WriteOutput.
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Turns a read failure into ContentError, so callers have one exception type to expect for bad
// input.
Bytes ReadSource(const fs::path& path) {
    try {
        return ReadFileBytes(path.string());
    } catch (const std::exception& e) {
        throw ContentError(e.what());
    }
}

// Regular files below folder, as "/"-separated relative paths in byte order
// (the order must not depend on the file system). Hidden entries are skipped.
std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    // A missing folder counts as empty, which makes tables/, languages/ and a module's Scripts/
    // optional.
    if (!fs::is_directory(folder)) return files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(".")) {
            // Skipping the entry alone would still descend into it; this keeps the contents of a
            // hidden folder out as well.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) continue;
        if (!it->is_regular_file()) throw ContentError("not a regular file: " + it->path().string());
        files.push_back(fs::relative(it->path(), folder).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Entry name of a table or language file: its path without the last extension.
std::string Stem(const std::string& relative) {
    const auto slash = relative.rfind('/');
    const auto dot = relative.rfind('.');
    // Without a slash, slash + 1 wraps from npos to 0, so the last test also covers a leading dot
    // in a top-level name. "a.b/items" stays whole because its dot lies before the slash, while
    // "ui/items.csv" becomes "ui/items".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) return relative;
    return relative.substr(0, dot);
}

// The writer reports entries it refuses as std::invalid_argument; this adds the folder they came
// from and rethrows as ContentError.
Bytes WritePackage(const PackageEntries& entries, const fs::path& folder) {
    try {
        return PackageFileParser::Write(entries);
    } catch (const std::invalid_argument& e) {
        throw ContentError(folder.string() + ": " + e.what());
    }
}

// A source file's text as a package entry; a zero byte, which a package
// string cannot hold, is refused naming the file.
std::string PackageText(const fs::path& file) {
    std::string text = AsText(ReadSource(file));
    if (text.find('\0') != std::string::npos) {
        throw ContentError(file.string() + ": holds a zero byte, which a package entry cannot hold");
    }
    return text;
}

// Dropping extensions can make two files claim one entry: "items.csv" and "items.json" both become
// "items". That is an error, as insert_or_assign would otherwise silently keep the later file. The
// origin map remembers the first path so that the message can name both.
Bytes PackFolderByStem(const fs::path& folder) {
    PackageEntries entries;
    std::map<std::string, std::string> origin;
    for (const auto& relative : FilesBelow(folder)) {
        const std::string name = Stem(relative);
        if (const auto seen = origin.find(name); seen != origin.end()) {
            throw ContentError((folder / relative).string() + ": entry '" + name + "' is also given by " +
                               (folder / seen->second).string());
        }
        origin[name] = relative;
        entries.insert_or_assign(name, PackageText(folder / relative));
    }
    return WritePackage(entries, folder);
}

// One finished bundle, held in memory until the whole tree has passed its checks.
struct Bundle {
    std::string itemName;  // <module>/<bundle>.bundle
    // Set even when the bundle has no such file; BuildContent uses it to say where a bad
    // dependency was given.
    fs::path description;  // its bundle.json, which names the dependencies
    // Names as the manifest lists them, "<module>/<path>", without the "Assets/" prefix used
    // inside the container.
    std::vector<std::string> assets;
    std::vector<std::string> dependencies;
    Bytes file;  // enciphered
};

// The written name goes into script entries and asset names; the lower-case folder goes into
// output paths, bundle item names and settings keys.
struct Module {
    std::string name;    // as the folder is written
    std::string folder;  // lower case
    Bytes scripts;       // enciphered
    std::vector<Bundle> bundles;
};

// A type given in bundle.json wins over the rules here. Otherwise the extension decides, in any
// letter case, and an ".asset" file is told apart by the end of its stem, which is case-sensitive:
// "hero_SkeletonData.asset" is "skeleton", "hero_Atlas.asset" is "atlas". Another ".asset" file,
// like an unknown extension, falls through to "bytes".
std::string AssetType(const std::string& relative, const BundleDescription& description) {
    if (const auto given = description.types.find(relative); given != description.types.end()) return given->second;
    static const std::set<std::string> kText{".txt", ".json", ".lua", ".xml", ".csv", ".md"};
    static const std::map<std::string, std::string> kKinds{
        {".prefab", "template"}, {".png", "sprite"}, {".jpg", "sprite"}, {".wav", "audio"}, {".ogg", "audio"},
        {".mp3", "audio"},       {".ttf", "font"},   {".ttc", "font"},   {".otf", "font"},  {".mat", "material"}};
    const fs::path file(relative);
    const std::string extension = Lower(file.extension().string());
    if (const auto kind = kKinds.find(extension); kind != kKinds.end()) return kind->second;
    if (extension == ".asset") {
        const std::string stem = file.stem().string();
        if (stem.ends_with("_SkeletonData")) return "skeleton";
        if (stem.ends_with("_Atlas")) return "atlas";
    }
    return kText.contains(extension) ? "text" : "bytes";
}

// The ordered variant keeps keys as the source wrote them, so the published settings follow the
// order of settings.json.
ordered_json ParseJsonObject(std::span<const std::uint8_t> text, const fs::path& path) {
    ordered_json document;
    try {
        document = ordered_json::parse(text.begin(), text.end());
    } catch (const ordered_json::exception& e) {
        throw ContentError(path.string() + ": " + e.what());
    }
    if (!document.is_object()) throw ContentError(path.string() + ": must hold a JSON object");
    return document;
}

// Needs module.name and module.folder to be set already. Dependencies are only copied here;
// whether they exist is checked in BuildContent.
Bundle BuildBundle(const Module& module, const fs::path& folder) {
    Bundle bundle;
    const std::string bundleName = folder.filename().string();
    if (!IsPlainName(bundleName)) {
        throw ContentError(folder.string() + ": bundle folder names use letters, digits, '_' and '-' only");
    }
    bundle.itemName = module.folder + "/" + Lower(bundleName) + ".bundle";
    bundle.description = folder / "bundle.json";
    BundleDescription description;
    if (fs::exists(bundle.description)) {
        description = ReadBundleDescription(ReadSource(bundle.description), bundle.description, module.folder);
    }
    bundle.dependencies = description.dependencies;
    engine::BundleContainer container;
    for (const auto& source : FilesBelow(folder)) {
        if (source == "bundle.json") continue;
        // A tone description becomes the sound it describes.
        const bool tone = source.ends_with(kToneSuffix);
        // "sfx/click.tone.json" has 19 characters; without the 10 of the suffix it is "sfx/click",
        // giving "sfx/click.wav". From here on the new name counts, so bundle.json must use it as
        // the key when giving a type for a tone.
        const std::string relative =
            tone ? source.substr(0, source.size() - std::string_view(kToneSuffix).size()) + ".wav" : source;
        const std::string assetName = module.name + "/" + relative;
        // Source paths are unique, but a tone can take the name of a real file: "click.tone.json"
        // beside "click.wav".
        if (std::find(bundle.assets.begin(), bundle.assets.end(), assetName) != bundle.assets.end()) {
            throw ContentError((folder / source).string() + ": asset " + assetName + " is given twice");
        }
        // The engine indexes bundle assets by this path; lobby assets sit
        // directly under Assets/, game assets under Assets/Games/.
        const std::string inBundle = (assetName.starts_with("Lobby") ? "Assets/" : "Assets/Games/") + assetName;
        Bytes bytes = ReadSource(folder / source);
        if (tone) bytes = RenderTone(bytes, folder / source);
        container.Add(inBundle, AssetType(relative, description), std::move(bytes));
        bundle.assets.push_back(assetName);
    }
    // bundle.json was skipped in the loop, so a folder holding nothing else ends here too.
    if (bundle.assets.empty()) throw ContentError(folder.string() + ": a bundle needs at least one asset file");
    const Bytes payload = container.ToBytes();
    // The header only has to differ between files; deriving it from the
    // content keeps the output reproducible.
    Bytes seed(bundle.itemName.begin(), bundle.itemName.end());
    // The seed starts with the item name, so two bundles with equal payloads still get different
    // digests.
    seed.insert(seed.end(), payload.begin(), payload.end());
    const std::string digest = Common::CalculateMd5(seed);
    ABRCDECODER::Header header{};
    for (std::size_t i = 0; i < header.size(); ++i) {
        // Two hex digits make one byte: a digest starting "3fa0" gives 63, then 160. The 32 digits
        // of an MD5 cover a header of at most 16 bytes.
        header[i] = static_cast<std::uint8_t>(std::stoi(digest.substr(2 * i, 2), nullptr, 16));
    }
    bundle.file = ABRCDECODER::Encode(header, payload);
    return bundle;
}

Module BuildModule(const fs::path& folder) {
    Module module;
    module.name = folder.filename().string();
    if (!IsPlainName(module.name)) {
        throw ContentError(folder.string() + ": module folder names use letters, digits, '_' and '-' only");
    }
    module.folder = Lower(module.name);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") || name == "Scripts" || name == "Bundles") continue;
        throw ContentError(entry.path().string() + ": a module folder holds only Scripts/ and Bundles/");
    }
    PackageEntries scripts;
    for (const auto& relative : FilesBelow(folder / "Scripts")) {
        std::string entry = module.name + "/Scripts/" + relative;
        // Lua modules are looked up with this extension.
        if (entry.ends_with(".lua")) entry += ".txt";
        // The added ".txt" can cause a clash: "main.lua" and "main.lua.txt" both become
        // "main.lua.txt".
        if (scripts.contains(entry)) throw ContentError((folder / "Scripts" / relative).string() + ": duplicate script " + entry);
        scripts.insert_or_assign(entry, PackageText(folder / "Scripts" / relative));
    }
    // Runs even without scripts, because BuildContent writes and lists a scripts.bytes for each
    // module.
    module.scripts = ScriptCryptography::EncryptBytes(WritePackage(scripts, folder / "Scripts"));
    if (fs::is_directory(folder / "Bundles")) {
        std::vector<fs::path> bundleFolders;
        for (const auto& entry : fs::directory_iterator(folder / "Bundles")) {
            if (entry.path().filename().string().starts_with(".")) continue;
            if (!entry.is_directory()) {
                throw ContentError(entry.path().string() + ": Bundles/ holds one folder per bundle");
            }
            bundleFolders.push_back(entry.path());
        }
        // directory_iterator gives no fixed order; sorting keeps the build and the first error
        // reported the same on each machine.
        std::sort(bundleFolders.begin(), bundleFolders.end());
        for (const auto& bundleFolder : bundleFolders) module.bundles.push_back(BuildBundle(module, bundleFolder));
    }
    return module;
}

void WriteOutput(const fs::path& root, const fs::path& relative, const std::string_view content, BuildReport& report) {
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so the check must come after it to catch a disk that fills up
    // late. A failed open ends in the same check, as the stream stays in a failed state.
    out.close();
    if (!out) throw ContentError("cannot write " + path.string() + ": " + std::strerror(errno));
    report.written.push_back(relative);
}

// Compares whole path components, not characters: "/a/b/out" is inside "/a/b", but "/a/bc" is not.
// Equal paths count as inside. weakly_canonical accepts paths that don't exist yet, as an output
// folder may not.
bool IsInside(const fs::path& inner, const fs::path& outer) {
    const auto a = fs::weakly_canonical(inner), b = fs::weakly_canonical(outer);
    auto [end, ignored] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}

}  // namespace

BundleDescription ReadBundleDescription(std::span<const std::uint8_t> text, const fs::path& file,
                                        const std::string& moduleFolder) {
    const ordered_json document = ParseJsonObject(text, file);
    BundleDescription description;
    // The default applies only when the key is absent; an explicit null is returned as it is and
    // refused by the next check.
    const ordered_json types = document.value("types", ordered_json::object());
    if (!types.is_object()) throw ContentError(file.string() + ": \"types\" must be an object");
    for (auto it = types.begin(); it != types.end(); ++it) {
        if (!it->is_string() || it->get<std::string>().empty()) {
            throw ContentError(file.string() + ": asset type of '" + it.key() + "' must be a non-empty string");
        }
        description.types.emplace(it.key(), it->get<std::string>());
    }
    if (const auto deps = document.find("dependencies"); deps != document.end()) {
        if (!deps->is_array()) throw ContentError(file.string() + ": \"dependencies\" must be an array");
        for (const auto& dependency : *deps) {
            if (!dependency.is_string()) throw ContentError(file.string() + ": dependencies are bundle names (strings)");
            const std::string name = dependency.get<std::string>();
            // A bare name is a bundle of the same module.
            description.dependencies.push_back(name.find('/') == std::string::npos
                                                   ? moduleFolder + "/" + Lower(name) + ".bundle"
                                                   : name);
        }
    }
    return description;
}

// Other settings, and other names already under the two digest keys, are kept; a name in the given
// lists is overwritten.
std::string PublishSettings(std::span<const std::uint8_t> text, const fs::path& file, const Digests& packages,
                            const Digests& modules) {
    ordered_json settings = text.empty() ? ordered_json::object() : ParseJsonObject(text, file);
    ordered_json& packageDigests = settings["Packages"];
    // A missing key was just created as null, so this makes it an object; a value of another type
    // is replaced as well.
    if (!packageDigests.is_object()) packageDigests = ordered_json::object();
    for (const auto& [name, md5] : packages) packageDigests[name] = md5;
    // ordered_json keeps its members in a vector, so adding this key may move them and leave
    // packageDigests dangling. Finish with that reference before this line.
    ordered_json& moduleDigests = settings["HotUpdate"];
    if (!moduleDigests.is_object()) moduleDigests = ordered_json::object();
    for (const auto& [name, md5] : modules) moduleDigests[name] = md5;
    return settings.dump(2) + "\n";
}

BuildReport BuildContent(const BuildOptions& options) {
    const fs::path& source = options.source;
    if (!fs::is_directory(source)) throw ContentError("no source folder: " + source.string());
    // Output placed inside the source would be picked up as a module folder or stray file by the
    // next build.
    if (IsInside(options.output, source)) {
        throw ContentError("the output folder must lie outside the source folder: " + options.output.string());
    }
    if (!IsPlainName(options.channel) || options.channel != Lower(options.channel)) {
        throw ContentError("channel names are lower-case letters and digits: '" + options.channel + "'");
    }

    const fs::path settingsFile = source / "settings.json";
    const Bytes settingsText = fs::exists(settingsFile) ? ReadSource(settingsFile) : Bytes{};
    // Checked before anything is written; published at the end.
    if (fs::exists(settingsFile)) ParseJsonObject(settingsText, settingsFile);
    const Bytes tables = PackFolderByStem(source / "tables");
    const Bytes languages = PackFolderByStem(source / "languages");

    std::vector<fs::path> moduleFolders;
    for (const auto& entry : fs::directory_iterator(source)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") || name == "tables" || name == "languages" || name == "settings.json") continue;
        if (!entry.is_directory()) throw ContentError(entry.path().string() + ": unexpected file in the source folder");
        moduleFolders.push_back(entry.path());
    }
    std::sort(moduleFolders.begin(), moduleFolders.end());
    std::vector<Module> modules;
    std::set<std::string> folders, bundleNames;
    for (const auto& folder : moduleFolders) {
        modules.push_back(BuildModule(folder));
        // "Shop" and "shop" can be separate source folders, but both would write to the same
        // output folder.
        if (!folders.insert(modules.back().folder).second) {
            throw ContentError(folder.string() + ": another module has the same name in lower case");
        }
        for (const auto& bundle : modules.back().bundles) bundleNames.insert(bundle.itemName);
    }
    for (const auto& module : modules) {
        for (const auto& bundle : module.bundles) {
            for (const auto& dependency : bundle.dependencies) {
                // A bundle naming itself is refused along with unknown names.
                if (!bundleNames.contains(dependency) || dependency == bundle.itemName) {
                    throw ContentError(bundle.description.string() + ": dependency '" + dependency +
                                       "' is not another bundle of the content");
                }
            }
        }
    }

    BuildReport report;
    const fs::path& out = options.output;
    WriteOutput(out, "res/packages/tables.pkg", AsText(tables), report);
    WriteOutput(out, "res/packages/languages.pkg", AsText(languages), report);
    const Digests packages{{"tables.pkg", Common::CalculateMd5(tables)}, {"languages.pkg", Common::CalculateMd5(languages)}};
    Digests hotUpdate;

    for (const auto& module : modules) {
        const fs::path moduleRoot = fs::path("res/assetbundles") / kPlatformFolder / module.folder;
        std::vector<VersionManifestItem> items;
        // Scripts are listed like a bundle, but with no assets and no dependencies.
        items.push_back({module.folder + "/scripts.bytes", static_cast<std::int32_t>(module.scripts.size()),
                         Common::CalculateMd5(module.scripts), {}, {}});
        WriteOutput(out, moduleRoot / "scripts.bytes", AsText(module.scripts), report);
        for (const auto& bundle : module.bundles) {
            items.push_back({bundle.itemName, static_cast<std::int32_t>(bundle.file.size()),
                             Common::CalculateMd5(bundle.file), bundle.assets, bundle.dependencies});
            WriteOutput(out, fs::path("res/assetbundles") / kPlatformFolder / bundle.itemName, AsText(bundle.file), report);
        }
        // Puts the scripts in name order among the bundles: "lobby/common.bundle",
        // "lobby/scripts.bytes", "lobby/ui.bundle".
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        const std::string manifest = WriteVersionManifest(items);
        WriteOutput(out, moduleRoot / "version.json", manifest, report);
        // Digests the same text that was written as version.json, so a change in any item's digest
        // also changes the module's entry in the settings.
        hotUpdate.emplace_back(module.folder, Common::CalculateMd5(manifest));
    }
    // Written last because it needs the digests of all manifests; if an earlier write throws, an
    // existing settings file stays as it was.
    WriteOutput(out, fs::path("res/appsettings") / (options.channel + ".txt"),
                PublishSettings(settingsText, settingsFile, packages, hotUpdate), report);
    return report;
}

}  // namespace tideshell::tidepack
