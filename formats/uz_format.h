#pragma once

// The .uz format, as the first generation of the engine (Unreal, Unreal Tournament, Deus Ex)
// reads it from redirect servers:
//
//     int32 tag        little-endian: kUzTagClassic (1234) or kUzTagVariant (5678)
//     stored name      the original file's name as the engine stores a string
//                      (internal/uz_name.h)
//     coded data       the original passed through a chain of stages
//
// The chain for 1234 is run-length coding, then the Burrows-Wheeler transform, then
// move-to-front, then Huffman coding; 5678 adds a second run-length stage between move-to-front
// and Huffman. Each stage reads the whole output of the one before as one stream; reading
// undoes them in reverse. The stages, each in its own header in internal/:
//
// - run_length.h: a byte written up to five times in a row, then the run's length in a byte.
// - bwt_block.h: blocks of at most kBwtBlockLimit bytes of the run-length stream, each stored
//   as int32 length, int32 first, int32 last, then length + 1 bytes.
// - move_to_front.h: over the whole stream (block headers included), one list from the start.
// - huffman_code.h: int32 count of coded bytes, the tree, then the codes, bits least
//   significant first.
//
// Where the public descriptions leave a detail open, it was settled so:
// - The tag read may be either; what is written is 1234 (what every game client reads) unless
//   the caller asks for 5678.
// - A name of ASCII characters only is stored one byte a character, any other as UTF-16; a
//   one-byte name is read as ISO 8859-1. The stored length counts the final NUL, which must be
//   there, and no NUL may come before it (kUzNameLimit characters at most).
// - Block sorting orders the suffixes of a block as if an end mark greater than every byte
//   followed it, the ordering the engine's reader undoes (it files the end mark last); row
//   `length` is the empty suffix. `first` is the row of suffix 1, `last` the row of suffix 0,
//   whose stored byte, standing for the end mark, is written as the block's first byte.
// - A block's length is 1 .. kBwtBlockLimit; first and last are distinct rows 0 .. length;
//   the rows must link into one cycle through all of them (a damaged block never does).
// - Every block but the last holds exactly kBwtBlockLimit bytes when written.
// - Runs are counted over the whole stream, across blocks, as if a 0 byte came before its
//   first byte; a run is cut after 255 bytes. A run's length byte is 5 .. 255 when written;
//   one below 5 is read as damage, as is a stream ending where a length byte is due.
// - An empty original gives no blocks at all and a Huffman count of 0.
// - Huffman trees are written with two leaves at least when anything is coded (so every code
//   has at least one bit), and as the single leaf 0 when nothing is; codes are at most
//   kHuffmanCodeLimit bits. A tree read may hold at most 256 leaves, each byte once.
// - Nothing may follow the byte holding the last code's last bit; the bits after it in that
//   byte are written 0 and not checked.
// - The encoder reports a file whose .uz would be larger than the original (game clients
//   before the maintained patch crash on such a file) and writes nothing of it unless asked.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varnhold::formats {

inline constexpr int32_t kUzTagClassic = 1234;
inline constexpr int32_t kUzTagVariant = 5678;
inline constexpr std::string_view kUzExtension = ".uz";

}  // namespace varnhold::formats
