"""The Clock and Settings menus a step deeper: the alarm editor's station chooser waiting for a
station that never comes, Network Status with a speaker that never reported and a Refresh nobody
answers, and the sleep timer's switch and OK. Waits end with words; nothing is left set."""

import contextlib
import os
import time

from robot import WalkFailure
from steps.common import step
from steps.menus import choose, menu_window

ORDER = 15


@contextlib.contextmanager
def unanswered(walk, *commands):
    """While it lasts, the stand-ins hear `commands` but leave them unanswered (scripts/walk
    gives them the file; what it held before comes back after)."""
    path = os.path.join(os.path.dirname(walk.args.stand_ins_log), "stand-ins.unanswered")
    try:
        with open(path) as f:
            before = f.read()
    except OSError:
        before = ""
    with open(path, "w") as f:
        f.write(before + "".join(f"{c}\n" for c in commands))
    try:
        yield
    finally:
        with open(path, "w") as f:
            f.write(before)


def text_of(walk, name, window):
    found = [f for f in walk.find(name=name, window=window) if f["kind"] == "widget"]
    return found[0]["text"] if found else None


def wait_text(walk, what, name, window, contains, wait=8.0):
    return walk.wait_for(f"{what} ('{contains}')",
                         lambda: (lambda t: t if t and contains in t else None)(text_of(walk, name, window)), wait)


# Clock > Alarm > Add Alarm > Station ------------------------------------------------------------

STATION_WAIT_S = 15


@step("alarm-station-wait", "Clock > Alarm > Add Alarm: the station chooser asks the speaker for a station "
      "it never gives, says that it waits, ends the wait with words and the way on; Escape closes the "
      "chooser and the editor, and no alarm is added")
def alarm_station_wait(walk):
    with unanswered(walk, "GetStationData"):
        choose(walk, "Clock", "Alarm")
        alarms = walk.wait_window("Alarm")
        walk.click_named("Add Alarm", name="addButton", window="Alarm")
        editor = walk.wait_window("Add Alarm")
        walk.check_window_shown(editor)
        walk.click_named("the editor's station button", name="stationButton", window="Add Alarm")
        # By its name: the editor shows "Station" too, as a caption.
        walk.wait_for("the station chooser", lambda: walk.window(name="ZQAlarmStationsController"))
        time.sleep(0.3)
        chooser = walk.window(name="ZQAlarmStationsController")
        walk.check_window_shown(chooser)
        if chooser["title"] != "Station":
            raise WalkFailure(f"the station chooser is titled '{chooser['title']}'")
        walk.expect_command("BrowseMainTuneIn")
        # A folder opens on a double click; a station is chosen by one.
        folder = walk.show_item("contentTableView", "Local Radio")
        walk.click(folder, double=True)
        walk.expect_command("GetSelectRadioListTuneIn")
        # A station's row shows its title over its line.
        station = walk.wait_for("the station 'Local Radio 1' listed",
                                lambda: [i for i in walk.items(name="contentTableView")
                                         if i["text"].startswith("Local Radio 1") and i["shown"]])[0]
        walk.click(station)
        walk.expect_command("GetStationData")
        wait_text(walk, "the chooser saying that it waits for the station", "statusLabel", "Station",
                  "Asking the speaker", wait=3)
        walk.screen.shot(f"{walk.step_name}-waiting")
        if not walk.find(name="okButton", window="Station", enabled=False) or \
                any(f["enabled"] for f in walk.find(name="okButton", window="Station")):
            raise WalkFailure("the chooser's OK is enabled while no station is in hand")
        wait_text(walk, "the chooser ending its wait with words", "statusLabel", "Station",
                  "did not answer", wait=STATION_WAIT_S + 10)
        said = text_of(walk, "statusLabel", "Station")
        if "again" not in said:
            raise WalkFailure(f"the chooser's wait ended with '{said}', which names no way on")
        walk.screen.shot(f"{walk.step_name}-no-station")
        walk.screen.key("Escape")
        walk.check_closed(chooser)
        walk.check_window_shown(walk.shown_window("Add Alarm") or editor)
        walk.screen.key("Escape")
        walk.check_closed(editor)
        walk.check_window_shown(walk.shown_window("Alarm") or alarms)
        wait_text(walk, "the alarm list still saying that none is set", "noAlarmsText", "Alarm", "larm", wait=3)
        walk.screen.key("Escape")
        walk.check_closed(alarms)
        walk.check_main_acts()
    if walk.stand_ins.heard("SetAlarmInfo"):
        raise WalkFailure("the editor's Cancel still sent an alarm: " + walk.stand_ins.heard("SetAlarmInfo"))


# Settings > Device Settings > Network Status ------------------------------------------------------

# How long Network Status waits for any speaker before it says that none answered.
NETWORK_WAIT_S = 45


def network_row_warnings(walk):
    """The names of the rows that show the weak-signal warning."""
    rows = [f for f in walk.find(name="apName", window="Network Status") if f["kind"] == "widget"]
    warned = []
    for button in walk.find(name="warningButton", window="Network Status"):
        if button["kind"] != "widget":
            continue
        by = button["rect"][1] + button["rect"][3] // 2
        for row in rows:
            if abs(row["rect"][1] + row["rect"][3] // 2 - by) <= 30:
                warned.append(row["text"])
    return warned


@step("network-status-waits", "Settings > Network Status: the Garage, which never reports its network, shows "
      "no weak-signal warning; a Refresh nobody answers shows its wait and ends it with words")
def network_status_waits(walk):
    def check(window):
        walk.wait_for("the Garage's row", lambda: walk.find(name="apName", text="Garage", window="Network Status"))
        warned = network_row_warnings(walk)
        if warned:
            raise WalkFailure(f"rows warn of a weak signal: {warned} (the Garage never reported a level)")
        with unanswered(walk, "GetApInfo"):
            walk.stand_ins.mark()
            walk.click_named("Refresh", name="networkStatusRefreshButton", window="Network Status")
            walk.expect_command("GetApInfo")
            walk.wait_for("the page showing that it waits", lambda: walk.find(**{"class": "ZQLoaderView"}), wait=3)
            walk.screen.shot(f"{walk.step_name}-waiting")
            wait_text(walk, "Network Status saying that no speaker answered", "networkStatusNote", "Network Status",
                      "No speaker answered", wait=NETWORK_WAIT_S + 15)
            said = text_of(walk, "networkStatusNote", "Network Status")
            if "Refresh" not in said:
                raise WalkFailure(f"the wait ended with '{said}', which names no way on")
            walk.wait_for("the wait's image going", lambda: not walk.find(**{"class": "ZQLoaderView"}), wait=3)
            walk.screen.shot(f"{walk.step_name}-no-answer")
        # Answered again: the words go.
        walk.stand_ins.mark()
        walk.click_named("Refresh", name="networkStatusRefreshButton", window="Network Status")
        walk.expect_command("GetApInfo")
        walk.wait_for("the note going once speakers answered",
                      lambda: not text_of(walk, "networkStatusNote", "Network Status"), wait=10)
        if network_row_warnings(walk):
            raise WalkFailure(f"rows warn of a weak signal after a Refresh: {network_row_warnings(walk)}")
        walk.screen.key("Escape")
    menu_window(walk, ("Settings", "Device Settings", "Network Status"), "Network Status", close=check)


# Clock > Sleep Timer --------------------------------------------------------------------------------

# How long the page waits for the speaker's answer to OK.
SLEEP_WAIT_S = 15


def button_pixels(walk, name):
    button = walk.find_one(name, name=name, window="Sleep Timer", enabled=False)
    x, y, w, h = button["rect"]
    return walk.screen.line(x + 2, y + h // 2, w - 4)


def send_sleep_timer(walk, what, name, word):
    """A click on `what` sends SetSleepTimer with `word` (start, off) in it."""
    walk.stand_ins.mark()
    walk.click_named(what, name=name, window="Sleep Timer")
    walk.expect_command("SetSleepTimer")
    line = walk.stand_ins.heard("SetSleepTimer")
    if word not in line:
        raise WalkFailure(f"{what} sent {line}, without '{word}'")


@step("sleep-timer-switch-and-ok", "Clock > Sleep Timer: with the switch off the page says so and OK is faded "
      "and sends nothing; switched on, OK unanswered ends its wait with words, OK answered starts the "
      "timer and the page shows the time left; switched off again, the timer goes")
def sleep_timer_switch_and_ok(walk):
    def check(window):
        status = "sleepTimerStatus"
        wait_text(walk, "the page saying that the timer is off", status, "Sleep Timer", "The timer is off")
        ok = walk.find_one("the sleep timer's OK", name="sleepStartButton", window="Sleep Timer", enabled=False)
        if ok["enabled"]:
            raise WalkFailure("OK is enabled while the switch is off")
        faded = button_pixels(walk, "sleepStartButton")
        walk.click(ok)
        time.sleep(0.5)
        if walk.stand_ins.heard("SetSleepTimer"):
            raise WalkFailure("OK sent a sleep timer with the switch off")
        wait_text(walk, "the page still saying that the timer is off", status, "Sleep Timer", "The timer is off", wait=1)
        walk.click_named("the sleep timer's switch", name="slider", window="Sleep Timer")
        wait_text(walk, "the page saying what OK does", status, "Sleep Timer", "click OK to start")
        ok = walk.wait_for("OK enabled with the switch on",
                           lambda: walk.find(name="sleepStartButton", window="Sleep Timer", enabled=True), wait=3)[0]
        time.sleep(0.3)
        if button_pixels(walk, "sleepStartButton") == faded:
            raise WalkFailure("OK is drawn the same off as on: a click on it seems to do nothing")
        # A speaker that does not answer: the page says that it waits, then that none came.
        with unanswered(walk, "SetSleepTimer"):
            walk.click(ok)
            walk.expect_command("SetSleepTimer")
            wait_text(walk, "the page saying that it waits for the speaker", status, "Sleep Timer",
                      "Asking the speaker", wait=3)
            walk.screen.shot(f"{walk.step_name}-waiting")
            said = wait_text(walk, "the page ending its wait with words", status, "Sleep Timer",
                             "did not answer", wait=SLEEP_WAIT_S + 10)
            if "OK" not in said:
                raise WalkFailure(f"the wait ended with '{said}', which names no way on")
        send_sleep_timer(walk, "the sleep timer's OK", "sleepStartButton", "start")
        said = wait_text(walk, "the page showing the time left", status, "Sleep Timer", "Running:")
        if "min left" not in said and "under a minute" not in said:
            raise WalkFailure(f"the running timer reads '{said}', without its time left")
        walk.screen.shot(f"{walk.step_name}-running")
        # Off again: the timer goes, and the page says so.
        send_sleep_timer(walk, "the sleep timer's switch", "slider", "off")
        wait_text(walk, "the page saying that the timer is off again", status, "Sleep Timer", "The timer is off")
        walk.screen.key("Escape")
    menu_window(walk, ("Clock", "Sleep Timer"), "Sleep Timer", close=check)
