#pragma once
// A reusable frame buffer: a complete frame (length field included) waiting
// for dispatch, or a spare kept for the next frame. Main thread only.
#include <cstdint>
#include <vector>

namespace tideshell {

class NetByteArray {
public:
    static constexpr int kMinimumCapacity = 1024;

    // Copies the first length bytes of buffer, growing Data to
    // max(kMinimumCapacity, length) only when it is too short.
    void AcceptData(const std::uint8_t* buffer, int length);

    std::vector<std::uint8_t> Data;
    std::int32_t EntityLength = 0;  // valid bytes of Data
};

}  // namespace tideshell
