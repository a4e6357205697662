"""The learned pilot (plugins/learned_pilot.c, flying in quarn_batch) and the module decide
alike: a policy flown by the pilot in the contest gives, at every recorded step, the flags the
module's Policy gives for the observation the env hands out there. Also the policy file's
faults, and the pilot without a policy."""
import os
import struct
import subprocess
import unittest

import numpy as np

import quarn
from flight_fixture import Run_Directory, program_environment

OFFSET = np.array([0.01, 300, 300, 0, 0, 0, 310, 181] + [50] * 8 + [0.5], np.float32)
SCALE = np.array([0, 0.01, 0.01, 0.2, 0.2, 1, 0, 0] + [0.02] * 8 + [2], np.float32)


def random_layers(rng, hidden=8):
    return [(rng.normal(0, 1.0, (hidden, 17)), rng.normal(0, 0.5, hidden), "tanh"),
            (rng.normal(0, 1.0, (3, hidden)), rng.normal(0, 0.5, 3), None)]


class Policy_File_Test(unittest.TestCase):
    def test_faults_in_a_policy_file_are_refused_with_a_reason(self):
        good = quarn.policy_bytes(random_layers(np.random.default_rng(1)), OFFSET, SCALE)
        self.assertEqual(quarn.Policy.from_bytes(good).parameter_count, 8 * 17 + 8 + 3 * 8 + 3)
        nan = bytearray(good)
        nan[-4:] = struct.pack("<f", float("nan"))
        cases = {
            "no QPOL magic": b"QPOX" + good[4:],
            "version": good[:4] + struct.pack("<I", 2) + good[8:],
            "17 inputs": good[:8] + struct.pack("<I", 16) + good[12:],
            "1 to 8 layers": good[:12] + struct.pack("<I", 0) + good[16:],
            "before its last weight": good[:-4],
            "bytes after": good + b"\0\0\0\0",
            "not a finite": bytes(nan),
            "3 outputs": quarn.policy_bytes([(np.zeros((4, 17)), np.zeros(4), None)],
                                            OFFSET, SCALE),
            "ends in its layer list": good[:20],
            "": b"",
        }
        for reason, data in cases.items():
            with self.subTest(reason=reason):
                with self.assertRaises(ValueError) as caught:
                    quarn.Policy.from_bytes(data)
                self.assertIn(reason, str(caught.exception))
        with self.assertRaises(ValueError):
            quarn.load_policy("/nonexistent/policy.qpol")

    def test_the_policy_kept_in_the_tree_reads(self):
        kept = os.path.join(os.environ["QUARN_SOURCE_DIR"], "plugins", "learned_pilot.data",
                            "policy.qpol")
        self.assertEqual(quarn.load_policy(kept).parameter_count, 48 * 17 + 48 + 3 * 48 + 3)

    def test_batched_and_grouped_decisions_are_the_single_ones(self):
        rng = np.random.default_rng(2)
        policies = [quarn.Policy.from_bytes(quarn.policy_bytes(random_layers(rng), OFFSET, SCALE))
                    for _ in range(3)]
        obs = (OFFSET + rng.normal(0, 1, (50, 17)) / np.where(SCALE == 0, 1, SCALE)).astype(np.float32)
        groups = rng.integers(0, 3, 50)
        grouped = quarn.decide_groups(policies, groups, obs)
        for i in range(50):
            self.assertEqual(grouped[i], policies[groups[i]].decide(obs[i]))
        np.testing.assert_array_equal(policies[0].decide(obs),
                                      [policies[0].decide(o) for o in obs])
        outputs = policies[1].outputs(obs[0])
        expected = sum(1 << k for k in range(3) if outputs[k] > 0)
        self.assertEqual(policies[1].decide(obs[0]), expected)


class Evaluate_Test(unittest.TestCase):
    def test_evaluate_flies_as_stepping_with_the_policies(self):
        rng = np.random.default_rng(3)
        policies = [quarn.Policy.from_bytes(quarn.policy_bytes(random_layers(rng), OFFSET, SCALE))
                    for _ in range(2)]
        groups = np.arange(12) % 2
        seeds = [1, 2, 3, 4, 5, 6]
        env = quarn.VectorEnv(12, seeds, max_flight=4.0)
        scores, truncated, steps = env.evaluate(policies, groups)
        stepped = quarn.VectorEnv(12, seeds, max_flight=4.0)
        obs, _ = stepped.reset()
        done = np.zeros(12, bool)
        expect_scores, expect_cut, expect_steps = np.zeros(12), np.zeros(12, bool), np.zeros(12)
        while not done.all():
            obs, _, _, cut, info = stepped.step(quarn.decide_groups(policies, groups, obs))
            ended = info["_final_observation"] & ~done
            expect_scores[ended] = info["final_score"][ended]
            expect_cut[ended] = cut[ended]
            expect_steps[ended] = info["final_steps"][ended]
            done |= ended
        np.testing.assert_array_equal(scores, expect_scores)
        np.testing.assert_array_equal(truncated, expect_cut)
        np.testing.assert_array_equal(steps, expect_steps)
        self.assertTrue(truncated.any() and not truncated.all(), "some flights end, some are cut")
        # Other seeds replace the list; after it a step needs a reset.
        again, _, _ = env.evaluate(policies, groups, seeds=[7])
        self.assertEqual(env.cave_count, 7)
        with self.assertRaises(ValueError):
            env.step(np.zeros(12, np.uint8))
        for bad in (np.zeros(11, np.int64), np.full(12, 2)):
            with self.assertRaises(ValueError):
                env.evaluate(policies, bad)


class Pilot_And_Module_Test(unittest.TestCase):
    def setUp(self):
        self.run_dir = Run_Directory(extra_pilots=["learned_pilot.so"])

    def tearDown(self):
        self.run_dir.close()

    def test_the_pilot_in_the_contest_decides_as_the_module(self):
        rng = np.random.default_rng(5)
        data_dir = os.path.join(self.run_dir.dir, "learned_pilot.data")
        os.makedirs(data_dir)
        path = os.path.join(data_dir, "policy.qpol")
        quarn.write_policy(path, random_layers(rng), OFFSET, SCALE)
        replays, _ = self.run_dir.fly("1-12", pilots=["learned_pilot.so"], max_flight=20)
        policy = quarn.load_policy(path)
        env = quarn.LanderEnv(max_flight=20.0)
        kinds = set()
        for replay in replays:
            (lander,) = replay["landers"]
            obs, _ = env.reset(seed=replay["seed"])
            for k, recorded in enumerate(lander["flags"]):
                decided = policy.decide(obs)
                self.assertEqual(decided, recorded, "seed %d step %d" % (replay["seed"], k))
                kinds.add(decided)
                obs, _, term, trunc, _ = env.step(decided)
            self.assertTrue(term or trunc)
        self.assertEqual((env.observation_mismatches, env.score_mismatches), (0, 0))
        self.assertGreaterEqual(len(kinds), 4, "the policy should use several flag patterns")

    def test_without_a_policy_the_pilot_says_so_and_sets_no_flags(self):
        batch = os.path.join(self.run_dir.dir, "quarn_batch")
        done = subprocess.run([batch, "--dir", self.run_dir.dir, "--in-process", "--quiet",
                               "--seeds", "3", "--pilots", "learned_pilot.so", "--max-flight", "5",
                               "--report", os.path.join(self.run_dir.root, "r.txt")],
                              cwd=self.run_dir.dir, capture_output=True, text=True, check=True,
                              env=program_environment())
        self.assertIn("learned_pilot: no policy", done.stderr)
        replays, _ = self.run_dir.fly("3", pilots=["learned_pilot.so"], max_flight=5)
        self.assertEqual(set(replays[0]["landers"][0]["flags"]), {0})


if __name__ == "__main__":
    unittest.main()
