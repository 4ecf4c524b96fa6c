"""The robot's hands and eyes: the program under test (started in a home of its own, asked over
its single-instance socket what is where), the X screen (xdotool for the pointer and the keys,
xprop and xwininfo for what the window manager did), the stand-ins' record of commands, and the
program's CPU time from /proc."""

import json
import os
import shutil
import socket
import subprocess
import time


class WalkFailure(Exception):
    """A check failed: the step's name, the window and what was seen go with it."""


def run(*args, timeout=10, check=True):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise WalkFailure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


class Screen:
    """The pointer, the keyboard and the window manager's view of the X screen."""

    def __init__(self, shots_dir, shot_program):
        self.shots_dir = shots_dir
        self.shot_program = shot_program
        self.shot_count = 0

    def click(self, x, y, button=1, double=False):
        self.move(x, y)
        run("xdotool", "click", *(["--repeat", "2", "--delay", "80"] if double else []), str(button))

    def pointer(self):
        out = run("xdotool", "getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"])

    def move(self, x, y):
        # --sync waits for the pointer to move, so never for a move to where it already is.
        if self.pointer() == (int(x), int(y)):
            return
        run("xdotool", "mousemove", "--sync", str(int(x)), str(int(y)))
        # The pointer's arrival is an event of its own (enter, hover) that a press must follow.
        time.sleep(0.05)

    def drag(self, start, end, steps=12):
        self.move(*start)
        run("xdotool", "mousedown", "1")
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i / steps
            y = start[1] + (end[1] - start[1]) * i / steps
            run("xdotool", "mousemove", str(int(x)), str(int(y)))
            time.sleep(0.03)
        time.sleep(0.1)
        run("xdotool", "mouseup", "1")

    def key(self, *keys):
        for k in keys:
            run("xdotool", "key", "--clearmodifiers", k)
            time.sleep(0.05)

    def type(self, text):
        run("xdotool", "type", "--delay", "30", text)

    def resize_window(self, window_id, width, height):
        """Asks the window manager for another size of a window, as a drag on its edge does."""
        run("xdotool", "windowsize", str(window_id), str(int(width)), str(int(height)))

    def stacking(self):
        """The managed client windows, bottom to top, as the window manager stacks them."""
        out = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False)
        if "#" not in out:
            return []
        return [int(w.strip(), 16) for w in out.split("#", 1)[1].split(",") if w.strip()]

    def map_state(self, window_id):
        out = run("xwininfo", "-id", str(window_id), check=False)
        for line in out.splitlines():
            if "Map State:" in line:
                return line.split(":", 1)[1].strip()
        return "gone"

    def frame_of(self, window_id):
        """The window manager's frame around a client, or the client itself."""
        current = window_id
        while True:
            out = run("xwininfo", "-tree", "-id", str(current), check=False)
            parent = None
            for line in out.splitlines():
                if "Parent window id:" in line:
                    parent = int(line.split(":", 1)[1].split()[0], 16)
            root = None
            for line in out.splitlines():
                if "Root window id:" in line:
                    root = int(line.split(":", 1)[1].split()[0], 16)
            if parent is None or parent == root:
                return current
            current = parent

    def pixel(self, x, y):
        """The colour on the screen at (x, y), as (red, green, blue)."""
        out = run(self.shot_program, "--pixel", str(int(x)), str(int(y)), timeout=20).strip()
        return int(out[1:3], 16), int(out[3:5], 16), int(out[5:7], 16)

    def line(self, x, y, width):
        """The colours of `width` pixels from (x, y) rightwards, each as (red, green, blue)."""
        out = run(self.shot_program, "--line", str(int(x)), str(int(y)), str(int(width)), timeout=20)
        return [(int(c[1:3], 16), int(c[3:5], 16), int(c[5:7], 16)) for c in out.split()]

    def shot(self, name):
        self.shot_count += 1
        safe = "".join(c if c.isalnum() or c in "-_" else "-" for c in name)
        path = os.path.join(self.shots_dir, f"{self.shot_count:03d}-{safe}.png")
        run(self.shot_program, path, check=False, timeout=20)
        return path


class Program:
    """The application under test, in a home of its own, and its probe."""

    def __init__(self, binary, home, log_path, env_extra=None):
        self.binary = binary
        self.home = home
        self.log_path = log_path
        self.env_extra = env_extra or {}
        self.process = None
        self.socket_path = os.path.join(home, ".run", "quillmesh.socket")

    def environment(self):
        env = dict(os.environ)
        home = self.home
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": f"{home}/.config",
            "XDG_DATA_HOME": f"{home}/.local/share",
            "XDG_CACHE_HOME": f"{home}/.cache",
            "XDG_STATE_HOME": f"{home}/.local/state",
            "XDG_RUNTIME_DIR": f"{home}/.run",
            "QM_WALK_PROBE": "1",
            "QT_QPA_PLATFORM": "xcb",
        })
        env.pop("QT_ACCESSIBILITY", None)
        env.update(self.env_extra)
        return env

    def start(self):
        os.makedirs(os.path.join(self.home, ".run"), mode=0o700, exist_ok=True)
        log = open(self.log_path, "w")
        self.process = subprocess.Popen([self.binary], env=self.environment(), stdout=log, stderr=subprocess.STDOUT,
                                        cwd=self.home)

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def ask(self, request, timeout=1.0):
        """One request over the single-instance socket; its answer line, or None when none came in time."""
        deadline = time.monotonic() + timeout
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(timeout)
        try:
            s.connect(self.socket_path)
            s.sendall(request.encode() + b"\n")
            data = b""
            while b"\n" not in data:
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                s.settimeout(left)
                chunk = s.recv(65536)
                if not chunk:
                    return None
                data += chunk
            return data.split(b"\n", 1)[0].decode()
        except (OSError, socket.timeout):
            return None
        finally:
            s.close()

    def query(self, verb, argument=None, timeout=3.0):
        line = verb if argument is None else f"{verb} {json.dumps(argument)}"
        answer = self.ask(line, timeout)
        if answer is None:
            raise WalkFailure(f"the program did not answer '{verb}' within {timeout} s")
        value = json.loads(answer)
        if isinstance(value, dict) and "error" in value:
            raise WalkFailure(f"the probe refused '{line}': {value['error']}")
        return value

    def ping_ms(self, timeout=1.0):
        started = time.monotonic()
        answer = self.ask("ping", timeout)
        if answer != "pong":
            return None
        return (time.monotonic() - started) * 1000

    def cpu_seconds(self):
        with open(f"/proc/{self.process.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        return (int(fields[11]) + int(fields[12])) / ticks

    def cpu_percent(self, seconds):
        before = self.cpu_seconds()
        started = time.monotonic()
        time.sleep(seconds)
        return 100.0 * (self.cpu_seconds() - before) / (time.monotonic() - started)

    def stop(self, timeout=10):
        if not self.alive() or not hasattr(self.process, "terminate"):
            return
        self.process.terminate()
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class StandIns:
    """What the stand-in speakers printed: every command they received, one line each."""

    def __init__(self, path):
        self.path = path
        self.mark_at = 0

    def lines(self):
        try:
            with open(self.path, errors="replace") as f:
                return f.read().splitlines()
        except OSError:
            return []

    def mark(self):
        self.mark_at = len(self.lines())

    def since_mark(self):
        return self.lines()[self.mark_at:]

    def heard(self, command, speaker=None):
        for line in self.since_mark():
            if not line.startswith(f"command: {speaker + ': ' if speaker else ''}"):
                continue
            if f"<name>{command}</name>" in line or command in line:
                return line
        return None


def fresh_dir(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path
