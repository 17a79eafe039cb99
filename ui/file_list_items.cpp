/*
 * Keeps the file list's items in little memory. Names and stored paths are appended to two text
 * blocks, and each item records only where its entries end, so an item starts where the one before
 * it ends. Add drops the cache folder from a stored path that lies in it, and packs a name the
 * game makes from 32 hex digits into 16 bytes. The top two bits of each storedEnd say which form
 * was kept, and Data uses them with folder_ to rebuild the full path. CheckRoom runs before
 * anything is appended, so a throw leaves the blocks and the items in step.
 */
#include "ui/file_list_items.h"

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace varnhold {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kStoredExtension = ".uxx";
constexpr size_t kKeyDigits = 32;

// The 16 bytes of a stored file's name as the game makes it (32 upper-case hex digits, then
// ".uxx"); false for any other name.
// The value of each upper-case hex digit, and -1 for every other byte: one read a digit.
constexpr std::array<int8_t, 256> kHexValues = [] {
    std::array<int8_t, 256> values{};
    // Every byte starts at -1, so lower-case letters and any other non-digit read as invalid.
    values.fill(-1);
    for (size_t i = 0; i < kHexDigits.size(); ++i)
        values[static_cast<unsigned char>(kHexDigits[i])] = static_cast<int8_t>(i);
    return values;
}();

bool PackKey(std::string_view name, std::array<char, kKeyDigits / 2>& packed) {
    // A name must be exactly 36 bytes and end in ".uxx", or it is kept unpacked as the plain name.
    if (name.size() != kKeyDigits + kStoredExtension.size() ||
        name.substr(kKeyDigits) != kStoredExtension) {
        return false;
    }
    for (size_t i = 0; i < kKeyDigits; i += 2) {
        const int high = kHexValues[static_cast<unsigned char>(name[i])];
        const int low = kHexValues[static_cast<unsigned char>(name[i + 1])];
        // The bitwise OR is negative only when one of the two values is -1, so one test rejects a
        // bad digit in either place.
        if ((high | low) < 0)
            return false;
        // For example, "3F" gives high 3 and low 15, which make the byte 0x3F.
        packed[i / 2] = static_cast<char>(high << 4 | low);
    }
    return true;
}

std::string UnpackKey(std::string_view packed) {
    std::string name;
    name.reserve(kKeyDigits + kStoredExtension.size());
    for (const char byte : packed) {
        // The high nibble comes first, so unpacking a packed name gives back the same upper-case
        // name.
        name += kHexDigits[static_cast<unsigned char>(byte) >> 4];
        name += kHexDigits[static_cast<unsigned char>(byte) & 0xF];
    }
    return name.append(kStoredExtension);
}

}  // namespace

size_t FileListItems::NameStart(size_t row) const {
    // Items lie back to back in the block, so row 0 starts at offset 0.
    return row == 0 ? 0 : items_[row - 1].nameEnd;
}

size_t FileListItems::StoredStart(size_t row) const {
    // The flag bits are masked off before the value is used as an offset.
    return row == 0 ? 0 : items_[row - 1].storedEnd & ~kFlags;
}

std::string_view FileListItems::FileName(size_t row) const {
    const size_t start = NameStart(row);
    return std::string_view(names_).substr(start, items_[row].nameEnd - start);
}

UTDataRec FileListItems::Data(size_t row) const {
    const Item& item = items_[row];
    const size_t start = StoredStart(row);
    const std::string_view stored =
        std::string_view(stored_).substr(start, (item.storedEnd & ~kFlags) - start);
    // A whole path is returned as it is, without folder_.
    if (item.storedEnd & kWholePath)
        return UTDataRec{std::string(stored)};
    if (item.storedEnd & kPackedKey)
        return UTDataRec{folder_ + UnpackKey(stored)};
    return UTDataRec{folder_ + std::string(stored)};
}

// The blocks are reached through 30- and 32-bit offsets.
void FileListItems::CheckRoom(size_t nameBytes, size_t storedBytes) const {
    // Stored offsets must stay at or below 0x3FFFFFFF so they never reach the two flag bits, and
    // the item count must stay below the int maximum so every row number fits an int.
    if (names_.size() + nameBytes > std::numeric_limits<uint32_t>::max() ||
        stored_.size() + storedBytes > ~kFlags ||
        items_.size() >= static_cast<size_t>(std::numeric_limits<int>::max())) {
        throw std::runtime_error("Unable to insert an item");
    }
}

void FileListItems::Reserve(size_t items, size_t fileNameBytes) {
    items_.reserve(items);
    names_.reserve(fileNameBytes);
    // Room is made for 16 bytes an item, the size of a packed name.
    stored_.reserve(items * (kKeyDigits / 2));
}

void FileListItems::Add(std::string_view fileName, std::string_view storedPath) {
    CheckRoom(fileName.size(), storedPath.size());
    uint32_t flags = kWholePath;
    std::array<char, kKeyDigits / 2> packed;
    // With no folder_ set, every path is kept whole.
    if (!folder_.empty() && storedPath.starts_with(folder_)) {
        storedPath.remove_prefix(folder_.size());
        flags = 0;
        if (PackKey(storedPath, packed)) {
            // storedPath now points into `packed`, which lives until the append below.
            storedPath = std::string_view(packed.data(), packed.size());
            flags = kPackedKey;
        }
    }
    names_.append(fileName);
    stored_.append(storedPath);
    items_.push_back(
        {static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(stored_.size()) | flags});
}

void FileListItems::AddLoaded(std::string_view fileName, std::string_view storedPath,
                              std::string_view folder) {
    // Only the first item sets the folder; later callers' folder arguments are ignored.
    if (items_.empty())
        folder_ = folder;
    Add(fileName, storedPath);
}

}  // namespace varnhold
