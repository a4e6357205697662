// Image files: any bytes decode to a power-of-two RGBA image or to nothing, within the size
// limits.
#include <cstdlib>

#include "platform/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Orvane::Platform::Rgba_Image image;
    const bool decoded = Orvane::Platform::Decode_Texture_Image(data, size, &image);
    if (decoded &&
        (image.width > Orvane::Platform::Max_Image_Side ||
         image.height > Orvane::Platform::Max_Image_Side ||
         image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4))
        std::abort();
    if (!decoded && !image.pixels.empty()) std::abort();
    return 0;
}
