/*
 * Turns the bytes of a content file into a short text listing. InspectContent reads the file and
 * passes its bytes to DescribeContent, which picks a describer either from the kind the caller
 * names or, with Detect, from the bytes themselves. The describers parse their whole input before
 * they write, so input that fails to parse leaves nothing half-printed in the stream. Parse
 * failures become ContentError with a "not a valid ..." text, and InspectContent puts the file
 * name in front.
 */
#include "ContentInspector.h"

#include <nlohmann/json.hpp>

#include "ContentBuilder.h"
#include "content/ABRCDECODER.h"
#include "content/FileBytes.h"
#include "content/PackageFileParser.h"
#include "content/ScriptCryptography.h"
#include "content/VersionManifest.h"
#include "engine/bundle/BundleContainer.h"

namespace tideshell::tidepack {
namespace {

// Tests just the two gzip magic bytes, with the size first so that shorter input answers false
// instead of being read past its end. A damaged archive still passes here and fails later in
// ParseStrict.
bool IsGzip(const Bytes& bytes) { return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B; }

// Returns a one-character view into the caller's buffer, so bytes must outlive it. Empty or
// all-blank input gives an empty view, which equals neither "[" nor "{" in DescribeContent. The
// four characters skipped are the whitespace JSON allows.
std::string_view FirstNonBlank(const Bytes& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            return std::string_view(reinterpret_cast<const char*>(bytes.data()) + i, 1);
        }
    }
    return {};
}

// The word in what serves both the heading and the error text, so "script package" input is
// reported under that name although it is parsed like a plain package.
void DescribePackage(const char* what, const Bytes& bytes, std::ostream& out) {
    PackageEntries entries;
    try {
        entries = PackageFileParser::ParseStrict(bytes);
    } catch (const std::exception& e) {
        throw ContentError(std::string("not a valid ") + what + ": " + e.what());
    }
    out << what << ": " << entries.size() << (entries.size() == 1 ? " entry\n" : " entries\n");
    for (const auto& [name, text] : entries) out << "  " << name << "  " << text.size() << " bytes\n";
}

// Expects a container that is already deciphered. Just BundleFormatError is reworded here; other
// exceptions pass through to the caller.
void DescribeBundle(const Bytes& container, std::ostream& out) {
    engine::BundleContainer bundle;
    try {
        bundle = engine::BundleContainer::FromBytes(container);
    } catch (const engine::BundleFormatError& e) {
        throw ContentError(std::string("not a valid bundle: ") + e.what());
    }
    out << "bundle: " << bundle.Assets().size() << (bundle.Assets().size() == 1 ? " asset\n" : " assets\n");
    for (const auto& [path, asset] : bundle.Assets()) {
        out << "  " << path << "  " << asset.type << "  " << asset.bytes.size() << " bytes\n";
    }
}

void DescribeManifest(const Bytes& bytes, std::ostream& out) {
    std::vector<VersionManifestItem> items;
    try {
        items = ParseVersionManifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception& e) {
        throw ContentError(std::string("not a valid manifest: ") + e.what());
    }
    out << "manifest: " << items.size() << (items.size() == 1 ? " item\n" : " items\n");
    for (const auto& item : items) {
        out << "  " << item.name << "  " << item.size << " bytes  md5 " << item.md5 << "\n";
        for (const auto& asset : item.assets) out << "    asset " << asset << "\n";
        for (const auto& dependency : item.dependencies) out << "    needs " << dependency << "\n";
    }
}

void DescribeSettings(const Bytes& bytes, std::ostream& out) {
    // The ordered variant keeps members in the order of the file, where plain nlohmann::json would
    // print them sorted by key.
    nlohmann::ordered_json document;
    try {
        document = nlohmann::ordered_json::parse(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
        throw ContentError(std::string("not a valid settings document: ") + e.what());
    }
    // The parser accepts any JSON value, so a file holding [1] or 3 gets this far when the caller
    // named the kind as settings.
    if (!document.is_object()) throw ContentError("not a valid settings document: not a JSON object");
    out << "settings:\n" << document.dump(2) << "\n";
}

// Rewords a deciphering failure so that it reads like a failure of the container itself: either
// way the file is no valid bundle.
Bytes DecipheredBundle(const Bytes& bytes) {
    try {
        return ABRCDECODER::DecodeBytes(bytes);
    } catch (const std::exception& e) {
        throw ContentError(std::string("not a valid bundle: ") + e.what());
    }
}

}  // namespace

// Names match exactly and with case: "Package" or an empty name throws.
ContentKind ParseContentKind(const std::string& name) {
    if (name == "auto") return ContentKind::Detect;
    if (name == "package") return ContentKind::Package;
    if (name == "scripts") return ContentKind::Scripts;
    if (name == "bundle") return ContentKind::Bundle;
    if (name == "manifest") return ContentKind::Manifest;
    if (name == "settings") return ContentKind::Settings;
    throw ContentError("unknown kind '" + name + "' (auto, package, scripts, bundle, manifest or settings)");
}

void DescribeContent(const Bytes& bytes, ContentKind kind, std::ostream& out) {
    switch (kind) {
        case ContentKind::Package: return DescribePackage("package", bytes, out);
        case ContentKind::Scripts: return DescribePackage("script package", ScriptCryptography::DecryptBytes(bytes), out);
        case ContentKind::Manifest: return DescribeManifest(bytes, out);
        case ContentKind::Settings: return DescribeSettings(bytes, out);
        case ContentKind::Bundle: {
            // A bundle may be given plain or ciphered; the magic at its start tells which, and
            // without it the bytes are deciphered first.
            if (engine::BundleContainer::HasMagic(bytes)) return DescribeBundle(bytes, out);
            return DescribeBundle(DecipheredBundle(bytes), out);
        }
        case ContentKind::Detect: break;
    }
    // Formats recognisable as they stand are tried before the ciphered ones, whose bytes show
    // nothing until they are deciphered. A JSON file is told apart by its first character: "["
    // opens a manifest, "{" a settings document.
    if (IsGzip(bytes)) return DescribePackage("package", bytes, out);
    if (engine::BundleContainer::HasMagic(bytes)) return DescribeBundle(bytes, out);
    const std::string_view first = FirstNonBlank(bytes);
    if (first == "[") return DescribeManifest(bytes, out);
    if (first == "{") return DescribeSettings(bytes, out);
    // Input shorter than the cipher header cannot be a ciphered bundle, so it goes straight on to
    // the script package test.
    if (bytes.size() >= ABRCDECODER::kHeaderSize) {
        const Bytes container = ABRCDECODER::DecodeBytes(bytes);
        // Deciphering alone proves nothing about the kind; the result counts as a bundle only if
        // it starts with the container magic.
        if (engine::BundleContainer::HasMagic(container)) return DescribeBundle(container, out);
    }
    // The same reasoning for scripts: a script package is a gzip package once deciphered, so the
    // gzip mark in the result is the evidence.
    if (IsGzip(ScriptCryptography::DecryptBytes(bytes))) {
        return DescribePackage("script package", ScriptCryptography::DecryptBytes(bytes), out);
    }
    throw ContentError("not a package, script package, bundle, manifest or settings document (use --as to name "
                       "the kind)");
}

void InspectContent(const std::filesystem::path& file, ContentKind kind, std::ostream& out) {
    Bytes bytes;
    try {
        bytes = ReadFileBytes(file.string());
    } catch (const std::exception& e) {
        throw ContentError(e.what());  // names the file already
    }
    // Kept apart from the read above so that the file is named once. It catches std::exception, so
    // whatever the decoders throw also leaves as a ContentError with the path in front.
    try {
        DescribeContent(bytes, kind, out);
    } catch (const std::exception& e) {
        throw ContentError(file.string() + ": " + e.what());
    }
}

}  // namespace tideshell::tidepack
