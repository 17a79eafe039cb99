#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/ut_data_rec.h"
#include "platform/memory/huge_pages.h"

namespace varnhold {

// The items of the file list: for each cached file its file name and where its stored file is.
// A large cache costs little per item: the names and the stored files' names are kept in two
// blocks of text, an item is two offsets into them, and an item's UTDataRec is made when it is
// asked for. The stored files' folder is kept once, not in every item. Plain C++, so the items
// can be read off the window's thread and handed to the list whole.
class FileListItems {
public:
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // The file name of an item, whole, as UTF-8.
    std::string_view FileName(size_t row) const;
    // The record of an item: its stored file's path.
    UTDataRec Data(size_t row) const;

    // Appends an item; `storedPath` is kept relative to `folder` when it lies in it. The folder
    // is that of the first item appended: a list is read from one cache folder. Throws
    // std::runtime_error("Unable to insert an item") when the list is out of room, as the
    // classic list control does.
    void AddLoaded(std::string_view fileName, std::string_view storedPath, std::string_view folder);
    // Appends an item relative to the folder of the items so far.
    void Add(std::string_view fileName, std::string_view storedPath);
    // Makes room for that many items whose file names take that many bytes in all, each
    // stored file in the cache folder under a name the game makes.
    void Reserve(size_t items, size_t fileNameBytes);
    // Throws as Add would for an item of these sizes, and changes nothing.
    void CheckRoom(size_t nameBytes, size_t storedBytes) const;

private:
    // Where an item's name and stored file end in their blocks. The stored file's entry holds
    // its name inside `folder_`, or (kWholePath) its whole path, or (kPackedKey) the 16 bytes
    // of a name the game makes, 32 upper-case hex digits and ".uxx", at half the size.
    struct Item {
        uint32_t nameEnd;
        uint32_t storedEnd;
    };
    static constexpr uint32_t kWholePath = 0x80000000u;
    static constexpr uint32_t kPackedKey = 0x40000000u;
    static constexpr uint32_t kFlags = kWholePath | kPackedKey;

    size_t NameStart(size_t row) const;
    size_t StoredStart(size_t row) const;

    using Text = std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>>;
    std::string folder_;  // the stored files' folder
    Text names_;
    Text stored_;
    std::vector<Item, LargeBlockAllocator<Item>> items_;
};

}  // namespace varnhold
