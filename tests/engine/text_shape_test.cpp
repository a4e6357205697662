// Text and vertex-shape objects: the text buffer rule, width ratio and character size, the
// text's draw item and drawing, and the vertex shape's texture and drawing.
#include "engine/objects/text_graphic_object.h"
#include "engine/objects/vertex_shape_object.h"
#include "engine_fixture.h"

namespace {

using namespace Orvane;
using Engine_Test::Engine_Fixture;

class Text_Shape_Test : public Engine_Fixture {
protected:
    // A font whose image is 80 x 10 pixels and whose glyphs are 10 pixels apart.
    void Set_Up_Font() {
        Bitmap_Font& font = Font();
        font.image_width = 80;
        font.image_height = 10;
        font.first_character = 32;
        font.last_character = 127;
        for (int ch = 32; ch < 128; ++ch) font.glyphs[ch] = {(ch - 32) * 0.125f, 0.125f};
    }
};

TEST_F(Text_Shape_Test, Set_Text_Reuses_The_Buffer_Only_For_The_Same_Length) {
    Text_Graphic_Object text;
    EXPECT_EQ(text.Get_Text(), nullptr);
    EXPECT_EQ(text.Text_Length(), -1);
    text.Set_Text("fuel");
    const char* buffer = text.Get_Text();
    EXPECT_STREQ(buffer, "fuel");
    text.Set_Text("name");  // same length: same buffer
    EXPECT_EQ(text.Get_Text(), buffer);
    EXPECT_STREQ(text.Get_Text(), "name");
    text.Set_Text("longer name");
    EXPECT_EQ(text.Text_Length(), 11);
    EXPECT_STREQ(text.Get_Text(), "longer name");
    text.Set_Text(text.Get_Text());  // its own text
    EXPECT_STREQ(text.Get_Text(), "longer name");

    // After Reset there is no buffer; even an empty text then allocates one character.
    text.Reset();
    EXPECT_EQ(text.Get_Text(), nullptr);
    EXPECT_EQ(text.Text_Length(), -1);
    text.Set_Text("");
    ASSERT_NE(text.Get_Text(), nullptr);
    EXPECT_EQ(text.Text_Length(), 0);
    text.Set_Text(nullptr);  // counts as empty
    EXPECT_STREQ(text.Get_Text(), "");
}

TEST_F(Text_Shape_Test, Size_Gives_The_Width_Ratio_And_Scale_Only_The_Size) {
    Text_Graphic_Object text;
    text.Set_Size(1, 2, 1);
    EXPECT_FLOAT_EQ(text.width_ratio, 0.5f);
    text.Set_Size(1, 0, 1);
    EXPECT_FLOAT_EQ(text.width_ratio, 1.0f);
    text.Set_Size(1, 4, 1);
    text.Set_Scale(3, 6, 1);  // character height 6, width ratio kept
    EXPECT_FLOAT_EQ(text.size.y, 6);
    EXPECT_FLOAT_EQ(text.width_ratio, 0.25f);
    EXPECT_FLOAT_EQ(text.scale.x, 1);

    // Reset keeps colour, visibility and width ratio.
    text.Set_Colour(0.1f, 0.2f, 0.3f, 0.4f);
    text.visible = false;
    text.parallax = {1, 1, 1};
    text.Reset();
    EXPECT_FLOAT_EQ(text.colour.g, 0.2f);
    EXPECT_FALSE(text.visible);
    EXPECT_FLOAT_EQ(text.width_ratio, 0.25f);
    EXPECT_FLOAT_EQ(text.parallax.x, 0);
}

TEST_F(Text_Shape_Test, Text_Renders_With_Its_Colour_And_Draws_In_Its_Band) {
    Set_Up_Font();
    Text_Graphic_Object text;
    text.Set_Text("A");
    text.Set_Size(1, 2, 1);  // width ratio 0.5
    text.position = {10, 20, 0.2f};
    text.Set_Colour(0.5f, 1, 1, 1);
    EXPECT_FLOAT_EQ(text.Measure_Width(renderer), 1.0f);  // 10 px x (2 / 10) x 0.5

    view.Start_Frame();
    text.visible = false;
    text.Render(renderer, view);
    EXPECT_EQ(view.main_count, 0);
    EXPECT_FLOAT_EQ(renderer.Current_Colour().r, 1);  // an invisible text pushes no colour
    text.visible = true;
    text.Render(renderer, view);
    ASSERT_EQ(view.main_count, 1);
    EXPECT_FLOAT_EQ(view.main_queue[0].colour.r, 0.5f);
    EXPECT_FLOAT_EQ(view.main_queue[0].depth, 0.2f);
    EXPECT_FLOAT_EQ(renderer.Current_Colour().r, 1);  // popped

    device.Start_Recording();
    text.Draw(renderer);
    ASSERT_EQ(Draws().size(), 1u);
    float min_y = 1e9f, max_y = -1e9f, min_x = 1e9f;
    for (const Scene_Vertex& v : Draws()[0].scene_vertices) {
        min_y = std::min(min_y, v.y);
        max_y = std::max(max_y, v.y);
        min_x = std::min(min_x, v.x);
    }
    EXPECT_FLOAT_EQ(min_x, 10);
    EXPECT_FLOAT_EQ(min_y, 18);
    EXPECT_FLOAT_EQ(max_y, 20);

    // A text object without a text draws nothing.
    Text_Graphic_Object empty;
    empty.Draw(renderer);
    EXPECT_EQ(Draws().size(), 1u);
    EXPECT_FLOAT_EQ(empty.Measure_Width(renderer), 0);
}

TEST_F(Text_Shape_Test, Text_Joins_The_Unculled_List) {
    SceneSet set;
    Text_Graphic_Object text;
    text.Add_To_Scene_Set(&set);
    EXPECT_EQ(set.unculled, (std::vector<GameObject*>{&text}));
    EXPECT_EQ(set.objects, (std::vector<GameObject*>{&text}));
    text.Remove_From_Scene_Set(&set);
    EXPECT_TRUE(set.unculled.empty());
    EXPECT_TRUE(set.objects.empty());
}

TEST_F(Text_Shape_Test, Vertex_Shape_Texture_And_Drawing) {
    const int texture = Textures().Load_Texture(Png("dirt.png", 16, 8).c_str());
    Vertex_Shape_Object shape;
    EXPECT_EQ(shape.vertex_list.kind, Primitive_Triangle_Strip);
    EXPECT_EQ(shape.vertex_list.texture, -1);
    shape.Set_Size(3, 4, 5);
    shape.Set_Texture(texture);
    EXPECT_EQ(shape.vertex_list.texture, texture);
    EXPECT_FLOAT_EQ(shape.texture_size.x, 16);
    EXPECT_FLOAT_EQ(shape.size.x, 3);  // the size stays
    shape.texture_size = {1, 1, 1};
    shape.Set_Texture(texture);  // the id it already has: nothing changes
    EXPECT_FLOAT_EQ(shape.texture_size.x, 1);

    const Scene_Vertex strip[4] = {{0, 0, 0.7f, 0xFFFFFFFFu, 0, 0},
                                   {20, 0, 0.7f, 0xFFFFFFFFu, 0.8f, 0},
                                   {0, 20, 0.7f, 0xFFFFFFFFu, 0, 0.8f},
                                   {20, 20, 0.7f, 0xFFFFFFFFu, 0.8f, 0.8f}};
    shape.vertex_list.Set_Vertices_Exact(Primitive_Triangle_Strip, strip, 4);
    SceneSet set;
    set.visible = true;
    shape.position = {500, 500, 0.7f};
    shape.Add_To_Scene_Set(&set);
    EXPECT_EQ(set.spatial_index.objects, (std::vector<GameObject*>{&shape}));

    device.Start_Recording();
    view.Start_Frame();
    renderer.Set_Translation(0, 0, 0);
    set.Render(renderer, view);
    view.Flush(renderer);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].kind, Primitive_Triangle_Strip);
    EXPECT_EQ(Draws()[0].primitive_count, 2);
    ASSERT_EQ(Draws()[0].scene_vertices.size(), 4u);
    EXPECT_FLOAT_EQ(Draws()[0].scene_vertices[3].x, 20);  // set coordinates, not moved
    EXPECT_FLOAT_EQ(Draws()[0].world.m[3][0], 0);
    EXPECT_EQ(Draws()[0].texture, Textures().Get_Texture(texture));

    shape.Reset();  // keeps the vertices
    EXPECT_EQ(shape.vertex_list.count, 4);
    EXPECT_TRUE(set.spatial_index.objects.empty());
}

}  // namespace
