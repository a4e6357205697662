// The media a map's flight loads afresh every map, held loaded for the whole process: the
// lander animations (with their frames' images), the goal animation and the cave's textures.
// A process that flies many maps (a batch run, verify) calls Hold_Flight_Media once before the
// first; every later map then finds each file already read, by name, and decodes nothing
// again. Nothing a pilot, a report or a replay sees changes: the same files are loaded under
// the same names, only kept between maps.
#pragma once

namespace Game_State {

// Loads and holds them (once; a second call changes nothing). The process's renderer, if
// any, must be started, as for any load.
void Hold_Flight_Media();
// Lets go of them (process end, tests); what a map still uses stays loaded.
void Release_Flight_Media();
// Whether they are held.
bool Flight_Media_Held();

}  // namespace Game_State
