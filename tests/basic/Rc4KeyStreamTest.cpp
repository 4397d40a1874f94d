#include "basic/Rc4KeyStream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tideshell {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every message, short or past the generated prefix, must get the bytes a
// freshly keyed cipher gives it, however many messages came before.
TEST(Rc4KeyStream, EachMessageAsAFreshlyKeyedCipher) {
    std::mt19937 random(11);
    const Bytes key = {'s', 'e', 's', 's', 'i', 'o', 'n', 0x00, 0xFF};
    const Rc4KeyStream stream(key);
    constexpr std::size_t prefix = Rc4KeyStream::kPrefixBytes;
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{9}, prefix - 1, prefix,
                               prefix + 1, prefix + 13, 3 * prefix + 5}) {
        Bytes data(length);
        for (auto& b : data) b = static_cast<std::uint8_t>(random());
        Bytes expected = data;
        Rc4(key).Apply(expected);
        stream.Apply(data);
        EXPECT_EQ(data, expected) << length;
    }
}

}  // namespace
}  // namespace tideshell
