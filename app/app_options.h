// The live program's command line. Without arguments the program runs the contest of its
// working directory: every usable pilot there, the maps of its map_list.txt. The options only
// narrow that down, for watching one map or a few pilots:
//
//   --seed N            fly the one map of seed N
//   --seeds LIST        fly these seeds, e.g. 1-20,42,-7 (at most Max_Map_Seeds maps)
//   --maps FILE         read this map list instead of map_list.txt
//   --pilots A.so,B.so  fly only these pilots (file names of the run directory), in this order
//   --dir DIR           the run directory (pilots, map list, media, config.txt, results.txt)
//   --help              the usage text on stdout; nothing else is started
//
// Long options only, each as "--name value" or "--name=value"; --seed, --seeds and --maps
// exclude each other. Parsing is a pure function of the arguments: no file is opened and
// nothing is printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Orvane {

enum class Map_Choice { Map_List, List_File, Seeds };

struct App_Options {
    bool help = false;
    std::string dir;  // "" = the working directory
    Map_Choice maps = Map_Choice::Map_List;
    std::string maps_file;            // --maps, as given (relative to the starting directory)
    std::vector<std::int32_t> seeds;  // --seed / --seeds, in the order given
    std::vector<std::string> pilots;  // --pilots, in the order given; empty = every pilot
};

// Parses argv[1..] (argv[0] is the program). False with a message naming the bad argument in
// *error (the program prints it and ends with status 2).
bool Parse_App_Options(const std::vector<std::string>& arguments, App_Options* options,
                       std::string* error);

// The --help text.
const char* App_Usage_Text();

}  // namespace Orvane
