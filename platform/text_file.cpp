/*
 * Wraps fgets so that a null file, end of file or a read error leaves an empty string.
 */
#include "platform/text_file.h"

namespace Orvane::Platform {

bool Read_Line(std::FILE* file, char (&buffer)[Line_Buffer_Size]) {
    if (!file) {
        buffer[0] = '\0';
        return false;
    }
    if (std::fgets(buffer, Line_Buffer_Size, file) == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace Orvane::Platform
