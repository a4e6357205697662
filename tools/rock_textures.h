// The two terrain textures: the dirt of the cave walls (embossed stones set in dark earth)
// and the darker, calmer rock that shows behind the cave. Both are square, a power of two on
// a side, and repeat seamlessly in both directions: every noise they use is periodic over
// the picture and the shading wraps around its edges.
#pragma once

#include "tools/canvas.h"

namespace Quarn_Tools {

// The wall texture (`size` x `size`, opaque).
Canvas Paint_Dirt(int size);
// The background texture (`size` x `size`, opaque), darker and lower in contrast.
Canvas Paint_Background_Dirt(int size);

}  // namespace Quarn_Tools
