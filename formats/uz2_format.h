#pragma once

// The .uz2 format, as the second generation of the engine (UT2003, UT2004, Killing Floor)
// reads it from redirect servers. A file has no header: it is a series of chunks, each
//
//     int32 compressed size     little-endian, 0 .. kUz2CompressedChunkLimit
//     int32 original size       little-endian, 0 .. kUz2ChunkLimit
//     a zlib stream             (RFC 1950, as zlib's compress() makes it) of that many bytes
//
// each chunk compressed on its own from at most kUz2ChunkLimit bytes of the original, the last
// chunk ending exactly at the end of the file. An empty original is an empty file.
//
// How details the public descriptions leave open were settled:
// - Only the last chunk may hold fewer than kUz2ChunkLimit bytes when written (as the engine
//   writes); a reader takes any size within the limits for any chunk.
// - A chunk's zlib stream must end exactly at the chunk's end and give exactly its stated
//   size; zlib's own checks (the Adler-32 sum among them) apply.
// - A file's name is its original's name with kUz2Extension added ("DM-Rankin.ut2.uz2").

#include <cstddef>
#include <string_view>

namespace varnhold::formats {

inline constexpr size_t kUz2ChunkLimit = 32768;
// What zlib's worst case for kUz2ChunkLimit bytes was taken to be; zlib today stays below.
inline constexpr size_t kUz2CompressedChunkLimit = 33096;
inline constexpr size_t kUz2ChunkHeaderSize = 8;
inline constexpr std::string_view kUz2Extension = ".uz2";

}  // namespace varnhold::formats
