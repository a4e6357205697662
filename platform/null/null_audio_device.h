// An audio output that plays nothing. Open succeeds unless a test made it fail.
#pragma once

#include "platform/audio_device.h"

namespace Orvane::Platform {

class Null_Audio_Device : public Audio_Device {
public:
    bool Open(Window_Device*) override {
        ++open_count_;
        is_open_ = open_result_;
        return is_open_;
    }
    void Close() override {
        ++close_count_;
        is_open_ = false;
    }

    // --- for tests ---------------------------------------------------------------------------
    void Open_Result(bool result) { open_result_ = result; }
    bool Is_Open() const { return is_open_; }
    int Open_Count() const { return open_count_; }
    int Close_Count() const { return close_count_; }

private:
    bool open_result_ = true;
    bool is_open_ = false;
    int open_count_ = 0;
    int close_count_ = 0;
};

}  // namespace Orvane::Platform
