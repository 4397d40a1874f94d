#include "net/NetByteArray.h"

#include <algorithm>

namespace tideshell {

void NetByteArray::Reserve(int length) {
    // A fresh array, not a resize: the old bytes are dead and need no copy.
    Data = std::vector<std::uint8_t>(static_cast<std::size_t>(std::max(kMinimumCapacity, length)));
}

}  // namespace tideshell
