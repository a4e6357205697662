#!/usr/bin/env python3
"""Trains a small neural pilot on quarn's VectorEnv (NumPy only) and writes its policy file,
which plugins/learned_pilot.c flies in the contest.

The policy: 17 inputs (what Tick receives) -> HIDDEN tanh -> 3 outputs (a flag is set when its
output is above 0). Training has two stages:

- Imitation: the policy learns the flags of a teacher (a few rules, `teacher` below) on the
  teacher's own flights and then, round by round, on the states its own flights reach,
  labelled by the teacher (so that it learns to recover from its own mistakes).
- Evolution strategies: each generation perturbs the parameters with Gaussian noise in
  antithetic pairs, flies every perturbed policy on the same batch of training maps (the same
  C forward pass the pilot uses, flown in C++ by VectorEnv.evaluate), ranks them by mean
  contest score and moves the parameters along the rank-weighted noise (Adam). A flight still
  going at --max-flight is charged the time it would still have lost at the contest's 300 s,
  so that hovering never pays.

Workers each keep their own share of the training maps built and fly every candidate on a
few of them, so the caves of a map are built once per run.

  PYTHONPATH=build/python /usr/bin/python3 python/examples/train_pilot.py --out learned_pilot.data/policy.qpol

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
# Fixed input scaling: positions around the goal in units of 50 m, speeds in units of 2 m/s,
# the angle in units of a third of a radian, the sensors around 10 m in units of 10 m (a near
# wall is what matters; beyond 30 m the hidden units saturate), fuel around half a tank; the
# step time (always 0.01) and the goal (always the pad's centre) are constants and get scale 0.
OFFSET = np.array([0.01, 310, 181, 0, 0, 0, 310, 181] + [10] * 8 + [0.5], dtype=np.float32)
SCALE = np.array([0, 0.02, 0.02, 0.5, 0.5, 3, 0, 0] + [0.1] * 8 + [2], dtype=np.float32)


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
        faster than 0.5 m/s (vy in units of 2 m/s: output 0 = -5 vy' - 1.25), no turning. The
        search starts there rather than in free fall, from which every early change to the
        thrust only crashes sooner."""
        theta = np.zeros(self.count)
        vy = quarn.OBSERVATION_NAMES.index("vy")
        if len(self.sizes) == 1:
            theta[vy] = -5.0
            theta[3 * quarn.OBSERVATION_SIZE] = -1.25
            return theta
        (h, i), (o, _) = self.sizes
        theta[:h * i] = rng.normal(0, 1 / np.sqrt(i), h * i)
        # Hidden unit 0 carries vy alone (tanh is near linear there); output 0 reads it.
        theta[:i] = 0.0
        theta[vy] = 1.0
        out = h * i + h
        theta[out] = -5.0
        theta[out + o * h] = -1.25
        return theta


# --- The teacher: a few rules the policy first learns to imitate ---------------------------
UP, LEFT, RIGHT, DOWN = 8 + 1, 8 + 3, 8 + 4, 8 + 6  # sensor columns of the observation


def teacher(obs):
    """Flags (bitmasks) for an (m, 17) array of observations: head for the goal at up to 4 m/s
    a component, slowing down towards any wall nearer than 8 m, lean against the difference
    between the velocity wanted and the velocity held (a positive angle pushes left), thrust
    while sinking faster than wanted, and above the pad sink at 1.5 m/s and cut the engine
    2 m above it, so that the lander comes to rest there and lands. It knows nothing of the
    cave beyond the four straight sensors, so a bend that leads away from the goal stops it."""
    o = obs.astype(np.float64)
    x, y, vx, vy, angle, gx, gy = (o[:, k] for k in range(1, 8))
    dx, dy = gx - x, gy - y
    want_vx = np.clip(0.1 * dx, -4.0, 4.0)
    want_vy = np.clip(0.1 * dy, -4.0, 4.0)
    wall = 8.0

    def slower(want, room, sign):
        near_wall = (sign * want > 0) & (room < wall)
        limit = sign * (room - wall / 2) * 0.3
        return np.where(near_wall, np.minimum(want, limit) if sign > 0 else np.maximum(want, limit),
                        want)
    want_vx = slower(want_vx, o[:, RIGHT], 1)
    want_vx = slower(want_vx, o[:, LEFT], -1)
    want_vy = slower(want_vy, o[:, UP], 1)
    want_vy = slower(want_vy, o[:, DOWN], -1)
    above_pad = (np.abs(dx) < 3.0) & (dy < 0.0) & (dy > -40.0)
    want_vy = np.where(above_pad, -1.5, want_vy)
    want_angle = np.clip(0.15 * (vx - want_vx), -0.3, 0.3)
    left = angle < want_angle - 0.02
    right = angle > want_angle + 0.02
    thrust = (vy < want_vy) & (np.abs(angle) < 0.8) & ~(above_pad & (o[:, DOWN] < 2.0))
    return (thrust.astype(np.uint8) | left.astype(np.uint8) << 1
            | right.astype(np.uint8) << 2)


def flag_bits(actions):
    return np.stack([(actions >> k) & 1 for k in range(3)], axis=1).astype(np.float64)


def fit_imitation(shape, theta, observations, flags, rng, updates, batch=4096, rate=3e-3):
    """Fits the policy's outputs to the teacher's flags (a logistic loss per flag, Adam on
    mini-batches), in double precision from the float32 parameters; returns the parameters and
    the share of flags the fitted policy gives as the teacher does."""
    z = (observations.astype(np.float64) - OFFSET) * SCALE
    params = [np.array(p, np.float64) for layer in shape.layers(theta) for p in layer[:2]]
    m = [np.zeros_like(p) for p in params]
    v = [np.zeros_like(p) for p in params]

    def forward(x):
        acts = [x]
        for k in range(0, len(params), 2):
            x = x @ params[k].T + params[k + 1]
            if k + 2 < len(params):
                x = np.tanh(x)
            acts.append(x)
        return acts
    for t in range(1, updates + 1):
        pick = rng.integers(0, len(z), batch)
        acts = forward(z[pick])
        grad = (1.0 / (1.0 + np.exp(-acts[-1])) - flags[pick]) / batch
        grads = [None] * len(params)
        for k in range(len(params) - 2, -1, -2):
            grads[k] = grad.T @ acts[k // 2]
            grads[k + 1] = grad.sum(axis=0)
            if k:
                grad = (grad @ params[k]) * (1.0 - acts[k // 2] ** 2)
        for k, g in enumerate(grads):
            m[k] = 0.9 * m[k] + 0.1 * g
            v[k] = 0.999 * v[k] + 0.001 * g * g
            params[k] -= rate * (m[k] / (1 - 0.9 ** t)) / (np.sqrt(v[k] / (1 - 0.999 ** t)) + 1e-8)
    agreement = float(((forward(z)[-1] > 0) == (flags > 0.5)).mean())
    return np.concatenate([p.ravel() for p in params]), agreement


# --- Flying (in the workers) ----------------------------------------------------------------
_worker = {}


def _start_worker(train_seeds, landers, max_flight):
    env = quarn.VectorEnv(landers, train_seeds[:1], max_flight)
    env.prepare(train_seeds)
    _worker.update(env=env, max_flight=max_flight)


def _fly_generation(job):
    """Every candidate on every one of the job's maps, to the end of its first flight."""
    blobs, seeds = job
    w = _worker
    policies = [quarn.Policy.from_bytes(b) for b in blobs]
    groups = np.repeat(np.arange(len(blobs)), len(seeds))  # candidate by candidate
    # Lander i flies map i % len(seeds): every candidate on the same maps.
    scores, cut, _ = w["env"].evaluate(policies, groups, list(seeds))
    scores = scores - cut * 0.5 * (CONTEST_FLIGHT - w["max_flight"])
    return scores.reshape(len(blobs), -1)


def _fly_recording(job):
    """One flight per map with the policy (None: the teacher), every `every`-th observation
    kept; returns the observations and the contest scores."""
    blob, seeds, max_flight, every = job
    policy = quarn.Policy.from_bytes(blob) if blob else None
    env = quarn.VectorEnv(len(seeds), list(seeds), max_flight, copy=False)
    obs, _ = env.reset()
    done = np.zeros(len(seeds), bool)
    scores = np.zeros(len(seeds))
    kept = []
    step = 0
    while not done.all():
        if step % every == 0:
            kept.append(obs[~done].copy())
        obs, _, _, _, info = env.step(policy.decide(obs) if policy else teacher(obs))
        ended = info["_final_observation"] & ~done
        scores[ended] = info["final_score"][ended]
        done |= ended
        step += 1
    return np.concatenate(kept), scores


def fly_recording(pool, workers, blob, seeds, max_flight, every):
    chunks = [seeds[k::workers] for k in range(workers) if seeds[k::workers]]
    parts = pool.map(_fly_recording, [(blob, c, max_flight, every) for c in chunks])
    return np.concatenate([p[0] for p in parts]), float(np.mean(np.concatenate([p[1] for p in parts])))


def _fly_test(job):
    blob, seeds, max_flight = job
    env = quarn.VectorEnv(len(seeds), list(seeds), max_flight)
    scores, _, _ = env.evaluate([quarn.Policy.from_bytes(blob)], np.zeros(len(seeds), np.int64))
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
    p.add_argument("--workers", type=int, default=min(6, os.cpu_count() or 1))
    p.add_argument("--generations", type=int, default=100000)
    p.add_argument("--minutes", type=float, default=14.0, help="stop after this much time")
    p.add_argument("--pairs", type=int, default=40, help="antithetic pairs per generation")
    p.add_argument("--maps", type=int, default=48, help="training maps per generation")
    p.add_argument("--train-seeds", default="1-1000,1201-2200")
    p.add_argument("--validation-seeds", default="5001-5050",
                   help="maps the curve shows (never used to choose anything)")
    p.add_argument("--test-seeds", default="1001-1200", help="maps of the final score")
    p.add_argument("--max-flight", type=float, default=100.0)
    p.add_argument("--hidden", type=int, default=48)
    p.add_argument("--sigma", type=float, default=0.02)
    p.add_argument("--learning-rate", type=float, default=0.005)
    p.add_argument("--validate-every", type=int, default=25)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--curve", help="learning-curve PNG to write")
    p.add_argument("--baseline", type=float, help="a score drawn as a dashed line on the curve")
    p.add_argument("--initial", help="policy parameters (.npy) to start from")
    p.add_argument("--imitation-rounds", type=int, default=4,
                   help="rounds of learning the teacher's flags before the search (0: none)")
    p.add_argument("--imitation-maps", type=int, default=240, help="training maps a round")
    p.add_argument("--imitation-updates", type=int, default=3000, help="fitting steps a round")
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
    pools = [ctx.Pool(1, _start_worker, (share, population * per_worker, args.max_flight))
             for share in shares]
    test_pool = ctx.Pool(workers)
    curve_validation = []
    first_validation = None
    if validation:
        first_validation = evaluate(test_pool, workers, shape.policy_bytes(theta), validation)
        curve_validation.append((0, first_validation))
        print("start: validation %7.2f" % first_validation, flush=True)
    imitation = []  # per round: (agreement with the teacher, the policy's training score)
    if args.imitation_rounds > 0:
        # The teacher's own flights first, then each round's policy's (whose states the
        # teacher labels: the policy learns what to do where its own mistakes take it).
        observations, teacher_score = fly_recording(
            test_pool, workers, None, list(rng.choice(train, args.imitation_maps, replace=False)),
            args.max_flight, 5)
        print("teacher: training score %7.2f, %d observations" % (
            teacher_score, len(observations)), flush=True)
        flags = flag_bits(teacher(observations))
        for r in range(args.imitation_rounds):
            theta, agreement = fit_imitation(shape, theta, observations, flags, rng,
                                             args.imitation_updates)
            seen, score = fly_recording(
                test_pool, workers, shape.policy_bytes(theta),
                list(rng.choice(train, args.imitation_maps, replace=False)), args.max_flight, 5)
            imitation.append((agreement, score))
            print("imitation round %d  %6.1f s  agreement %.3f, training score %7.2f" % (
                r, time.perf_counter() - start, agreement, score), flush=True)
            observations = np.concatenate([observations, seen])
            flags = np.concatenate([flags, flag_bits(teacher(seen))])
    m, v = np.zeros_like(theta), np.zeros_like(theta)
    b1, b2, eps = 0.9, 0.999, 1e-8
    history = []  # (generation, mean score of the current parameters on the batch, seconds)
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
              "imitation": imitation,
              "last_validation": curve_validation[-1][1] if curve_validation else None}
    if first_validation is not None:
        print("validation: first %.2f, last %.2f" % (first_validation, result["last_validation"]))
    return result


if __name__ == "__main__":
    train()
    sys.exit(0)
