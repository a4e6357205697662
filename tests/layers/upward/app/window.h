// A layer fixture: the program may use everything below it.
#pragma once

#include "contest/../engine/scene.h"
