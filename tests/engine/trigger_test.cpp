// Triggers, their effects, paths and interactables: the blended weight, the active camera
// effects, moving-platform attachments, trigger evaluation entering and leaving, and the
// interactable's own rendering, reset and linking.
#include <tinyxml.h>

#include "engine/objects/interactable.h"
#include "engine/objects/path_object.h"
#include "engine/objects/trigger_object.h"
#include "engine_fixture.h"

namespace {

using namespace Orvane;
using Engine_Test::Engine_Fixture;

// A registered manager with one active set holding the face A (0, 0), B (0, 10), C (10, 0)
// (id 7) and a trigger mapping it with the given corner weights.
class Trigger_Test : public Engine_Fixture {
protected:
    void SetUp() override {
        Engine_Fixture::SetUp();
        Register_Scene_Manager(&manager);
        set = manager.Create_Scene_Set(nullptr, "level");
        set->active = true;
        const float corners[3][2] = {{0, 0}, {0, 10}, {10, 0}};
        for (int i = 0; i < 3; ++i) {
            auto* p = new WalkMeshPoint;
            p->temp_export_id = i + 1;
            p->x = corners[i][0];
            p->y = corners[i][1];
            set->walk_mesh_points.push_back(p);
        }
        face = new WalkMeshFace;
        face->temp_export_id = 7;
        face->corner_ids[0] = 1;
        face->corner_ids[1] = 2;
        face->corner_ids[2] = 3;
        set->walk_mesh_faces.push_back(face);
        face->Resolve_Corners(&manager);
    }

    Trigger_Object* Mapped_Trigger(float a, float b, float c) {
        auto* trigger = new Trigger_Object;
        Trigger_Mapping mapping;
        mapping.face_id = 7;
        mapping.weight_a = a;
        mapping.weight_b = b;
        mapping.weight_c = c;
        trigger->mappings.push_back(mapping);
        trigger->Add_To_Scene_Set(set);
        trigger->Link_References(&manager);
        return trigger;
    }

    Walk_Location At(float x, float y) {
        Walk_Location location;
        location.face = face;
        location.point = {x, y, 0};
        return location;
    }

    SceneManager manager;
    SceneSet* set = nullptr;
    WalkMeshFace* face = nullptr;
};

// An effect that records the weights it is given.
struct Recording_Effect : TriggerEffect_AbstractParent {
    explicit Recording_Effect(std::vector<float>* applied) : applied(applied) {}
    void Apply(float weight, Interactable*) override { applied->push_back(weight); }
    std::vector<float>* applied;
};

TEST_F(Trigger_Test, Evaluate_Blends_The_Corner_Weights) {
    Trigger_Object* trigger = Mapped_Trigger(0, 1, 0);
    EXPECT_EQ(trigger->mappings[0].face, face);  // bound by WalkMeshFace_Temp_ID
    std::vector<float> applied;
    trigger->effects.push_back(new Recording_Effect(&applied));

    EXPECT_TRUE(trigger->Evaluate(At(2, 3), nullptr));  // u 0.2, v 0.3: weight v
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_FLOAT_EQ(applied[0], 0.3f);

    Trigger_Object* other = Mapped_Trigger(1, 0, 0.5f);
    std::vector<float> other_applied;
    other->effects.push_back(new Recording_Effect(&other_applied));
    EXPECT_TRUE(other->Evaluate(At(2, 3), nullptr));
    EXPECT_FLOAT_EQ(other_applied[0], 1 + (0 - 1) * 0.3f + (0.5f - 1) * 0.2f);

    // Off the mesh, or on an unmapped face, a trigger does not match.
    Walk_Location nowhere;
    EXPECT_FALSE(trigger->Evaluate(nowhere, nullptr));
    WalkMeshFace unmapped;
    Walk_Location elsewhere = At(2, 3);
    elsewhere.face = &unmapped;
    EXPECT_FALSE(trigger->Evaluate(elsewhere, nullptr));
    EXPECT_EQ(applied.size(), 1u);
}

TEST_F(Trigger_Test, Camera_Effects_Join_And_Leave_The_Active_List) {
    TriggerEffect_Camera first, second;
    first.Apply(0.5f, nullptr);
    first.Apply(0.7f, nullptr);  // twice: listed once, the latest weight kept
    EXPECT_EQ(Active_Camera_Effects(), (std::vector<TriggerEffect_Camera*>{&first}));
    EXPECT_FLOAT_EQ(first.weight, 0.7f);
    second.Apply(0.1f, nullptr);  // the second in front
    EXPECT_EQ(Active_Camera_Effects(), (std::vector<TriggerEffect_Camera*>{&second, &first}));
    first.Apply(0.0f, nullptr);  // weight 0 removes it
    EXPECT_EQ(Active_Camera_Effects(), (std::vector<TriggerEffect_Camera*>{&second}));
    second.Withdraw(nullptr);
    EXPECT_FLOAT_EQ(second.weight, 0);
    EXPECT_TRUE(Active_Camera_Effects().empty());

    // A deleted effect never stays in the list.
    auto* doomed = new TriggerEffect_Camera;
    doomed->Apply(1, nullptr);
    delete doomed;
    EXPECT_TRUE(Active_Camera_Effects().empty());
}

TEST_F(Trigger_Test, Moving_Platform_Attachments) {
    Dynamic_Graphic_Object lift;
    lift.tag = "lift";
    lift.Add_To_Scene_Set(set);
    lift.player.visual_offset = {0, -8, 0};

    Interactable guard;
    TriggerEffect_MovingPlatform platform, other;
    platform.dynamic_tag = "lift";
    platform.Apply(0.5f, nullptr);  // nothing for no interactable
    platform.Apply(0.5f, &guard);
    ASSERT_NE(guard.attachment, nullptr);
    EXPECT_EQ(guard.attachment->effect, &platform);
    const Vector3 offset = guard.attachment->Offset();
    EXPECT_FLOAT_EQ(offset.y, -4);        // the platform's visual offset x the weight
    EXPECT_EQ(platform.platform, &lift);  // found once and remembered

    // Withdrawing another effect leaves this attachment in place.
    other.Withdraw(&guard);
    EXPECT_EQ(guard.attachment->effect, &platform);
    platform.Withdraw(&guard);
    EXPECT_EQ(guard.attachment, nullptr);

    // Reset drops the attachment; the active-trigger list stays.
    platform.Apply(1, &guard);
    Trigger_Object* trigger = Mapped_Trigger(0, 0, 0);
    guard.active_triggers.push_back(trigger);
    guard.walk_location = At(2, 3);
    guard.Reset();
    EXPECT_EQ(guard.attachment, nullptr);
    EXPECT_EQ(guard.walk_location.face, nullptr);
    EXPECT_EQ(guard.active_triggers.size(), 1u);

    // A platform that matches nothing moves nothing; a deleted platform is forgotten.
    TriggerEffect_MovingPlatform lost;
    lost.dynamic_tag = "nothing";
    EXPECT_FLOAT_EQ(lost.Platform_Offset().y, 0);
    lift.Reset();
    EXPECT_EQ(platform.platform, &lift);
    {
        auto* temporary = new Dynamic_Graphic_Object;
        platform.platform = temporary;
        delete temporary;
    }
    EXPECT_EQ(platform.platform, nullptr);

    // A deleted effect takes its riders' attachments with it.
    auto* fleeting = new TriggerEffect_MovingPlatform;
    fleeting->Apply(1, &guard);
    delete fleeting;
    EXPECT_EQ(guard.attachment, nullptr);
}

TEST_F(Trigger_Test, Evaluate_Triggers_Enters_And_Leaves) {
    Trigger_Object* trigger = Mapped_Trigger(0, 1, 0);
    auto* camera = new TriggerEffect_Camera;
    camera->camera_tag = "closeup";
    trigger->effects.push_back(camera);
    auto* platform = new TriggerEffect_MovingPlatform;
    trigger->effects.push_back(platform);

    Interactable guard;
    Evaluate_Triggers(At(2, 3), &guard);
    EXPECT_EQ(guard.active_triggers, (std::vector<Trigger_Object*>{trigger}));
    EXPECT_EQ(Active_Camera_Effects(), (std::vector<TriggerEffect_Camera*>{camera}));
    EXPECT_FLOAT_EQ(camera->weight, 0.3f);
    ASSERT_NE(guard.attachment, nullptr);
    Evaluate_Triggers(At(2, 3), &guard);  // still inside: listed once
    EXPECT_EQ(guard.active_triggers.size(), 1u);

    // Leaving withdraws every effect and the trigger.
    Evaluate_Triggers(Walk_Location(), &guard);
    EXPECT_TRUE(guard.active_triggers.empty());
    EXPECT_TRUE(Active_Camera_Effects().empty());
    EXPECT_EQ(guard.attachment, nullptr);

    // Triggers of inactive sets are not evaluated.
    set->active = false;
    Evaluate_Triggers(At(2, 3), &guard);
    EXPECT_TRUE(guard.active_triggers.empty());
}

TEST_F(Trigger_Test, Trigger_And_Path_Read_Their_Elements) {
    TiXmlDocument document;
    document.Parse(
        "<TRIGGER tag='zone'>"
        "<TRIGGER_MAPPING WalkMeshFace_Temp_ID='7' Weight_A='0.25' Weight_B='1' Weight_C='x'/>"
        "<TriggerEffect_Camera Camera_Tag='closeup'/>"
        "<TriggerEffect_MovingPlatform Dynamic_Tag='lift'/>"
        "<Loc x='3'/>"
        "<PATH_PT face_export_id='7'><position x='2' y='3' z='4'/></PATH_PT>"
        "<PATH_PT face_export_id='8'/>"
        "</TRIGGER>");
    const TiXmlElement* root = document.RootElement();
    ASSERT_NE(root, nullptr);
    Trigger_Object trigger;
    for (const TiXmlAttribute* a = root->FirstAttribute(); a; a = a->Next())
        trigger.Load_Attribute(a);
    std::vector<bool> taken;
    for (const TiXmlNode* n = root->FirstChild(); n; n = n->NextSibling())
        taken.push_back(trigger.Load_Element(n));
    EXPECT_EQ(taken, (std::vector<bool>{true, true, true, true, false, false}));
    EXPECT_EQ(trigger.trigger_tag, "zone");
    EXPECT_TRUE(trigger.tag.empty());
    ASSERT_EQ(trigger.mappings.size(), 1u);
    EXPECT_EQ(trigger.mappings[0].face_id, 7);
    EXPECT_FLOAT_EQ(trigger.mappings[0].weight_a, 0.25f);
    EXPECT_FLOAT_EQ(trigger.mappings[0].weight_c, 0);
    ASSERT_EQ(trigger.effects.size(), 2u);
    EXPECT_EQ(static_cast<TriggerEffect_Camera*>(trigger.effects[0])->camera_tag, "closeup");
    EXPECT_EQ(static_cast<TriggerEffect_MovingPlatform*>(trigger.effects[1])->dynamic_tag, "lift");
    EXPECT_FLOAT_EQ(trigger.position.x, 3);

    Path_Object path;
    for (const TiXmlNode* n = root->FirstChildElement("PATH_PT"); n; n = n->NextSibling())
        path.Load_Element(n);
    ASSERT_EQ(path.points.size(), 2u);
    EXPECT_FLOAT_EQ(path.points[0].point.z, 4);
    path.Add_To_Scene_Set(set);
    EXPECT_EQ(set->paths, (std::vector<Path_Object*>{&path}));
    EXPECT_TRUE(set->objects.empty());
    path.Link_References(&manager);
    EXPECT_EQ(path.points[0].face, face);
    EXPECT_EQ(path.points[1].face, nullptr);  // no face 8
    path.Remove_From_Scene_Set(set);
    path.Reset();
    EXPECT_TRUE(path.points.empty());
}

TEST_F(Trigger_Test, Interactable_Stands_On_The_Mesh_And_Renders_With_Its_Attachment) {
    Trigger_Object* trigger = Mapped_Trigger(0, 1, 0);
    auto* platform = new TriggerEffect_MovingPlatform;
    platform->dynamic_tag = "lift";
    trigger->effects.push_back(platform);
    auto* lift = new Dynamic_Graphic_Object;
    lift->tag = "lift";
    lift->Add_To_Scene_Set(set);
    lift->player.visual_offset = {10, 0, 0};

    auto* guard = new Interactable;
    guard->footprint_offset = {0, 1, 0};
    guard->position = {2, 2, 0.5f};  // stands at (2, 3)
    guard->visible = false;          // an interactable ignores the flag
    guard->Add_To_Scene_Set(set);
    EXPECT_EQ(set->unculled.back(), guard);
    guard->Link_References(&manager);
    EXPECT_EQ(guard->walk_location.face, face);
    EXPECT_FLOAT_EQ(guard->position.y, 2);
    ASSERT_NE(guard->attachment, nullptr);
    EXPECT_FLOAT_EQ(guard->attachment->weight, 0.3f);

    view.Start_Frame();
    renderer.Set_Translation(0, 0, 0);
    guard->Render(renderer, view);
    ASSERT_EQ(view.main_count, 1);
    EXPECT_FLOAT_EQ(view.main_queue[0].world.m[3][0], 2 + 10 * 0.3f);
    EXPECT_FLOAT_EQ(view.main_queue[0].depth, 0.5f);

    // Off the mesh the interactable keeps its place and stands nowhere.
    auto* stray = new Interactable;
    stray->position = {500, 500, 0};
    stray->Add_To_Scene_Set(set);
    set->walk_mesh_faces.clear();  // hidden from the search (the fixture still owns it)
    stray->Link_References(&manager);
    EXPECT_EQ(stray->walk_location.face, nullptr);
    EXPECT_FLOAT_EQ(stray->position.x, 500);
    set->walk_mesh_faces.push_back(face);

    // Set_Walk_Location places by the footprint.
    Walk_Location there = At(1, 1);
    guard->Set_Walk_Location(there, false);
    EXPECT_FLOAT_EQ(guard->position.y, 0);
    manager.Destroy_Scene_Sets();  // interactables, sprite and trigger go with the set
}

}  // namespace
