// A path: a list of points on walk-mesh faces, read from a level file. The faces are named by
// id in the file and bound when the path links.
#pragma once

#include <vector>

#include "engine/level/walk_mesh.h"
#include "engine/objects/game_object.h"

namespace Orvane {

struct Path_Point : Walk_Location {
    int face_export_id = 0;  // "face_export_id"; `face` is bound from it at link time
};

class Path_Object : public GameObject {
public:
    Path_Object() = default;
    ~Path_Object() override;

    // "PATH_PT" (attribute "face_export_id", child "position"); else the base.
    bool Load_Element(const TiXmlNode* node) override;
    // Empties the points, then the base Reset.
    void Reset() override;
    // Joins / leaves the set's path list only (null ignored).
    void Add_To_Scene_Set(SceneSet* set) override;
    void Remove_From_Scene_Set(SceneSet* set) override;
    // Binds every point's face by its id in the manager's sets (null when none).
    void Link_References(SceneManager* manager) override;

    std::vector<Path_Point> points;
};

}  // namespace Orvane
