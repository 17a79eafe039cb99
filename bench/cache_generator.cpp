#include "bench/cache_generator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace varnhold::bench {

namespace {

// SplitMix64's finaliser: a bijection, so distinct n give distinct keys.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

void AppendHex(std::string& out, uint64_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 60; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 15];
}

// What servers send, by kind, with roughly the share each has in a player's cache. A few names
// carry the characters real ones do: "][", brackets, non-ASCII letters.
struct Kind {
    std::string_view extension;
    unsigned share;  // out of 100
    std::vector<std::string_view> bases;
};

const std::array<Kind, 6>& Kinds() {
    static const std::array<Kind, 6> kinds = {{
        {".unr",
         35,
         {"DM-Deck16][", "CTF-Face-LE", "DM-Morpheus", "CTF-Coret_FE", "DOM-Cinder", "AS-Frigate",
          "DM-Curse][", "CTF-BT-Maverick", "DM-HyperBlast", "MH-Ruins", "CTF-November",
          "DM-[UTC]Arena", "DM-Fürstenberg", "CTF-Città_Alta", "JB-Fort", "DM-Agony"}},
        {".utx",
         20,
         {"BT_Textures", "SkyBox", "GenFluid", "UTtech1", "Ancient", "Metallic", "CTF-FaceTex",
          "ShaneSky", "Crypt2", "Hourences"}},
        {".umx",
         12,
         {"Foregone", "Razor-ub", "Mech8", "Organic", "Unreal4", "Cannonade", "Nether"}},
        {".uax",
         12,
         {"AmbModern", "DoorsAnc", "BotPack_Sounds", "Announcer", "Extro", "XtremeSnd"}},
        {".u",
         13,
         {"ZPPure7G", "UTPureRC7H", "ACEv12", "NexgenCC", "MapVoteLA13", "SmartCTF_4D",
          "BTPlusPlus", "EUTv2"}},
        {".int", 8, {"ZPPure7G", "MapVoteLA13", "NexgenCC", "SmartCTF_4D", "BTPlusPlus"}},
    }};
    return kinds;
}

void WriteAll(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
        }
        done += static_cast<size_t>(put);
    }
    if (::close(fd) != 0)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}

void PutU32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The header of a package of the game's own version with empty tables and the GUID the key
// spells: the tag, version and licensee, flags, three tables' counts and offsets, the GUID, one
// generation.
void PutPackageHeader(std::string& bytes, const std::string& key) {
    constexpr uint32_t kHeaderSize = 64;
    PutU32(bytes, 0, 0x9E2A83C1u);
    PutU32(bytes, 4, 69);  // version 69, licensee 0
    PutU32(bytes, 8, 1);
    for (size_t table = 0; table < 3; ++table) {
        PutU32(bytes, 12 + table * 8, 0);
        PutU32(bytes, 16 + table * 8, kHeaderSize);
    }
    for (size_t part = 0; part < 4; ++part)
        PutU32(bytes, 36 + part * 4,
               static_cast<uint32_t>(std::stoul(key.substr(part * 8, 8), nullptr, 16)));
    PutU32(bytes, 52, 1);
    PutU32(bytes, 56, 0);
    PutU32(bytes, 60, 0);
}

void MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make " + path + ": " + std::strerror(errno));
}

}  // namespace

GeneratedCache CacheLayout(const std::string& gameFolder, size_t entries) {
    GeneratedCache cache;
    cache.gameFolder = gameFolder;
    cache.cacheFolder = gameFolder + "Cache/";
    cache.indexPath = cache.cacheFolder + "cache.ini";
    cache.entries = entries;
    return cache;
}

std::string GeneratedKey(uint64_t n, uint64_t seed) {
    std::string key;
    key.reserve(32);
    AppendHex(key, Mix(n ^ Mix(seed)));
    AppendHex(key, Mix(n + 0x5851F42D4C957F2Dull * (seed + 1)));
    return key;
}

std::string GeneratedFileName(uint64_t n, uint64_t seed) {
    const uint64_t bits = Mix(n * 31 + seed);
    unsigned pick = static_cast<unsigned>(bits % 100);
    const Kind* kind = &Kinds().back();
    for (const Kind& k : Kinds()) {
        if (pick < k.share) {
            kind = &k;
            break;
        }
        pick -= k.share;
    }
    const std::string_view base = kind->bases[(bits >> 8) % kind->bases.size()];
    // The number keeps names unique, as different versions of a package are.
    return std::string(base) + "_" + std::to_string(n) + std::string(kind->extension);
}

GeneratedCache GenerateCache(const std::string& gameFolder, size_t entries, uint64_t seed) {
    const GeneratedCache cache = CacheLayout(gameFolder, entries);
    MakeFolder(cache.gameFolder);
    MakeFolder(cache.cacheFolder);

    std::string index = "[Cache]\r\n";
    index.reserve(entries * 64);
    std::string stored(4096, '\0');
    for (size_t n = 0; n < entries; ++n) {
        const std::string key = GeneratedKey(n, seed);
        index += key;
        index += '=';
        index += GeneratedFileName(n, seed);
        index += "\r\n";
        // A few hundred bytes to a few kilobytes, like small packages: a package's header named
        // after its key, as the game stores them (text files as they are), then filler.
        const uint64_t bits = Mix(n ^ (seed << 32));
        const size_t size = 200 + static_cast<size_t>(bits % 3800);
        std::memcpy(stored.data(), &bits, sizeof bits);
        if (!GeneratedFileName(n, seed).ends_with(".int"))
            PutPackageHeader(stored, key);
        WriteAll(cache.cacheFolder + key + ".uxx", std::string_view(stored).substr(0, size));
    }
    WriteAll(cache.indexPath, index);
    return cache;
}

}  // namespace varnhold::bench
