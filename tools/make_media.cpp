// quarn_make_media <run directory> <TrueType font>: writes the media set (gfx/, anims/,
// fonts/) into the run directory. Exit status 0 on success, 1 with a message on stderr when
// a file cannot be made, 2 for wrong arguments.
#include <cstdio>
#include <string>

#include "tools/media_set.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <run directory> <TrueType font>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!Quarn_Tools::Write_Media_Set(argv[1], argv[2], &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
