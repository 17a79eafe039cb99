#pragma once

#include <string>
#include <string_view>

namespace varnhold {

// Text from the index, a package or the disk made safe for a line of text output, on a terminal
// or not: control characters (C0, DEL and C1), the characters that override or isolate the
// direction of text, the line and paragraph separators and bytes that are not UTF-8 are written
// as escapes ("\t", "\n", "\r", "\x1b", "\u202e"), so that a name can neither move the cursor,
// recolour or clear the screen, nor forge, split or turn a line or a column around. Everything
// else, other letters included, is kept (PrintableText, which the window shows names by too).
// Every name in every text line goes through this; --json gives names exactly.
std::string Printable(std::string_view text);
// The same, appended to `out`: one buffer for a line of many names.
void AppendPrintable(std::string& out, std::string_view text);

}  // namespace varnhold
