/*
 * Counts finished maps and shows the count in one of two forms: a terminal line redrawn in place,
 * or a plain line per map. The terminal form passes through Draw_Line, which limits how often it
 * draws unless forced.
 */
#include "batch/progress.h"

#include <cmath>

#include "batch/child_process.h"

namespace Batch {

void Format_Duration(double seconds, char* text, int capacity) {
    if (seconds < 0) seconds = 0;
    // Rounds before splitting, so that the carry comes out right: 59.6 s gives 1:00, not 0:60.
    const long total = std::lround(seconds);
    const long h = total / 3600;
    const long m = (total / 60) % 60;
    const long s = total % 60;
    if (h > 0) {
        std::snprintf(text, static_cast<std::size_t>(capacity), "%ld:%02ld:%02ld", h, m, s);
    } else {
        std::snprintf(text, static_cast<std::size_t>(capacity), "%ld:%02ld", m, s);
    }
}

Progress::Progress(std::FILE* out, bool terminal, bool quiet, int total_maps)
    : out_(out),
      terminal_(terminal),
      quiet_(quiet),
      total_(total_maps),
      started_(Monotonic_Seconds()) {
    if (!quiet_ && terminal_) Draw_Line(true);
}

double Progress::Elapsed() const { return Monotonic_Seconds() - started_; }

void Progress::Map_Done(int index, int seed, bool skipped, int failures) {
    ++done_;
    if (quiet_) return;
    if (terminal_) {
        // The last map is drawn even if the previous drawing was a moment ago.
        Draw_Line(done_ == total_);
        return;
    }
    std::fprintf(out_, "map %d/%d done: index %d, seed %d%s%s, %.1f s elapsed\n", done_, total_,
                 index, seed, skipped ? ", skipped after --max-flight" : "",
                 failures ? ", a pilot failed" : "", Elapsed());
    std::fflush(out_);
}

void Progress::Draw_Line(bool force) {
    const double elapsed = Elapsed();
    if (!force && elapsed - last_drawn_ < 0.25) return;
    last_drawn_ = elapsed;
    char spent[32];
    char left[32] = "?";
    Format_Duration(elapsed, spent, sizeof spent);
    // The mean time per map so far times the maps left: 3 of 10 maps in 30 s gives 70 s, shown as
    // 1:10.
    if (done_ > 0) Format_Duration(elapsed / done_ * (total_ - done_), left, sizeof left);
    std::fprintf(out_, "\r\033[Kmaps %d/%d  elapsed %s  left about %s", done_, total_, spent, left);
    std::fflush(out_);
    line_shown_ = true;
}

void Progress::Clear_Line() {
    if (quiet_ || !terminal_ || !line_shown_) return;
    std::fprintf(out_, "\r\033[K");
    line_shown_ = false;
    // Makes the next Map_Done redraw at once, as at least a second then seems to have passed.
    last_drawn_ = -1.0;
}

void Progress::Finish() {
    if (quiet_ || !terminal_) return;
    Draw_Line(true);
    std::fprintf(out_, "\n");
    std::fflush(out_);
    line_shown_ = false;
}

}  // namespace Batch
