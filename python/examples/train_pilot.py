#!/usr/bin/env python3
"""Trains a small neural pilot on quarn's VectorEnv with evolution strategies (NumPy only) and
writes its policy file, which plugins/learned_pilot.c flies in the contest.

The policy: 17 inputs (what Tick receives) -> HIDDEN tanh -> 3 outputs (a flag is set when its
output is above 0). Each generation perturbs the parameters with Gaussian noise in antithetic
pairs, flies every perturbed policy on the same batch of training maps (the same C forward
pass the pilot uses, through quarn.decide_groups), ranks them by mean contest score and moves
the parameters along the rank-weighted noise (Adam). A flight still going at --max-flight is
charged the time it would still have lost at the contest's 300 s, so that hovering never pays.

Workers each keep their own share of the training maps built and fly every candidate on a
few of them, so the caves of a map are built once per run and memory stays small.

  PYTHONPATH=build/python python3 python/examples/train_pilot.py --out learned_pilot.data/policy.qpol

See docs/training-a-pilot.md."""
import argparse
import multiprocessing as mp
import os
import struct
import sys
import time
import zlib

import numpy as np

import quarn

CONTEST_FLIGHT = 300.0


def parse_seeds(text):
    seeds = []
    for part in text.split(","):
        if "-" in part[1:]:
            low, high = part.split("-", 1) if not part.startswith("-") else part[1:].split("-", 1)
            low = -int(low) if part.startswith("-") else int(low)
            seeds += range(low, int(high) + 1)
        else:
            seeds.append(int(part))
    return seeds


# --- The policy's parameters ----------------------------------------------------------------
# Fixed input scaling: positions around the cave's middle in hundreds of metres, speeds in
# units of 5 m/s, sensors around half reach, fuel around half a tank; the step time (always
# 0.01) and the goal (always the pad's centre) are constants and get scale 0.
OFFSET = np.array([0.01, 300, 300, 0, 0, 0, 310, 181] + [50] * 8 + [0.5], dtype=np.float32)
SCALE = np.array([0, 0.01, 0.01, 0.2, 0.2, 1, 0, 0] + [0.02] * 8 + [2], dtype=np.float32)


class Shape:
    def __init__(self, hidden):
        # hidden 0: a linear policy (one layer)
        self.sizes = ([(hidden, quarn.OBSERVATION_SIZE), (3, hidden)] if hidden
                      else [(3, quarn.OBSERVATION_SIZE)])
        self.count = sum(o * i + o for o, i in self.sizes)

    def layers(self, theta):
        layers, at = [], 0
        for k, (o, i) in enumerate(self.sizes):
            w = theta[at:at + o * i].reshape(o, i)
            at += o * i
            b = theta[at:at + o]
            at += o
            layers.append((w, b, "tanh" if k + 1 < len(self.sizes) else None))
        return layers

    def policy_bytes(self, theta):
        return quarn.policy_bytes(self.layers(theta.astype(np.float32)), OFFSET, SCALE)

    def initial(self, rng):
        """Random hidden weights; the outputs start as a slow descent: thrust while sinking
        faster than 0.5 m/s (vy in units of 5 m/s: output 0 = -5 vy' - 0.5), no turning. The
        search starts there rather than in free fall, from which every early change to the
        thrust only crashes sooner."""
        theta = np.zeros(self.count)
        vy = quarn.OBSERVATION_NAMES.index("vy")
        if len(self.sizes) == 1:
            theta[vy] = -5.0
            theta[3 * quarn.OBSERVATION_SIZE] = -0.5
            return theta
        (h, i), (o, _) = self.sizes
        theta[:h * i] = rng.normal(0, 1 / np.sqrt(i), h * i)
        # Hidden unit 0 carries vy alone (tanh is near linear there); output 0 reads it.
        theta[:i] = 0.0
        theta[vy] = 1.0
        out = h * i + h
        theta[out] = -5.0
        theta[out + o * h] = -0.5
        return theta


# --- Flying (in the workers) ----------------------------------------------------------------
_worker = {}


def _start_worker(train_seeds, population, per_worker, max_flight):
    env = quarn.VectorEnv(population * per_worker, train_seeds[:per_worker], max_flight)
    env.prepare(train_seeds)
    _worker.update(env=env, population=population, per_worker=per_worker, max_flight=max_flight)


def fly_first_flights(env, policies, groups, seeds, max_flight):
    """Every lander's first flight: the contest score and whether it was cut at max_flight."""
    obs, _ = env.reset(seeds=seeds)
    n = env.num_envs
    done = np.zeros(n, bool)
    scores = np.zeros(n)
    cut = np.zeros(n, bool)
    while not done.all():
        obs, _, _, truncated, info = env.step(quarn.decide_groups(policies, groups, obs))
        ended = info["_final_observation"] & ~done
        if ended.any():
            scores[ended] = info["final_score"][ended]
            cut[ended] = truncated[ended]
            done |= ended
    return scores, cut


def _fly_generation(job):
    blobs, seeds = job
    w = _worker
    policies = [quarn.Policy.from_bytes(b) for b in blobs]
    groups = np.repeat(np.arange(len(blobs)), len(seeds))
    scores, cut = fly_first_flights(w["env"], policies, groups, list(seeds), w["max_flight"])
    scores = scores - cut * 0.5 * (CONTEST_FLIGHT - w["max_flight"])
    return scores.reshape(len(blobs), len(seeds))


def _fly_test(job):
    blob, seeds, max_flight = job
    env = quarn.VectorEnv(len(seeds), list(seeds), max_flight)
    scores, _ = fly_first_flights(env, [quarn.Policy.from_bytes(blob)],
                                  np.zeros(len(seeds), np.int64), list(seeds), max_flight)
    return scores


def evaluate(pool, workers, blob, seeds, max_flight=CONTEST_FLIGHT):
    """The mean contest score of one policy on these maps (flown to the contest's limit)."""
    chunks = [seeds[k::workers] for k in range(workers) if seeds[k::workers]]
    return float(np.mean(np.concatenate(pool.map(_fly_test, [(blob, c, max_flight)
                                                              for c in chunks]))))


# --- The learning curve as a PNG (drawn here, no plotting library) --------------------------
DIGITS = {  # 3 x 5 pixel glyphs
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111",
    "3": "111001111001111", "4": "101101111001001", "5": "111100111001111",
    "6": "111100111101111", "7": "111001001001001", "8": "111101111101111",
    "9": "111101111001111", "-": "000000111000000",
}


def write_png(path, pixels):
    h, w, _ = pixels.shape
    raw = b"".join(b"\x00" + pixels[y].tobytes() for y in range(h))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def plot_curve(path, series, baseline):
    """series: list of (xs, ys, rgb); baseline: (y, rgb) drawn as a dashed line. Y ticks every
    50 points, labelled; x runs over the generations. The y range leaves out the lowest 1 % of
    the first series' points (a rare batch of maps the current parameters fly far off), which
    are drawn at the bottom edge."""
    W, H, L, R, T, B = 720, 420, 48, 12, 12, 24
    img = np.full((H, W, 3), 255, np.uint8)
    xs_all = np.concatenate([np.asarray(s[0], float) for s in series])
    ys_all = np.concatenate([np.asarray(s[1], float) for s in series] + [[baseline[0]]])
    lowest = [np.percentile(series[0][1], 1), baseline[0]] + [min(s[1]) for s in series[1:]]
    y0 = 50 * np.floor(min(lowest) / 50)
    y1 = 50 * np.ceil(ys_all.max() / 50)
    y1 = max(y1, y0 + 50)
    x0, x1 = 0.0, max(1.0, xs_all.max())

    def to_px(x, y):
        y = min(max(y, y0), y1)
        return (L + (x - x0) / (x1 - x0) * (W - L - R), T + (y1 - y) / (y1 - y0) * (H - T - B))

    def text(s, x, y):
        for c in s:
            g = DIGITS[c]
            for k, bit in enumerate(g):
                if bit == "1":
                    img[y + 2 * (k // 3):y + 2 * (k // 3) + 2, x + 2 * (k % 3):x + 2 * (k % 3) + 2] = 0
            x += 8

    for v in np.arange(y0, y1 + 1, 50):
        _, py = to_px(0, v)
        img[int(py), L:W - R] = (225, 225, 225) if v else (150, 150, 150)
        label = "%d" % v
        text(label, L - 6 - 8 * len(label), int(py) - 5)
    img[T:H - B, L] = 0
    img[H - B, L:W - R] = 0

    def line(xa, ya, xb, yb, rgb, dash=False):
        n = int(max(abs(xb - xa), abs(yb - ya))) + 1
        for k in range(n + 1):
            if dash and (k // 6) % 2:
                continue
            x = int(round(xa + (xb - xa) * k / n))
            y = int(round(ya + (yb - ya) * k / n))
            img[max(T, y - 1):y + 1, max(L, x - 1):x + 1] = rgb

    _, py = to_px(0, baseline[0])
    line(L, py, W - R, py, baseline[1], dash=True)
    for xs, ys, rgb in series:
        pts = [to_px(x, y) for x, y in zip(xs, ys)]
        for a, b in zip(pts, pts[1:]):
            line(a[0], a[1], b[0], b[1], rgb)
        for x, y in pts if len(pts) < 60 else []:
            img[int(y) - 2:int(y) + 3, int(x) - 2:int(x) + 3] = rgb
    write_png(path, img)


# --- Evolution strategies -------------------------------------------------------------------
def train(argv=None):
    """Trains as the command line says; returns the validation scores of the first and the
    last parameters and the test score (None where not flown)."""
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--out", required=True, help="the policy file to write")
    p.add_argument("--workers", type=int, default=min(8, os.cpu_count() or 1))
    p.add_argument("--generations", type=int, default=400)
    p.add_argument("--minutes", type=float, default=14.0, help="stop after this much time")
    p.add_argument("--pairs", type=int, default=24, help="antithetic pairs per generation")
    p.add_argument("--maps", type=int, default=16, help="training maps per generation")
    p.add_argument("--train-seeds", default="1-200")
    p.add_argument("--validation-seeds", default="5001-5050",
                   help="maps the curve shows (never used to choose anything)")
    p.add_argument("--test-seeds", default="1001-1200", help="maps of the final score")
    p.add_argument("--max-flight", type=float, default=100.0)
    p.add_argument("--hidden", type=int, default=24)
    p.add_argument("--sigma", type=float, default=0.06)
    p.add_argument("--learning-rate", type=float, default=0.03)
    p.add_argument("--validate-every", type=int, default=10)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--curve", help="learning-curve PNG to write")
    p.add_argument("--baseline", type=float, help="a score drawn as a dashed line on the curve")
    p.add_argument("--initial", help="policy parameters (.npy) to start from")
    args = p.parse_args(argv)

    rng = np.random.default_rng(args.seed)
    shape = Shape(args.hidden)
    theta = np.load(args.initial) if args.initial else shape.initial(rng)
    train = parse_seeds(args.train_seeds)
    validation = parse_seeds(args.validation_seeds) if args.validation_seeds else []
    test = parse_seeds(args.test_seeds) if args.test_seeds else []
    workers = max(1, min(args.workers, len(train), args.maps))
    per_worker = max(1, args.maps // workers)
    population = 2 * args.pairs + 1  # the pairs and the current parameters themselves
    shares = [train[k::workers] for k in range(workers)]

    ctx = mp.get_context("fork")
    start = time.perf_counter()
    pools = [ctx.Pool(1, _start_worker, (share, population, per_worker, args.max_flight))
             for share in shares]
    test_pool = ctx.Pool(workers)
    m, v = np.zeros_like(theta), np.zeros_like(theta)
    b1, b2, eps = 0.9, 0.999, 1e-8
    history = []  # (generation, mean score of the current parameters on the batch, seconds)
    curve_validation = []
    first_validation = None
    for gen in range(args.generations):
        noise = rng.standard_normal((args.pairs, theta.size))
        candidates = np.concatenate([theta + args.sigma * noise, theta - args.sigma * noise,
                                     theta[None]])
        blobs = [shape.policy_bytes(c) for c in candidates]
        jobs = []
        for k, pool in enumerate(pools):
            picked = rng.choice(shares[k], size=per_worker, replace=False)
            jobs.append(pool.apply_async(_fly_generation, ((blobs, picked.tolist()),)))
        scores = np.concatenate([j.get() for j in jobs], axis=1).mean(axis=1)
        fitness = scores[:-1]
        ranks = np.empty(len(fitness))
        ranks[np.argsort(fitness)] = np.arange(len(fitness))
        ranks = ranks / (len(fitness) - 1) - 0.5
        gradient = (ranks[:args.pairs] - ranks[args.pairs:]) @ noise / (2 * args.pairs * args.sigma)
        gradient -= 0.005 * theta  # a little weight decay
        m = b1 * m + (1 - b1) * gradient
        v = b2 * v + (1 - b2) * gradient ** 2
        t = gen + 1
        theta = theta + args.learning_rate * (m / (1 - b1 ** t)) / (np.sqrt(v / (1 - b2 ** t)) + eps)
        elapsed = time.perf_counter() - start
        history.append((gen, scores[-1], elapsed))
        line = "generation %4d  %6.1f s  batch: current %7.2f, best %7.2f, mean %7.2f" % (
            gen, elapsed, scores[-1], fitness.max(), fitness.mean())
        last = gen + 1 == args.generations or elapsed > args.minutes * 60
        if validation and (gen % args.validate_every == 0 or last):
            score = evaluate(test_pool, workers, shape.policy_bytes(theta), validation)
            curve_validation.append((gen, score))
            if first_validation is None:
                first_validation = score
            line += "  validation %7.2f" % score
        print(line, flush=True)
        if last:
            break
    for pool in pools:
        pool.terminate()

    data = shape.policy_bytes(theta)
    folder = os.path.dirname(args.out)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(args.out, "wb") as f:
        f.write(data)
    np.save(os.path.splitext(args.out)[0] + ".npy", theta)
    trained = time.perf_counter() - start
    print("trained %.1f s, %d generations; policy %s (%d parameters)" % (
        trained, len(history), args.out, theta.size))
    test_score = None
    if test:
        test_score = evaluate(test_pool, workers, data, test)
        print("mean score on the test maps (%d maps, %.0f s flights): %.2f" % (
            len(test), CONTEST_FLIGHT, test_score))
    test_pool.terminate()
    if args.curve:
        series = [([h[0] for h in history], [h[1] for h in history], (120, 160, 230))]
        if curve_validation:
            series.append(([c[0] for c in curve_validation], [c[1] for c in curve_validation],
                           (200, 40, 40)))
        plot_curve(args.curve, series,
                   (args.baseline if args.baseline is not None else 0.0, (40, 140, 40)))
        print("learning curve:", args.curve)
    result = {"first_validation": first_validation, "test": test_score, "seconds": trained,
              "last_validation": curve_validation[-1][1] if curve_validation else None}
    if first_validation is not None:
        print("validation: first %.2f, last %.2f" % (first_validation, result["last_validation"]))
    return result


if __name__ == "__main__":
    train()
    sys.exit(0)
