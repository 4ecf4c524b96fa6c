#!/usr/bin/env python3
"""The robot user's walk through the application (scripts/walk runs it inside the namespace, with
the stand-in house, the virtual screen and the window manager up)."""

import argparse
import json
import os
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from robot import Program, Screen, StandIns, WalkFailure, fresh_dir, run  # noqa: E402
import steps  # noqa: E402


class Walk:
    """The checks every step ends with, and the ways into and out of windows."""

    # How long the main thread may take to answer a ping.
    PING_LIMIT_MS = 1000
    # A window a step opens must be there within this time.
    WINDOW_WAIT_S = 8.0

    def __init__(self, args):
        self.args = args
        self.screen = Screen(args.out, os.path.join(args.build, "bin", "screen_shot"))
        self.stand_ins = StandIns(args.stand_ins_log)
        self.program = None
        self.starts = 0
        self.step_name = "start"
        self.report = []
        self.figures = []

    # The program -------------------------------------------------------------------------

    def start_program(self, home, name):
        # A log per start, so that a restart keeps the log of the start that failed.
        self.starts += 1
        self.program = Program(os.path.join(self.args.build, "bin", "quillmesh"), home,
                               os.path.join(self.args.out, f"{name}-{self.starts}.log"))
        self.program.start()
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if not self.program.alive():
                raise WalkFailure(f"the program ended at start with status {self.program.process.returncode}")
            if self.program.ping_ms(0.5) is not None:
                return
            time.sleep(0.2)
        raise WalkFailure("the program did not answer a ping within 30 s of its start")

    def ask(self, verb, argument=None):
        return self.program.query(verb, argument)

    def windows(self):
        return self.ask("windows")

    def window(self, title=None, name=None, cls=None):
        for w in self.windows():
            if title is not None and w["title"] != title:
                continue
            if name is not None and w["name"] != name:
                continue
            if cls is not None and w["class"] != cls:
                continue
            return w
        return None

    def main_window(self):
        for w in self.windows():
            if w["name"] == "mainWindow" or w["class"] in ("ZQMainWindow",):
                return w
        found = [w for w in self.windows() if not w["popup"]]
        raise WalkFailure("no main window among " + json.dumps([w["title"] or w["class"] for w in found]))

    def find(self, **selector):
        return self.ask("find", selector)

    def find_one(self, what=None, wait=WINDOW_WAIT_S, enabled=True, index=0, **selector):
        """The widget or menu entry that the selector names, waited for."""
        deadline = time.monotonic() + wait
        found = []
        while True:
            found = [f for f in self.find(**selector) if not enabled or f.get("enabled", True)]
            if len(found) > index:
                return found[index]
            if time.monotonic() > deadline:
                raise WalkFailure(f"{what or json.dumps(selector)} is not on the screen"
                                  + (" (or not enabled)" if enabled else ""))
            time.sleep(0.1)

    def items(self, **selector):
        return self.ask("items", selector)

    def show_item(self, view, text, wait=WINDOW_WAIT_S):
        """The row of item view `view` (object name) showing `text`, scrolled into sight by the
        wheel as a person would."""
        def matching():
            return [i for i in self.items(name=view) if i["text"] == text]
        found = self.wait_for(f"a row '{text}' in {view}", matching, wait)
        for _ in range(40):
            if found[0]["shown"]:
                return found[0]
            port = self.find_one(view, name=view, enabled=False)
            above = found[0]["rect"][1] < port["rect"][1]
            x, y = self.centre(port)
            self.screen.move(x, y)
            run("xdotool", "click", "4" if above else "5")
            time.sleep(0.1)
            found = matching()
            if not found:
                raise WalkFailure(f"the row '{text}' of {view} went while scrolling to it")
        raise WalkFailure(f"the row '{text}' of {view} could not be scrolled into sight")

    def wait_for(self, what, condition, wait=WINDOW_WAIT_S):
        deadline = time.monotonic() + wait
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise WalkFailure(f"{what} did not happen within {wait} s")
            time.sleep(0.1)

    # Input --------------------------------------------------------------------------------

    @staticmethod
    def centre(thing):
        x, y, w, h = thing["rect"]
        return x + w // 2, y + h // 2

    def click(self, thing, double=False, button=1, dx=None, dy=None):
        x, y, w, h = thing["rect"]
        px = x + (w // 2 if dx is None else (dx if dx >= 0 else w + dx))
        py = y + (h // 2 if dy is None else (dy if dy >= 0 else h + dy))
        self.screen.click(px, py, button=button, double=double)
        time.sleep(0.15)

    def click_named(self, what=None, double=False, **selector):
        thing = self.find_one(what, **selector)
        self.click(thing, double=double)
        return thing

    def menu(self, *path):
        """Opens the menu bar's entries along `path` (their texts) and chooses the last."""
        for i, text in enumerate(path):
            entry = self.find_one(f"menu entry '{text}'", text=text, **{"class": "QAction"})
            if i + 1 < len(path):
                # A sub-menu opens on hover as on a click; a click keeps it open.
                self.click(entry)
            else:
                self.click(entry)

    def presses(self, window):
        for entry in self.ask("input"):
            if entry["id"] == window["id"]:
                return entry["presses"]
        return 0

    # Checks --------------------------------------------------------------------------------

    def check_answers(self):
        """(a) the main thread answers within its limit."""
        ms = self.program.ping_ms(self.PING_LIMIT_MS / 1000)
        if ms is None:
            raise WalkFailure(f"the program did not answer a ping within {self.PING_LIMIT_MS} ms (its main thread is stuck)")
        return ms

    def shown_window(self, title, cls=None):
        """The window whose title is or begins with `title`, or that shows it as a heading; one
        that is on the screen before one that is not."""
        shown = self.windows()
        candidates = []
        for w in shown:
            if (w["title"] == title or w["title"].startswith(title + " ")) and (cls is None or w["class"] == cls):
                candidates.append(w)
        ids = {w["id"] for w in shown}
        for f in self.find(text=title):
            if f["windowId"] in ids and f["kind"] == "widget":
                w = next(w for w in shown if w["id"] == f["windowId"])
                if w["name"] != "mainWindow" and (cls is None or w["class"] == cls) and w not in candidates:
                    candidates.append(w)
        for w in candidates:
            if self.screen.map_state(w["id"]) == "IsViewable":
                return w
        return candidates[0] if candidates else None

    def wait_window(self, title, wait=WINDOW_WAIT_S, cls=None):
        return self.wait_for(f"a window '{title}' showing", lambda: self.shown_window(title, cls), wait)

    def check_window_shown(self, window, click_at=None):
        """(b) mapped, titled, on top of the window manager's stack, and a click inside reaches it."""
        title = window["title"] or window["class"]
        if not window["title"] and not window["popup"] and not window["tool"]:
            raise WalkFailure(f"a window of class {window['class']} has no title")
        # A loaded window manager maps a new window a little later; one never mapped stays so.
        deadline = time.monotonic() + 3
        state = self.screen.map_state(window["id"])
        while state != "IsViewable" and time.monotonic() < deadline:
            time.sleep(0.1)
            state = self.screen.map_state(window["id"])
        if state != "IsViewable":
            raise WalkFailure(f"window '{title}' is not mapped on the screen ({state})")
        if not window["popup"]:
            stack = self.screen.stacking()
            ours = [w for w in stack if w in self.managed_ids()]
            if not ours or ours[-1] != window["id"]:
                names = {w["id"]: w["title"] or w["class"] for w in self.windows()}
                raise WalkFailure(f"window '{title}' is not on top: the window manager stacks "
                                  + " < ".join(names.get(w, hex(w)) for w in ours))
        before = self.presses(window)
        x, y, w, h = window["rect"]
        if click_at is None:
            # Its top edge, inside: a title bar or a margin, where a click changes nothing.
            click_at = (x + w // 2, y + min(6, h // 2))
        self.screen.click(*click_at)
        self.wait_for(f"a click inside '{title}' reaching it (the window ignores the pointer)",
                      lambda: self.presses(window) > before, wait=3)

    def managed_ids(self):
        return {w["id"] for w in self.windows() if not w["popup"]}

    def check_closed(self, window, wait=WINDOW_WAIT_S):
        title = window["title"] or window["class"]
        self.wait_for(f"window '{title}' closing",
                      lambda: all(w["id"] != window["id"] for w in self.windows()), wait)
        state = self.screen.map_state(window["id"])
        if state == "IsViewable":
            raise WalkFailure(f"window '{title}' left the program's list but is still on the screen")

    def check_focus_ring(self, name):
        """The widget `name` has the keyboard focus and the ring around it is drawn."""
        field = self.wait_for(f"{name} taking the focus",
                              lambda: [f for f in self.find(name=name) if f["focus"]], wait=3)[0]
        x, y, w, h = field["rect"]
        def ringed():
            for ring in self.find(name="focusRing"):
                rx, ry, rw, rh = ring["rect"]
                if rx <= x and ry <= y and rx + rw >= x + w and ry + rh >= y + h:
                    return ring
            return None
        return self.wait_for(f"a focus ring around {name}", ringed, wait=3)

    def check_tab_moves_ring(self):
        """Tab moves the focus with its ring to the next control; Shift+Tab brings it back."""
        before = self.ask("focus")["focus"]
        self.screen.key("Tab")
        moved = self.wait_for("Tab moving the focus",
                              lambda: (lambda f: f if f and f != before else None)(self.ask("focus")["focus"]), wait=3)
        if moved.get("name"):
            self.check_focus_ring(moved["name"])
        self.screen.key("shift+Tab")
        self.wait_for("Shift+Tab bringing the focus back", lambda: self.ask("focus")["focus"] == before, wait=3)

    def wait_notices_gone(self, wait=15):
        """A notice (a toast over a view, dimming it) takes the clicks while it shows; a person
        waits for it to go."""
        self.wait_for("the notice going", lambda: not self.find(**{"class": "ZQToastPopup"}), wait)

    def check_window_acts(self, window, what=None):
        """A click on the window's top edge reaches it (a window under a closed one acts again)."""
        before = self.presses(window)
        x, y, w, h = window["rect"]
        self.screen.click(x + w // 2, y + min(6, h // 2))
        self.wait_for(what or f"a click on '{window['title']}' reaching it",
                      lambda: self.presses(window) > before, wait=3)

    def check_main_acts(self):
        """(c) a click on the main window reaches it again."""
        self.check_window_acts(self.main_window(), "a click on the main window reaching it (the main window is blocked)")

    def open_window(self, title, open_action, click_at=None, cls=None):
        """Opens a window by `open_action` and checks it (mapped, titled, on top, taking a click).
        Gives what it saw of the window."""
        open_action()
        window = self.wait_window(title, cls=cls)
        time.sleep(0.3)
        window = self.shown_window(title, cls) or window
        self.check_window_shown(window, click_at=click_at)
        return window

    def open_and_escape(self, title, open_action, close=None, click_at=None, cls=None):
        """Opens a window by `open_action`, checks it, closes it by Escape (or `close`), checks
        that the main window acts again. Gives what it saw of the window."""
        window = self.open_window(title, open_action, click_at=click_at, cls=cls)
        self.screen.shot(f"{self.step_name}-{title}")
        if close is None:
            self.screen.key("Escape")
        else:
            close(window)
        self.check_closed(window)
        self.check_main_acts()
        return window

    def expect_command(self, command, speaker=None, wait=5.0):
        """(d) the stand-in heard the command."""
        line = self.wait_for(f"the stand-in{' ' + speaker if speaker else 's'} hearing {command}",
                             lambda: self.stand_ins.heard(command, speaker), wait)
        return line

    def cpu(self, label, seconds, bound):
        """(e) the program's CPU over `seconds`, against `bound` per cent of one core."""
        percent = self.program.cpu_percent(seconds)
        self.figures.append((label, percent, bound))
        print(f"walk: CPU {label}: {percent:.1f} % of a core over {seconds} s (bound {bound} %)", flush=True)
        if percent > bound:
            raise WalkFailure(f"CPU {label}: {percent:.1f} % of a core, over the bound of {bound} %")

    # Running -------------------------------------------------------------------------------

    def describe_screen(self):
        try:
            shown = self.windows()
            focus = self.ask("focus")
        except WalkFailure as e:
            return f"  (the program did not say what it shows: {e})"
        lines = ["  windows shown:"]
        for w in shown:
            lines.append(f"    {w['class']} '{w['title']}' {w['rect']} modality={w['modality']} "
                         f"active={w['active']} popup={w['popup']} map={self.screen.map_state(w['id'])}")
        lines.append(f"  focus: {json.dumps(focus)}")
        log = getattr(self.program, "log_path", None)
        if log and os.path.exists(log):
            with open(log, errors="replace") as f:
                tail = f.read().splitlines()[-8:]
            lines.append(f"  the program's log ({log}) ends:")
            lines += [f"    {line}" for line in tail]
        return "\n".join(lines)

    def run_steps(self, chosen):
        failures = 0
        for step in chosen:
            self.step_name = step.name
            self.stand_ins.mark()
            started = time.monotonic()
            try:
                step.run(self)
                # A step that ends the program on purpose (quitting) leaves none to ask.
                ms = self.check_answers() if self.program is not None else 0
                self.screen.shot(step.name)
                self.report.append((step.name, "ok", time.monotonic() - started))
                print(f"walk: ok    {step.name} ({time.monotonic() - started:.1f} s, ping {ms:.0f} ms)", flush=True)
            except (WalkFailure, Exception) as e:  # noqa: B902 - any error ends the step as failed
                failures += 1
                shot = self.screen.shot(f"{step.name}-FAILED")
                detail = str(e) if isinstance(e, WalkFailure) else traceback.format_exc()
                print(f"walk: FAIL  {step.name}: {detail}\n{self.describe_screen()}\n  picture: {shot}", flush=True)
                self.report.append((step.name, "FAILED", time.monotonic() - started))
                self.recover(step)
        return failures

    def recover(self, step):
        """After a failure: closes what is open, or starts the program anew when it is stuck."""
        if self.program is not None and self.program.alive() and self.program.ping_ms(1.0) is not None:
            for _ in range(4):
                try:
                    extra = [w for w in self.windows() if w["name"] != "mainWindow" and w["class"] != "ZQMainWindow"]
                except WalkFailure:
                    break
                if not extra:
                    return
                self.screen.key("Escape")
                time.sleep(0.3)
        if self.args.attach:
            return
        print("walk: the program is stuck or gone: starting it anew", flush=True)
        steps.restart_returning(self)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--hold", action="store_true")
    parser.add_argument("--build")
    parser.add_argument("--out")
    parser.add_argument("--work")
    parser.add_argument("--root")
    parser.add_argument("--stand-ins-log")
    parser.add_argument("--attach", help="PID of a program a held walk left running: its steps run against it")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    if args.list:
        for step in steps.ALL:
            print(f"{step.name:32} {step.checks}")
        return 0
    chosen = steps.choose(args.names)
    walk = Walk(args)
    if args.attach:
        walk.program = steps.attached(walk, int(args.attach))
        chosen = [s for s in chosen if s.name != "start"]
    started = time.monotonic()
    failures = 0
    try:
        failures = walk.run_steps(chosen)
    finally:
        if args.hold:
            print(f"walk: holding: DISPLAY={os.environ.get('DISPLAY')} probe={walk.program.socket_path if walk.program else '-'}"
                  f" pid={walk.program.process.pid if walk.program else '-'}", flush=True)
            try:
                while True:
                    time.sleep(3600)
            except KeyboardInterrupt:
                pass
        if walk.program is not None and not args.attach:
            walk.program.stop()
    print(f"walk: {len(chosen) - failures} of {len(chosen)} steps passed in {time.monotonic() - started:.0f} s; "
          f"pictures in {args.out}", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
