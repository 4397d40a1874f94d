#pragma once
// Describes a content file for debugging: the entries of a package or a
// script package, the assets of a bundle, the items of a manifest, or the
// members of a settings document.
#include <filesystem>
#include <ostream>
#include <string>

namespace tideshell::tidepack {

enum class ContentKind { Detect, Package, Scripts, Bundle, Manifest, Settings };

// Parses a kind name as the command line gives it ("package", "scripts",
// "bundle", "manifest", "settings", "auto"); throws ContentError otherwise.
ContentKind ParseContentKind(const std::string& name);

// Writes a description of the file to out. With Detect the kind is found
// from the bytes. Throws ContentError with the reason for a file that is not
// of the kind (or of no known kind).
void InspectContent(const std::filesystem::path& file, ContentKind kind, std::ostream& out);

}  // namespace tideshell::tidepack
