"""The speaker bar: its buttons, its More menu and the hover card of a button."""

import time

from robot import WalkFailure
from steps.common import step
from steps.player import bar_titles, select_speaker

ORDER = 40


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
    walk.click_named("the speaker bar's More", name="moreButton")
    entries = walk.wait_for("the More menu's speakers",
                            lambda: [e for e in walk.find(**{"class": "QAction"}) if e["window"] == ""], wait=5)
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
