// Game objects: reset and set membership, components, the static sprite's size, scale and
// texture rules, parallax, visibility, and reading attributes and elements from XML.
#include <tinyxml.h>

#include "engine/objects/dynamic_graphic_object.h"
#include "engine/objects/static_graphic_object.h"
#include "engine/scene/components.h"
#include "engine_fixture.h"

namespace {

using namespace Orvane;
using Engine_Test::Engine_Fixture;

class Objects_Test : public Engine_Fixture {};

void Expect_Vector(const Vector3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// A component that counts what it is told.
struct Probe_Component : Base_Component {
    explicit Probe_Component(int type, int* deleted = nullptr) : type(type), deleted(deleted) {}
    ~Probe_Component() override {
        if (deleted) ++*deleted;
    }
    void On_Added_To_Scene_Set(SceneSet* set) override { added.push_back(set); }
    void On_Removed_From_Scene_Set(SceneSet* set) override { removed.push_back(set); }
    int Component_Type() const override { return type; }
    int type;
    int* deleted;
    std::vector<SceneSet*> added, removed;
};

TEST_F(Objects_Test, Construction_And_Reset_Defaults) {
    GameObject object;
    Expect_Vector(object.size, 1, 1, 1);
    Expect_Vector(object.scale, 1, 1, 1);
    Expect_Vector(object.position, 0, 0, 0);

    SceneSet set;
    object.position = {1, 2, 3};
    object.scale = {4, 4, 4};
    object.Add_To_Scene_Set(&set);
    int deleted = 0;
    object.Add_Component(new Probe_Component(7, &deleted));
    object.Reset();
    Expect_Vector(object.size, 0, 0, 0);
    Expect_Vector(object.scale, 1, 1, 1);
    Expect_Vector(object.position, 0, 0, 0);
    EXPECT_TRUE(object.scene_sets.empty());
    EXPECT_TRUE(object.components.empty());
    EXPECT_TRUE(set.objects.empty());
    EXPECT_EQ(deleted, 1);
}

TEST_F(Objects_Test, Added_Twice_Removed_Once_For_All) {
    SceneSet set, other;
    Dynamic_Graphic_Object sprite;
    Static_Graphic_Object quad;
    for (GameObject* object :
         {static_cast<GameObject*>(&sprite), static_cast<GameObject*>(&quad)}) {
        object->Add_To_Scene_Set(&set);
        object->Add_To_Scene_Set(&set);
        object->Add_To_Scene_Set(&other);
    }
    EXPECT_EQ(set.objects.size(), 4u);
    EXPECT_EQ(set.unculled.size(), 2u);
    EXPECT_EQ(set.spatial_index.objects.size(), 2u);

    // Reset takes each object out of both entries of the set and out of the other set.
    sprite.Reset();
    quad.Reset();
    EXPECT_TRUE(set.objects.empty());
    EXPECT_TRUE(set.unculled.empty());
    EXPECT_TRUE(set.spatial_index.objects.empty());
    EXPECT_TRUE(other.objects.empty());
    EXPECT_TRUE(other.unculled.empty());
    EXPECT_TRUE(other.spatial_index.objects.empty());

    // A null set is ignored on add; on remove it purges null entries of the object's list.
    GameObject plain;
    plain.Add_To_Scene_Set(nullptr);
    EXPECT_TRUE(plain.scene_sets.empty());
    plain.scene_sets.push_back(nullptr);
    plain.Remove_From_Scene_Set(nullptr);
    EXPECT_TRUE(plain.scene_sets.empty());
}

TEST_F(Objects_Test, Deleted_Object_Never_Stays_In_A_Set) {
    SceneSet set;
    auto* sprite = new Dynamic_Graphic_Object;
    sprite->tag = "platform";
    auto* quad = new Static_Graphic_Object;
    sprite->Add_To_Scene_Set(&set);
    quad->Add_To_Scene_Set(&set);
    quad->Add_To_Scene_Set(&set);
    Get_Collision_Lines(quad, true)->Add_Line({0, 0, 0, 1, 0, 0});
    EXPECT_EQ(set.collision_components.size(), 2u);
    delete sprite;  // no Reset first
    delete quad;
    EXPECT_TRUE(set.objects.empty());
    EXPECT_TRUE(set.unculled.empty());
    EXPECT_TRUE(set.tagged_dynamics.empty());
    EXPECT_TRUE(set.spatial_index.objects.empty());
    EXPECT_TRUE(set.collision_components.empty());
}

TEST_F(Objects_Test, Components_Are_Announced_And_Found_In_Attach_Order) {
    SceneSet first, second;
    GameObject object;
    object.Add_To_Scene_Set(&first);
    auto* a = new Probe_Component(3);
    auto* b = new Probe_Component(3);
    object.Add_Component(a);
    EXPECT_EQ(a->owner, &object);
    ASSERT_EQ(a->added.size(), 1u);  // told about the set joined before
    EXPECT_EQ(a->added[0], &first);
    object.Add_Component(b);
    object.Add_To_Scene_Set(&second);
    EXPECT_EQ(a->added.size(), 2u);
    EXPECT_EQ(object.Find_Component(3), a);
    EXPECT_EQ(object.Find_Component(4), nullptr);
    object.Remove_From_Scene_Set(&first);
    ASSERT_EQ(b->removed.size(), 1u);
    EXPECT_EQ(b->removed[0], &first);
    object.Reset();
}

TEST_F(Objects_Test, Static_Sprite_Size_Scale_And_Texture_Rules) {
    const int texture = Textures().Load_Texture(Png("quad.png", 64, 32).c_str());
    Static_Graphic_Object sprite;
    sprite.Set_Texture(texture);
    Expect_Vector(sprite.texture_size, 64, 32, 0);
    Expect_Vector(sprite.Get_Size(), 64, 32, 0);
    Expect_Vector(sprite.scale, 1, 1, 1);

    sprite.Set_Size(128, 16, 5);
    Expect_Vector(sprite.scale, 2, 0.5f, 1);  // texture depth 0: scale 1
    sprite.Set_Scale(3, 3, 3);
    Expect_Vector(sprite.size, 192, 96, 0);

    // The current id changes nothing, even after the size was changed.
    sprite.Set_Size(10, 10, 10);
    sprite.Set_Texture(texture);
    Expect_Vector(sprite.size, 10, 10, 10);

    // Without a texture the scale stays 1 on every axis.
    Static_Graphic_Object bare;
    bare.Set_Size(5, 6, 7);
    Expect_Vector(bare.scale, 1, 1, 1);

    // Reset forgets the texture id and parallax but keeps the texture size.
    sprite.parallax = {1, 1, 1};
    sprite.visible = false;
    sprite.Reset();
    EXPECT_EQ(sprite.Get_Texture(), -1);
    EXPECT_TRUE(sprite.visible);
    Expect_Vector(sprite.parallax, 0, 0, 0);
    Expect_Vector(sprite.texture_size, 64, 32, 0);
}

TEST_F(Objects_Test, Reads_Attributes_And_Elements) {
    const std::string png = Png("tile.png", 32, 16);
    TiXmlDocument document;
    const std::string xml = "<STATIC_GRAPHIC tag='rock' Graphic_Filename='" + png +
                            "' other='1'>"
                            "<Loc x='12abc' y='abc' z='2.5' w='9'/>"
                            "<Scale y='3'/>"
                            "<Parallax_Mult x='0.5'/>"
                            "<Unknown/>"
                            "</STATIC_GRAPHIC>";
    document.Parse(xml.c_str());
    const TiXmlElement* element = document.RootElement();
    ASSERT_NE(element, nullptr);

    Static_Graphic_Object sprite;
    sprite.Reset();
    sprite.position = {7, 7, 7};
    std::vector<bool> taken;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        taken.push_back(sprite.Load_Attribute(a));
    EXPECT_EQ(taken, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(sprite.tag, "rock");
    Expect_Vector(sprite.size, 32, 16, 0);  // texture size x scale (1, 1, 1)
    taken.clear();
    for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
        taken.push_back(sprite.Load_Element(child));
    EXPECT_EQ(taken, (std::vector<bool>{true, true, true, false}));
    Expect_Vector(sprite.position, 12, 0, 2.5f);  // "12abc" reads 12, "abc" reads 0
    Expect_Vector(sprite.scale, 1, 3, 1);         // a later Scale overwrites, size stays
    Expect_Vector(sprite.size, 32, 16, 0);
    Expect_Vector(sprite.parallax, 0.5f, 0, 0);

    // A dynamic sprite takes Parallax_Mult too; a text node is refused.
    Dynamic_Graphic_Object dynamic;
    EXPECT_TRUE(dynamic.Load_Element(element->FirstChildElement("Parallax_Mult")));
    Expect_Vector(dynamic.parallax, 0.5f, 0, 0);
    TiXmlText text("words");
    EXPECT_FALSE(dynamic.Load_Element(&text));
}

TEST_F(Objects_Test, Dynamic_Sprite_Render_Applies_Parallax_And_Visibility) {
    struct Case {
        Vector3 parallax;
        float expected_x;
    } cases[] = {
        {{0, 0, 0}, 100.0f},     // fixed in the world, whatever the camera does
        {{0.5f, 0, 0}, 105.0f},  // camera 10 units right: drawn 5 units further right
    };
    for (const Case& c : cases) {
        view.Start_Frame();
        view.camera.position = {110, 0, 0};
        Dynamic_Graphic_Object sprite;
        sprite.position = {100, 0, 0.5f};
        sprite.parallax = c.parallax;
        renderer.Set_Translation(0, 0, 0);
        sprite.Render(renderer, view);
        ASSERT_EQ(view.main_count, 1);
        EXPECT_FLOAT_EQ(view.main_queue[0].world.m[3][0], c.expected_x);
        EXPECT_FLOAT_EQ(view.main_queue[0].depth, 0.5f);
    }

    // An invisible sprite queues nothing but still advances its animation.
    view.Start_Frame();
    Dynamic_Graphic_Object hidden;
    hidden.visible = false;
    hidden.Render(renderer, view);
    EXPECT_EQ(view.main_count, 0);
    hidden.player.Add_Animation(Engine_Test::Fixture_Path("anims/lift.ani").c_str(), "move");
    ASSERT_TRUE(hidden.player.Play("move", true));
    hidden.Update(0.6f);  // past the first frame's 0.5 s
    EXPECT_EQ(hidden.player.frame, 1);
    EXPECT_FLOAT_EQ(hidden.player.visual_offset.y, -8);
    hidden.Reset();  // releases the animation
    EXPECT_EQ(Animations().Live_Count(), 0);

    // The colour is multiplied into the item and popped afterwards.
    Dynamic_Graphic_Object tinted;
    tinted.Set_Colour(0.5f, 0.25f, 1.0f, 0.5f);
    renderer.Push_Colour(0.5f, 1.0f, 1.0f, 1.0f);
    tinted.Render(renderer, view);
    const Colour c = view.main_queue[0].colour;
    EXPECT_FLOAT_EQ(c.r, 0.25f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
    EXPECT_FLOAT_EQ(renderer.Current_Colour().r, 0.5f);
    renderer.Pop_Colour();

    // Reset clears the rotation flag but never the colour flag.
    tinted.Set_Rotation(0, 0, 1);
    tinted.Reset();
    EXPECT_FALSE(tinted.has_rotation);
    EXPECT_TRUE(tinted.has_colour);
}

TEST_F(Objects_Test, Static_Sprite_Draws_Its_Quad_At_Position_And_Size) {
    device.Start_Recording();
    Static_Graphic_Object sprite;
    sprite.position = {10, 20, 0.3f};
    sprite.size = {4, 8, 0};
    sprite.Draw(renderer);
    ASSERT_EQ(Draws().size(), 1u);
    const auto& v = Draws()[0].scene_vertices;
    ASSERT_EQ(v.size(), 4u);
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    for (const Scene_Vertex& p : v) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y);
        max_y = std::max(max_y, p.y);
        EXPECT_FLOAT_EQ(p.z, 0.3f);
    }
    EXPECT_FLOAT_EQ(min_x, 10);
    EXPECT_FLOAT_EQ(max_x, 14);
    EXPECT_FLOAT_EQ(min_y, 20);
    EXPECT_FLOAT_EQ(max_y, 28);
}

}  // namespace
