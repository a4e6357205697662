"""A scratch run directory (a copy of build/arena with the template and learned pilots) and
quarn_batch flown in it, shared by the tests that compare the module with the contest."""
import csv
import importlib.util
import os
import shutil
import subprocess
import tempfile

ARENA = os.environ["QUARN_ARENA_DIR"]
PLUGINS = os.environ["QUARN_PLUGIN_DIR"]
SOURCE = os.environ["QUARN_SOURCE_DIR"]


def read_replay_module():
    spec = importlib.util.spec_from_file_location(
        "read_replay", os.path.join(SOURCE, "scripts", "read_replay.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def program_environment():
    """The environment for the programs: without the sanitizer runtime the interpreter was
    started with (a sanitized program carries its own)."""
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    return env


class Run_Directory:
    def __init__(self, extra_pilots=()):
        self.root = tempfile.mkdtemp(prefix="quarn_python_")
        self.dir = os.path.join(self.root, "arena")
        shutil.copytree(ARENA, self.dir)
        for pilot in extra_pilots:
            shutil.copy(os.path.join(PLUGINS, pilot), self.dir)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def fly(self, seeds, pilots=None, max_flight=None):
        """quarn_batch --in-process with replays and a CSV; returns (replays, csv rows)."""
        replays = os.path.join(self.root, "replays")
        shutil.rmtree(replays, ignore_errors=True)
        table = os.path.join(self.root, "results.csv")
        command = [os.path.join(self.dir, "quarn_batch"), "--dir", self.dir, "--in-process",
                   "--quiet", "--seeds", seeds, "--replays", replays, "--csv", table,
                   "--report", os.path.join(self.root, "results.txt")]
        if pilots:
            command += ["--pilots", ",".join(pilots)]
        if max_flight:
            command += ["--max-flight", str(max_flight)]
        subprocess.run(command, check=True, cwd=self.dir, stdout=subprocess.DEVNULL,
                       env=program_environment())
        reader = read_replay_module()
        files = sorted(f for f in os.listdir(replays) if f.endswith(".replay"))
        loaded = []
        for name in files:
            with open(os.path.join(replays, name), "rb") as f:
                loaded.append(reader.read_replay(f.read()))
        with open(table) as f:
            rows = list(csv.DictReader(f))
        return loaded, rows
