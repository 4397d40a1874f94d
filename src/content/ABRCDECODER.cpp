/*
 * Turns a bundle file into its payload and back. Decode reads the file through a descriptor and
 * DecodeBytes takes the same layout from memory; both split off the header, derive the key from it
 * and the payload length, and run RC4 over the rest. Encode takes the same steps in the other
 * direction, so the key derivation must stay identical for all three. No state is kept between
 * calls.
 */
#include "content/ABRCDECODER.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "basic/Rc4.h"
#include "content/ContentCipherConstants.h"
#include "content/ScriptCryptography.h"

namespace tideshell {
namespace {

// Both placeholders receive the same value: "{0}-{1}" with "20" becomes "20-20". The search
// resumes behind the inserted text, so that text is not scanned again for the same placeholder.
std::string FillTemplate(std::string text, const std::string& value) {
    for (const char* placeholder : {"{0}", "{1}"}) {
        for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
            text.replace(at, 3, value);
        }
    }
    return text;
}

[[noreturn]] void FailFile(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error(what + " '" + path + "': " + std::strerror(error));
}

// Reads exactly size bytes or throws.
void ReadExactly(int fd, std::uint8_t* into, std::size_t size, const std::string& path) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, into + done, size - done);
        if (got < 0) {
            // A signal may interrupt the read before any byte arrives; that is no failure, so the
            // same range is asked for again.
            if (errno == EINTR) continue;
            FailFile("cannot read bundle file", path, errno);
        }
        if (got == 0) throw std::runtime_error("bundle file '" + path + "' ended early");
        done += static_cast<std::size_t>(got);
    }
}

}  // namespace

const std::string& ABRCDECODER::C1STR() { return content_cipher::MultiplierText(); }
const std::string& ABRCDECODER::C2STR() { return content_cipher::AddendText(); }
const std::string& ABRCDECODER::FMTSTR() { return content_cipher::BundleKeyTemplate(); }

ABRCDECODER::Key ABRCDECODER::DeriveKey(std::uint64_t payloadLength, const Header& header) {
    const std::string text = FillTemplate(FMTSTR(), std::to_string(payloadLength));
    Key key{};
    unsigned int digestLength = 0;
    if (EVP_Digest(text.data(), text.size(), key.data(), &digestLength, EVP_md5(), nullptr) != 1 ||
        digestLength != key.size()) {
        throw std::runtime_error("MD5 digest failed");
    }
    const std::uint64_t m = ScriptCryptography::Multiplier(), a = ScriptCryptography::Addend();
    std::uint64_t s = ScriptCryptography::InitialState(payloadLength);
    // Each round puts one header byte into the key at the position the state selects, then mixes
    // the byte it displaced into the next state. With s = 4660, i is 4 and the byte XORed with k
    // is 18 (4660 / 256). A position may come up twice; k is then the header byte placed there
    // earlier. Hence k must be read before the overwrite.
    for (int round = 0; round < 10; ++round) {
        const std::size_t i = s % 16;
        const std::uint8_t k = key[i];
        key[i] = header[i];
        s = (a + m * ((s % 65536) + (k ^ ((s / 256) % 256)))) % 65536;
    }
    return key;
}

void ABRCDECODER::rc4_algorithm(std::span<const std::uint8_t> key, std::span<std::uint8_t> buffer, std::int32_t index,
                                std::int32_t length) {
    // The sign is checked before the casts, since −1 would turn into a huge std::size_t.
    if (index < 0 || length < 0) throw std::out_of_range("RC4 range lies outside the buffer");
    Rc4::Apply(key, buffer, static_cast<std::size_t>(index), static_cast<std::size_t>(length));
}

Bytes ABRCDECODER::Decode(const std::string& fullPath) {
    const int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) FailFile("cannot open bundle file", fullPath, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) FailFile("cannot stat bundle file", fullPath, errno);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // This also keeps size - kHeaderSize from wrapping below zero. A file of exactly 16 bytes
    // passes and yields an empty payload.
    if (!S_ISREG(info.st_mode) || size < kHeaderSize) {
        throw std::runtime_error("bundle file '" + fullPath + "' is shorter than its 16-byte header");
    }
    Header header{};
    ReadExactly(fd, header.data(), header.size(), fullPath);
    // The payload is read into its own buffer and deciphered there in place.
    Bytes payload(size - kHeaderSize);
    ReadExactly(fd, payload.data(), payload.size(), fullPath);
    const Key key = DeriveKey(payload.size(), header);
    Rc4(key).Apply(payload);
    return payload;
}

Bytes ABRCDECODER::DecodeBytes(std::span<const std::uint8_t> fileBytes) {
    if (fileBytes.size() < kHeaderSize) throw std::runtime_error("bundle data is shorter than its 16-byte header");
    Header header{};
    std::memcpy(header.data(), fileBytes.data(), kHeaderSize);
    Bytes payload(fileBytes.begin() + kHeaderSize, fileBytes.end());
    Rc4(DeriveKey(payload.size(), header)).Apply(payload);
    return payload;
}

Bytes ABRCDECODER::Encode(const Header& header, std::span<const std::uint8_t> payload) {
    Bytes file(header.begin(), header.end());
    file.insert(file.end(), payload.begin(), payload.end());
    // RC4 XORs a key stream onto the data, so the call that deciphers also enciphers. The header
    // stays in clear, as decoding needs it to derive the key.
    Rc4(DeriveKey(payload.size(), header)).Apply(std::span(file).subspan(kHeaderSize));
    return file;
}

}  // namespace tideshell
