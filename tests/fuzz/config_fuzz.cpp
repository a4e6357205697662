// config.txt: any bytes give a configuration (defaults where nothing parses).
#include "app/app_config.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Orvane::App_Config config =
        Orvane::Read_Config(Fuzz::Input_File(data, size, "config.txt").c_str());
    (void)config;
    return 0;
}
