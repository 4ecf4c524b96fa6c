"""The menu bar: every entry of the Home, Clock and Settings menus and their sub-menus, each chosen
by the pointer, its window checked and closed; then the alarms, the sleep timer and the network
status a step deeper."""

import time

from robot import WalkFailure
from steps.common import step

ORDER = 10


def choose(walk, *path):
    """The menu bar's entries along `path`, as walk.menu, but the last one is the entry of the open
    menu even where it has the name of a menu bar's title (Clock > Clock); then the pointer rests
    away from the window, as a person's hand leaves the menu."""
    if len(path) > 1:
        walk.menu(*path[:-1])
    entry = walk.wait_for(f"menu entry '{path[-1]}'",
                          lambda: sorted((f for f in walk.find(text=path[-1], **{"class": "QAction"}) if f["enabled"]),
                                         key=lambda f: f["rect"][1]))[-1]
    walk.click(entry)
    walk.screen.move(1430, 890)


def dimmed(walk):
    """The dim view over the main window's panes (below its menu bar), or None."""
    main = walk.main_window()
    mx, my, mw, mh = main["rect"]
    for dim in walk.find(**{"class": "ZQDimView"}):
        x, y, w, h = dim["rect"]
        if dim["windowId"] == main["id"] and w >= mw * 0.9 and h >= mh * 0.7:
            return dim
    return None


def check_dimmed(walk, title):
    walk.wait_for(f"the main window dimming behind '{title}'", lambda: dimmed(walk), wait=3)


def menu_window(walk, path, title, close=None, cls=None, dims=True):
    """Chooses the entry at `path` and checks the window `title` it opens (shown, on top, takes a
    click, the main window dims behind it, closes by Escape or `close`, the main window acts and
    is bright again)."""
    def closing(window):
        if dims:
            check_dimmed(walk, title)
        if close is None:
            walk.screen.key("Escape")
        else:
            close(window)
    window = walk.open_and_escape(title, lambda: choose(walk, *path), close=closing, cls=cls)
    walk.wait_for(f"the main window's dimming going with '{title}'", lambda: not dimmed(walk), wait=3)
    return window


def click_in(walk, window, name):
    walk.click_named(f"'{name}' of '{window['title']}'", name=name, window=window["title"])


def rect_of(walk, name, window="Quillmesh"):
    return walk.find_one(name, name=name, window=window, enabled=False)["rect"]


# Home ------------------------------------------------------------------------------------------

@step("menu-tutorial", "Home > Tutorial opens the tutorial, which Escape closes")
def menu_tutorial(walk):
    menu_window(walk, ("Home", "Tutorial"), "Tutorial")


# Among the first of the menus: its window's controller stays after the window closed, and the
# windows walked after it must still dim the main window.
@step("menu-music-library-settings", "Home > Music library settings opens its window, which takes the "
      "main window's dimming off")
def menu_music_library_settings(walk):
    menu_window(walk, ("Home", "Music library settings"), "Music library settings", dims=False)


@step("menu-faq", "Home > FAQ without a browser: a notice names the address on one line and leaves "
      "the window's layout where it was")
def menu_faq(walk):
    before = rect_of(walk, "sourceTableView")
    walk.menu("Home", "FAQ")
    label = walk.wait_for("the notice with the FAQ address",
                          lambda: [f for f in walk.find(name="label", contains="http://") if f["kind"] == "widget"])[0]
    walk.screen.shot(f"{walk.step_name}-notice")
    if "http://www.example.com/support/faq" not in label["text"]:
        raise WalkFailure(f"the notice says '{label['text']}', not the FAQ address")
    if label["rect"][3] > 30:
        raise WalkFailure(f"the notice's text takes {label['rect'][3]} px: wrapped with room to spare")
    after = rect_of(walk, "sourceTableView")
    if after != before:
        raise WalkFailure(f"the notice moved the source list from {before} to {after}")
    walk.wait_notices_gone()
    walk.check_main_acts()


@step("menu-software-version", "Home > Software Version names the version and opens nothing")
def menu_software_version(walk):
    entry = None
    walk.menu("Home")
    entry = walk.find_one("the version entry", name="menuItemSoftwareVersion")
    if "0." not in entry["text"] and "1." not in entry["text"]:
        raise WalkFailure(f"the version entry reads '{entry['text']}'")
    walk.click(entry)
    time.sleep(0.5)
    extra = [w for w in walk.windows() if w["name"] != "mainWindow" and not w["popup"]]
    if extra:
        raise WalkFailure("the version entry opened " + ", ".join(w["title"] or w["class"] for w in extra))
    walk.check_main_acts()


@step("menu-velmora-quillmesh", "Home > Velmora Quillmesh opens the system information")
def menu_velmora_quillmesh(walk):
    menu_window(walk, ("Home", "Velmora Quillmesh"), "Velmora Quillmesh")


@step("menu-add-speaker", "Home > Add Speaker opens the set-up, which its close button closes")
def menu_add_speaker(walk):
    menu_window(walk, ("Home", "Add Speaker"), "Set Up", close=lambda w: click_in(walk, w, "closeButton"))


@step("menu-services", "Home > Services: each service's entry opens its window for the selected "
      "speaker, which Escape closes")
def menu_services(walk):
    walk.menu("Home")
    home = {f["text"] for f in walk.find(**{"class": "QAction"})}
    walk.click(walk.find_one("Services", text="Services", **{"class": "QAction"}))
    names = walk.wait_for("the services of the Services menu",
                          lambda: [f["text"] for f in walk.find(**{"class": "QAction"}) if f["text"] not in home])
    walk.screen.key("Escape")
    walk.screen.key("Escape")
    if len(names) < 5:
        raise WalkFailure(f"the Services menu lists only {names}")
    for name in names:
        menu_window(walk, ("Home", "Services", name), "Services")


@step("menu-display-all-services", "Home > Display All Services ticks and unticks")
def menu_display_all_services(walk):
    def ticked():
        walk.menu("Home")
        state = walk.find_one("Display All Services", name="menuItemDisplayAllServices").get("checked")
        walk.screen.key("Escape")
        return state
    first = ticked()
    for _ in range(2):
        walk.menu("Home", "Display All Services")
        time.sleep(0.3)
        now = ticked()
        if now == first:
            raise WalkFailure("Display All Services kept its tick")
        first = now
    walk.check_main_acts()


@step("menu-support", "Home > Support: terms, device ID, contact and the licences, each opened and closed")
def menu_support(walk):
    menu_window(walk, ("Home", "Support", "Terms and conditions"), "Terms and conditions")
    menu_window(walk, ("Home", "Support", "Device ID"), "Device ID")
    menu_window(walk, ("Home", "Support", "Contact Velmora"), "Contact Velmora")
    menu_window(walk, ("Home", "Support", "Open source licences"), "Open source licences")


# Clock -----------------------------------------------------------------------------------------

def says_no_alarms(walk, title):
    """The stand-ins keep no alarms: the window says so."""
    def close(window):
        text = walk.wait_for(f"'{title}' saying that no alarm is set",
                             lambda: [f for f in walk.find(name="noAlarmsText", window=title) if f["text"]])[0]
        if "alarm" not in text["text"].lower():
            raise WalkFailure(f"'{title}' says '{text['text']}' for an empty list")
        walk.screen.key("Escape")
    return close


@step("menu-clock", "Clock > Clock, Alarm, Sleep Timer and All Speakers Sleep Timer open their windows; "
      "an empty list of alarms says so")
def menu_clock(walk):
    menu_window(walk, ("Clock", "Clock"), "Clock", close=says_no_alarms(walk, "Clock"))
    menu_window(walk, ("Clock", "Alarm"), "Alarm", close=says_no_alarms(walk, "Alarm"))
    menu_window(walk, ("Clock", "Sleep Timer"), "Sleep Timer")
    menu_window(walk, ("Clock", "All Speakers Sleep Timer"), "Sleep Timer")


# Settings --------------------------------------------------------------------------------------

DEVICE_PAGES = [
    ("Edit Name", "Edit Name"),
    ("Equalizer", "Equalizer"),
    ("Front LED", "Front LED"),
    ("Sound Feedback", "Sound Feedback"),
    ("Software Update", "Software Update"),
    ("Soundbar Network Standby", "Soundbar Network Standby"),
    ("Hub: Wireless Band", "Hub: Wireless Band"),
    ("Network Status", "Network Status"),
]


@step("menu-device-settings", "Settings > Device Settings: each entry opens its page of the settings window")
def menu_device_settings(walk):
    walk.menu("Settings", "Device Settings")
    shown = {f["text"] for f in walk.find(**{"class": "QAction"})}
    walk.screen.key("Escape")
    walk.screen.key("Escape")
    for entry, title in DEVICE_PAGES:
        if entry not in shown:
            raise WalkFailure(f"Device Settings has no entry '{entry}' (it shows {sorted(shown)})")
        menu_window(walk, ("Settings", "Device Settings", entry), title)


@step("menu-settings", "Settings > Continuous Playback and Software Auto Update open their windows")
def menu_settings(walk):
    menu_window(walk, ("Settings", "Continuous Playback"), "Continuous Play Status")
    menu_window(walk, ("Settings", "Software Auto Update"), "Software Auto Update")


@step("menu-settings-stay-over", "a Settings window stays over the main window when another opens from "
      "the menu bar (Continuous Play Status, then Software Auto Update)")
def menu_settings_stay_over(walk):
    choose(walk, "Settings", "Continuous Playback")
    first = walk.wait_window("Continuous Play Status")
    choose(walk, "Settings", "Software Auto Update")
    second = walk.wait_window("Software Auto Update")
    time.sleep(0.5)
    walk.screen.shot(f"{walk.step_name}-both")
    main = walk.main_window()
    stack = walk.screen.stacking()
    if first["id"] not in stack or stack.index(first["id"]) < stack.index(main["id"]):
        raise WalkFailure("Continuous Play Status went behind the main window when Software Auto Update opened")
    walk.check_window_shown(walk.shown_window("Software Auto Update") or second)
    walk.screen.key("Escape")
    walk.check_closed(second)
    # The first is on the screen, over the main window, which stays dim behind it, and closes by
    # Escape too.
    walk.check_window_shown(walk.shown_window("Continuous Play Status") or first)
    time.sleep(0.5)
    check_dimmed(walk, "Continuous Play Status")
    walk.screen.key("Escape")
    walk.check_closed(first)
    walk.check_main_acts()
    walk.wait_for("the main window's dimming going", lambda: not dimmed(walk), wait=3)
