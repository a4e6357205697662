// Progress of a batch run on stderr: on a terminal one line rewritten in place (maps done of
// the total, elapsed time, an estimate of the time left), at most a few times a second;
// elsewhere (a log, a pipe) one plain line per map. Silent when quiet.
#pragma once

#include <cstdio>

namespace Batch {

class Progress {
public:
    // `out` is written to only; `terminal` chooses the form.
    Progress(std::FILE* out, bool terminal, bool quiet, int total_maps);
    // A map was written (in schedule order).
    void Map_Done(int index, int seed, bool skipped, int failures);
    // Before other stderr output: the terminal line is cleared so the message stands alone.
    void Clear_Line();
    // The run is over: the terminal line is ended.
    void Finish();

    double Elapsed() const;

private:
    void Draw_Line(bool force);

    std::FILE* out_;
    bool terminal_;
    bool quiet_;
    int total_;
    int done_ = 0;
    double started_;
    double last_drawn_ = -1.0;
    bool line_shown_ = false;
};

// "1:02:03" or "2:03".
void Format_Duration(double seconds, char* text, int capacity);

}  // namespace Batch
