/*
 * Checks the stream cipher against published vectors and OpenSSL, then the script and bundle
 * formats by known answers and round trips. Rc4 works in place and keeps its position between
 * calls, so the tests compare both raw key stream and data handled in parts. The script and bundle
 * checks also pin that the result depends on the data's length, and for bundles on a 16-byte
 * header too.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <random>

#include "basic/Rc4.h"
#include "content/ABRCDECODER.h"
#include "content/ScriptCryptography.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

// Turns each pair of digits into one byte, so "d4" gives 0xD4. A single digit left over at the end
// is dropped, and std::stoi throws if a pair does not start with a hex digit.
Bytes Hex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// The cipher XORs its key stream into the data, so applying it to zeros leaves the key stream
// itself.
Bytes KeyStream(const Bytes& key, std::size_t length) {
    Bytes stream(length, 0);
    Rc4(key).Apply(stream);
    return stream;
}

TEST(Rc4, MatchesRfc6229Vectors) {
    struct Case {
        const char* key;
        std::size_t offset;
        const char* stream;
    };
    const Case cases[] = {
        {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
        {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
        {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
        {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
        {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
    };
    for (const auto& c : cases) {
        // The stream cannot be entered midway, so an offset of 4096 means generating 4112 bytes
        // and comparing the last 16.
        const Bytes stream = KeyStream(Hex(c.key), c.offset + 16);
        EXPECT_EQ(Bytes(stream.begin() + static_cast<long>(c.offset), stream.end()), Hex(c.stream))
            << c.key << " @" << c.offset;
    }
}

TEST(Rc4, AgreesWithOpenSslAcrossSplitCallsAndOddKeys) {
    // Loading any provider ends the implicit default one, so both stay
    // loaded for the rest of the process (the digests need the default).
    static OSSL_PROVIDER* const legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* const fallback = OSSL_PROVIDER_load(nullptr, "default");
    ASSERT_NE(legacy, nullptr);
    ASSERT_NE(fallback, nullptr);
    // RC4 is in OpenSSL's legacy provider, so this fetch depends on the load above.
    EVP_CIPHER* rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    ASSERT_NE(rc4, nullptr);
    // A fixed seed gives the same keys and data on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::size_t keyLength : {1u, 5u, 16u, 31u, 256u}) {
        Bytes key(keyLength), data(3000);
        for (auto& b : key) b = static_cast<std::uint8_t>(random());
        for (auto& b : data) b = static_cast<std::uint8_t>(random());

        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        // The cipher is set without a key first, because the key length must be changed before the
        // key bytes are read. Passing the key here would use the default length.
        ASSERT_EQ(EVP_EncryptInit_ex2(context, rc4, nullptr, nullptr, nullptr), 1);
        ASSERT_EQ(EVP_CIPHER_CTX_set_key_length(context, static_cast<int>(keyLength)), 1);
        ASSERT_EQ(EVP_EncryptInit_ex2(context, nullptr, key.data(), nullptr, nullptr), 1);
        Bytes expected(data.size());
        int written = 0;
        ASSERT_EQ(EVP_EncryptUpdate(context, expected.data(), &written, data.data(), static_cast<int>(data.size())), 1);
        EVP_CIPHER_CTX_free(context);

        Bytes ours = data;
        Rc4 cipher(key);
        // Two calls of 1000 and 2000 bytes must equal OpenSSL's single call over 3000, which holds
        // only if the second goes on where the first stopped.
        cipher.Apply(std::span(ours).first(1000));
        cipher.Apply(std::span(ours).subspan(1000));
        EXPECT_EQ(ours, expected) << keyLength;

        Bytes ranged = data;
        // Only bytes 10 to 109 may change; the comparisons on either side check that the rest is
        // untouched.
        Rc4::Apply(key, ranged, 10, 100);
        EXPECT_TRUE(std::equal(ranged.begin(), ranged.begin() + 10, data.begin()));
        for (std::size_t i = 0; i < 100; ++i) {
            // A fresh key stream starts at the range's first byte.
            ASSERT_EQ(ranged[10 + i], data[10 + i] ^ expected[i] ^ data[i]) << keyLength << " @" << i;
        }
        EXPECT_TRUE(std::equal(ranged.begin() + 110, ranged.end(), data.begin() + 110));
    }
    EVP_CIPHER_free(rc4);
    Bytes small(8);
    // Offset 4 plus 5 bytes reaches 9, one past the 8-byte buffer, and must throw.
    EXPECT_THROW(Rc4::Apply(Hex("01"), small, 4, 5), std::out_of_range);
}

TEST(ScriptCryptography, KnownAnswersRoundTripAndLengthDependence) {
    EXPECT_EQ(ScriptCryptography::DecryptBytes(Bytes{}), Bytes{});
    // Fixed answers catch a change made to both directions at once, which a round trip alone would
    // let through.
    EXPECT_EQ(ScriptCryptography::DecryptBytes(Bytes{0x00}), Hex("d4"));
    EXPECT_EQ(ScriptCryptography::DecryptBytes(Hex("102030")), Hex("0012c4"));

    Bytes plain(5000);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const Bytes cipher = ScriptCryptography::EncryptBytes(plain);
    EXPECT_NE(cipher, plain);
    EXPECT_EQ(ScriptCryptography::DecryptBytes(cipher), plain);

    // The same leading cipher bytes decipher differently in a longer file.
    Bytes longer = cipher;
    longer.push_back(0);
    const Bytes fromLonger = ScriptCryptography::DecryptBytes(longer);
    // Adding one byte at the end changes how the first 64 are deciphered, so a file must be
    // complete before it is decrypted.
    EXPECT_FALSE(std::equal(plain.begin(), plain.begin() + 64, fromLonger.begin()));
}

TEST(ABRCDECODER, KeyDependsOnLengthAndHeader) {
    ABRCDECODER::Header header{};
    for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<std::uint8_t>(i);
    const auto key = ABRCDECODER::DeriveKey(5, header);
    // Pins the key for length 5 and a header of bytes 0 to 15. A different result here would mean
    // that files already encoded could no longer be decoded.
    EXPECT_EQ(Bytes(key.begin(), key.end()), Hex("a8723394e30512ff08360a0b0c0d0e0f"));
    EXPECT_EQ(ABRCDECODER::DeriveKey(5, header), key);
    EXPECT_NE(ABRCDECODER::DeriveKey(6, header), key);
    header[0] ^= 1;
    header[15] ^= 1;
    EXPECT_NE(ABRCDECODER::DeriveKey(5, header), key);
}

TEST(ABRCDECODER, DecodesFilesAndRejectsShortOnes) {
    testkit::TempDir dir;
    ABRCDECODER::Header header{};
    header.fill(0x5C);
    const Bytes payload{'b', 'u', 'n', 'd', 'l', 'e', 0, 1, 2};
    const Bytes file = ABRCDECODER::Encode(header, payload);
    // The 16 extra bytes are the header, which travels with the file because the key is derived
    // from it.
    ASSERT_EQ(file.size(), payload.size() + 16);
    testkit::WriteFile(dir / "a.bundle", std::string(file.begin(), file.end()));
    EXPECT_EQ(ABRCDECODER::Decode(dir / "a.bundle"), payload);
    EXPECT_EQ(ABRCDECODER::DecodeBytes(file), payload);

    // Exactly 16 bytes is a header with no payload, which is valid and decodes to nothing. One
    // byte fewer is an error, as the loop below checks at 0, 1 and 15.
    testkit::WriteFile(dir / "empty.bundle", std::string(16, 'h'));
    EXPECT_EQ(ABRCDECODER::Decode(dir / "empty.bundle"), Bytes{});
    for (std::size_t length : {0u, 1u, 15u}) {
        testkit::WriteFile(dir / "short.bundle", std::string(length, 'h'));
        EXPECT_THROW(ABRCDECODER::Decode(dir / "short.bundle"), std::runtime_error) << length;
        EXPECT_THROW(ABRCDECODER::DecodeBytes(Bytes(length, 1)), std::runtime_error) << length;
    }
    // Unlike the file digest, which answers with an empty string, decoding a missing file or a
    // folder throws.
    EXPECT_THROW(ABRCDECODER::Decode(dir / "missing.bundle"), std::runtime_error);
    EXPECT_THROW(ABRCDECODER::Decode(dir.path().string()), std::runtime_error);
}

}  // namespace
}  // namespace tideshell
