#include "tasks/GameAwaiter.h"

#include "engine/Log.h"

namespace tideshell::detail {

void LogConversionFailure(std::exception_ptr failure) { engine::Log::Exception(std::move(failure)); }

}  // namespace tideshell::detail
