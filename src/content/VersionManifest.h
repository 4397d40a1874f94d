#pragma once
// The version manifest of a content module ("version.json"): a JSON array
// of items naming each file of the module with its size and MD5 digest and,
// for asset bundles, the assets it holds and the bundles it needs.
// Pure functions; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tideshell {

struct VersionManifestItem {
    std::string name;  // path below the data directory, starting with the module folder
    std::int32_t size = 0;
    std::string md5;
    std::vector<std::string> assets;
    std::vector<std::string> dependencies;
};

// Reads a manifest. Members other than the five are ignored, as is their
// order; "name" is required, the others are optional. Throws
// std::runtime_error naming the fault for text that is not a JSON array of
// such objects, for members of the wrong type, for an item name that is
// not a relative path inside the data directory (see IsSafeRelativePath)
// and for a name listed twice.
std::vector<VersionManifestItem> ParseVersionManifest(std::string_view json);

// For reading a large manifest on several threads: its text cut at commas
// between items into about `parts` pieces of similar length, each one or more
// whole items, the brackets left out. Nothing when the brackets and quotes
// already show that the text is no array (or one that is not closed); an
// empty list for an empty array. What the pieces hold is checked only by
// ParseVersionManifestPiece.
std::optional<std::vector<std::string_view>> SplitVersionManifest(std::string_view text, std::size_t parts);
// Reads one piece of SplitVersionManifest as ParseVersionManifest reads the
// whole (item numbers in errors count within the piece). Names listed in two
// pieces are the caller's to find.
std::vector<VersionManifestItem> ParseVersionManifestPiece(std::string_view piece);

// The manifest text of these items (members in the order name, size, md5,
// then assets and dependencies when the item has any), one item per line.
std::string WriteVersionManifest(const std::vector<VersionManifestItem>& items);

// True for a non-empty "/"-separated relative path without empty, "." or
// ".." segments, backslashes or zero bytes: a path built from it stays
// inside the folder it is joined to.
bool IsSafeRelativePath(std::string_view path);

}  // namespace tideshell
