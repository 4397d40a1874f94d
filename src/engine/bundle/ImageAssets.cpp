/*
 * Reads picture sizes from PNG bytes and writes pixels held in memory as PNG, both through libpng.
 * Bundle loading goes through ReadPngSize and yields textures without pixels; CreateFromPixels and
 * SetPixels32 fill the buffer that EncodeToPNG needs. Reading and writing share one error path:
 * OnPngError stores the message in the calling function's string and jumps back to its setjmp,
 * then the libpng structs are freed and only after that is an exception thrown.
 */
#include "engine/bundle/ImageAssets.h"

#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include <png.h>

namespace engine {

namespace {

// Read cursor handed to libpng as its io pointer. offset stays at or below bytes.size(), which
// keeps the subtraction in ReadFromMemory from wrapping.
struct MemoryReader {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // libpng expects exactly length bytes, so a short read is an error. png_error does not return,
    // so the copy below runs only when enough bytes are left.
    if (length > reader->bytes.size() - reader->offset) png_error(png, "truncated PNG data");
    std::memcpy(out, reader->bytes.data() + reader->offset, length);
    reader->offset += length;
}

// libpng reports errors by longjmp; the message is kept for the exception.
void OnPngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message ? message : "PNG error";
    // An error handler must not return to libpng. The jump makes setjmp yield 1, which selects the
    // failed branch in the function that started the work.
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which prints to stderr; a warning does not stop the work.
void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

ImageSize ReadPngSize(std::span<const std::uint8_t> bytes) {
    // The size is tested first because png_sig_cmp looks at eight bytes. Nothing is consumed here:
    // the reader below starts at offset 0 and libpng reads the signature again.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) throw std::runtime_error("not a PNG image");
    std::string error;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (!png) throw std::runtime_error("libpng could not start");
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{bytes};
    ImageSize size;
    volatile bool failed = false;  // read after a longjmp
    if (!info) {
        error = "libpng could not start";
        failed = true;
    } else if (setjmp(png_jmpbuf(png))) {
        failed = true;
    } else {
        png_set_read_fn(png, &reader, ReadFromMemory);
        // Reads the chunks ahead of the pixel data and stops there, so damage further into the
        // file is not noticed.
        png_read_info(png, info);
        size.width = static_cast<int>(png_get_image_width(png, info));
        size.height = static_cast<int>(png_get_image_height(png, info));
    }
    // Success and failure both pass through here, so the structs are freed before the throw below.
    // info is null when its creation failed.
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (failed) throw std::runtime_error("bad PNG image: " + error);
    return size;
}

std::shared_ptr<Texture2D> Texture2D::FromBytes(std::string name, std::span<const std::uint8_t> bytes) {
    return std::make_shared<Texture2D>(std::move(name), ReadPngSize(bytes));
}

std::shared_ptr<Texture2D> Texture2D::CreateFromPixels(std::string name, int width, int height) {
    // The upper limit also bounds memory: 8192 x 8192 pixels of 4 bytes are 256 MiB.
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        throw std::invalid_argument("texture size " + std::to_string(width) + " x " + std::to_string(height) +
                                    " is outside 1..8192");
    }
    auto texture = std::make_shared<Texture2D>(std::move(name), ImageSize{width, height});
    texture->pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Color32{});
    return texture;
}

Ref<Texture2D> Texture2D::whiteTexture() {
    // Built once, on the first call. The static shared_ptr keeps the texture alive, so the
    // returned Ref does not have to.
    static const std::shared_ptr<Texture2D> white = [] {
        auto texture = CreateFromPixels("White", 4, 4);
        texture->pixels_.assign(16, Color32{255, 255, 255, 255});
        return texture;
    }();
    return Ref<Texture2D>(white.get());
}

// Also works on a texture loaded from a bundle, which can be encoded afterwards. On a wrong count
// the old pixels stay.
void Texture2D::SetPixels32(std::span<const Color32> pixels) {
    const std::size_t expected = static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height);
    if (pixels.size() != expected) {
        throw std::invalid_argument("SetPixels32: " + std::to_string(pixels.size()) + " pixels for a texture of " +
                                    std::to_string(expected));
    }
    pixels_.assign(pixels.begin(), pixels.end());
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    if (pixels_.empty()) throw std::logic_error("EncodeToPNG: the texture '" + name() + "' holds no pixels");
    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (!png) throw std::runtime_error("libpng could not start");
    png_infop info = png_create_info_struct(png);
    // Lives outside the setjmp branches, so the write callback can append to it throughout; after
    // an error the partial file is dropped by the throw.
    std::vector<std::uint8_t> out;
    volatile bool failed = false;  // read after a longjmp
    if (!info) {
        error = "libpng could not start";
        failed = true;
    } else if (setjmp(png_jmpbuf(png))) {
        failed = true;
    } else {
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, png_size_t length) {
                auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
                bytes->insert(bytes->end(), data, data + length);
            },
            nullptr);
        // libpng needs this sequence: header, info, rows from the top, end. The 8 is the bit depth
        // of each channel.
        png_set_IHDR(png, info, static_cast<png_uint_32>(size_.width), static_cast<png_uint_32>(size_.height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Color32 is four bytes in RGBA order, so each row is written as it is.
        static_assert(sizeof(Color32) == 4);
        for (int row = 0; row < size_.height; ++row) {
            // In a texture 4 pixels wide, row 2 starts at pixel 8.
            const Color32* first = pixels_.data() + static_cast<std::size_t>(row) * size_.width;
            png_write_row(png, reinterpret_cast<png_const_bytep>(first));
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (failed) throw std::runtime_error("PNG encoding failed: " + error);
    return out;
}

// The constructor builds a Texture2D from the size alone, so the sprite's texture has no pixels.
std::shared_ptr<SpriteAsset> SpriteAsset::FromBytes(std::string name, std::span<const std::uint8_t> bytes) {
    return std::make_shared<SpriteAsset>(std::move(name), ReadPngSize(bytes));
}

}  // namespace engine
