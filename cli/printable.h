#pragma once

#include <string>
#include <string_view>

namespace varnhold {

// Text from the index or the disk made safe to show a person on a terminal: control characters
// (C0, DEL and C1), the characters that override or isolate the direction of text, and bytes
// that are not UTF-8 are written as escapes ("\t", "\n", "\r", "\x1b", "\u202e"), so that a name
// can neither move the cursor, recolour or clear the screen, nor turn a report line around.
// Everything else, other letters included, is kept.
std::string Printable(std::string_view text);

// True when standard output is a terminal: `list` and `where` then show names as Printable
// does, as ls does, and write them exactly otherwise.
bool StandardOutputIsTerminal();

}  // namespace varnhold
