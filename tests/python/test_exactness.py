"""Flights driven through the module with the flags a quarn_batch replay recorded end where
the contest's flights ended, with the report's score: every lander of every map of a batch
run of the shipped pilots and the template (landed, crashed and still flying at the limit)."""
import struct
import unittest

import numpy as np

import quarn
from flight_fixture import Run_Directory

SEEDS = "1-30,1001-1005"


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class Exactness_Test(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.run_dir = Run_Directory(extra_pilots=["template_pilot.so"])
        # A short limit leaves some landers flying when the map ends.
        cls.replays, cls.rows = cls.run_dir.fly(SEEDS, max_flight=20)
        cls.long_replays, cls.long_rows = cls.run_dir.fly("1-2")

    @classmethod
    def tearDownClass(cls):
        cls.run_dir.close()

    def fly_replays(self, replays, rows, max_flight):
        by_key = {(int(r["seed"]), r["pilot_file"]): r for r in rows}
        env = quarn.LanderEnv(max_flight=max_flight)
        states = {"Flying": 0, "Crashed": 1, "Landed": 2}
        seen = set()
        for replay in replays:
            for lander in replay["landers"]:
                self.assertFalse(lander["lander_flags"] & 1, "a pilot process failed")
                where = "seed %d, %s" % (replay["seed"], lander["file"])
                row = by_key[(replay["seed"], lander["file"])]
                env.reset(seed=replay["seed"])
                total = 0.0
                flags = lander["flags"]
                for k, f in enumerate(flags):
                    obs, r, term, trunc, info = env.step(int(f))
                    total += r
                    if term or trunc:
                        break
                self.assertEqual(k + 1, lander["steps"], where)
                self.assertEqual(len(flags), lander["steps"], where)
                self.assertTrue(term or trunc, where)
                self.assertEqual(states[info["state"]], lander["state"], where)
                self.assertEqual(info["state"], row["end_state"], where)
                for name in ("x", "y", "vx", "vy"):
                    self.assertEqual(f32(info[name]), lander[name], where + ": " + name)
                for name in ("angle", "fuel", "impact_speed_total"):
                    self.assertEqual(info[name], lander[name], where + ": " + name)
                self.assertEqual(f32(info["score"]), lander["score"], where)
                # The report's two decimals, from the rewards' sum and from the terms.
                self.assertEqual("%.2f" % total, row["score"], where)
                for term_name in ("distance_term", "time_term", "collision_term",
                                  "landing_bonus", "fuel_bonus"):
                    self.assertEqual("%.2f" % info[term_name], row[term_name], where)
                seen.add(info["state"])
        self.assertEqual((env.observation_mismatches, env.score_mismatches), (0, 0))
        return seen

    def test_every_recorded_flight_ends_as_the_report_says(self):
        seen = self.fly_replays(self.replays, self.rows, 20.0)
        self.assertEqual(seen, {"Flying", "Crashed", "Landed"})
        self.assertEqual(len(self.rows), 35 * 4)

    def test_flights_to_the_contest_limit(self):
        self.fly_replays(self.long_replays, self.long_rows, 300.0)

    def test_the_vector_env_flies_the_same(self):
        # Every lander of the first maps at once, each with its recorded flags.
        flights = [(r["seed"], l) for r in self.replays[:10] for l in r["landers"]]
        env = quarn.VectorEnv(len(flights), [s for s, _ in flights], max_flight=20.0)
        env.reset()
        done = np.zeros(len(flights), bool)
        scores = np.zeros(len(flights))
        step = 0
        while not done.all():
            actions = np.array([l["flags"][step] if step < len(l["flags"]) else 0
                                for _, l in flights], np.uint8)
            _, _, _, _, info = env.step(actions)
            ended = info["_final_observation"] & ~done
            scores[ended] = info["final_score"][ended]
            for i in np.flatnonzero(ended):
                self.assertEqual(info["final_steps"][i], flights[i][1]["steps"])
            done |= ended
            step += 1
        for (seed, lander), score in zip(flights, scores):
            self.assertEqual(f32(score), lander["score"], "seed %d %s" % (seed, lander["file"]))
        self.assertEqual((env.observation_mismatches, env.score_mismatches), (0, 0))


if __name__ == "__main__":
    unittest.main()
