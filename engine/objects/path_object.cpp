/*
 * Collects path points in file order while loading, each with a face id, and turns those ids into
 * face pointers in Link_References once the sets can be searched.
 */
#include "engine/objects/path_object.h"

#include <algorithm>
#include <cstring>

#include <tinyxml.h>

#include "engine/scene/scene_manager.h"

namespace Orvane {

Path_Object::~Path_Object() = default;

bool Path_Object::Load_Element(const TiXmlNode* node) {
    if (node == nullptr || node->Type() != TiXmlNode::TINYXML_ELEMENT ||
        std::strcmp(node->Value(), "PATH_PT") != 0)
        return GameObject::Load_Element(node);
    // A point is appended even if its element lacks the id or the position; the id is then 0. With
    // several position children, later ones overwrite the coordinates they name.
    Path_Point point;
    for (const TiXmlAttribute* a = node->ToElement()->FirstAttribute(); a != nullptr; a = a->Next())
        if (std::strcmp(a->Name(), "face_export_id") == 0) point.face_export_id = a->IntValue();
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling())
        if (child->Type() == TiXmlNode::TINYXML_ELEMENT &&
            std::strcmp(child->Value(), "position") == 0)
            Read_Vector3(child, &point.point);
    points.push_back(point);
    return true;
}

void Path_Object::Reset() {
    points.clear();
    GameObject::Reset();
}

void Path_Object::Add_To_Scene_Set(SceneSet* set) {
    // The base is not called, so the set's objects list does not get the path.
    if (set != nullptr) set->paths.push_back(this);
}

void Path_Object::Remove_From_Scene_Set(SceneSet* set) {
    if (set != nullptr)
        set->paths.erase(std::remove(set->paths.begin(), set->paths.end(), this), set->paths.end());
}

void Path_Object::Link_References(SceneManager* manager) {
    // Every id is looked up afresh on each call, so linking again rebinds all points.
    for (Path_Point& point : points) point.face = Find_Face_By_Id(manager, point.face_export_id);
}

}  // namespace Orvane
