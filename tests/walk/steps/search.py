"""The search field of the speaker bar and its scope: a search over all sources, the scope's
choices, a search narrowed to one of them."""

import time

from robot import WalkFailure
from steps.common import step

ORDER = 70

# A song of the walk's library (walk_music) that no service of the stand-ins knows.
SONG = "Gull Song"
QUERY = "Gull"


def field(walk):
    return walk.find_one("the search field", name="searchField")


def search(walk, text):
    walk.click(field(walk))
    walk.screen.key("ctrl+a", "BackSpace")
    walk.screen.type(text)
    walk.screen.key("Return")


def results(walk):
    """The titles of the result rows in sight (a row reads "title | artist")."""
    return [i["text"].split(" | ")[0] for i in walk.items(name="searchListTableView") if i["shown"]]


def close_search(walk):
    """Empties the field, which takes the results away and gives the queue column back."""
    walk.click(field(walk))
    walk.screen.key("ctrl+a", "BackSpace")
    walk.wait_for("the results page going", lambda: not walk.find(name="searchListTableView"), wait=5)


def scope_menu(walk):
    walk.click_named("the search scope", name="searchMenuButton")
    return walk.wait_for("the scope menu", lambda: [e for e in walk.find(**{"class": "QAction"})
                                                   if e["window"] != "Quillmesh" or e["text"] == "All sources"], wait=5)


def choose_scope(walk, text):
    scope_menu(walk)
    entry = walk.find_one(f"the scope entry '{text}'", text=text, **{"class": "QAction"})
    walk.click(entry)
    walk.wait_for("the scope menu closing", lambda: not walk.find(text=text, **{"class": "QAction"}), wait=3)


def chip_words(walk):
    """What the scope control says: the words it shows, by their widgets."""
    return [f["text"] for f in walk.find(under="searchMenuButton") if f["class"] != "QLabel" or f["text"]]


@step("search-all-sources", "typing a song's name and Return lists this computer's match at once while the "
      "services are still asked (the stand-in hears GlobalSearch and SearchUniversalQuery), and says so")
def search_all_sources(walk):
    walk.stand_ins.mark()
    search(walk, QUERY)
    started = time.monotonic()
    walk.wait_for(f"'{SONG}' listed among the results", lambda: SONG in results(walk), wait=8)
    took = time.monotonic() - started
    status = walk.find(name="searchStatusLabel")
    if not status:
        raise WalkFailure(f"the results show after {took:.1f} s but nothing says the services are still searched")
    walk.expect_command("GlobalSearch")
    walk.expect_command("SearchUniversalQuery")
    walk.screen.shot(f"{walk.step_name}-results")
    close_search(walk)


@step("search-scope", "the scope's menu lists All sources, the services, This Computer and the media server; "
      "a source chosen is named beside its icon and stays so when the window is resized; a search in it "
      "asks that source alone; All sources comes back")
def search_scope(walk):
    scope_menu(walk)
    entries = [e["text"] for e in walk.find(**{"class": "QAction"}) if e["windowId"] != walk.main_window()["id"]]
    for wanted in ("All sources", "TuneIn", "This Computer", "Demo NAS"):
        if wanted not in entries:
            raise WalkFailure(f"the scope menu lacks '{wanted}': {entries}")
    walk.screen.key("Escape")
    walk.wait_for("the scope menu closing", lambda: not walk.find(text="Demo NAS", **{"class": "QAction"}), wait=3)

    choose_scope(walk, "This Computer")
    walk.wait_for("the scope named 'This Computer'", lambda: walk.find(name="scopeNameText", text="This Computer"), wait=3)
    # The bar lists its speakers again on a resize (as on a rename): the scope stays.
    main = walk.main_window()
    x, y, w, h = main["rect"]
    walk.screen.resize_window(main["id"], w - 40, h)
    walk.wait_for("the main window narrower", lambda: walk.main_window()["rect"][2] < w, wait=5)
    time.sleep(1.0)
    if not walk.find(name="scopeNameText", text="This Computer"):
        raise WalkFailure(f"after the bar was laid out again the scope says {chip_words(walk)}, not This Computer")
    walk.screen.resize_window(main["id"], w, h)
    walk.wait_for("the main window as wide as before", lambda: walk.main_window()["rect"][2] == w, wait=5)

    walk.stand_ins.mark()
    search(walk, QUERY)
    walk.wait_for(f"'{SONG}' listed in this computer's scope", lambda: SONG in results(walk), wait=5)
    time.sleep(1.0)
    if walk.stand_ins.heard("GlobalSearch"):
        raise WalkFailure("a search in This Computer's scope asked the speaker's services")
    close_search(walk)

    choose_scope(walk, "TuneIn")
    walk.wait_for("the scope named 'TuneIn'", lambda: walk.find(name="scopeNameText", text="TuneIn"), wait=3)
    walk.stand_ins.mark()
    search(walk, QUERY)
    line = walk.expect_command("GlobalSearch")
    if "<item>TuneIn</item></p>" not in line or line.count("<item>") != 1:
        raise WalkFailure(f"a search in TuneIn's scope asked {line}")
    close_search(walk)

    choose_scope(walk, "All sources")
    walk.wait_for("the scope back to All sources", lambda: walk.find(name="allButtonText", text="All sources")
                  and not walk.find(name="scopeNameText"), wait=3)
