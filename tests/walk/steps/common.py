"""What the steps share: the registry, the homes the program starts in, and ways to the parts of
the main window that several steps use."""

import os
import time

from robot import Program, WalkFailure, fresh_dir, run

ALL = []


class Step:
    def __init__(self, name, checks, function, needs=()):
        self.name = name
        self.checks = checks
        self.function = function
        self.needs = needs
        # The module that holds it (its short name) and its place there, for the walking order.
        self.module = function.__module__.rsplit(".", 1)[-1]
        self.index = len(ALL)

    def run(self, walk):
        self.function(walk)


def step(name, checks, needs=("start",)):
    """Registers a step. `needs`: the steps that must have run before it (a step named on the
    command line brings them along)."""
    def register(function):
        if any(s.name == name for s in ALL):
            raise SystemExit(f"walk: two steps are named {name}")
        ALL.append(Step(name, checks, function, needs))
        return function
    return register


def choose(names):
    if not names:
        return list(ALL)
    by_name = {s.name: s for s in ALL}
    unknown = [n for n in names if n not in by_name]
    if unknown:
        raise SystemExit(f"walk: no step {', '.join(unknown)} (scripts/walk --list names them)")
    wanted = []
    for n in names:
        for need in by_name[n].needs:
            if need not in wanted:
                wanted.append(need)
        if n not in wanted:
            wanted.append(n)
    return [s for s in ALL if s.name in wanted]


def returning_home(walk):
    home = fresh_dir(os.path.join(walk.args.work, "returning"))
    run("bash", "-c", '. "$1/scripts/lib/house.sh"; house_returning_user "$2" "$3"', "_", walk.args.root, home,
        os.path.join(walk.args.build, "bin", "quillmesh"))
    # Songs in the other platform's library, so that the library's roads have songs to take.
    run(os.path.join(walk.args.build, "bin", "walk_music"), os.path.join(home, "Music", "Walk"), "--itunes",
        os.path.join(home, "Music", "iTunes", "iTunes Music Library.xml"))
    return home


def attached(walk, pid):
    """The program of a held walk, found by its process id."""
    with open(f"/proc/{pid}/environ", "rb") as f:
        env = dict(e.split(b"=", 1) for e in f.read().split(b"\0") if b"=" in e)
    home = env[b"HOME"].decode()
    program = Program(os.path.join(walk.args.build, "bin", "quillmesh"), home, os.devnull)

    class Attached:
        def __init__(self, pid):
            self.pid = pid

        def poll(self):
            return None if os.path.exists(f"/proc/{self.pid}") else 0

    program.process = Attached(pid)
    return program


def restart_returning(walk):
    if walk.program is not None:
        walk.program.stop()
    walk.start_program(returning_home(walk), "returning")
    wait_main_window(walk)


def wait_main_window(walk):
    # The splash stays 11 s.
    walk.wait_for("the main window", lambda: any(w["name"] == "mainWindow"
                                                  for w in walk.windows()), wait=40)
    # The bar shows four speakers, the rest are under More.
    walk.wait_for("four speakers in the speaker bar",
                  lambda: len(walk.find(**{"class": "ZQCustomSpeakerButton"})) >= 4, wait=30)


# Speaker rows ----------------------------------------------------------------------------------

def first_row(walk, with_button="surroundButton"):
    """The first speaker row that shows the button: its cell's rect and name."""
    buttons = walk.find(name=with_button, under="ZQSpeakerCell")
    for button in buttons:
        cell = button["underRect"]
        for field in walk.find(name="textField", under="ZQSpeakerCell"):
            if field["underRect"] == cell:
                return button, field["text"]
    raise WalkFailure(f"no speaker row shows a {with_button}")
