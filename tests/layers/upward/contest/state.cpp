// A layer fixture: the contest reaching into the program by a relative path, and an include
// of no file.
#include "../app/window.h"
#include "contest/missing.h"
