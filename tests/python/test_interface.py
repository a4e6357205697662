"""The environments' contract as environment checkers see it: signatures, spaces, dtypes and
shapes, determinism by seed, observations never changed behind the caller's back, the
vector env's buffers and its reset rule, and the rewards summing to the score."""
import unittest

import numpy as np

import quarn

HOVER = 1  # thrust only


def hover_action(obs):
    return quarn.THRUST if obs[4] < 0 else 0


class Lander_Env_Test(unittest.TestCase):
    def test_signatures_and_spaces(self):
        env = quarn.LanderEnv()
        self.assertEqual(env.max_flight, 300.0)
        obs, info = env.reset(seed=42, options=None)
        self.assertIsInstance(info, dict)
        self.assertEqual(info["seed"], 42)
        space = env.observation_space
        self.assertEqual(space.shape, (17,))
        self.assertEqual(space.dtype, np.float32)
        self.assertEqual((obs.shape, obs.dtype), ((17,), np.float32))
        self.assertTrue(space.contains(obs))
        self.assertEqual(env.action_space.shape, (3,))
        self.assertTrue(env.action_space.contains(env.action_space.sample()))
        out = env.step(env.action_space.sample())
        self.assertEqual(len(out), 5)
        obs, reward, terminated, truncated, info = out
        self.assertTrue(space.contains(obs))
        self.assertIsInstance(reward, float)
        self.assertIsInstance(terminated, bool)
        self.assertIsInstance(truncated, bool)
        self.assertIsInstance(info, dict)

    def test_observation_is_what_tick_receives_at_the_start(self):
        obs, _ = quarn.LanderEnv().reset(seed=7)
        self.assertEqual(obs[0], np.float32(0.01))
        self.assertEqual(list(obs[3:6]), [0.0, 0.0, 0.0])  # still, upright
        self.assertEqual((obs[6], obs[7]), (310.0, 181.0))  # the pad's centre, y up
        self.assertEqual(obs[16], 1.0)  # full tank
        self.assertTrue(np.all((obs[8:16] >= 0) & (obs[8:16] <= 100)))

    def test_same_seed_and_actions_give_the_same_flight(self):
        rng = np.random.default_rng(3)
        actions = rng.integers(0, 8, 400)
        runs = []
        for _ in range(2):
            env = quarn.LanderEnv()
            obs, _ = env.reset(seed=123)
            trace = [obs]
            for a in actions:
                obs, r, term, trunc, _ = env.step(int(a))
                trace.append(np.append(obs, r))
                if term or trunc:
                    break
            runs.append(trace)
        self.assertEqual(len(runs[0]), len(runs[1]))
        for a, b in zip(*runs):
            np.testing.assert_array_equal(a, b)
        # Another seed is another cave.
        other, _ = quarn.LanderEnv().reset(seed=124)
        self.assertFalse(np.array_equal(runs[0][0], other))

    def test_reset_without_a_seed_follows_the_last_seed(self):
        a, b = quarn.LanderEnv(), quarn.LanderEnv()
        a.reset(seed=5)
        b.reset(seed=5)
        self.assertEqual(a.reset()[1]["seed"], b.reset()[1]["seed"])

    def test_returned_observations_are_never_changed_afterwards(self):
        env = quarn.LanderEnv()
        first, _ = env.reset(seed=9)
        kept = first.copy()
        second = env.step(HOVER)[0]
        kept_second = second.copy()
        for _ in range(50):
            env.step(HOVER)
        np.testing.assert_array_equal(first, kept)
        np.testing.assert_array_equal(second, kept_second)

    def test_rewards_sum_to_the_score_and_info_holds_its_terms(self):
        for seed, max_flight in ((42, 300.0), (3, 2.0)):
            env = quarn.LanderEnv(max_flight=max_flight)
            obs, _ = env.reset(seed=seed)
            total, steps = 0.0, 0
            while True:
                obs, r, term, trunc, info = env.step(hover_action(obs))
                total += r
                steps += 1
                if term or trunc:
                    break
            self.assertEqual(round(total, 2), round(info["score"], 2))
            terms = (info["time_term"] + info["distance_term"] + info["fuel_bonus"]
                     + info["collision_term"] + info["landing_bonus"])
            self.assertAlmostEqual(terms, info["score"], places=3)
            self.assertEqual(info["update_penalty"], 0.0)
            self.assertEqual(info["steps"], steps)
            if max_flight == 2.0:
                self.assertTrue(trunc and not term)
                self.assertEqual(steps, 200)
                self.assertEqual(info["state"], "Flying")
            self.assertEqual((env.observation_mismatches, env.score_mismatches), (0, 0))

    def test_faults_are_errors(self):
        env = quarn.LanderEnv()
        with self.assertRaises(ValueError):
            env.step(0)  # before reset
        env.reset(seed=1)
        for bad in (8, -1, [1, 0], [2, 0, 0], "x"):
            with self.assertRaises((ValueError, TypeError)):
                env.step(bad)
        with self.assertRaises(ValueError):
            env.reset(seed=1, options={"what": 1})
        with self.assertRaises(ValueError):
            quarn.LanderEnv(max_flight=0.0)
        # A flight that has ended needs a reset.
        env = quarn.LanderEnv(max_flight=0.01)
        env.reset(seed=1)
        self.assertTrue(env.step(0)[3])
        with self.assertRaises(ValueError):
            env.step(0)


class Vector_Env_Test(unittest.TestCase):
    def test_shapes_dtypes_and_the_single_env_flight(self):
        env = quarn.VectorEnv(4, [11, 12], max_flight=300.0)
        obs, info = env.reset()
        self.assertEqual((obs.shape, obs.dtype), ((4, 17), np.float32))
        np.testing.assert_array_equal(info["seed"], [11, 12, 11, 12])
        single = quarn.LanderEnv()
        single_obs, _ = single.reset(seed=12)
        np.testing.assert_array_equal(obs[1], single_obs)
        actions = np.array([0, HOVER, 0, 0], np.uint8)
        obs, rewards, term, trunc, info = env.step(actions)
        self.assertEqual((rewards.shape, rewards.dtype), ((4,), np.float64))
        self.assertEqual((term.dtype, trunc.dtype), (np.bool_, np.bool_))
        single_obs, single_reward, *_ = single.step(HOVER)
        np.testing.assert_array_equal(obs[1], single_obs)
        self.assertEqual(rewards[1], single_reward)
        # (n, 3) flags are the same actions as bitmasks.
        flags = np.array([[0, 0, 0], [1, 0, 0], [0, 0, 0], [0, 0, 0]], np.int8)
        obs2, *_ = env.step(flags)
        single_obs, *_ = single.step(HOVER)
        np.testing.assert_array_equal(obs2[1], single_obs)

    def test_copies_by_default_and_own_buffers_on_request(self):
        safe = quarn.VectorEnv(2, [1], copy=True)
        first, _ = safe.reset()
        kept = first.copy()
        second = safe.step(np.ones(2, np.uint8))[0]
        np.testing.assert_array_equal(first, kept)
        self.assertFalse(np.shares_memory(first, second))
        shared = quarn.VectorEnv(2, [1], copy=False)
        a, _ = shared.reset()
        np.testing.assert_array_equal(a, kept)
        a[:] = -1.0  # the caller's writes into the env's buffer change no flight
        b = shared.step(np.ones(2, np.uint8))[0]
        self.assertTrue(np.shares_memory(a, b))  # the env's buffer, overwritten by each step
        np.testing.assert_array_equal(b, second)
        self.assertEqual(shared.observation_mismatches, 0)

    def test_ended_flights_restart_on_the_next_seeds_of_the_list(self):
        seeds = [21, 22, 23]
        env = quarn.VectorEnv(2, seeds, max_flight=0.05)  # five steps a flight
        obs, info = env.reset()
        np.testing.assert_array_equal(info["seed"], [21, 22])
        for _ in range(4):
            obs, r, term, trunc, info = env.step(np.zeros(2, np.uint8))
            self.assertFalse(info["_final_observation"].any())
        before = obs.copy()
        obs, r, term, trunc, info = env.step(np.zeros(2, np.uint8))
        self.assertTrue(trunc.all())
        self.assertTrue(info["_final_observation"].all())
        np.testing.assert_array_equal(info["final_seed"], [21, 22])
        np.testing.assert_array_equal(info["final_steps"], [5, 5])
        # Lander 0 takes the next seed after those the reset handed out (23), lander 1 the
        # one after (cycling back to 21); each gets that map's first observation.
        np.testing.assert_array_equal(info["seed"], [23, 21])
        np.testing.assert_array_equal(obs[0], quarn.LanderEnv().reset(seed=23)[0])
        np.testing.assert_array_equal(obs[1], quarn.LanderEnv().reset(seed=21)[0])
        self.assertFalse(np.array_equal(info["final_observation"][0], before[0]))
        single = quarn.LanderEnv(max_flight=0.05)
        single.reset(seed=21)
        for _ in range(5):
            last, *_, single_info = single.step(0)
        np.testing.assert_array_equal(info["final_observation"][0], last)
        self.assertEqual(info["final_score"][0], single_info["score"])

    def test_each_lander_flies_as_its_own_single_env(self):
        # Landers of several caves, stepped cave by cave in alternating orders and most of
        # them with their flags handed straight to the step, give what one env per lander
        # gives step by step, restarts by the reset rule included.
        seeds = [5, 6, 7]
        n = 7
        env = quarn.VectorEnv(n, seeds, max_flight=0.4)
        obs, _ = env.reset()
        singles = [quarn.LanderEnv(max_flight=0.4) for _ in range(n)]
        for i, single in enumerate(singles):
            np.testing.assert_array_equal(obs[i], single.reset(seed=seeds[i % 3])[0])
        cursor = n % 3
        rng = np.random.default_rng(3)
        restarts = 0
        for step in range(130):
            actions = rng.integers(0, 8, n).astype(np.uint8)
            obs, rewards, term, trunc, info = env.step(actions)
            for i, single in enumerate(singles):
                last, reward, s_term, s_trunc, _ = single.step(int(actions[i]))
                where = "step %d lander %d" % (step, i)
                self.assertEqual((rewards[i], term[i], trunc[i]), (reward, s_term, s_trunc), where)
                if s_term or s_trunc:
                    np.testing.assert_array_equal(info["final_observation"][i], last, where)
                    last, _ = single.reset(seed=seeds[cursor])
                    cursor = (cursor + 1) % 3
                    restarts += 1
                np.testing.assert_array_equal(obs[i], last, where)
        self.assertGreater(restarts, 2 * n)
        self.assertEqual((env.observation_mismatches, env.score_mismatches), (0, 0))

    def test_final_rows_of_flights_that_did_not_end_are_blank(self):
        # Also in the env's own buffers, which an earlier step's ends had filled.
        for copy in (True, False):
            env = quarn.VectorEnv(2, [21], max_flight=0.02, copy=copy)
            env.reset()
            for ends in (False, True, False, True, False):
                info = env.step(np.zeros(2, np.uint8))[4]
                self.assertEqual(info["_final_observation"].all(), ends)
                if ends:
                    self.assertFalse(np.isnan(info["final_observation"]).any())
                    continue
                self.assertTrue(np.isnan(info["final_observation"]).all())
                self.assertTrue(np.isnan(info["final_score"]).all())
                np.testing.assert_array_equal(info["final_state"], [-1, -1])
                np.testing.assert_array_equal(info["final_steps"], [0, 0])

    def test_faults_are_errors(self):
        with self.assertRaises(ValueError):
            quarn.VectorEnv(0, [1])
        with self.assertRaises(ValueError):
            quarn.VectorEnv(2, [])
        env = quarn.VectorEnv(2, [1])
        with self.assertRaises(ValueError):
            env.step(np.zeros(2, np.uint8))
        env.reset()
        for bad in (np.zeros(3, np.uint8), np.full(2, 9), np.full(2, 8, np.uint8),
                    np.zeros((2, 2)), np.full((2, 3), 2)):
            with self.assertRaises(ValueError):
                env.step(bad)


if __name__ == "__main__":
    unittest.main()
