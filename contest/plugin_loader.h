// Pilot plug-ins: finding, loading and unloading them, and their colours.
//
// A pilot is a shared library in the working directory whose name ends in ".so" (compared
// case-sensitively, the name longer than the suffix) and which exports all five functions of
// the pilot interface. Every map start unloads every pilot and loads them all afresh, so
// nothing of a pilot's memory survives from one map to the next. The lander list in
// Contest_Data() holds one Lander_Entry per loaded pilot, in the byte-wise order of the file
// names; its index is the lander's number (colour, focus, report order).
#pragma once

#include <string>

#include "contest/contest.h"
#include "contest/flight_record.h"
#include "platform/types.h"

namespace Orvane {
class Renderer;
}

namespace Game_State {

// The animations of every lander object, as (file, tag).
struct Lander_Animation {
    const char* file;
    const char* tag;
};
constexpr int Lander_Animation_Count = 3;
extern const Lander_Animation Lander_Animations[Lander_Animation_Count];

struct HUD_Objects;

// Why a directory entry is or is not taken as a pilot.
enum class Plugin_Verdict {
    Usable,           // a library with all five exports
    Not_Plugin_Name,  // does not end in ".so", or is nothing but the suffix
    Name_Too_Long,    // 256 characters or more: file_name could not hold it
    Not_Loadable,     // the system's loader refused it (detail: its message)
    Missing_Export,   // detail: the first export missing, in lookup order
};

struct Plugin_Check {
    Plugin_Verdict verdict = Plugin_Verdict::Usable;
    std::string detail;
};

// The name rule alone (no file is touched): Usable, Not_Plugin_Name or Name_Too_Long.
Plugin_Verdict Check_Plugin_Name(const std::string& name);
// Applies the name rule, loads the file from the working directory and looks its five exports
// up. When Usable, `entry` holds the module, the five functions and the file name, and the
// caller owns the module; otherwise nothing stays loaded and `entry` is untouched.
Plugin_Check Open_Plugin(const std::string& name, Lander_Entry* entry);

// Unloads every pilot, then loads the pilots of the contest's lineup (by default every usable
// pilot of ".", in byte-wise name order): a lander object for each (animations "idle", "fire",
// "explode", scale 0.01, in the contest's arena set), each tinted by its contest number
// (Lander_Tint), the focus to lander 0 of the contest (its name on the HUD, measured with the
// renderer), then every pilot's Init in list order.
// Files that cannot be loaded, lack an export, or have names of 256 characters or more are
// passed over silently.
void Load_All_Plugins(Contest& contest, HUD_Objects& hud, Orvane::Renderer& renderer);
// For every entry in list order: Cleanup with its score, the lander object reset and deleted,
// the library freed. Then an empty list and no focus. A library still mapped after it was
// freed is said on stderr, once per file name for the process.
void Unload_All_Plugins(Contest& contest);
// Forgets which files were said to stay loaded (tests).
void Reset_Unload_Checks();

// A lander object as every pilot gets one (animations "idle", "fire", "explode", scale 0.01),
// added to `arena`. The caller owns it (Unload_All_Plugins deletes those of the lander list).
Orvane::Dynamic_Graphic_Object* Create_Lander_Object(Orvane::SceneSet* arena);

// Copies the pilot's name into `name`: at most 255 characters, always zero-terminated; a null
// name counts as the empty name; its control bytes are shown as Shown_Name shows them. Calls
// the pilot's Get_AI_Name once.
void Read_AI_Name(const Lander_Entry& entry, char (&name)[Name_Capacity]);

// A pilot's name as the harness writes it for people (the report, the HUD, the terminal, the
// tables): every byte below 0x20 and 0x7F becomes a space, every other byte stays, so that a
// name can neither start a line of its own nor send a terminal an escape sequence. AI names
// are kept so from the moment they are read; a file name keeps its real bytes in the lander
// entry and the report block (it opens the file and tells the pilots apart) and is shown
// through here wherever it is written out.
std::string Shown_Name(const std::string& name);

// Moves the focus to the next lander: the previous one loses the callbacks, the next one
// (wrapping to 0) gets the name label and the two callbacks. Nothing without landers.
void Focus_Next_Lander(Contest& contest, HUD_Objects& hud, Orvane::Renderer& renderer);

}  // namespace Game_State

namespace Quarn_AI {

// The harness's own export, with C++ linkage. It only stores the two pointers (Stored_*);
// nothing in the harness reads them.
void Set_Callback_Functions(Text_Callback text, Line_Callback line);
Text_Callback Stored_Text_Callback();
Line_Callback Stored_Line_Callback();

}  // namespace Quarn_AI
