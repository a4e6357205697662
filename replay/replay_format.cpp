/*
 * Turns a Replay_File into a compact little-endian byte format and back, in memory and on disk.
 * The layout is a header, then all lander headers, then all flights (runs, hashes, end state),
 * then the drawings if the version has them, and last a CRC-32 of everything before it.
 * Encode_Replay and Decode_Replay must name the same fields in the same order, since nothing in
 * the bytes labels them. Decoding checks magic, size, version and checksum first, then reads the
 * fields through a Byte_Reader whose first error sticks, so a run of reads can be checked once at
 * its end.
 */
#include "replay/replay_format.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Replay {

namespace {

// The reader refuses a flag byte with any bit it doesn't know, here and for the landers and
// drawings, so a new flag has to be added on both sides.
constexpr std::uint8_t Map_Skipped_Bit = 1;
constexpr std::uint8_t Lander_Failed_Bit = 1;
// Read_End_State accepts the values 0 to 2; a new state needs a larger count here.
constexpr int Lander_State_Count = 3;  // Flying, Crashed, Landed
constexpr std::uint8_t Drawing_Recorded_Bit = 1;
constexpr std::uint8_t Drawing_Cut_Bit = 2;
// These three sizes must match what Write_Drawing puts out, because the reader uses them to test
// counts against the bytes left. Here 4 + 1 + 1 = 6.
constexpr std::size_t Drawn_Step_Header_Bytes = 6;  // step, line count, text count
// 4 x 4 + 4 + 1 = 21.
constexpr std::size_t Drawn_Line_Bytes = 21;        // four f32, colour, space
// 3 x 4 + 4 + 1 + 1 = 18, without the text's own bytes.
constexpr std::size_t Drawn_Text_Bytes = 18;        // three f32, colour, space, length

// --- Writing ------------------------------------------------------------------------------

class Byte_Writer {
public:
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void U16(std::uint16_t v) { Little_Endian(v, 2); }
    void U32(std::uint32_t v) { Little_Endian(v, 4); }
    void U64(std::uint64_t v) { Little_Endian(v, 8); }
    // Keeps the bit pattern, so -1 is written as four bytes of FF and I32 in the reader gets it
    // back.
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    // Copies the bits rather than converting the value, so a float comes back exactly as it was;
    // the verification compares scores for equality and needs that.
    void F32(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void F64(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        U64(bits);
    }
    // A byte of length, then the bytes (at most 255: longer strings are cut).
    void Name(const std::string& s) {
        const std::size_t n = s.size() < Max_Name_Bytes ? s.size() : Max_Name_Bytes;
        U8(static_cast<std::uint8_t>(n));
        bytes_.insert(bytes_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Unsigned LEB128: seven bits a byte, lowest first, the top bit set on all but the last.
    void Varint(std::uint32_t v) {
        // 300 gives AC 02: the low seven bits are 2C, with the top bit set since more follows, and
        // the rest is 2. A value below 128 skips the loop and takes one byte.
        while (v >= 0x80u) {
            U8(static_cast<std::uint8_t>((v & 0x7Fu) | 0x80u));
            v >>= 7;
        }
        U8(static_cast<std::uint8_t>(v));
    }
    // A reference to the buffer itself, so Encode_Replay can append a block to it and finally move
    // it out.
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

private:
    void Little_Endian(std::uint64_t v, int n) {
        // 0x1234 over two bytes becomes 34 12, whatever the machine's own byte order.
        for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t> bytes_;
};

// A run is one varint of (length - 1) x 8 + flags: runs of up to 16 steps take one byte.
void Write_Runs(Byte_Writer& out, const std::vector<Flag_Run>& runs) {
    // Three steps with flags 1 give (2 << 3) | 1 = 17. The length must be at least 1, since 0
    // would wrap around, and length - 1 must fit in the 29 bits above the flags.
    for (const Flag_Run& run : runs) out.Varint(((run.length - 1u) << 3) | (run.flags & Flag_Mask));
}

void Write_Drawing(Byte_Writer& out, const Lander_Record& lander) {
    out.U8(static_cast<std::uint8_t>((lander.drawing_recorded ? Drawing_Recorded_Bit : 0) |
                                     (lander.drawing_cut ? Drawing_Cut_Bit : 0)));
    out.U32(static_cast<std::uint32_t>(lander.drawing.size()));
    for (const Drawn_Step& step : lander.drawing) {
        out.U32(step.step);
        // Each count has one byte, so a step can carry at most 255 lines and 255 texts; the reader
        // applies its own limits, Max_Drawn_Lines and Max_Drawn_Texts, on top.
        out.U8(static_cast<std::uint8_t>(step.lines.size()));
        out.U8(static_cast<std::uint8_t>(step.texts.size()));
        for (const Drawn_Line& line : step.lines) {
            for (float v : {line.x1, line.y1, line.x2, line.y2}) out.F32(v);
            out.U32(line.colour);
            out.U8(line.screen_space ? 1 : 0);
        }
        for (const Drawn_Text& text : step.texts) {
            for (float v : {text.x, text.y, text.scale}) out.F32(v);
            out.U32(text.colour);
            out.U8(text.screen_space ? 1 : 0);
            // The length byte written here is the last of the 18 fixed bytes, followed by the
            // text.
            out.Name(text.text);
        }
    }
}

// --- Reading ------------------------------------------------------------------------------

// Reads from a bounded buffer; the first failure sticks and names the offset and what was
// being read.
class Byte_Reader {
public:
    // `base`: the offset of data[0] in the file, for messages.
    Byte_Reader(const std::uint8_t* data, std::size_t size, std::size_t base = 0)
        : data_(data), size_(size), base_(base) {}

    // An empty error text is the only sign of success, so a failure message must never be empty.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    std::size_t Offset() const { return at_; }
    // Can't wrap below zero: only Take moves at_, and never past size_.
    std::size_t Left() const { return size_ - at_; }

    // The offset named is where the next read would begin, so for a refused value it lies just
    // after that value.
    void Fail(const std::string& what) {
        if (!Ok()) return;
        error_ = what + " at byte " + std::to_string(base_ + at_);
    }

    // Takes a finished message as it is, for an error that already carries its own offset from a
    // nested reader.
    void Fail_With(const std::string& message) {
        if (Ok()) error_ = message;
    }

    // What the following reads are for (named in a failure).
    void Reading(std::string what) { context_ = std::move(what); }

    // Comparing n with what is left, rather than adding it to at_, can't overflow. On failure
    // neither the position nor *bytes changes.
    bool Take(std::size_t n, const std::uint8_t** bytes) {
        if (!Ok()) return false;
        if (n > Left()) {
            error_ = "truncated at byte " + std::to_string(base_ + at_) + " (" + context_ + ")";
            return false;
        }
        *bytes = data_ + at_;
        at_ += n;
        return true;
    }
    // Returns 0 after any failure, so callers may read several fields in a row and ask Ok()
    // afterwards, but must not act on a value before that.
    std::uint64_t Little_Endian(std::size_t n) {
        const std::uint8_t* b = nullptr;
        if (!Take(n, &b)) return 0;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
        return v;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Little_Endian(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Little_Endian(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Little_Endian(4)); }
    std::uint64_t U64() { return Little_Endian(8); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32() {
        const std::uint32_t bits = U32();
        float v = 0.0f;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    double F64() {
        const std::uint64_t bits = U64();
        double v = 0.0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // An empty string can be a real name of length 0 or a failed read; only Ok() tells them apart.
    // The explicit length keeps zero bytes inside a name.
    std::string Name() {
        const std::uint8_t n = U8();
        const std::uint8_t* b = nullptr;
        if (!Take(n, &b)) return std::string();
        return std::string(reinterpret_cast<const char*>(b), n);
    }
    // Unsigned LEB128 of at most 32 bits, in at most five bytes, with no bits beyond 32.
    std::uint32_t Varint() {
        std::uint32_t v = 0;
        for (int i = 0; i < 5; ++i) {
            const std::uint8_t b = U8();
            if (!Ok()) return 0;
            // Four bytes have supplied 28 bits, so the fifth may add only 4. The mask F0 refuses
            // both higher value bits and a top bit asking for a sixth byte.
            if (i == 4 && (b & 0xF0u) != 0) {
                Fail("run value beyond 32 bits (" + context_ + ")");
                return 0;
            }
            // Puts the groups back lowest first: AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
            v |= static_cast<std::uint32_t>(b & 0x7Fu) << (7 * i);
            if ((b & 0x80u) == 0) {
                // One way to write each value: a last byte of 0 after others adds nothing.
                if (i > 0 && b == 0) Fail("run value not in its shortest form (" + context_ + ")");
                return v;
            }
        }
        Fail("run value beyond 32 bits (" + context_ + ")");
        return 0;
    }

private:
    // Borrowed, not owned: the buffer must outlive the reader and every pointer that Take hands
    // out.
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t base_;
    std::size_t at_ = 0;
    std::string context_ = "header";
    std::string error_;
};

bool Finite_Unit(float c) { return std::isfinite(c) && c >= 0.0f && c <= 1.0f; }

// Reads the block of runs and makes sure that their lengths add up to exactly lander->steps, which
// must have been read before.
void Read_Runs(Byte_Reader& in, std::uint32_t byte_count, Lander_Record* lander) {
    const std::size_t base = in.Offset();
    const std::uint8_t* bytes = nullptr;
    if (!in.Take(byte_count, &bytes)) return;
    // A reader of its own for the block, so that a varint cut off at the end can't run on into the
    // hashes. The base makes its error offsets count from the start of the file.
    Byte_Reader runs(bytes, byte_count, base);
    runs.Reading("flag runs");
    // 64 bits wide, so adding a run to a total near the 32-bit limit can't wrap around and slip
    // past the check below.
    std::uint64_t total = 0;
    while (runs.Ok() && runs.Left() > 0) {
        const std::uint32_t value = runs.Varint();
        if (!runs.Ok()) break;
        Flag_Run run;
        run.flags = static_cast<std::uint8_t>(value & Flag_Mask);
        // Reverses Write_Runs: 17 gives 2 + 1 = 3 steps. As 1 is always added, a run of length
        // zero can't be expressed.
        run.length = (value >> 3) + 1u;
        total += run.length;
        // Tested before the run is stored, so the list never covers more steps than the lander
        // flew.
        if (total > lander->steps) {
            runs.Fail("flag runs longer than the " + std::to_string(lander->steps) +
                      " steps flown");
            break;
        }
        lander->runs.push_back(run);
    }
    // The nested reader's error has to be handed to the outer one, which is the only one the
    // callers look at.
    if (!runs.Ok()) {
        in.Fail_With(runs.Error());
        return;
    }
    // Too few steps are refused as well; otherwise the replayed lander would run out of flags
    // before its recorded end. A lander with 0 steps and no run bytes passes.
    if (total != lander->steps) {
        in.Fail("flag runs cover " + std::to_string(total) + " of the " +
                std::to_string(lander->steps) + " steps flown");
    }
}

// The field order mirrors the end state written in Encode_Replay.
void Read_End_State(Byte_Reader& in, End_State* end) {
    end->state = in.U8();
    end->x = in.F32();
    end->y = in.F32();
    end->vx = in.F32();
    end->vy = in.F32();
    end->angle = in.F64();
    end->fuel = in.F64();
    end->impact_speed_total = in.F64();
    end->score = in.F32();
    end->longest_tick_seconds = in.F64();
    // Checked once the whole block is read, so the offset in the message is the end of the block
    // and not that of the state byte.
    if (in.Ok() && end->state >= Lander_State_Count) in.Fail("unknown lander state");
}

void Read_Lander_Flight(Byte_Reader& in, std::uint32_t map_steps, Lander_Record* lander) {
    lander->steps = in.U32();
    // No lander can fly longer than its map. This also bounds the runs and hashes that are derived
    // from the step count.
    if (in.Ok() && lander->steps > map_steps) {
        in.Fail("lander flew " + std::to_string(lander->steps) + " steps of a map of " +
                std::to_string(map_steps));
        return;
    }
    const std::uint32_t run_bytes = in.U32();
    Read_Runs(in, run_bytes, lander);
    // The file stores no hash count: it follows from the steps, so the writer must have put out
    // exactly this many.
    const std::size_t hashes = Hash_Count(lander->steps);
    in.Reading("hashes");
    // Tested before the reserve, so a large step count in a short file can't ask for memory that
    // the file could never fill.
    if (in.Ok() && hashes * 8u > in.Left()) {
        in.Fail("truncated (" + std::to_string(hashes) + " hashes)");
        return;
    }
    lander->hashes.reserve(hashes);
    for (std::size_t i = 0; i < hashes && in.Ok(); ++i) lander->hashes.push_back(in.U64());
    in.Reading("end state");
    Read_End_State(in, &lander->end);
}

// Accepts only 0 and 1. The result also covers earlier failures, so one test after it is enough
// for all the fields read before it.
bool Space_Flag(Byte_Reader& in, bool* screen_space) {
    const std::uint8_t byte = in.U8();
    if (in.Ok() && byte > 1) in.Fail("a drawing's space flag is neither 0 nor 1");
    *screen_space = byte == 1;
    return in.Ok();
}

void Read_Drawn_Step(Byte_Reader& in, Drawn_Step* step) {
    const std::uint8_t lines = in.U8();
    const std::uint8_t texts = in.U8();
    if (!in.Ok()) return;
    if (lines > Max_Drawn_Lines || texts > Max_Drawn_Texts) {
        in.Fail("more lines or texts in a step than a replay keeps");
        return;
    }
    // A lower bound tested before the resizes, since the texts' own bytes come on top: 2 lines and
    // 1 text need at least 2 x 21 + 18 = 60 bytes.
    if (lines * Drawn_Line_Bytes + texts * Drawn_Text_Bytes > in.Left()) {
        in.Fail("truncated (a step's drawing)");
        return;
    }
    step->lines.resize(lines);
    for (Drawn_Line& line : step->lines) {
        for (float* v : {&line.x1, &line.y1, &line.x2, &line.y2}) *v = in.F32();
        line.colour = in.U32();
        // Leaves at once on a failure; the values read so far may be mere zeros from failed reads.
        if (!Space_Flag(in, &line.screen_space)) return;
        for (float v : {line.x1, line.y1, line.x2, line.y2})
            if (!std::isfinite(v)) in.Fail("a drawn line that is not finite");
    }
    step->texts.resize(texts);
    for (Drawn_Text& text : step->texts) {
        for (float* v : {&text.x, &text.y, &text.scale}) *v = in.F32();
        text.colour = in.U32();
        if (!Space_Flag(in, &text.screen_space)) return;
        text.text = in.Name();
        if (!in.Ok()) return;
        for (float v : {text.x, text.y, text.scale})
            if (!std::isfinite(v)) in.Fail("a drawn text that is not finite");
        if (text.text.size() > Max_Drawn_Text_Bytes)
            in.Fail("a drawn text longer than a replay keeps");
        for (char c : text.text) {
            // Plain char may be signed, which would make bytes from 0x80 up negative and so
            // smaller than 0x20. Converted, they pass, and UTF-8 text is accepted.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F) in.Fail("a control byte in a drawn text");
        }
    }
}

// Reads one lander's drawing; its flight must have been read already, because the step numbers are
// checked against lander->steps.
void Read_Drawing(Byte_Reader& in, Lander_Record* lander) {
    const std::uint8_t flags = in.U8();
    const std::uint32_t count = in.U32();
    if (!in.Ok()) return;
    if ((flags & ~(Drawing_Recorded_Bit | Drawing_Cut_Bit)) != 0) {
        in.Fail("unknown drawing flags");
        return;
    }
    lander->drawing_recorded = (flags & Drawing_Recorded_Bit) != 0;
    lander->drawing_cut = (flags & Drawing_Cut_Bit) != 0;
    // Steps without the recorded flag contradict each other, so the file is refused rather than
    // one of the two believed.
    if (count > 0 && !lander->drawing_recorded) {
        in.Fail("drawing of a lander whose drawing was not recorded");
        return;
    }
    // The product is taken in 64 bits, so a large count can't wrap to a small one. Each step needs
    // at least its 6 header bytes.
    if (static_cast<std::uint64_t>(count) * Drawn_Step_Header_Bytes > in.Left()) {
        in.Fail("truncated (" + std::to_string(count) + " drawn steps)");
        return;
    }
    std::size_t bytes = 0;
    std::uint32_t last = 0;
    for (std::uint32_t k = 0; k < count && in.Ok(); ++k) {
        Drawn_Step step;
        step.step = in.U32();
        // Step numbers must rise strictly, and as `last` begins at 0 the first is at least 1.
        // Steps 1, 5, 9 pass; 5, 5 does not.
        if (in.Ok() && (step.step <= last || step.step > lander->steps)) {
            in.Fail("a drawn step out of order or beyond the lander's flight");
            return;
        }
        last = step.step;
        Read_Drawn_Step(in, &step);
        // Adds the step's size in the file, so the limit holds for the lander's whole drawing and
        // not for each step.
        bytes += Drawn_Step_Bytes(step);
        if (in.Ok() && bytes > Max_Drawing_Bytes) {
            in.Fail("a lander's drawing larger than " + std::to_string(Max_Drawing_Bytes) +
                    " bytes");
            return;
        }
        // A step that failed halfway is appended too, but the sticky error then ends the loop and
        // makes Decode_Replay return false.
        lander->drawing.push_back(std::move(step));
    }
}

}  // namespace

// Compares floats by value, so 0 equals -0 and a NaN equals nothing, not even itself; the reader
// lets no such value into a drawing.
bool operator==(const Drawn_Line& a, const Drawn_Line& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.colour == b.colour &&
           a.screen_space == b.screen_space;
}
bool operator==(const Drawn_Text& a, const Drawn_Text& b) {
    return a.x == b.x && a.y == b.y && a.scale == b.scale && a.colour == b.colour &&
           a.screen_space == b.screen_space && a.text == b.text;
}
bool operator==(const Drawn_Step& a, const Drawn_Step& b) {
    return a.step == b.step && a.lines == b.lines && a.texts == b.texts;
}

// Gives the size that Write_Drawing produces for the step: one line and one text of 5 bytes make 6
// + 21 + 18 + 5 = 50.
std::size_t Drawn_Step_Bytes(const Drawn_Step& step) {
    std::size_t bytes = Drawn_Step_Header_Bytes + step.lines.size() * Drawn_Line_Bytes;
    for (const Drawn_Text& text : step.texts) bytes += Drawn_Text_Bytes + text.text.size();
    return bytes;
}

void Append_Step(std::vector<Flag_Run>& runs, std::uint8_t flags) {
    // Masked before the comparison, so bits that Write_Runs would drop anyway can't split a run.
    flags &= Flag_Mask;
    // Neighbouring runs therefore differ in their flags: steps with 1, 1, 0 become a run of 2 and
    // a run of 1.
    if (!runs.empty() && runs.back().flags == flags) {
        ++runs.back().length;
        return;
    }
    Flag_Run run;
    run.flags = flags;
    run.length = 1;
    runs.push_back(run);
}

std::vector<std::uint8_t> Encode_Replay(const Replay_File& replay) {
    Byte_Writer out;
    for (char c : Magic) out.U8(static_cast<std::uint8_t>(c));
    // The version alone tells the reader whether drawings follow. With replay.drawing off, any
    // drawing held by the landers is left out.
    out.U16(replay.drawing ? Drawing_Format_Version : Format_Version);
    out.Name(replay.build_id);
    out.I32(replay.seed);
    out.U32(replay.map_index);
    out.U8(replay.skipped ? Map_Skipped_Bit : 0);
    out.U32(replay.map_steps);
    out.I32(replay.arrow_clock.frame);
    out.F32(replay.arrow_clock.elapsed);
    out.F32(replay.arrow_clock.frame_time);
    // The count is stored in 16 bits, and the reader accepts at most Max_Landers.
    out.U16(static_cast<std::uint16_t>(replay.landers.size()));
    for (const Lander_Record& lander : replay.landers) {
        out.Name(lander.file_name);
        out.Name(lander.ai_name);
        for (float c : lander.colour) out.F32(c);
        out.U16(lander.load_index);
        out.U8(lander.failed ? Lander_Failed_Bit : 0);
    }
    // A second pass, because all the lander headers come before the first flight and the reader
    // goes through them in the same two passes.
    for (const Lander_Record& lander : replay.landers) {
        out.U32(lander.steps);
        // The byte count stands before the runs but is known only once they are packed, so they go
        // to a writer of their own first.
        Byte_Writer runs;
        Write_Runs(runs, lander.runs);
        out.U32(static_cast<std::uint32_t>(runs.Bytes().size()));
        out.Bytes().insert(out.Bytes().end(), runs.Bytes().begin(), runs.Bytes().end());
        for (std::uint64_t h : lander.hashes) out.U64(h);
        const End_State& e = lander.end;
        out.U8(static_cast<std::uint8_t>(e.state));
        out.F32(e.x);
        out.F32(e.y);
        out.F32(e.vx);
        out.F32(e.vy);
        out.F64(e.angle);
        out.F64(e.fuel);
        out.F64(e.impact_speed_total);
        out.F32(e.score);
        out.F64(e.longest_tick_seconds);
    }
    if (replay.drawing)
        for (const Lander_Record& lander : replay.landers) Write_Drawing(out, lander);
    // Must be the last field: it covers every byte before it, magic and version included.
    out.U32(Crc32(out.Bytes().data(), out.Bytes().size()));
    // Bytes() returns a reference, so without the move the whole buffer would be copied.
    return std::move(out.Bytes());
}

// Returns false with a message in *error on any failure. *replay may then be partly filled and
// must not be used.
bool Decode_Replay(const std::uint8_t* data, std::size_t size, Replay_File* replay,
                   std::string* error) {
    *replay = Replay_File{};
    // The size test comes first, so that memcmp never reads beyond a short or empty buffer.
    if (size < sizeof Magic || std::memcmp(data, Magic, sizeof Magic) != 0) {
        *error = "not a replay file";
        return false;
    }
    if (size > Max_File_Bytes) {
        *error = "larger than " + std::to_string(Max_File_Bytes) + " bytes";
        return false;
    }
    Byte_Reader in(data, size);
    const std::uint8_t* magic = nullptr;
    in.Take(sizeof Magic, &magic);
    const std::uint16_t version = in.U16();
    if (!in.Ok()) {
        *error = in.Error();
        return false;
    }
    // Judged before the checksum, so a file in another format is reported by its version and not
    // as corrupted.
    if (version != Format_Version && version != Drawing_Format_Version) {
        *error = "format version " + std::to_string(version) + "; this build reads versions " +
                 std::to_string(Format_Version) + " and " + std::to_string(Drawing_Format_Version);
        return false;
    }
    replay->drawing = version == Drawing_Format_Version;
    // Ensures four bytes beyond the version, so the subtraction below can't wrap and the body
    // contains at least magic and version.
    if (size < in.Offset() + 4) {
        *error = "truncated at byte " + std::to_string(size) + " (no checksum)";
        return false;
    }
    const std::size_t body = size - 4;
    // Lowest byte first, as U32 wrote it: 78 56 34 12 gives 0x12345678.
    const std::uint32_t stored = static_cast<std::uint32_t>(data[body]) |
                                 static_cast<std::uint32_t>(data[body + 1]) << 8 |
                                 static_cast<std::uint32_t>(data[body + 2]) << 16 |
                                 static_cast<std::uint32_t>(data[body + 3]) << 24;
    if (Crc32(data, body) != stored) {
        *error = "checksum does not match: the file is corrupted";
        return false;
    }

    // From here on the bytes are the writer's own unless someone made them to pass the
    // checksum: every count is still checked against what is left before it is used.
    Byte_Reader fields(data, body);
    // Steps over the magic and the two version bytes, both checked already.
    fields.Take(sizeof Magic + 2, &magic);
    fields.Reading("header");
    replay->build_id = fields.Name();
    replay->seed = fields.I32();
    replay->map_index = fields.U32();
    const std::uint8_t map_flags = fields.U8();
    replay->skipped = (map_flags & Map_Skipped_Bit) != 0;
    replay->map_steps = fields.U32();
    replay->arrow_clock.frame = fields.I32();
    replay->arrow_clock.elapsed = fields.F32();
    replay->arrow_clock.frame_time = fields.F32();
    const std::uint16_t lander_count = fields.U16();
    if (fields.Ok()) {
        if ((map_flags & ~Map_Skipped_Bit) != 0) fields.Fail("unknown map flags");
        if (replay->map_steps > Max_Map_Steps) fields.Fail("more map steps than 24 hours");
        const Animation_Clock& clock = replay->arrow_clock;
        if (clock.frame < 0 || clock.frame > Max_Animation_Frame || !std::isfinite(clock.elapsed) ||
            !std::isfinite(clock.frame_time)) {
            fields.Fail("impossible arrow animation clock");
        }
    }

    // Each lander takes at least 2 + 16 + 2 + 1 header bytes: the count cannot ask for more
    // records than the bytes could hold.
    if (fields.Ok() && static_cast<std::size_t>(lander_count) * 21u > fields.Left())
        fields.Fail("truncated (" + std::to_string(lander_count) + " landers)");
    // Separate from the test against the bytes left: a long file could hold more landers than the
    // program accepts.
    if (fields.Ok() && lander_count > Max_Landers) {
        fields.Fail(std::to_string(lander_count) + " landers; a replay holds at most " +
                    std::to_string(Max_Landers));
    }
    // Only after both tests, so the size of this allocation is bounded.
    if (fields.Ok()) replay->landers.resize(lander_count);
    for (std::size_t i = 0; i < replay->landers.size() && fields.Ok(); ++i) {
        Lander_Record& lander = replay->landers[i];
        fields.Reading("lander " + std::to_string(i) + " header");
        lander.file_name = fields.Name();
        lander.ai_name = fields.Name();
        for (float& c : lander.colour) c = fields.F32();
        lander.load_index = fields.U16();
        const std::uint8_t lander_flags = fields.U8();
        lander.failed = (lander_flags & Lander_Failed_Bit) != 0;
        if (fields.Ok()) {
            if ((lander_flags & ~Lander_Failed_Bit) != 0) fields.Fail("unknown lander flags");
            for (float c : lander.colour)
                if (!Finite_Unit(c)) fields.Fail("lander colour outside 0..1");
        }
    }
    // Needs map_steps from the header, which is the upper limit for each lander's steps.
    for (std::size_t i = 0; i < replay->landers.size() && fields.Ok(); ++i) {
        fields.Reading("lander " + std::to_string(i) + " flight");
        Read_Lander_Flight(fields, replay->map_steps, &replay->landers[i]);
    }
    // Runs only for the version with drawings, and after all flights, as in Encode_Replay.
    for (std::size_t i = 0; i < replay->landers.size() && fields.Ok() && replay->drawing; ++i) {
        fields.Reading("lander " + std::to_string(i) + " drawing");
        Read_Drawing(fields, &replay->landers[i]);
    }
    // The fields must use up the body exactly, so surplus data is refused even when the checksum
    // covers it.
    if (fields.Ok() && fields.Left() != 0) fields.Fail("unexpected bytes after the last lander");
    if (!fields.Ok()) {
        *error = fields.Error();
        return false;
    }
    return true;
}

bool Read_Replay_File(const std::string& path, Replay_File* replay, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    bool too_large = false;
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Stops as soon as the limit is passed, so an enormous file costs at most the limit plus
        // one chunk of memory.
        if (bytes.size() > Max_File_Bytes) {
            too_large = true;
            break;
        }
        // A short read means the end or an error. A file of 150000 bytes comes as 65536, 65536 and
        // 18928; one that fills its last chunk exactly takes one more read, of 0 bytes.
        if (n < sizeof chunk) break;
    }
    // Asked before fclose, after which the stream may no longer be used; only this tells a read
    // error from the end of the file.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *error = path + ": cannot read";
        return false;
    }
    if (too_large) {
        *error = path + ": larger than " + std::to_string(Max_File_Bytes) + " bytes";
        return false;
    }
    std::string reason;
    if (!Decode_Replay(bytes.data(), bytes.size(), replay, &reason)) {
        *error = path + ": " + reason;
        return false;
    }
    return true;
}

// Opening with "wb" empties an existing file at once, so a failed write leaves neither the old
// replay nor a complete new one.
bool Write_Replay_File(const std::string& path, const Replay_File& replay, std::string* error) {
    const std::vector<std::uint8_t> bytes = Encode_Replay(replay);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = path + ": cannot create: " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a failure here counts as a failed
    // write. It is a statement of its own so that the file is closed even when fwrite fell short.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        *error = path + ": cannot write";
        return false;
    }
    return true;
}

}  // namespace Replay
