"""quarn: Quarn Lander's contest flight as a training environment.

LanderEnv(max_flight=300.0)      one lander: reset(seed=None, options=None), step(action)
VectorEnv(n, seeds, max_flight=300.0, copy=True)
                                 n landers stepped in one call, cycling through `seeds`
load_policy(path), Policy.from_bytes(data), decide_groups(policies, groups, observations)
                                 the learned pilot's forward pass (the same C code it flies)
write_policy(path_or_None, layers, offset, scale)
                                 a policy file from NumPy arrays (bytes when path is None)

See docs/training-a-pilot.md."""
import struct

import numpy as np

from ._quarn import (LanderEnv, OBSERVATION_SIZE, Policy, SIM_STEP, VectorEnv, decide_groups,
                     load_policy)
from . import spaces

# Observation columns, in the order a pilot's Tick receives them.
OBSERVATION_NAMES = ("seconds", "x", "y", "vx", "vy", "angle", "goal_x", "goal_y",
                     "sensor_up_left", "sensor_up", "sensor_up_right", "sensor_left",
                     "sensor_right", "sensor_down_left", "sensor_down", "sensor_down_right",
                     "fuel")
THRUST, ROTATE_LEFT, ROTATE_RIGHT = 1, 2, 4


def policy_bytes(layers, offset, scale):
    """The policy file for `layers`, a list of (weights (out, in), bias (out,), activation)
    with activation "tanh" or None; offset and scale are the 17 input scalings."""
    offset = np.asarray(offset, dtype="<f4").reshape(OBSERVATION_SIZE)
    scale = np.asarray(scale, dtype="<f4").reshape(OBSERVATION_SIZE)
    head = [b"QPOL", struct.pack("<III", 1, OBSERVATION_SIZE, len(layers))]
    body = [offset.tobytes(), scale.tobytes()]
    width = OBSERVATION_SIZE
    for weights, bias, activation in layers:
        weights = np.asarray(weights, dtype="<f4")
        bias = np.asarray(bias, dtype="<f4")
        if weights.shape != (bias.shape[0], width):
            raise ValueError("layer weights of shape %s after a width of %d" % (weights.shape, width))
        code = {None: 0, "tanh": 1}[activation]
        head.append(struct.pack("<II", bias.shape[0], code))
        body += [np.ascontiguousarray(weights).tobytes(), bias.tobytes()]
        width = bias.shape[0]
    return b"".join(head + body)


def write_policy(path, layers, offset, scale):
    """Writes policy_bytes(layers, offset, scale) to path and returns the bytes."""
    data = policy_bytes(layers, offset, scale)
    if path is not None:
        with open(path, "wb") as f:
            f.write(data)
    return data


__all__ = ["LanderEnv", "VectorEnv", "Policy", "load_policy", "decide_groups", "policy_bytes",
           "write_policy", "spaces", "OBSERVATION_SIZE", "OBSERVATION_NAMES", "SIM_STEP",
           "THRUST", "ROTATE_LEFT", "ROTATE_RIGHT"]
