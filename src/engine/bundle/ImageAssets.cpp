#include "engine/bundle/ImageAssets.h"

#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include <png.h>

namespace engine {

namespace {

struct MemoryReader {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->bytes.size() - reader->offset) png_error(png, "truncated PNG data");
    std::memcpy(out, reader->bytes.data() + reader->offset, length);
    reader->offset += length;
}

// libpng reports errors by longjmp; the message is kept for the exception.
void OnPngError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message ? message : "PNG error";
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

ImageSize ReadPngSize(std::span<const std::uint8_t> bytes) {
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
        png_read_info(png, info);
        size.width = static_cast<int>(png_get_image_width(png, info));
        size.height = static_cast<int>(png_get_image_height(png, info));
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (failed) throw std::runtime_error("bad PNG image: " + error);
    return size;
}

std::shared_ptr<Texture2D> Texture2D::FromBytes(std::string name, std::span<const std::uint8_t> bytes) {
    return std::make_shared<Texture2D>(std::move(name), ReadPngSize(bytes));
}

std::shared_ptr<SpriteAsset> SpriteAsset::FromBytes(std::string name, std::span<const std::uint8_t> bytes) {
    return std::make_shared<SpriteAsset>(std::move(name), ReadPngSize(bytes));
}

}  // namespace engine
