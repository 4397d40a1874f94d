#pragma once
// Whole-file replacement that a crash or power loss cannot leave half
// written: a temporary file beside the target is written, flushed to the
// disk and renamed over it, and the rename is flushed too. Readers see the
// old content or all of the new. Pure file work: any thread.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace engine {

// Parent folders are created. Throws std::runtime_error naming the path on
// failure; the old file then stays as it was and no temporary is left.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> content);
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

// The temporary beside the target is "<target>.XXXXXX" + this suffix (six
// random letters or digits). A process killed during a write leaves it.
inline constexpr std::string_view kAtomicTemporarySuffix = ".tmp";
// True for a file name of that form: a leftover of an interrupted write
// (while no write to that folder is under way).
bool IsAtomicWriteLeftover(std::string_view fileName);

}  // namespace engine
