/*
 * Checks the binary bundle format from both sides: what is written reads back unchanged, and
 * damaged input is refused with a format error. The second test starts from a valid one-entry
 * container and alters single fields at known offsets. Its offsets therefore depend on the order
 * of marker, version, count and entries, and must move with any change to that layout.
 */
#include "engine/bundle/BundleContainer.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(BundleContainer, RoundTripsDeterministicallyInPathOrder) {
    BundleContainer one;
    one.Add("Assets/Lobby/b.txt", "text", B("鱼"));
    one.Add("Assets/Lobby/a.bin", "bytes", Bytes{0, 1, 2});
    one.Add("Assets/Lobby/empty", "bytes", {});
    BundleContainer two;
    two.Add("Assets/Lobby/empty", "bytes", {});
    two.Add("Assets/Lobby/a.bin", "bytes", Bytes{0, 1, 2});
    two.Add("Assets/Lobby/b.txt", "text", B("鱼"));
    // The same entries added in another order must give identical bytes, so the output depends on
    // the content alone.
    EXPECT_EQ(one.ToBytes(), two.ToBytes());

    const auto read = BundleContainer::FromBytes(one.ToBytes());
    ASSERT_EQ(read.Assets().size(), 3u);
    // The first entry is a.bin although b.txt was added before it, because the entries are ordered
    // by path.
    EXPECT_EQ(read.Assets().begin()->first, "Assets/Lobby/a.bin");
    ASSERT_NE(read.Find("Assets/Lobby/b.txt"), nullptr);
    EXPECT_EQ(read.Find("Assets/Lobby/b.txt")->type, "text");
    EXPECT_EQ(read.Find("Assets/Lobby/b.txt")->bytes, B("鱼"));
    EXPECT_EQ(read.Find("Assets/Lobby/none"), nullptr);
    EXPECT_TRUE(BundleContainer::FromBytes(BundleContainer().ToBytes()).Assets().empty());

    // A path may be added once, and neither the path nor the type may be empty.
    EXPECT_THROW(one.Add("Assets/Lobby/a.bin", "bytes", {}), std::invalid_argument);
    EXPECT_THROW(one.Add("", "bytes", {}), std::invalid_argument);
    EXPECT_THROW(one.Add("x", "", {}), std::invalid_argument);
}

TEST(BundleContainer, RejectsMalformedBytesWithoutOverreading) {
    BundleContainer container;
    container.Add("p", "bytes", B("data"));
    const Bytes good = container.ToBytes();

    std::vector<std::pair<const char*, Bytes>> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"wrong magic", B("TSBUNDLX")});
    // Cuts start right after the 8-byte marker and go up to one byte short of the full size, so
    // the data ends once inside or after each field.
    for (std::size_t cut = 8; cut < good.size(); ++cut) {
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + static_cast<long>(cut))});
    }
    Bytes version = good;
    version[8] = 2;
    cases.push_back({"version 2", version});
    Bytes hugeCount = good;
    // Sets all four count bytes, claiming far more entries than the bytes can hold.
    hugeCount[12] = hugeCount[13] = hugeCount[14] = hugeCount[15] = 0xFF;
    cases.push_back({"huge count", hugeCount});
    Bytes hugeData = good;
    // The data length follows magic, version, count, path "p" and type "bytes".
    constexpr std::size_t kDataLength = 8 + 4 + 4 + (4 + 1) + (4 + 5);
    ASSERT_EQ(good.size(), kDataLength + 4 + 4);
    std::uint8_t* length = hugeData.data() + kDataLength;
    // The little-endian length 4 becomes 0x7F0000FF, far beyond the end of the input.
    length[0] = 0xFF;
    length[3] = 0x7F;
    cases.push_back({"huge data length", hugeData});
    Bytes trailing = good;
    trailing.push_back(0);
    cases.push_back({"stray byte", trailing});
    BundleContainer twice;
    twice.Add("p", "bytes", {});
    Bytes duplicate = twice.ToBytes();
    // Add refuses a repeated path, so the duplicate is made by hand: the count goes from 1 to 2
    // and the entry, which starts at offset 16, is appended again.
    duplicate[12] = 2;
    const Bytes entry(duplicate.begin() + 16, duplicate.end());
    duplicate.insert(duplicate.end(), entry.begin(), entry.end());
    cases.push_back({"duplicate path", duplicate});

    for (const auto& [what, bytes] : cases) {
        // The size in the message tells the truncated cases apart, since they share one label.
        EXPECT_THROW(BundleContainer::FromBytes(bytes), BundleFormatError) << what << " " << bytes.size();
    }
}

}  // namespace
}  // namespace engine
