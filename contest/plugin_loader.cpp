#include "contest/plugin_loader.h"

#include <link.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contest/debug_drawing.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "platform/directory.h"
#include "platform/shared_library.h"
#include "platform/termination.h"

namespace Game_State {

const Lander_Animation Lander_Animations[Lander_Animation_Count] = {
    {"anims/ship_idle.ani", "idle"},
    {"anims/ship_fire.ani", "fire"},
    {"anims/ship_explode.ani", "explode"},
};

namespace {

const char Plugin_Suffix[] = ".so";
// sizeof counts the terminating zero, so 4 - 1 leaves the 3 characters of the suffix.
constexpr std::size_t Plugin_Suffix_Length = sizeof(Plugin_Suffix) - 1;

// Open_Plugin casts each address by its position here, so this order must match its casts; it also
// decides which missing export is named.
const char* const Export_Names[] = {"Get_AI_Name", "Tick", "Set_Callback_Functions", "Init",
                                    "Cleanup"};

std::vector<std::string>& Kept_Loaded() {
    static auto* names = new std::vector<std::string>;
    return *names;
}

// True when the mapped library at `path` was linked with -z nodelete (DF_1_NODELETE in its
// dynamic section): the system's loader never unmaps it, by the library's own request.
bool Linked_Never_Unloaded(const char* path) {
    char wanted[PATH_MAX];
    if (!realpath(path, wanted)) return false;
    struct Search {
        const char* wanted;
        bool nodelete;
    } search{wanted, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            char mapped[PATH_MAX];
            if (!info->dlpi_name || !*info->dlpi_name || !realpath(info->dlpi_name, mapped) ||
                std::strcmp(mapped, s->wanted) != 0)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
                // The dynamic section as the loader mapped it, at the library's base address.
                const ElfW(Addr) at = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                const auto* entry =
                    reinterpret_cast<const ElfW(Dyn)*>(at);  // NOLINT(performance-no-int-to-ptr)
                for (; entry->d_tag != DT_NULL; ++entry)
                    if (entry->d_tag == DT_FLAGS_1 && (entry->d_un.d_val & DF_1_NODELETE) != 0)
                        s->nodelete = true;
            }
            return 1;
        },
        &search);
    return search.nodelete;
}

// A pilot must start every map from fresh memory. One whose library stays mapped after its
// last handle was closed keeps its statics from map to map; that is said once per file, with
// the cause: a library linked -z nodelete asks for it (the Python bridge does, on purpose), a
// C++ one built without -fno-gnu-unique is pinned by its unique global symbols.
void Check_Unloaded(const char* file_name) {
    const std::string path = std::string("./") + file_name;
    if (!Orvane::Platform::Is_Library_Loaded(path.c_str())) return;
    std::vector<std::string>& said = Kept_Loaded();
    for (const std::string& name : said) {
        if (name == file_name) return;
    }
    said.push_back(file_name);
    if (Linked_Never_Unloaded(path.c_str())) {
        std::fprintf(stderr,
                     "%s: stays loaded from map to map because it was linked with -z nodelete, "
                     "so its static data carries over to the next map (the Python bridge is "
                     "linked so on purpose: it resets its own state and runs the pilot's Python "
                     "module afresh every map; only the modules that module imports keep their "
                     "state)\n",
                     Shown_Name(file_name).c_str());
        return;
    }
    std::fprintf(stderr,
                 "%s: still loaded after unloading, so its static data carries over to the next "
                 "map; a C++ pilot built without -fno-gnu-unique stays loaded like this (its "
                 "unique global symbols pin it): build it with -fno-gnu-unique\n",
                 Shown_Name(file_name).c_str());
}

// Control bytes (tabs, line ends, escapes) become spaces. A name of a pilot's making is
// written into the report, the running total, the HUD and the terminal: it must not start a
// line of its own there, nor move text or reach a terminal as an escape sequence.
void Blank_Control_Bytes(char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) text[i] = ' ';
    }
}

}  // namespace

void Reset_Unload_Checks() { Kept_Loaded().clear(); }

Orvane::Dynamic_Graphic_Object* Create_Lander_Object(Orvane::SceneSet* arena) {
    auto* lander = new Orvane::Dynamic_Graphic_Object;
    for (const Lander_Animation& animation : Lander_Animations)
        lander->player.Add_Animation(animation.file, animation.tag);
    lander->Set_Scale(0.01f, 0.01f, 1.0f);
    lander->Add_To_Scene_Set(arena);
    return lander;
}

// A name the scan takes: longer than the suffix, ending in it exactly, and short enough for
// file_name to hold it whole (a cut name would no longer name the file in the report).
Plugin_Verdict Check_Plugin_Name(const std::string& name) {
    // The length test comes first because the subtraction would wrap for a shorter name: ".so" (3)
    // stops here, "a.so" (4) goes on to be compared from position 1.
    if (name.size() <= Plugin_Suffix_Length ||
        name.compare(name.size() - Plugin_Suffix_Length, Plugin_Suffix_Length, Plugin_Suffix) != 0)
        return Plugin_Verdict::Not_Plugin_Name;
    if (name.size() >= Name_Capacity) return Plugin_Verdict::Name_Too_Long;
    return Plugin_Verdict::Usable;
}

Plugin_Check Open_Plugin(const std::string& name, Lander_Entry* entry) {
    Plugin_Check check;
    check.verdict = Check_Plugin_Name(name);
    if (check.verdict != Plugin_Verdict::Usable) return check;

    // With a slash in it the system's loader takes the name as a path; a bare name would be
    // searched for in the library directories.
    const std::string path = "./" + name;
    Orvane::Platform::Library_Handle module =
        Orvane::Platform::Load_Library(path.c_str(), &check.detail);
    if (!module) {
        check.verdict = Plugin_Verdict::Not_Loadable;
        return check;
    }
    // All five addresses are gathered before entry is written, so a library that lacks its fourth
    // export leaves no half-filled entry.
    void* found[5] = {};
    for (int i = 0; i < 5; ++i) {
        found[i] = Orvane::Platform::Find_Symbol(module, Export_Names[i]);
        if (!found[i]) {
            Orvane::Platform::Free_Library(module);
            check.verdict = Plugin_Verdict::Missing_Export;
            check.detail = Export_Names[i];
            return check;
        }
    }

    entry->module = module;
    entry->Get_AI_Name = reinterpret_cast<Quarn_AI::Get_AI_Name_Function>(found[0]);
    entry->Tick = reinterpret_cast<Quarn_AI::Tick_Function>(found[1]);
    entry->Set_Callback_Functions =
        reinterpret_cast<Quarn_AI::Set_Callback_Functions_Function>(found[2]);
    entry->Init = reinterpret_cast<Quarn_AI::Init_Function>(found[3]);
    entry->Cleanup = reinterpret_cast<Quarn_AI::Cleanup_Function>(found[4]);
    // Check_Plugin_Name has kept the length below Name_Capacity, so the name fits with its
    // terminating zero (the + 1).
    std::memcpy(entry->file_name, name.c_str(), name.size() + 1);
    return check;
}

void Read_AI_Name(const Lander_Entry& entry, char (&name)[Name_Capacity]) {
    const char* text = nullptr;
    if (entry.remote) {
        text = entry.remote->Get_AI_Name();
    } else if (entry.Get_AI_Name) {
        const Orvane::Platform::Pilot_Call_Scope in_pilot;
        text = entry.Get_AI_Name();
    }
    Copy_Name(name, text);
    Blank_Control_Bytes(name, std::strlen(name));
}

std::string Shown_Name(const std::string& name) {
    std::string shown = name;
    Blank_Control_Bytes(&shown[0], shown.size());
    return shown;
}

void Focus_Next_Lander(Contest& contest, HUD_Objects& hud, Orvane::Renderer& renderer) {
    const std::size_t count = contest.landers.size();
    if (contest.focused_lander < count) {
        Lander_Entry& previous = contest.landers[contest.focused_lander];
        if (previous.remote) {
            previous.remote->Set_Focus(false);
        } else {
            previous.Set_Callback_Functions(nullptr, nullptr);
        }
    }
    contest.focused_lander += 1;
    if (contest.focused_lander >= count) contest.focused_lander = 0;
    if (count == 0) return;

    Lander_Entry& focused = contest.landers[contest.focused_lander];
    char name[Name_Capacity];
    Read_AI_Name(focused, name);
    Show_Focused_Name(hud, renderer, name);
    if (focused.remote) {
        focused.remote->Set_Focus(true);
    } else {
        focused.Set_Callback_Functions(Pilot_Text_Callback(), Pilot_Line_Callback());
    }
}

void Load_All_Plugins(Contest& contest, HUD_Objects& hud, Orvane::Renderer& renderer) {
    Unload_All_Plugins(contest);

    const Pilot_Lineup& lineup = contest.lineup;
    std::vector<std::string> names = lineup.files;
    if (names.empty()) Orvane::Platform::List_Directory(".", &names);
    for (const std::string& name : names) {
        Lander_Entry entry;
        if (lineup.remote) {
            const auto number =
                lineup.first_number + static_cast<std::uint32_t>(contest.landers.size());
            if (!lineup.remote->Open(name, number, &entry)) continue;
        } else if (Open_Plugin(name, &entry).verdict != Plugin_Verdict::Usable) {
            continue;
        }
        entry.lander = Create_Lander_Object(contest.arena_set);
        contest.landers.push_back(entry);
    }

    const std::size_t contest_size =
        lineup.contest_size ? lineup.contest_size : contest.landers.size();
    for (std::size_t i = 0; i < contest.landers.size(); ++i) {
        const auto number = lineup.first_number + static_cast<std::uint32_t>(i);
        if (const Orvane::Colour* c = Lander_Tint(number, contest_size))
            contest.landers[i].lander->Set_Colour(c->r, c->g, c->b, c->a);
    }

    // Lander 0 of the contest takes the focus; landers flown apart from it never see a call.
    contest.focused_lander = No_Lander;
    if (lineup.first_number == 0) Focus_Next_Lander(contest, hud, renderer);

    // A pilot's Init may draw or ask for its name, but it cannot change the list: iterate by
    // index over the size fixed here.
    const std::size_t count = contest.landers.size();
    for (std::size_t i = 0; i < count; ++i) {
        Lander_Entry& entry = contest.landers[i];
        if (entry.remote) {
            entry.remote->Init();
            continue;
        }
        const Orvane::Platform::Pilot_Call_Scope in_pilot;
        entry.Init();
    }
}

void Unload_All_Plugins(Contest& contest) {
    for (Lander_Entry& entry : contest.landers) {
        if (entry.remote) {
            entry.remote->Cleanup(entry.score);
        } else if (entry.Cleanup) {
            const Orvane::Platform::Pilot_Call_Scope in_pilot;
            entry.Cleanup(entry.score);
        }
        if (entry.lander) {
            entry.lander->Reset();
            delete entry.lander;
            entry.lander = nullptr;
        }
        if (entry.module) {
            Orvane::Platform::Free_Library(entry.module);
            Check_Unloaded(entry.file_name);
        }
        entry.module = nullptr;
    }
    contest.landers.clear();
    contest.focused_lander = No_Lander;
}

}  // namespace Game_State

namespace Quarn_AI {

namespace {
Text_Callback stored_text = nullptr;
Line_Callback stored_line = nullptr;
}  // namespace

void Set_Callback_Functions(Text_Callback text, Line_Callback line) {
    stored_text = text;
    stored_line = line;
}

Text_Callback Stored_Text_Callback() { return stored_text; }
Line_Callback Stored_Line_Callback() { return stored_line; }

}  // namespace Quarn_AI
