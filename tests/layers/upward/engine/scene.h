// A layer fixture: an engine header that uses media, as it may.
#pragma once

#include "media/colour.h"
