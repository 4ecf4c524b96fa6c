"""The source list: every entry chosen in turn (the page it opens, the command the speaker hears,
the look of the chosen row), and the sign-in forms of the services that start signed out."""

import time

from robot import WalkFailure
from steps.common import step

ORDER = 50

LIST = "sourceTableView"
HEADERS = ("Music services", "Nearby devices")
# The rows' backgrounds: the chosen row dark grey, the others black (the hover colour only under
# the pointer).
CHOSEN = (33, 34, 35)
PLAIN = (0, 0, 0)
# Services the stand-ins start signed out; "demo" with "demo" signs in, any other account is refused.
SIGNED_OUT = ("SiriusXM", "Napster", "BugsMusic")


def rows(walk):
    return [i["text"] for i in walk.items(name=LIST)]


def expand(walk):
    """Opens the services section with its More row; gives whether it was closed."""
    if "More" not in rows(walk):
        return False
    walk.click(walk.show_item(LIST, "More"))
    walk.wait_for("the services section expanded", lambda: "Close" in rows(walk), wait=5)
    return True


def collapse(walk):
    if "Close" in rows(walk):
        walk.click(walk.show_item(LIST, "Close"))
        walk.wait_for("the services section collapsed", lambda: "More" in rows(walk), wait=5)


def park_pointer(walk):
    """Away from the list, over a part of the window a pointer rests on without doing anything."""
    main = walk.main_window()
    x, y, w, h = main["rect"]
    walk.screen.move(x + w // 2, y + 6)
    time.sleep(0.3)


def row_colour(walk, text):
    row = next((i for i in walk.items(name=LIST) if i["text"] == text and i["shown"]), None)
    if row is None:
        return None
    x, y, w, h = row["rect"]
    return walk.screen.pixel(x + 4, y + h // 2)


def near(colour, wanted, slack=6):
    return colour is not None and all(abs(a - b) <= slack for a, b in zip(colour, wanted))


def choose(walk, text):
    row = walk.show_item(LIST, text)
    walk.click(row)
    return row


def expected_page(walk, text):
    """What the page of entry `text` shows once it is there (a description, or None)."""
    if text == "Other music sources":
        return "the other sources" if walk.find(name="ZQOtherMusicSourcesController") else None
    if walk.find(name="ZQDeviceMainContentViewController"):
        return "the media server's folders"
    if walk.find(name="loginTextField"):
        return "the sign-in form"
    tabs = [t["text"] for t in walk.find(**{"class": "ZQTabBarItem"})]
    return f"the tabs {tabs}" if tabs else None


def expected_command(text):
    if text == "TuneIn":
        return "SetSelectRadio"
    if text == "Amazon Music":
        return "SetSelectAmazonCP"
    if text in ("This Computer", "Other music sources"):
        return None
    return "<name>SetCpService</name>"


@step("sources-each-entry", "each entry of the source list (More opened): scrolled to, chosen, its page shown, "
      "the stand-in hearing the choice or the browse, the chosen row dark grey once the pointer left it")
def sources_each_entry(walk):
    opened = expand(walk)
    entries = [t for t in rows(walk) if t not in HEADERS and t not in ("More", "Close")]
    if len(entries) < 10:
        raise WalkFailure(f"the source list shows only {entries}")
    servers = entries[entries.index("This Computer") + 1:]
    previous = None
    for text in entries:
        walk.stand_ins.mark()
        choose(walk, text)
        page = walk.wait_for(f"the page of '{text}'", lambda: expected_page(walk, text), wait=10)
        command = expected_command(text)
        if text in servers and text != "Other music sources":
            command = "GetMusicListByCategory"
        if command:
            walk.expect_command(command)
        if text == "Other music sources":
            continue
        park_pointer(walk)
        colour = walk.wait_for(f"the row '{text}' dark grey as chosen",
                               lambda: near(row_colour(walk, text), CHOSEN) and row_colour(walk, text), wait=3)
        if previous:
            before = row_colour(walk, previous)
            if before is not None and not near(before, PLAIN):
                raise WalkFailure(f"the row '{previous}' keeps a highlight {before} after '{text}' was chosen "
                                  f"(chosen: {colour}); the page showed {page}")
        previous = text
    # As it was: this computer's library, the section collapsed.
    choose(walk, "This Computer")
    walk.wait_for("this computer's library", lambda: any(t["text"] == "Songs" for t in walk.find(**{"class": "ZQTabBarItem"})),
                  wait=10)
    if opened:
        collapse(walk)


def sign_in_form(walk):
    login = walk.find_one("the sign-in form's user field", name="loginTextField")
    password = walk.find_one("the sign-in form's password field", name="passwordTextField")
    button = walk.find_one("the sign-in form's button", name="signInButton")
    return login, password, button


def type_into(walk, field, text):
    walk.click(field)
    walk.screen.key("ctrl+a", "BackSpace")
    walk.screen.type(text)


def tab_marked(walk):
    return any(t.get("checked") for t in walk.find(**{"class": "ZQTabBarItem"}))


def queue_column_width(walk):
    found = walk.find(name="queueColumn")
    return found[0]["rect"][2] if found else 0


@step("sources-sign-in", "the services that start signed out show their form; a wrong password is refused in a "
      "window of its own while the page keeps its place; \"demo\" signs in; a wait nobody answers ends in words "
      "with a tab marked")
def sources_sign_in(walk):
    opened = expand(walk)
    for service in SIGNED_OUT:
        walk.stand_ins.mark()
        choose(walk, service)
        login, password, button = walk.wait_for(f"{service}'s sign-in form", lambda: walk.find(name="signInButton")
                                                and sign_in_form(walk), wait=10)
        park_pointer(walk)
        time.sleep(0.5)
        login, password, button = sign_in_form(walk)
        column = queue_column_width(walk)

        def refuse():
            type_into(walk, login, "demo")
            type_into(walk, password, "wrong")
            walk.screen.key("Return")
        walk.open_and_escape(service, refuse)
        walk.expect_command("SetSignIn")
        time.sleep(0.5)
        _, _, after = sign_in_form(walk)
        if after["rect"] != button["rect"] or queue_column_width(walk) != column:
            raise WalkFailure(f"{service}'s form moved from {button['rect']} to {after['rect']} (the queue column "
                              f"{column} wide, then {queue_column_width(walk)}) when the refusal came")

        walk.stand_ins.mark()
        login, password, _ = sign_in_form(walk)
        type_into(walk, login, "demo")
        type_into(walk, password, "demo")
        walk.screen.key("Return")
        walk.expect_command("SetSignIn")
        walk.wait_for(f"{service}'s form going once signed in", lambda: not walk.find(name="signInButton"), wait=10)
        walk.wait_for(f"{service}'s tabs, or its wait for them", lambda: tab_marked(walk) or walk.find(**{"class": "ZQLoaderView"}),
                      wait=5)
        if service == SIGNED_OUT[-1]:
            # The stand-ins list nothing of it: the wait ends in words, with the tab it was for marked.
            walk.wait_for(f"{service} saying that no answer came", lambda: walk.find(name="noAnswerMessage"), wait=50)
            if not tab_marked(walk):
                raise WalkFailure(f"{service} says no answer came, with none of its tabs marked")
        walk.screen.shot(f"{walk.step_name}-{service}")
    choose(walk, "This Computer")
    walk.wait_for("this computer's library", lambda: any(t["text"] == "Songs" for t in walk.find(**{"class": "ZQTabBarItem"})),
                  wait=10)
    # The no-answer notices of the services that do not list anything in the stand-ins go first.
    if opened:
        collapse(walk)
