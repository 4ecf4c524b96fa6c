"""The first start and its windows: Home > Tutorial, Home > Add Speaker and Home > Music library
settings for the returning user, then a new user's first start in a fresh home without an iTunes
library, which chooses a folder of songs and ends with them in the Songs tab."""

import os
import time

from robot import WalkFailure, fresh_dir, run
from steps.common import step, wait_main_window

ORDER = 90

# What walk_music writes: the titles the Songs tab must list.
WALK_SONGS = {"Northern Lights", "Ice Field", "Midnight Sun", "Harbour Lights", "Sea Wall", "Gull Song",
              "Lamplighter", "Last Tram"}


def shown(walk, **selector):
    return [f for f in walk.find(**selector)]


def wait_shown(walk, what, wait=8.0, **selector):
    return walk.wait_for(what, lambda: shown(walk, **selector), wait)[0]


def expect_no_window(walk, title, seconds=1.5):
    """No window titled `title` comes within `seconds` (a question that should not be asked)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        w = walk.window(title=title)
        if w is not None:
            raise WalkFailure(f"a window '{title}' came up: {w['class']} {w['name']}")
        time.sleep(0.1)


def tutorial_pages(walk, window):
    """Pages 1 to 3 by Next, back to 2 by Previous, and on to 3 again; the page's text shows."""
    for name, text in (("tutorialScreen1Next", "screen2TextField"), ("tutorialScreen2Next", "screen3TextField"),
                       ("tutorialScreen3Previous", "screen2TextField"), ("tutorialScreen2Next", "screen3TextField")):
        walk.click_named(f"the tutorial's {name}", name=name, window=window["title"])
        wait_shown(walk, f"the tutorial page of {text}", name=text)


@step("home-tutorial", "Home > Tutorial opens on its first page, pages by Next and Previous, closes by Escape "
      "without asking (the first start is over) and by Done on its last page")
def home_tutorial(walk):
    def page_and_escape(window):
        tutorial_pages(walk, window)
        walk.screen.shot(f"{walk.step_name}-last-page")
        walk.screen.key("Escape")
        expect_no_window(walk, "Set Up")

    walk.open_and_escape("Tutorial", lambda: walk.menu("Home", "Tutorial"), close=page_and_escape)
    # Its own way out: Done on the last page.
    walk.open_and_escape("Tutorial", lambda: walk.menu("Home", "Tutorial"),
                         close=lambda window: (tutorial_pages(walk, window),
                                               walk.click_named("the tutorial's Done", name="tutorialScreen3Next")))


@step("home-add-speaker", "Home > Add Speaker: welcome, device picker, instructions; Next without a Wi-Fi network "
      "ends with words that say so and a Next to try again; Escape closes the set-up")
def home_add_speaker(walk):
    def through(window):
        title = window["title"]
        walk.click_named("Connect now", name="goToSelectDeviceView1", window=title)
        walk.click_named("the second family", name="secondFamilyButton", window=title)
        walk.click_named("Next on the instructions", name="setupWifiView2Next", window=title)
        # The walk's computer is on no Wi-Fi network: the wizard says so and Next stays usable.
        words = wait_shown(walk, "the words that no Wi-Fi network is joined", under="ZQToastPopup",
                           contains="Wi-Fi network", **{"class": "QLabel"})
        walk.screen.shot(f"{walk.step_name}-no-network")
        print(f"walk: the set-up's end words here: {words['text']}", flush=True)
        walk.find_one("Next on the instructions, usable again", name="setupWifiView2Next", window=title, wait=3)
        walk.wait_notices_gone()
        walk.screen.key("Escape")

    walk.open_and_escape("Set Up", lambda: walk.menu("Home", "Add Speaker"), close=through)


@step("home-music-library-settings", "Home > Music library settings: the switch turns sharing off and on; Next shows the iTunes "
      "choice with Select folder off, Folders and iTunes turns it on and it opens the folder chooser (Escape "
      "leaves it); iTunes chosen again, Done closes the window")
def home_music_library_settings(walk):
    def use(window):
        title = window["title"]
        switch = walk.find_one("the sharing switch", name="slider", window=title)
        if switch["text"] != "On":
            raise WalkFailure(f"the sharing switch shows '{switch['text']}' for a user who shares")
        for wanted in ("Off", "On"):
            walk.click(switch)
            walk.wait_for(f"the switch showing {wanted}",
                          lambda: walk.find_one("the sharing switch", name="slider", window=title)["text"] == wanted)
            walk.screen.shot(f"{walk.step_name}-switch-{wanted}")
            # The server stopping shows its busy sign over the window a while; a person waits.
            walk.wait_for("the busy sign going", lambda: not walk.find(name="QJCustomProgressIndicatorView"), wait=15)
        walk.click_named("Next", name="nextButton", window=title)
        # The returning user shares the iTunes library alone: the folders are off, their button too,
        # whatever the server's start (the switch above) reported of the folder limit.
        walk.find_one("the shared folders' Previous", name="backButton", window=title)
        checked = walk.wait_for("one content choice checked", lambda: [
            c for n in ("mediaCell1", "mediaCell2", "mediaCell3") for c in walk.find(name=n, window=title)
            if c.get("checked")], wait=3)
        chosen = checked[0] if checked[0]["name"] == "mediaCell2" else {}
        if chosen.get("checked"):
            walk.wait_for("Select folder turned off with the folders",
                          lambda: not walk.find_one("Select folder", name="addSharedFolderButton",
                                                    window=title, enabled=False)["enabled"], wait=2)
            # A choice takes a click on its circle or its words, not on the room to their right.
            walk.click(walk.find_one("Folders and iTunes", name="mediaCell3", window=title), dx=8)
            walk.wait_notices_gone()
        walk.click_named("Select folder", name="addSharedFolderButton", window=title)
        chooser = walk.wait_window("Select folder")
        walk.check_window_shown(chooser)
        walk.screen.shot(f"{walk.step_name}-folder-chooser")
        walk.screen.key("Escape")
        walk.check_closed(chooser)
        walk.check_window_acts(window)
        if chosen.get("checked"):
            # Left as found: iTunes alone.
            walk.click(walk.find_one("iTunes", name="mediaCell2", window=title), dx=8)
            walk.wait_notices_gone()
        walk.click_named("Done", name="completeButton", window=title)

    walk.open_and_escape("Music library settings", lambda: walk.menu("Home", "Music library settings"), close=use)


# The first start ----------------------------------------------------------------------------------

def fresh_home(walk):
    """A home of no earlier start, with a ~/Music folder of tagged songs and no iTunes library."""
    home = fresh_dir(os.path.join(walk.args.work, "first-start"))
    run("bash", "-c", '. "$1/scripts/lib/house.sh"; house_home "$2"', "_", walk.args.root, home)
    run(os.path.join(walk.args.build, "bin", "walk_music"), os.path.join(home, "Music"))
    return os.path.join(home, "Music")


def songs_listed(walk):
    return {i["text"] for i in walk.items(name="musicItemsTable") if i["column"] == 2 and i["text"]}


@step("first-start", "a new user's first start without an iTunes library: welcome, tutorial, music library "
      "settings with sharing on, a folder chosen in the file chooser, Done, and its songs in the Songs tab",
      needs=())
def first_start(walk):
    if walk.program is not None:
        walk.program.stop()
    music = fresh_home(walk)
    walk.start_program(os.path.dirname(music), "first-start")

    welcome = walk.wait_window("Velmora Quillmesh", wait=40, cls="ZQWindow")
    walk.check_window_shown(welcome)
    walk.screen.shot(f"{walk.step_name}-welcome")
    walk.click_named("the welcome's Tutorial", name="welcomeTutorial")
    tutorial = walk.wait_window("Tutorial")
    walk.check_window_shown(tutorial)
    # Escape asks whether to leave the set-up; Escape again answers no and the tutorial stays.
    walk.screen.key("Escape")
    question = walk.wait_window("Set Up")
    walk.check_window_shown(question)
    walk.screen.shot(f"{walk.step_name}-leave-question")
    walk.screen.key("Escape")
    walk.check_closed(question)
    tutorial_pages(walk, tutorial)
    walk.click_named("the tutorial's Done", name="tutorialScreen3Next")
    walk.check_closed(tutorial)

    settings = walk.wait_window("Music library settings")
    walk.check_window_shown(settings)
    title = settings["title"]
    switch = walk.find_one("the sharing switch", name="slider", window=title)
    if switch["text"] != "On":
        raise WalkFailure(f"the sharing switch shows '{switch['text']}' before the user touched it")
    walk.screen.shot(f"{walk.step_name}-music-library-settings")
    walk.click_named("Next", name="nextButton", window=title)
    walk.click_named("Select folder", name="addSharedFolderButton", window=title)
    chooser = walk.wait_window("Select folder")
    walk.check_window_shown(chooser)
    walk.screen.shot(f"{walk.step_name}-folder-chooser")
    # It opens in ~/Music; OK takes the folder shown.
    walk.screen.key("Return")
    walk.check_closed(chooser)
    walk.check_window_acts(settings)
    walk.wait_for(f"the folder {music} listed as shared",
                  lambda: any(i["text"] == music for i in walk.items(name="sharedFolderTable")))
    walk.click_named("Done", name="completeButton", window=title)
    walk.check_closed(settings)

    wait_main_window(walk)
    walk.check_main_acts()
    # The page follows what the selected speaker plays: one that plays a service shows that
    # service's page, and the computer's songs are a click on This Computer away.
    if not walk.find(name="musicItemsTable"):
        walk.click(walk.show_item("sourceTableView", "This Computer"))
    walk.wait_for("the chosen folder's songs in the Songs tab, without another step",
                  lambda: WALK_SONGS <= songs_listed(walk), wait=30)
