#include "cli/printable.h"

#include "platform/text/printable_text.h"

namespace varnhold {

// The window shows names by the same rule.
std::string Printable(std::string_view text) {
    return PrintableText(text);
}

void AppendPrintable(std::string& out, std::string_view text) {
    AppendPrintableText(out, text);
}

}  // namespace varnhold
