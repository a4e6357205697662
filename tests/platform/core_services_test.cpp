// Counter, random generator, line reading, directory listing, shared libraries, services.
#include <gtest/gtest.h>
#include <chrono>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/counter.h"
#include "platform/directory.h"
#include "platform/random.h"
#include "platform/runtime_numbers.h"
#include "platform/services.h"
#include "platform/shared_library.h"
#include "platform/text_file.h"
#include "support/temp_dir.h"

namespace {

using namespace Orvane;

class Fixed_Counter : public Platform::Counter_Source {
public:
    bool Query(std::int64_t* value) override {
        *value = reading;
        return ok;
    }
    std::int64_t Frequency() override {
        ++frequency_queries;
        return frequency;
    }
    std::int64_t reading = 0;
    std::int64_t frequency = 1000;
    bool ok = true;
    int frequency_queries = 0;
};

TEST(Random, Follows_The_Classic_Runtime_Sequence) {
    Platform::Ms_Random random;
    random.Seed(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(random.Next(), value);

    // An unseeded generator behaves as if seeded with 1; reseeding restarts the sequence.
    Platform::Ms_Random fresh;
    EXPECT_EQ(fresh.Next(), 41);
    random.Seed(1);
    EXPECT_EQ(random.Next(), 41);

    // The state wraps modulo 2^32 and values stay within 0..32767.
    random.Seed(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        const int v = random.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
    random.Seed(0);
    EXPECT_EQ(random.Next(), 38);  // (2531011 >> 16) & 0x7FFF
}

TEST(Counter, Converts_With_The_Frequency_Of_Every_Call) {
    Fixed_Counter counter;
    Platform::Install_Counter(&counter);

    counter.reading = 123456789;
    std::int64_t value = 0;
    EXPECT_TRUE(Read_Counter(&value));
    EXPECT_EQ(value, 123456789);
    counter.ok = false;
    EXPECT_FALSE(Read_Counter(&value));

    EXPECT_DOUBLE_EQ(Seconds_Between(3500, 1000), 2.5);
    EXPECT_DOUBLE_EQ(Seconds_Between(1000, 3500), -2.5);
    EXPECT_DOUBLE_EQ(Ticks_To_Seconds(250), 0.25);
    counter.frequency = 4;  // read again on every conversion
    EXPECT_DOUBLE_EQ(Ticks_To_Seconds(250), 62.5);
    EXPECT_DOUBLE_EQ(Seconds_Between(10, 0), 2.5);
    EXPECT_EQ(counter.frequency_queries, 5);

    Platform::Install_Counter(nullptr);
}

// The default counter runs forward at its stated rate: the time-stamp counter where it is
// usable (its rate measured against the monotonic clock), else that clock in nanoseconds.
TEST(Counter, Default_Source_Runs_Forward_At_Its_Stated_Rate) {
    Platform::Install_Counter(nullptr);
    if (!Platform::Default_Counter_Is_Time_Stamp()) {
        EXPECT_EQ(Platform::Counter().Frequency(), 1000000000);
    }
    std::int64_t first = 0, second = 0;
    ASSERT_TRUE(Read_Counter(&first));
    const auto clock_before = std::chrono::steady_clock::now();
    Platform::Sleep_Seconds(0.05);
    const auto clock_after = std::chrono::steady_clock::now();
    ASSERT_TRUE(Read_Counter(&second));
    EXPECT_GT(first, 0);
    const double counted = Seconds_Between(second, first);
    const double clocked = std::chrono::duration<double>(clock_after - clock_before).count();
    EXPECT_GE(clocked, 0.05);
    EXPECT_NEAR(counted, clocked, 0.01 * clocked + 0.0005);

    // Once the default counter is read inline, installing another still takes effect at once.
    Fixed_Counter counter;
    counter.reading = 42;
    Platform::Install_Counter(&counter);
    ASSERT_TRUE(Read_Counter(&second));
    EXPECT_EQ(second, 42);
    Platform::Install_Counter(nullptr);
    ASSERT_TRUE(Read_Counter(&second));
    EXPECT_NE(second, 42);
}

TEST(Read_Line, Splits_Long_Lines_Like_Fgets_Into_The_Line_Buffer) {
    Temp_Dir dir;
    const std::string line(300, 'a');
    const std::string path = dir.Write("lines.txt", line + "\nshort\nlast");
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);

    char buffer[Platform::Line_Buffer_Size];
    std::vector<std::string> pieces;
    while (Platform::Read_Line(file, buffer)) pieces.emplace_back(buffer);
    std::fclose(file);

    // 255 characters, then the remaining 45 with the newline, then the short lines.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], std::string(255, 'a'));
    EXPECT_EQ(pieces[1], std::string(45, 'a') + "\n");
    EXPECT_EQ(pieces[2], "short\n");
    EXPECT_EQ(pieces[3], "last");
    EXPECT_STREQ(buffer, "");  // end of file leaves an empty buffer

    EXPECT_FALSE(Platform::Read_Line(nullptr, buffer));
}

TEST(List_Directory, Lists_Every_Entry_In_Byte_Order) {
    Temp_Dir dir;
    for (const char* name : {"b.so", "B.so", "a.so", "_x", "a", "Zeta.so"}) dir.Write(name, "");
    std::filesystem::create_directory(dir.File("sub"));

    std::vector<std::string> names = {"stale"};
    ASSERT_TRUE(Platform::List_Directory(dir.Path().c_str(), &names));
    const std::vector<std::string> expected = {"B.so", "Zeta.so", "_x", "a", "a.so", "b.so", "sub"};
    EXPECT_EQ(names, expected);

    EXPECT_FALSE(Platform::List_Directory(dir.File("missing").c_str(), &names));
    EXPECT_TRUE(names.empty());
}

TEST(Shared_Library, Loads_By_Explicit_Path_Only) {
    // A system library by its full path resolves its symbols.
    const char* libm = "/lib/x86_64-linux-gnu/libm.so.6";
    if (std::FILE* probe = std::fopen(libm, "rb")) {
        std::fclose(probe);
        Platform::Library_Handle library = Platform::Load_Library(libm);
        ASSERT_NE(library, nullptr);
        EXPECT_NE(Platform::Find_Symbol(library, "cos"), nullptr);
        EXPECT_EQ(Platform::Find_Symbol(library, "no_such_symbol_here"), nullptr);
        Platform::Free_Library(library);
    }

    // A bare name is looked for in the working directory, never on the search path.
    EXPECT_EQ(Platform::Load_Library("libm.so.6"), nullptr);
    EXPECT_EQ(Platform::Load_Library("missing_pilot.so"), nullptr);
    EXPECT_EQ(Platform::Load_Library(nullptr), nullptr);
    // A null handle finds nothing, even names the program itself defines.
    EXPECT_EQ(Platform::Find_Symbol(nullptr, "malloc"), nullptr);
    Platform::Free_Library(nullptr);

    // A file that is not a library does not load.
    Temp_Dir dir;
    EXPECT_EQ(Platform::Load_Library(dir.Write("fake.so", "not an ELF file").c_str()), nullptr);
}

TEST(Atoi, Reads_Like_The_Runtime_And_Saturates) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {{"42", 42},
                          {"  -17abc", -17},
                          {"+8\n", 8},
                          {"random\n", 0},
                          {"", 0},
                          {"0x1F", 0},
                          {"2147483647", 2147483647},
                          {"2147483648", 2147483647},
                          {"-2147483648", -2147483647 - 1},
                          {"-99999999999999999999", -2147483647 - 1},
                          {"\t 12 34", 12}};
    for (const Case& c : cases) EXPECT_EQ(Platform::Atoi(c.text), c.value) << c.text;
    EXPECT_EQ(Platform::Atoi(nullptr), 0);
}

TEST(Services, Install_And_Reset) {
    Platform::Reset_Services();
    EXPECT_EQ(Platform::Current_Services().window, nullptr);
    Platform::Services services;
    services.window = reinterpret_cast<Platform::Window_Device*>(0x10);
    services.audio = reinterpret_cast<Platform::Audio_Device*>(0x20);
    Platform::Install_Services(services);
    EXPECT_EQ(Platform::Current_Services().window, services.window);
    EXPECT_EQ(Platform::Current_Services().audio, services.audio);
    Platform::Reset_Services();
    EXPECT_EQ(Platform::Current_Services().audio, nullptr);
}

}  // namespace
