#include "tests/support/package_writer.h"

#include <cstdio>
#include <unordered_map>
#include <utility>

namespace varnhold::test {

namespace {

void AddU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void AddU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void AddGuid(std::string& out, const Guid& guid) {
    for (const uint32_t part : guid)
        AddU32(out, part);
}

// The names in table order, each once.
class Names {
public:
    explicit Names(std::vector<std::string>& table) : table_(table) {}
    size_t operator()(const std::string& name) {
        const auto [it, added] = index_.try_emplace(name, table_.size());
        if (added)
            table_.push_back(name);
        return it->second;
    }

private:
    std::vector<std::string>& table_;
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace

std::string CompactIndex(int64_t value) {
    std::string out;
    const bool negative = value < 0;
    uint64_t rest = static_cast<uint64_t>(negative ? -value : value);
    uint8_t first = static_cast<uint8_t>(rest & 0x3F) | (negative ? 0x80 : 0);
    rest >>= 6;
    if (rest != 0)
        first |= 0x40;
    out.push_back(static_cast<char>(first));
    for (int i = 1; i < 5 && rest != 0; ++i) {
        if (i == 4) {
            out.push_back(static_cast<char>(rest & 0xFF));
            break;
        }
        uint8_t next = static_cast<uint8_t>(rest & 0x7F);
        rest >>= 7;
        if (rest != 0)
            next |= 0x80;
        out.push_back(static_cast<char>(next));
    }
    return out;
}

void PutI32(std::string& bytes, size_t at, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string KeyOf(const Guid& guid) {
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", guid[0], guid[1], guid[2], guid[3]);
    return text;
}

Guid GuidFor(std::string_view seed) {
    Guid guid{};
    uint32_t hash = 2166136261u;  // FNV-1a, one round per part
    for (uint32_t& part : guid) {
        for (const char c : seed)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        hash = (hash ^ 0x5A) * 16777619u;
        part = hash;
    }
    return guid;
}

TestPackage PackageNeeding(std::string_view seed, std::vector<std::string> needs) {
    TestPackage package;
    package.guid = GuidFor(seed);
    package.needs = std::move(needs);
    return package;
}

WrittenPackage WritePackage(const TestPackage& package) {
    WrittenPackage written;
    std::vector<std::string>& names = written.nameTable;
    Names indexOf(names);

    // Imports: class package, class name, outer, object name.
    struct Import {
        size_t classPackage, className;
        int32_t outer;
        size_t objectName;
    };
    std::vector<Import> imports;
    for (const std::string& need : package.needs) {
        imports.push_back({indexOf("Core"), indexOf("Package"), 0, indexOf(need)});
    }
    for (const ExtraImport& extra : package.extra) {
        imports.push_back({indexOf(extra.classPackage), indexOf(extra.className), extra.outer,
                           indexOf(extra.objectName)});
    }
    for (const std::string& name : package.names)
        indexOf(name);

    const bool withGuid = package.version >= 68;
    std::string& out = written.bytes;
    AddU32(out, 0x9E2A83C1);
    AddU16(out, package.version);
    AddU16(out, package.licensee);
    AddU32(out, package.flags);
    written.nameCountAt = out.size();
    written.nameOffsetAt = out.size() + 4;
    written.exportCountAt = out.size() + 8;
    written.exportOffsetAt = out.size() + 12;
    written.importCountAt = out.size() + 16;
    written.importOffsetAt = out.size() + 20;
    out.append(24, '\0');  // the six counts and offsets, filled in below
    if (withGuid) {
        AddGuid(out, package.guid);
        written.guidCountAt = out.size();
        AddU32(out, static_cast<uint32_t>(package.generations.size()));
        for (const auto& [exports, nameCount] : package.generations) {
            AddU32(out, static_cast<uint32_t>(exports));
            AddU32(out, static_cast<uint32_t>(nameCount));
        }
    } else {
        written.guidCountAt = out.size();
        written.heritageOffsetAt = out.size() + 4;
        out.append(8, '\0');
    }
    written.headerEnd = out.size();

    written.nameTableAt = out.size();
    for (const std::string& name : names) {
        if (package.version >= 64)
            out += CompactIndex(static_cast<int64_t>(name.size()) + 1);
        out += name;
        out.push_back('\0');
        AddU32(out, 0x00070010);  // the object flags the game gives its names
    }

    written.importTableAt = out.size();
    for (const Import& import : imports) {
        out += CompactIndex(static_cast<int64_t>(import.classPackage));
        out += CompactIndex(static_cast<int64_t>(import.className));
        AddU32(out, static_cast<uint32_t>(import.outer));
        out += CompactIndex(static_cast<int64_t>(import.objectName));
    }

    if (!withGuid) {
        written.heritageTableAt = out.size();
        for (int i = 0; i + 1 < package.heritage; ++i)
            AddGuid(out, package.olderGuid);
        if (package.heritage > 0)
            AddGuid(out, package.guid);
        PutI32(out, written.guidCountAt, package.heritage);
        PutI32(out, written.heritageOffsetAt, static_cast<int32_t>(written.heritageTableAt));
    }

    PutI32(out, written.nameCountAt, static_cast<int32_t>(names.size()));
    PutI32(out, written.nameOffsetAt, static_cast<int32_t>(written.nameTableAt));
    PutI32(out, written.exportCountAt, 0);
    PutI32(out, written.exportOffsetAt, static_cast<int32_t>(out.size()));
    PutI32(out, written.importCountAt, static_cast<int32_t>(imports.size()));
    PutI32(out, written.importOffsetAt, static_cast<int32_t>(written.importTableAt));
    return written;
}

}  // namespace varnhold::test
