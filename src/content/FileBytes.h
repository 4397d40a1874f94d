#pragma once
// Whole-file reads for the content formats.
#include <string>

#include "content/Common.h"

namespace tideshell {

// The whole file. Throws std::runtime_error naming the path when the file
// cannot be opened or read.
Bytes ReadFileBytes(const std::string& fullPath);

}  // namespace tideshell
