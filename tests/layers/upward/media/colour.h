// A layer fixture: a media header that reaches up into the engine.
#pragma once

#include "engine/scene.h"
