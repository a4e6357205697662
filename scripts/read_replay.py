#!/usr/bin/env python3
"""Reads a Quarn Lander replay file (format version 1, or 2 with drawing) and prints it."""
import struct, sys, zlib

def read_replay(data):
    if data[:8] != b"QLREPLAY" or zlib.crc32(data[:-4]) != int.from_bytes(data[-4:], "little"):
        raise ValueError("not a replay file, or corrupted")
    pos = [8]
    def take(fmt):
        values = struct.unpack_from("<" + fmt, data, pos[0])
        pos[0] += struct.calcsize("<" + fmt)
        return values
    def name():
        (n,) = take("B")
        pos[0] += n
        return data[pos[0] - n:pos[0]].decode("utf-8", "replace")
    (version,) = take("H")
    if version not in (1, 2):
        raise ValueError("unknown format version")
    replay = {"build_id": name()}
    replay.update(zip(("seed", "map_index", "map_flags", "map_steps", "arrow_frame",
                       "arrow_elapsed", "arrow_frame_time", "lander_count"), take("iIBIiffH")))
    landers = [dict(zip(("file", "ai_name", "colour", "load_index", "lander_flags"),
                        (name(), name(), take("4f")) + take("HB")))
               for _ in range(replay["lander_count"])]
    for lander in landers:
        lander["steps"], run_bytes = take("II")
        flags, value, shift = [], 0, 0
        for byte in data[pos[0]:pos[0] + run_bytes]:  # varint (length - 1) * 8 + flags
            value, shift = value | (byte & 0x7F) << shift, shift + 7
            if byte < 0x80:
                flags, value, shift = flags + [value & 7] * ((value >> 3) + 1), 0, 0
        pos[0] += run_bytes
        lander["flags"] = flags  # per step: 1 thrust, 2 rotate left, 4 rotate right
        lander["hashes"] = take("%dQ" % (lander["steps"] // 100 + 1))
        lander.update(zip(("state", "x", "y", "vx", "vy", "angle", "fuel", "impact_speed_total",
                           "score", "longest_tick_seconds"), take("B4f3dfd")))
    for lander in landers if version == 2 else []:  # the pilots' recorded drawing
        drawing_flags, count = take("BI")
        lander["drawing_recorded"], lander["drawing_cut"] = drawing_flags & 1, drawing_flags & 2
        lander["drawing"] = []  # (step, lines, texts): lines (x1, y1, x2, y2, colour, screen)
        for _ in range(count):
            step, line_count, text_count = take("IBB")
            lines = [take("4fIB") for _ in range(line_count)]
            texts = [take("3fIB") + (name(),) for _ in range(text_count)]
            lander["drawing"].append((step, lines, texts))
    replay["landers"] = landers
    return replay

if __name__ == "__main__":
    r = read_replay(open(sys.argv[1], "rb").read())
    print("seed %d, map %d, %d steps%s, build %s" % (r["seed"], r["map_index"], r["map_steps"],
          " (skipped)" if r["map_flags"] & 1 else "", r["build_id"]))
    # The end state is in the harness's world frame (y down); a pilot sees y = 500 - world y.
    for l in r["landers"]:
        print("%s %r: %d steps, %d thrusting, %s at world (%.2f, %.2f) (y down; pilot frame "
              "y %.2f), score %.2f%s" % (
            l["file"], l["ai_name"], l["steps"], sum(f & 1 for f in l["flags"]),
            ("Flying", "Crashed", "Landed")[l["state"]], l["x"], l["y"], 500.0 - l["y"],
            l["score"], ", drew in %d steps%s" % (len(l["drawing"]), " (cut)" if
            l["drawing_cut"] else "") if l.get("drawing_recorded") else ""))
