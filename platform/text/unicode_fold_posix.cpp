/*
 * Folds through ICU's UTF-8 case map, appending straight onto `out`; if ICU reports an error, the
 * partial output is cut back and the input appended unchanged.
 */
#include "platform/text/unicode_fold.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

namespace varnhold {

void AppendUnicodeFold(std::string_view validUtf8, std::string& out) {
    // Where this call's output begins, so a failure removes only its own bytes and keeps what the
    // caller already had.
    const size_t start = out.size();
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(validUtf8.size()));
    UErrorCode error = U_ZERO_ERROR;
    icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT,
                           icu::StringPiece(validUtf8.data(), validUtf8.size()), sink, nullptr,
                           error);
    if (U_FAILURE(error)) {
        out.resize(start);
        out.append(validUtf8);
    }
}

}  // namespace varnhold
