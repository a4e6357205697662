"""The observation and action spaces of quarn's environments: shape, bounds and dtype, with
the usual contains() and sample()."""
import numpy as np


class Box:
    """Arrays of `shape` with low <= value <= high element by element (bounds may be inf)."""

    def __init__(self, low, high, dtype=np.float32):
        self.dtype = np.dtype(dtype)
        self.low = np.asarray(low, dtype=self.dtype)
        self.high = np.asarray(high, dtype=self.dtype)
        if self.low.shape != self.high.shape:
            raise ValueError("low and high differ in shape")
        self.shape = self.low.shape

    def contains(self, x):
        x = np.asarray(x)
        return (x.shape == self.shape and x.dtype == self.dtype
                and bool(np.all(x >= self.low)) and bool(np.all(x <= self.high)))

    def sample(self, rng=None):
        rng = rng if rng is not None else np.random.default_rng()
        low = np.where(np.isfinite(self.low), self.low, -1e3)
        high = np.where(np.isfinite(self.high), self.high, 1e3)
        return rng.uniform(low, high).astype(self.dtype)

    def __repr__(self):
        return "Box(shape=%s, dtype=%s)" % (self.shape, self.dtype)


class MultiBinary:
    """n flags, each 0 or 1, as an int8 array of shape (n,)."""

    def __init__(self, n):
        self.n = int(n)
        self.shape = (self.n,)
        self.dtype = np.dtype(np.int8)
        self.low = np.zeros(self.shape, dtype=self.dtype)
        self.high = np.ones(self.shape, dtype=self.dtype)

    def contains(self, x):
        x = np.asarray(x)
        return x.shape == self.shape and bool(np.all((x == 0) | (x == 1)))

    def sample(self, rng=None):
        rng = rng if rng is not None else np.random.default_rng()
        return rng.integers(0, 2, size=self.shape, dtype=self.dtype)

    def __repr__(self):
        return "MultiBinary(%d)" % self.n
