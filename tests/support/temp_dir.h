// A scratch directory for one test, removed with everything in it when the test ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class Temp_Dir {
public:
    Temp_Dir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quarn_test_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Temp_Dir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    Temp_Dir(const Temp_Dir&) = delete;
    Temp_Dir& operator=(const Temp_Dir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes `contents` as the whole file (binary, so the bytes are exactly these).
    std::string Write(const std::string& name, const std::string& contents) const {
        const std::string file = File(name);
        if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
            std::fwrite(contents.data(), 1, contents.size(), f);
            std::fclose(f);
        }
        return file;
    }

private:
    std::string path_;
};
