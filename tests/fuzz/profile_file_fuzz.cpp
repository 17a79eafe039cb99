// Any bytes as an index file: reading must end, without a crash or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/profile/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const varnhold::ProfileFile file = varnhold::ProfileFile::Parse(std::string(bytes));
    for (const auto& entry : file.SectionEntries("Cache")) {
        // Every listed key must be found again, with its first value.
        if (file.ReadString("cache", entry.key, "\x01missing") != entry.value)
            __builtin_trap();
    }
    return 0;
}
