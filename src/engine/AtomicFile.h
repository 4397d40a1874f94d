#pragma once
// Whole-file replacement that a crash or power loss cannot leave half
// written: a temporary file beside the target is written, flushed to the
// disk and renamed over it, and the rename is flushed too. Readers see the
// old content or all of the new. Pure file work: any thread.
//
// A replacement that only a killed process must not tear (one rewritten
// often, that a later step replaces durably anyway) may skip the flushes:
// each forces the file system to write out what every writer has pending.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace engine {

// Parent folders are created. Throws std::runtime_error naming the path on
// failure; the old file then stays as it was and no temporary is left.
enum class Durability {
    PowerLoss,      // flushed to the disk, the rename too
    KilledProcess,  // the rename alone: whole after a crash, maybe old after a power loss
};
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> content,
                         Durability durability = Durability::PowerLoss);
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         Durability durability = Durability::PowerLoss);

// The temporary beside the target is "<target>.XXXXXX" + this suffix (six
// random letters or digits). A process killed during a write leaves it.
inline constexpr std::string_view kAtomicTemporarySuffix = ".tmp";
// True for a file name of that form: a leftover of an interrupted write
// (while no write to that folder is under way).
bool IsAtomicWriteLeftover(std::string_view fileName);

}  // namespace engine
