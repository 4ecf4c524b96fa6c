"""Quitting by the keyboard: the quit question, Escape that keeps the program, and its default
answer that ends it cleanly."""

import os
import time

from robot import WalkFailure
from steps.common import step

ORDER = 99


def ask_to_quit(walk):
    walk.screen.key("ctrl+q")
    question = walk.wait_window("Velmora Quillmesh", cls="ZQWindowWithoutTitleBar")
    time.sleep(0.3)
    walk.check_window_shown(question)
    return question


@step("quit", "Ctrl+Q asks with the focus on Yes, Tab moves it; Escape keeps the program; Ctrl+Q again and Return (the default, Yes) end it "
      "with status 0, the media server stopped")
def quit_program(walk):
    if walk.args.attach:
        raise WalkFailure("the quit step ends the program: run it without --attach")
    question = ask_to_quit(walk)
    walk.screen.shot(f"{walk.step_name}-question")
    # The keys are the question's at once: the focus on its default answer, and Tab takes it with
    # its ring to the other answer and back.
    walk.wait_for("the focus on the question's Yes",
                  lambda: (walk.ask("focus")["focus"] or {}).get("name") == "popupOk", wait=3)
    walk.check_tab_moves_ring()
    walk.screen.key("Escape")
    walk.check_closed(question)
    walk.check_main_acts()
    if not walk.program.alive():
        raise WalkFailure("Escape on the quit question ended the program")
    question = ask_to_quit(walk)
    walk.screen.key("Return")
    deadline = time.monotonic() + 20
    while walk.program.alive() and time.monotonic() < deadline:
        time.sleep(0.2)
    if walk.program.alive():
        raise WalkFailure("Return on the quit question did not end the program within 20 s")
    status = walk.program.process.returncode
    if status != 0:
        raise WalkFailure(f"the program ended with status {status}")
    logs = quit_logs(walk)
    if not any(QUIT_LINE in text for text in logs):
        raise WalkFailure(f"the program's log does not say '{QUIT_LINE}'")
    # The steps after this one (a walk names it last) find a program again.
    walk.program = None


# What the media server's engine logs once it has stopped.
QUIT_LINE = "complete Engine stop"


def quit_logs(walk):
    folder = os.path.join(walk.program.home, ".local", "state", "Quillmesh")
    texts = []
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), errors="replace") as f:
            texts.append(f.read())
    return texts
