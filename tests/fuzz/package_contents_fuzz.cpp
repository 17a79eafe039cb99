// Any bytes as a package whose contents are asked for: every question must end with an answer
// or a fault, never a crash, a sanitizer report or a read outside the bytes; an answer is whole
// and consistent, and a picture within its bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/package_contents.h"

namespace {

using namespace varnhold::formats;

void CheckPicture(const PictureReading& reading) {
    const bool sound = reading.fault == PictureFault::None;
    if (sound != reading.picture.has_value() || sound != reading.problem.empty())
        __builtin_trap();
    if ((reading.fault == PictureFault::Package) != (reading.packageFault != PackageFault::None))
        __builtin_trap();
    if (!reading.picture)
        return;
    const Picture& picture = *reading.picture;
    if (picture.width == 0 || picture.height == 0 || picture.width > kPictureSideLimit ||
        picture.height > kPictureSideLimit ||
        picture.rgba.size() != size_t{picture.width} * picture.height * 4)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const MemoryPackageBytes memory(bytes);
    const PackageContentsReader reader(memory);
    if ((reader.fault() == PackageFault::None) != (reader.header() != nullptr))
        __builtin_trap();
    const ContentsReading reading = reader.Contents(4);
    const bool sound = reading.fault == PackageFault::None;
    if (sound != reading.contents.has_value() || sound != reading.problem.empty())
        __builtin_trap();
    CheckPicture(reader.Screenshot());
    if (!reading.contents)
        return 0;
    const PackageContents& contents = *reading.contents;
    if (contents.textures.size() > 4 || contents.textures.size() > contents.textureCount)
        __builtin_trap();
    for (const TextureFacts& texture : contents.textures)
        CheckPicture(reader.Texture(texture.exportIndex));
    return 0;
}
