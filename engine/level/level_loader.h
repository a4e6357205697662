// The level loader: reads an XML level file into a scene set. Containers ("level",
// "GAME_OBJECTS", "WALK_MESH") nest freely; object elements create one object each, walk-mesh
// elements one point or face each; anything else is skipped with its content. A missing or
// malformed file leaves the set as it was, silently.
//
// After reading, the faces' corners are resolved first, then the objects link (interactables
// last, once every trigger and path has bound its faces), so nothing reads a corner that is
// still an id.
#pragma once

#include <vector>

class TiXmlNode;

namespace Orvane {

class GameObject;
class SceneSet;
class SceneManager;
struct WalkMeshFace;

// Reads the file into the set; the manager (the set's own) resolves ids. A null set reads
// nothing into any set (containers are still walked).
void Load_Level(const char* file_name, SceneSet* set, SceneManager* manager);
// Handles one node (recursively for containers), appending what it creates to the pending
// lists.
void Load_Level_Node(const TiXmlNode* node, SceneSet* set);

// What a load has created and not yet linked. A load must not start inside another.
struct Pending_Level_Lists {
    std::vector<GameObject*> objects;  // in creation order
    std::vector<WalkMeshFace*> faces;  // in creation order
};
Pending_Level_Lists& Pending_Level();
void Reset_Pending_Level();

}  // namespace Orvane
