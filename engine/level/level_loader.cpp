/*
 * Builds a level in two phases, because elements may name each other by id before the named
 * element has been read. Reading walks the XML tree recursively, creates objects, points and
 * faces, puts them in the scene set and notes those that need linking in the process-wide pending
 * lists. Load_Level then takes these lists over and links in a fixed order: face corners, ordinary
 * objects, interactables. Points need no linking of their own; faces find them through an index
 * over the manager's sets.
 */
#include "engine/level/level_loader.h"

#include <cstring>
#include <utility>

#include <tinyxml.h>

#include "engine/level/walk_mesh.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/objects/interactable.h"
#include "engine/objects/path_object.h"
#include "engine/objects/static_graphic_object.h"
#include "engine/objects/trigger_object.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_manager.h"
#include "media/xml_file.h"

namespace Orvane {

namespace {

// The comparison is exact and case-sensitive: "level" is a container, "LEVEL" is not.
bool Is(const char* name, const char* expected) { return std::strcmp(name, expected) == 0; }

bool Is_Container(const char* name) {
    return Is(name, "level") || Is(name, "GAME_OBJECTS") || Is(name, "WALK_MESH");
}

// Null for an unknown name is not an error: Load_Level_Node then goes on to try the walk-mesh
// names.
GameObject* Create_Object(const char* name) {
    if (Is(name, "GAME_OBJECT")) return new GameObject;
    if (Is(name, "STATIC_GRAPHIC")) return new Static_Graphic_Object;
    if (Is(name, "DYNAMIC_GRAPHIC")) return new Dynamic_Graphic_Object;
    if (Is(name, "GAME_CAMERA")) return new Game_Camera_Object;
    if (Is(name, "TRIGGER")) return new Trigger_Object;
    if (Is(name, "PATH")) return new Path_Object;
    if (Is(name, "INTERACTABLE")) return new Interactable;
    return nullptr;
}

// Text that is not a number reads as 0, since TinyXML converts without reporting failure here.
float Float_Of(const TiXmlAttribute* a) { return static_cast<float>(a->DoubleValue()); }

// An absent attribute keeps the field's default, so a point without temp_export_id has id -1.
WalkMeshPoint* Read_Point(const TiXmlElement* element) {
    auto* point = new WalkMeshPoint;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* name = a->Name();
        if (Is(name, "x"))
            point->x = Float_Of(a);
        else if (Is(name, "y"))
            point->y = Float_Of(a);
        else if (Is(name, "z"))
            point->z = Float_Of(a);
        else if (Is(name, "WalkScaleMultiplier"))
            point->walk_scale_multiplier = Float_Of(a);
        else if (Is(name, "WalkSpeedMultiplier"))
            point->walk_speed_multiplier = Float_Of(a);
        else if (Is(name, "temp_export_id"))
            point->temp_export_id = a->IntValue();
    }
    return point;
}

// Stores ids only; the corner pointers stay null until Resolve_Corners. A missing ptA, ptB or ptC
// leaves id 0, which binds to a point numbered 0 if there is one.
WalkMeshFace* Read_Face(const TiXmlElement* element) {
    auto* face = new WalkMeshFace;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* name = a->Name();
        if (Is(name, "ptA"))
            face->corner_ids[0] = a->IntValue();
        else if (Is(name, "ptB"))
            face->corner_ids[1] = a->IntValue();
        else if (Is(name, "ptC"))
            face->corner_ids[2] = a->IntValue();
        else if (Is(name, "temp_export_id"))
            face->temp_export_id = a->IntValue();
    }
    return face;
}

}  // namespace

// Allocated on first use and never deleted, so no destructor runs on the lists at process exit.
Pending_Level_Lists& Pending_Level() {
    static auto* lists = new Pending_Level_Lists;
    return *lists;
}

// Forgets the pointers without deleting the objects or faces behind them.
void Reset_Pending_Level() {
    Pending_Level().objects.clear();
    Pending_Level().faces.clear();
}

void Load_Level(const char* file_name, SceneSet* set, SceneManager* manager) {
    if (file_name == nullptr) return;
    TiXmlDocument document;
    if (!Load_Xml_File(file_name, &document)) return;
    for (const TiXmlNode* node = document.FirstChild(); node != nullptr; node = node->NextSibling())
        Load_Level_Node(node, set);

    Pending_Level_Lists& pending = Pending_Level();
    std::vector<WalkMeshFace*> faces;
    std::vector<GameObject*> objects;
    // Swapping empties the shared lists before any linking starts, so the next load does not link
    // these objects a second time.
    faces.swap(pending.faces);
    objects.swap(pending.objects);

    // Corners first: an interactable links by searching the walk mesh, which must see points,
    // never ids. Then every object but the interactables binds its faces (triggers, paths),
    // and the interactables come last, so their trigger evaluation sees bound mappings.
    const Walk_Mesh_Point_Index points(manager);
    // The index is filled after reading, so a face may stand before its points in the file. It
    // covers all sets of the manager and keeps the first point of an id, so an id already used in
    // an earlier set wins over the point just read.
    for (WalkMeshFace* face : faces) face->Resolve_Corners(points);
    for (GameObject* object : objects)
        if (dynamic_cast<Interactable*>(object) == nullptr) object->Link_References(manager);
    for (GameObject* object : objects)
        if (dynamic_cast<Interactable*>(object) != nullptr) object->Link_References(manager);
}

void Load_Level_Node(const TiXmlNode* node, SceneSet* set) {
    // Comments, declarations and text between elements end here.
    if (node == nullptr || node->Type() != TiXmlNode::TINYXML_ELEMENT) return;
    const TiXmlElement* element = node->ToElement();
    const char* name = element->Value();

    if (Is_Container(name)) {
        for (const TiXmlNode* child = element->FirstChild(); child != nullptr;
             child = child->NextSibling())
            Load_Level_Node(child, set);
        return;
    }
    if (set == nullptr) return;

    if (GameObject* object = Create_Object(name)) {
        // Reset has to precede the loading steps, or it would undo them, and the scene set comes
        // last so that the object enters it with its file values.
        object->Reset();
        for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
            object->Load_Attribute(a);
        // The children go to the object itself, not back through Load_Level_Node, so a nested
        // object element creates no level object here.
        for (const TiXmlNode* child = element->FirstChild(); child != nullptr;
             child = child->NextSibling())
            object->Load_Element(child);
        object->Add_To_Scene_Set(set);
        Pending_Level().objects.push_back(object);
        return;
    }
    if (Is(name, "WalkMeshPoint")) {
        set->walk_mesh_points.push_back(Read_Point(element));
        return;
    }
    if (Is(name, "WalkMeshFace")) {
        WalkMeshFace* face = Read_Face(element);
        // The same pointer goes to both lists: the set keeps the face for searches, the pending
        // list only until its corners are resolved.
        set->walk_mesh_faces.push_back(face);
        Pending_Level().faces.push_back(face);
    }
}

}  // namespace Orvane
