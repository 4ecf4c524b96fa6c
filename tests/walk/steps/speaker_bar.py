"""The speaker bar: its buttons, its More menu and the hover card of a button."""

import os
import signal
import time

from robot import WalkFailure
from steps.common import step, wait_main_window
from steps.player import bar_titles, select_speaker

ORDER = 40


def open_more(walk):
    """Opens the speaker bar's More menu: its speakers, top to bottom."""
    walk.click_named("the speaker bar's More", name="moreButton")
    entries = walk.wait_for("the More menu's speakers",
                            lambda: [e for e in walk.find(**{"class": "QAction"}) if e["window"] == ""], wait=5)
    return sorted(entries, key=lambda e: e["rect"][1])


@step("bar-select", "a click on a speaker bar button selects that speaker: the speaker is asked for its "
      "services (GetCpList)")
def bar_select(walk):
    titles = [t for t in bar_titles(walk) if t["text"] != "Kitchen"]
    if len(titles) < 2:
        raise WalkFailure("the speaker bar shows fewer than two speakers")
    # One of the two is not the selected speaker: the second click changes the selection.
    walk.click(titles[0])
    walk.stand_ins.mark()
    walk.click(titles[1])
    walk.expect_command("GetCpList", titles[1]["text"])


@step("bar-more", "the speaker bar's More opens its menu of the speakers left out; choosing one selects it "
      "and puts it in the bar")
def bar_more(walk):
    entries = open_more(walk)
    menu = next(w for w in walk.windows() if w["popup"] and w["id"] == entries[0]["windowId"])
    walk.screen.shot(f"{walk.step_name}-menu")
    name = entries[-1]["text"]
    walk.click(entries[-1])
    walk.check_closed(menu)
    walk.expect_command("GetCpList", name)
    walk.wait_for(f"'{name}' in the speaker bar", lambda: any(t["text"] == name for t in bar_titles(walk)), wait=5)
    # Opened again, Escape closes it.
    walk.click_named("the speaker bar's More", name="moreButton")
    menu = walk.wait_for("the More menu", lambda: next((w for w in walk.windows() if w["popup"]), None), wait=5)
    walk.screen.key("Escape")
    walk.check_closed(menu)
    walk.check_main_acts()


def selected_in_bar(walk):
    """The speaker bar's selected speaker, as a person tells it: its name is the blue one."""
    for title in bar_titles(walk):
        x, y, w, h = title["rect"]
        blue = sum(1 for r, g, b in walk.screen.line(x, y + h // 2, w) if b > 200 and r < 90 and g > 120)
        if blue >= 5:
            return title["text"]
    return None


def bar_order(walk):
    """The speakers of the bar, left to right, then those of its More menu, in the menu's order."""
    shown = [t["text"] for t in sorted(bar_titles(walk), key=lambda t: t["rect"][0])]
    entries = open_more(walk)
    menu = next(w for w in walk.windows() if w["popup"] and w["id"] == entries[0]["windowId"])
    walk.screen.key("Escape")
    walk.check_closed(menu)
    return shown + [e["text"] for e in entries]


def process_ended(pid):
    """Gone, or ended and waiting for its parent (a held walk's) to collect it."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except OSError:
        return True


def start_again_in_same_home(walk, name):
    """Quits the program and starts it again in its own home, as a user does the next day."""
    home, pid = walk.program.home, walk.program.process.pid
    if hasattr(walk.program.process, "terminate"):
        walk.program.stop()
    else:  # a held walk's program
        os.kill(pid, signal.SIGTERM)
        walk.wait_for("the program ending", lambda: process_ended(pid), wait=15)
    walk.start_program(home, name)
    wait_main_window(walk)


@step("bar-hover-card", "the pointer resting on a speaker bar button opens its card with what it plays; the "
      "card's play sends the playback command; the pointer going elsewhere closes the card",
      needs=("start", "player-spinner"))
def bar_hover_card(walk):
    select_speaker(walk, "Kitchen")
    tile = next(t for t in bar_titles(walk) if t["text"] == "Kitchen")
    x, y, w, h = tile["rect"]
    # From elsewhere onto the tile, as a pointer comes.
    main = walk.main_window()
    walk.screen.move(main["rect"][0] + main["rect"][2] // 2, main["rect"][1] + main["rect"][3] // 2)
    walk.screen.move(x + w // 2, y + h + 20)
    walk.screen.move(x + w // 2, y + h // 2)
    card = walk.wait_for("the hover card",
                         lambda: next((c for c in walk.windows() if c["name"] == "tipPopover"), None), wait=5)
    if walk.screen.map_state(card["id"]) != "IsViewable":
        raise WalkFailure("the hover card is not on the screen")
    walk.screen.shot(f"{walk.step_name}-card")
    play = walk.find_one("the card's play", name="buttonPlayPause", window="")
    walk.click(play)
    walk.expect_command("SetPlaybackControl", "Kitchen")
    # Away from the bar: the card goes.
    main = walk.main_window()
    walk.screen.move(main["rect"][0] + main["rect"][2] // 2, main["rect"][1] + main["rect"][3] // 2)
    walk.check_closed(card)
    walk.check_main_acts()
    # The stand-in answers the play after a while; the walk goes on once it has.
    walk.wait_for("the busy indicators going once the speaker answers",
                  lambda: not walk.find(**{"class": "ZQLoadingImageView"}), wait=15)
    time.sleep(0.2)


# Last of the bar: a new start forgets what the speakers played, which the steps above use.
@step("bar-order-restart", "the speaker bar's order as the user left it (a speaker chosen from More goes to "
      "the front) and the speaker chosen last come back when the program starts again in the same home")
def bar_order_restart(walk):
    entries = open_more(walk)
    name = entries[-1]["text"]
    walk.click(entries[-1])
    walk.wait_for(f"'{name}' first in the bar and selected",
                  lambda: [t["text"] for t in sorted(bar_titles(walk), key=lambda t: t["rect"][0])][:1] == [name]
                  and selected_in_bar(walk) == name, wait=5)
    before = bar_order(walk)
    walk.screen.shot(f"{walk.step_name}-before")
    start_again_in_same_home(walk, "restarted")
    # The speakers come as they answer; the bar must settle on the user's order.
    walk.wait_for(f"the bar showing {before[:4]} again",
                  lambda: [t["text"] for t in sorted(bar_titles(walk), key=lambda t: t["rect"][0])] == before[:4],
                  wait=20)
    walk.wait_for(f"'{name}', chosen last, selected again", lambda: selected_in_bar(walk) == name, wait=10)
    walk.wait_for("every speaker of the house listed", lambda: len(bar_order(walk)) >= len(before), wait=20)
    after = bar_order(walk)
    walk.screen.shot(f"{walk.step_name}-after")
    if after != before:
        raise WalkFailure(f"the bar's order after the restart is {after}, the user left {before}")
    walk.check_main_acts()
