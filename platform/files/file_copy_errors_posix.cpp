/*
 * Turns an errno into words for a person. A few common values get fixed phrases. Any other value
 * gets the standard library's generic message with an ASCII capital first letter lowered, so a
 * message starting "Invalid" becomes "invalid".
 */
#include "platform/files/file_copy_errors_posix.h"

#include <cerrno>
#include <system_error>

namespace varnhold {

std::string DescribeFileError(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "permission denied";
        case ENOSPC:
            return "the disk is full";
        case EDQUOT:
            return "the disk quota is used up";
        case EFBIG:
            return "the file is too large for the destination";
        case EROFS:
            return "the destination is read-only";
        case EISDIR:
            return "the destination is a folder";
        case ENAMETOOLONG:
            return "the name is too long";
        default:
            break;
    }
    std::string text = std::generic_category().message(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace varnhold
