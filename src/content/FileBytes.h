#pragma once
// File reads for the content formats: whole, or in pieces.
#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "content/Common.h"

namespace tideshell {

// The whole file. Throws std::runtime_error naming the path when the file
// cannot be opened or read.
Bytes ReadFileBytes(const std::string& fullPath);

// Hands the file's bytes to piece in order, chunkSize bytes at a time (the
// last piece may be shorter), with one buffer of that size reused. Throws
// std::runtime_error naming the path when the file cannot be opened or
// read; what piece throws passes through.
void ReadFileInPieces(const std::string& fullPath, std::size_t chunkSize,
                      const std::function<void(std::span<const std::uint8_t>)>& piece);

}  // namespace tideshell
