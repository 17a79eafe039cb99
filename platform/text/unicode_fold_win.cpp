#include "platform/text/unicode_fold.h"

#include <windows.h>

#include "platform/text/wide_text_win.h"

namespace varnhold {

void AppendUnicodeFold(std::string_view validUtf8, std::string& out) {
    std::wstring wide = WideFromUtf8(validUtf8);
    if (wide.empty())
        return;
    // Lower case maps one UTF-16 unit to one, so the length stays the same.
    std::wstring folded(wide.size(), L'\0');
    const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(),
                                     static_cast<int>(wide.size()), folded.data(),
                                     static_cast<int>(folded.size()), nullptr, nullptr, 0);
    if (length <= 0) {
        out.append(validUtf8);
        return;
    }
    folded.resize(static_cast<size_t>(length));
    out += Utf8FromWide(folded);
}

}  // namespace varnhold
