#pragma once
// Describes a content file for debugging: the entries of a package or a
// script package, the assets of a bundle, the items of a manifest, or the
// members of a settings document.
#include <filesystem>
#include <ostream>
#include <string>

#include "content/Common.h"

namespace tideshell::tidepack {

enum class ContentKind { Detect, Package, Scripts, Bundle, Manifest, Settings };

// Parses a kind name as the command line gives it ("package", "scripts",
// "bundle", "manifest", "settings", "auto"); throws ContentError otherwise.
ContentKind ParseContentKind(const std::string& name);

// Writes a description of the file to out. With Detect the kind is found
// from the bytes. Throws ContentError with the reason for a file that is not
// of the kind (or of no known kind).
// Every error names the file.
void InspectContent(const std::filesystem::path& file, ContentKind kind, std::ostream& out);
// The same for bytes already read; its errors do not name a file.
void DescribeContent(const Bytes& bytes, ContentKind kind, std::ostream& out);

}  // namespace tideshell::tidepack
