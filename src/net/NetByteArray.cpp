#include "net/NetByteArray.h"

#include <algorithm>
#include <cstring>

namespace tideshell {

void NetByteArray::AcceptData(const std::uint8_t* buffer, int length) {
    if (Data.size() < static_cast<std::size_t>(length)) {
        // A fresh array, not a resize: the old bytes are dead and need no copy.
        Data = std::vector<std::uint8_t>(static_cast<std::size_t>(std::max(kMinimumCapacity, length)));
    }
    if (length > 0) std::memcpy(Data.data(), buffer, static_cast<std::size_t>(length));
    EntityLength = length;
}

}  // namespace tideshell
