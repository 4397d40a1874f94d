#pragma once
// A reusable frame buffer: a complete frame (length field included) waiting
// for dispatch, or a spare kept for the next frame. Main thread only.
#include <cstdint>
#include <cstring>
#include <vector>

namespace tideshell {

class NetByteArray {
public:
    static constexpr int kMinimumCapacity = 1024;

    // Copies the first length bytes of buffer, growing Data to
    // max(kMinimumCapacity, length) only when it is too short. Inline: every
    // received frame passes through here.
    void AcceptData(const std::uint8_t* buffer, int length) {
        if (Data.size() < static_cast<std::size_t>(length)) Reserve(length);
        if (length > 0) std::memcpy(Data.data(), buffer, static_cast<std::size_t>(length));
        EntityLength = length;
    }

    // Lets the bytes go; the next AcceptData allocates afresh.
    void Release() {
        Data = {};
        EntityLength = 0;
    }

    std::vector<std::uint8_t> Data;
    std::int32_t EntityLength = 0;  // valid bytes of Data

private:
    void Reserve(int length);
};

}  // namespace tideshell
