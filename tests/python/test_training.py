"""A short run of python/examples/train_pilot.py (two workers, one round of imitation and a
few generations on a few maps) ends with a policy that scores better on maps it never trained
on than the policy it started from, and writes a policy file the module reads and a learning
curve PNG."""
import os
import shutil
import sys
import tempfile
import unittest

import quarn

SOURCE = os.environ["QUARN_SOURCE_DIR"]
# Imported by name, so that its worker functions reach the worker processes.
sys.path.insert(0, os.path.join(SOURCE, "python", "examples"))
import train_pilot  # noqa: E402


class Training_Test(unittest.TestCase):
    def test_a_short_run_improves_on_its_first_policy(self):
        out = tempfile.mkdtemp(prefix="quarn_training_")
        try:
            policy = os.path.join(out, "learned_pilot.data", "policy.qpol")
            curve = os.path.join(out, "curve.png")
            result = train_pilot.train([
                "--out", policy, "--curve", curve, "--workers", "2", "--generations", "20",
                "--pairs", "6", "--maps", "4", "--train-seeds", "1-8", "--hidden", "4",
                "--max-flight", "30", "--validation-seeds", "5001-5006",
                "--validate-every", "19", "--test-seeds", "", "--seed", "1",
                "--imitation-rounds", "1", "--imitation-maps", "8", "--imitation-updates", "300"])
            self.assertGreater(result["last_validation"], result["first_validation"])
            ((agreement, _),) = result["imitation"]
            self.assertGreater(agreement, 0.8, "the policy should mostly flag as its teacher")
            self.assertEqual(quarn.load_policy(policy).parameter_count, 4 * 17 + 4 + 3 * 4 + 3)
            with open(curve, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        finally:
            shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
