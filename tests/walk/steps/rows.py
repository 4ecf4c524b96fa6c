"""The speaker rows of the speaker list: rename, volume, mute, input, group, equaliser, surround."""

import time

from robot import WalkFailure, run
from steps.common import first_row, step

ORDER = 20


def shown_row_control(walk, name, control):
    for field in walk.find(name="textField", under="ZQSpeakerCell"):
        if field["text"] != name:
            continue
        for found in walk.find(name=control, under="ZQSpeakerCell"):
            if found["underRect"] == field["underRect"]:
                return found
    return None


def row_control(walk, name, control):
    """The control `control` (object name) of the row of speaker `name`, the list scrolled by the
    wheel to it as a person does (the rows come in the bar's order, which the user chooses)."""
    view = walk.find_one("the speaker list", name="speakerListTableView", enabled=False)
    vx, vy, vw, vh = view["rect"]

    def whole():
        found = shown_row_control(walk, name, control)
        x, y, w, h = found["rect"] if found else (0, 0, 0, 0)
        return found if found and vy <= y and y + h <= vy + vh else None

    found = whole()
    if found:
        return found
    walk.screen.move(*walk.centre(view))
    for wheel in ["5"] * 12 + ["4"] * 24:
        run("xdotool", "click", wheel)
        time.sleep(0.1)
        found = whole()
        if found:
            return found
    raise WalkFailure(f"the row of '{name}' shows no {control}")


def row_name(walk, with_button="surroundButton"):
    return first_row(walk, with_button)[1]


@step("row-rename", "a row's rename takes a typed name with Return, the speaker hears SetSpkName and the "
      "row shows the new name; renamed back the same way")
def row_rename(walk):
    name = row_name(walk, "editButton")
    for new, old in (("Walk Den", name), (name, "Walk Den")):
        walk.click(row_control(walk, old, "editButton"))
        walk.wait_for("the name field taking the keys",
                      lambda: walk.ask("focus")["focus"].get("name") == "textField", wait=3)
        walk.screen.key("ctrl+a")
        walk.screen.type(new)
        walk.screen.key("Return")
        walk.expect_command("SetSpkName", name)  # the stand-ins log under their first names
        walk.wait_for(f"the row showing '{new}'",
                      lambda: any(f["text"] == new for f in walk.find(name="textField", under="ZQSpeakerCell")), wait=5)
        walk.stand_ins.mark()


@step("row-volume-mute", "a click on a row's volume slider sends SetVolume; its mute button sends SetMute, "
      "and again to unmute")
def row_volume_mute(walk):
    name = row_name(walk, "volumeControl")
    slider = row_control(walk, name, "volumeControl")
    before = slider["value"]
    walk.click(slider, dx=slider["rect"][2] * 3 // 4)
    walk.expect_command("SetVolume", name)
    walk.wait_for("the slider moving", lambda: row_control(walk, name, "volumeControl")["value"] != before, wait=3)
    for state in ("on", "off"):
        walk.stand_ins.mark()
        walk.click(row_control(walk, name, "muteButton"))
        walk.expect_command(f'name="mute" val="{state}"', name)


def ring_blue(colour):
    r, g, b = colour
    return b > 190 and r < 130 and 100 < g < 200


def wheel_across(colours):
    """Where a line of `colours` crosses the round volume knob: a short white run with the knob's
    blue ring close on both sides. None when it crosses none."""
    run_start = None
    for i, (r, g, b) in enumerate(colours + [(0, 0, 0)]):
        white = min(r, g, b) > 225
        if white and run_start is None:
            run_start = i
        elif not white and run_start is not None:
            length = i - run_start
            before = colours[max(0, run_start - 3):run_start]
            after = colours[i:i + 3]
            if 3 <= length <= 14 and any(ring_blue(c) for c in before) and any(ring_blue(c) for c in after):
                return run_start + length // 2
            run_start = None
    return None


@step("row-volume-knob", "a row's volume slider shows the round knob (white in a blue ring), and a press "
      "beside it moves it there and sends SetVolume")
def row_volume_knob(walk):
    name = row_name(walk, "volumeControl")

    def knob_at():
        slider = row_control(walk, name, "volumeControl")
        x, y, w, h = slider["rect"]
        found = wheel_across(walk.screen.line(x, y + h // 2, w))
        return None if found is None else x + found

    first = walk.wait_for("the round knob on the row's volume slider", knob_at, wait=3)
    slider = row_control(walk, name, "volumeControl")
    x, y, w, h = slider["rect"]
    target = x + w // 4 if first > x + w // 2 else x + w * 3 // 4
    walk.stand_ins.mark()
    walk.screen.click(target, y + h // 2)
    walk.expect_command("SetVolume", name)
    walk.wait_for("the knob moving to the press",
                  lambda: (lambda k: k is not None and abs(k - target) <= 6)(knob_at()), wait=3)
    walk.screen.shot(f"{walk.step_name}-moved")
    # Back where it was.
    walk.stand_ins.mark()
    walk.screen.click(first, y + h // 2)
    walk.expect_command("SetVolume", name)
    walk.wait_for("the knob back", lambda: (lambda k: k is not None and abs(k - first) <= 6)(knob_at()), wait=3)


@step("row-source", "a row's Source opens the input chooser, which takes a click; Change sends SetFunc and "
      "closes it; opened again, Escape closes it")
def row_source(walk):
    name = row_name(walk, "sourceButton")
    title = f"{name} sources"
    window = walk.open_window(title, lambda: walk.click(row_control(walk, name, "sourceButton")))
    wifi = walk.wait_for("the chooser's Wi-Fi row",
                         lambda: [i for i in walk.items(name="sourcesTableView") if i["text"].startswith("Wi-Fi")])
    walk.click(wifi[0])
    walk.click_named("the chooser's Change", name="changeButton")
    walk.expect_command("SetFunc", name)
    walk.check_closed(window)
    walk.check_main_acts()
    walk.open_and_escape(title, lambda: walk.click(row_control(walk, name, "sourceButton")))


@step("row-group", "a row's Group opens the group pop-over with the other speakers, which takes a click and "
      "closes by Escape")
def row_group(walk):
    name = row_name(walk, "groupButton")

    def opened():
        walk.click(row_control(walk, name, "groupButton"))
        walk.wait_for("the group pop-over listing speakers",
                      lambda: walk.find(name="mainSpeakerName", text=name), wait=5)

    popover = None
    opened()
    for w in walk.windows():
        if w["name"] == "groupBtnPopover":
            popover = w
    if popover is None:
        raise WalkFailure("the group pop-over is not among the windows")
    walk.check_window_shown(popover)
    walk.screen.shot(f"{walk.step_name}-popover")
    walk.screen.key("Escape")
    walk.check_closed(popover)
    walk.check_main_acts()


@step("row-equaliser", "a row's EQ opens the equaliser, which takes a click; a bass dragged up and saved is "
      "sent (SetEQBass) and shown again at the next opening (its Save sends the same value)")
def row_equaliser(walk):
    name = row_name(walk, "eqButton")
    title = f"Equalizer ({name})"

    def open_equaliser():
        walk.click(row_control(walk, name, "eqButton"))
        window = walk.wait_window(title)
        time.sleep(0.3)
        return walk.shown_window(title) or window

    def save():
        walk.stand_ins.mark()
        walk.click_named("the equaliser's Save", name="saveButton")
        line = walk.expect_command("SetEQBass", name)
        return line.split('name="eqbass" val="', 1)[1].split('"', 1)[0]

    window = open_equaliser()
    walk.check_window_shown(window)
    bass = walk.find_one("the bass slider", name="bassSlider")
    x, y, w, h = bass["rect"]
    # The knob from the middle (0) three quarters of the way to the right end.
    walk.screen.drag((x + w // 2, y + h // 2), (x + w * 7 // 8, y + h // 2))
    walk.screen.shot(f"{walk.step_name}-raised")
    saved = save()
    if saved in ("", "0"):
        raise WalkFailure(f"the bass dragged up was saved as {saved!r}")
    walk.check_closed(window)
    walk.check_main_acts()
    window = open_equaliser()
    walk.screen.shot(f"{walk.step_name}-reopened")
    again = save()
    if again != saved:
        raise WalkFailure(f"the equaliser reopened at bass {again}, not at the {saved} saved")
    walk.check_closed(window)
    walk.check_main_acts()
    # Back to flat, as the walk found it.
    window = open_equaliser()
    walk.click_named("the equaliser's Reset", name="resetButton")
    if save() != "0":
        raise WalkFailure("Reset and Save did not send a flat bass")
    walk.check_closed(window)


@step("row-surround", "a row's Surround opens the set-up, which takes clicks and closes by Escape")
def row_surround(walk):
    button, name = first_row(walk, "surroundButton")
    walk.open_and_escape("Stereo/Surround Setup", lambda: walk.click(button))


def surround_popover(walk):
    return walk.wait_for("the set-up's pop-over",
                         lambda: next((w for w in walk.windows() if w["name"] == "surroundBtnPopover"), None))


def next_button(walk):
    return walk.find_one("the set-up's Next", name="nextButton", enabled=False)


@step("row-surround-done", "a row's Surround: a disabled Next says which place is empty; a speaker dragged "
      "there enables it; Next, then Done sends the pair (SetMultichGroupMain, SetMultichGroupSub) and ends "
      "once the list shows the group; the group row's Ungroup takes it apart again (SetUngroup)")
def row_surround_done(walk):
    button, name = first_row(walk, "surroundButton")
    speaker = name  # the stand-ins log under their whole names
    walk.stand_ins.mark()
    walk.click(button)
    popover = surround_popover(walk)
    hint = walk.find_one("the line beside a disabled Next", name="nextHint", enabled=False)
    if next_button(walk)["enabled"] or "Front Right" not in hint["text"]:
        raise WalkFailure(f"with Front Right empty Next is enabled={next_button(walk)['enabled']} and the line "
                          f"says '{hint['text']}'")
    walk.screen.shot(f"{walk.step_name}-hint")
    walk.click(next_button(walk))
    if walk.find(name="doneButton"):
        raise WalkFailure("a disabled Next went on to the test page")
    image = walk.find_one("a speaker in the set-up's strip", **{"class": "ZQSpeakerItemView"})
    place = walk.find_one("the Front Right place", name="nestView", under="nestFrContainer", enabled=False)
    walk.screen.drag(walk.centre(image), walk.centre(place))
    walk.wait_for("Next enabled, its line gone",
                  lambda: next_button(walk)["enabled"] and not walk.find(name="nextHint"), wait=5)
    walk.click(next_button(walk))
    done = walk.find_one("the test page's Done", name="doneButton")
    walk.click(done)
    walk.expect_command("SetMultichGroupMain", speaker)
    walk.expect_command("SetMultichGroupSub")
    walk.check_closed(popover, wait=15)
    walk.wait_for("the list showing the pair", lambda: walk.find(name="ZQSpeakerMultichannelCell"), wait=5)
    walk.screen.shot(f"{walk.step_name}-pair")
    walk.check_main_acts()
    # As the walk found it: the group row's Ungroup.
    walk.stand_ins.mark()
    walk.click(walk.find_one("the pair's Ungroup", name="ungroupButton", under="ZQSpeakerMultichannelCell"))
    walk.expect_command("SetUngroup", speaker)
    walk.wait_for("the pair's speakers listed apart again", lambda: not walk.find(name="ZQSpeakerMultichannelCell"),
                  wait=8)
