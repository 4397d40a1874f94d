#pragma once
// Engine-internal access to Object's teardown flag.
#include "engine/Object.h"

namespace engine {

class ObjectAccess {
public:
    static void MarkDestroyed(Object& o) { o.destroyed_ = true; }
};

}  // namespace engine
