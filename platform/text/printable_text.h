#pragma once

#include <string>
#include <string_view>

namespace varnhold {

// Whether a character is shown as an escape in a line of text rather than as itself: control
// characters (C0, DEL and C1), the characters that override, isolate or mark the direction of
// text, and the line and paragraph separators (U+2028, U+2029). Each could move the cursor,
// recolour the screen, split a line or turn a line or a column around.
bool ShownAsEscape(char32_t code);

// UTF-8 text made safe for a line of text, on a terminal or in a window: each character
// ShownAsEscape picks and each byte that is not UTF-8 written as an escape ("\t", "\n", "\r",
// "\x1b" below U+0080 and for such bytes, "\u202e" above), everything else, other letters
// included, kept. The result is valid UTF-8 and never turns into another escape when it goes
// through this again.
std::string PrintableText(std::string_view text);
// The same, appended to `out`: for a caller writing many lines through one buffer.
void AppendPrintableText(std::string& out, std::string_view text);

}  // namespace varnhold
