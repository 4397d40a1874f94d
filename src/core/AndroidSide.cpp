/*
 * Keeps the process-wide command channel in a function-local static; Install swaps the owner in
 * it, Current lends a non-owning pointer.
 */
#include "core/AndroidSide.h"

#include <utility>

namespace tideshell {
namespace {

std::shared_ptr<AndroidSide>& Installed() {
    static std::shared_ptr<AndroidSide> side;
    return side;
}

}  // namespace

AndroidSide* AndroidSide::Current() { return Installed().get(); }

std::shared_ptr<AndroidSide> AndroidSide::Install(std::shared_ptr<AndroidSide> side) {
    return std::exchange(Installed(), std::move(side));
}

}  // namespace tideshell
