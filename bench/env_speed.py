#!/usr/bin/env python3
"""The training module's speed, on one core (run by hand, never by the tests):

  PYTHONPATH=build/python taskset -c 12 /usr/bin/python3 bench/env_speed.py

- VectorEnv: 1,024 landers cycling through 64 seeds (caves built before the clock starts),
  the same action every step, resets of ended flights included; lander-steps per second, for
  the safe copies (the default) and for the env's own buffers, with no flags and with thrust.
- LanderEnv.step from Python: steps per second of one lander hovering (thrust while sinking),
  resets included.
- decide_groups: policy decisions per second (a 17-16-3 policy).
- VectorEnv.evaluate: lander-steps per second of 1,024 first flights (64 seeds) flown in C++
  with a 17-48-3 policy deciding every step, as the training flies them."""
import time

import numpy as np

import quarn


def vector(copy, action, steps=2000, n=1024):
    env = quarn.VectorEnv(n, list(range(1, 65)), copy=copy)
    env.reset()
    actions = np.full(n, action, np.uint8)
    for _ in range(100):
        env.step(actions)
    start = time.perf_counter()
    for _ in range(steps):
        env.step(actions)
    rate = steps * n / (time.perf_counter() - start)
    assert env.observation_mismatches == 0 and env.score_mismatches == 0
    return rate


def single(steps=300000):
    env = quarn.LanderEnv()
    obs, _ = env.reset(seed=42)
    start = time.perf_counter()
    for _ in range(steps):
        obs, _, term, trunc, _ = env.step(1 if obs[4] < 0 else 0)
        if term or trunc:
            obs, _ = env.reset(seed=42)
    return steps / (time.perf_counter() - start)


def decisions(rounds=2000, n=1024):
    rng = np.random.default_rng(1)
    layers = [(rng.normal(0, 1, (16, 17)), np.zeros(16), "tanh"),
              (rng.normal(0, 1, (3, 16)), np.zeros(3), None)]
    policy = quarn.Policy.from_bytes(quarn.policy_bytes(layers, np.zeros(17), np.ones(17) * 0.01))
    obs = rng.normal(0, 100, (n, 17)).astype(np.float32)
    groups = np.zeros(n, np.int64)
    start = time.perf_counter()
    for _ in range(rounds):
        quarn.decide_groups([policy], groups, obs)
    return rounds * n / (time.perf_counter() - start)


def evaluate(n=1024, max_flight=30.0):
    rng = np.random.default_rng(1)
    layers = [(rng.normal(0, 0.3, (48, 17)), np.zeros(48), "tanh"),
              (rng.normal(0, 1, (3, 48)), np.array([1.0, 0.0, 0.0]), None)]
    policy = quarn.Policy.from_bytes(quarn.policy_bytes(layers, np.zeros(17), np.ones(17) * 0.01))
    env = quarn.VectorEnv(n, list(range(1, 65)), max_flight)
    groups = np.zeros(n, np.int64)
    env.evaluate([policy], groups)
    start = time.perf_counter()
    _, _, steps = env.evaluate([policy], groups)
    return steps.sum() / (time.perf_counter() - start)


if __name__ == "__main__":
    for copy in (True, False):
        for name, action in (("no flags", 0), ("thrust", quarn.THRUST)):
            print("VectorEnv n=1024, 64 seeds, copy=%-5s %-8s: %5.2f million lander-steps/s" % (
                copy, name, vector(copy, action) / 1e6))
    print("LanderEnv.step (hovering)                    : %6.0f steps/s" % single())
    print("decide_groups, 17-16-3 policy                : %5.2f million decisions/s" % (
        decisions() / 1e6))
    print("VectorEnv.evaluate, 17-48-3 policy           : %5.2f million lander-steps/s" % (
        evaluate() / 1e6))
