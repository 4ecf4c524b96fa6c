"""The player pane: its transport, the busy indicator of a play that waits for the speaker, and
its Group, Surround, Equalizer, more and mute buttons."""

from robot import WalkFailure
from steps.common import step

ORDER = 30

# What the turning busy indicator may cost, in per cent of a core, over the program's idle.
SPINNER_CPU_BOUND = 8


def bar_titles(walk):
    return [t for t in walk.find(name="titleLabel", under="ZQCustomSpeakerButton")]


def select_speaker(walk, name):
    """Selects the speaker `name` by its button in the speaker bar, or by the bar's More menu."""
    titles = [t for t in bar_titles(walk) if t["text"] == name]
    if titles:
        walk.click(titles[0])
    else:
        walk.click_named("the speaker bar's More", name="moreButton")
        walk.click(walk.find_one(f"'{name}' in the More menu", text=name, **{"class": "QAction"}))
    walk.wait_for(f"the speaker bar showing '{name}'", lambda: any(t["text"] == name for t in bar_titles(walk)), wait=5)


def choose_source(walk, name):
    """Chooses `name` in the source list, scrolled to as a person does."""
    walk.click(walk.show_item("sourceTableView", name))


def back_to_library(walk):
    """The library of this computer, where the walk starts and its later steps expect it."""
    choose_source(walk, "This Computer")
    walk.wait_for("the library's songs", lambda: walk.items(name="musicItemsTable"), wait=8)


def play_station(walk, speaker, station="Jazz24"):
    """Plays a TuneIn preset on the selected speaker, as a person does: TuneIn, then the tile."""
    choose_source(walk, "TuneIn")
    view = walk.wait_for(f"a tile '{station}'",
                         lambda: next((i["view"] for i in walk.items() if i["text"] == station), None))
    tile = walk.show_item(view, station)
    walk.click(tile, double=True)
    walk.expect_command("SetPlayPreset", speaker)
    walk.wait_for(f"the player showing '{station}'",
                  lambda: walk.find(name="songsTitle", text=station), wait=5)


def spinners(walk):
    return [s for s in walk.find(**{"class": "ZQLoadingImageView"})
            if s["rect"][1] > walk.find_one("the player", name="playPauseBtn", enabled=False)["rect"][1] - 40]


def busy_indicator_gone(walk):
    walk.wait_for("the busy indicator going once the speaker answers",
                  lambda: not walk.find(**{"class": "ZQLoadingImageView"}), wait=15)


@step("player-spinner", "the player's play/pause takes a click, turns the busy indicator while the "
      "speaker is slow to answer, at a few per cent of a core, and shows the button again on the answer")
def player_spinner(walk):
    select_speaker(walk, "Kitchen")
    play_station(walk, "Kitchen")
    button = walk.find_one("the player's play/pause", name="playPauseBtn")
    walk.click(button)
    walk.expect_command("SetPlaybackControl", "Kitchen")
    walk.wait_for("the player's busy indicator turning", lambda: walk.find(**{"class": "ZQLoadingImageView"}), wait=3)
    walk.screen.shot(f"{walk.step_name}-turning")
    walk.cpu("while the player's busy indicator turns", 3, SPINNER_CPU_BOUND)
    if not walk.find(**{"class": "ZQLoadingImageView"}):
        raise WalkFailure("the busy indicator stopped before the speaker answered: the CPU was sampled without it")
    busy_indicator_gone(walk)
    walk.find_one("the player's play/pause shown again", name="playPauseBtn")
    back_to_library(walk)


@step("player-live-station", "a live station played from its tile (no length) shows no time bar and no "
      "00:00:00 times in the player")
def player_live_station(walk):
    select_speaker(walk, "Kitchen")
    play_station(walk, "Kitchen")
    # The player settles on what the speaker reports; the time bar must not come with it.
    walk.wait_for("the speaker's report", lambda: walk.find(name="artist", contains="Live"), wait=5)
    shown = walk.find(name="timeBar") + walk.find(name="playtime") + walk.find(name="songLength")
    if shown:
        raise WalkFailure("a live station shows its time: " + ", ".join(f"{s['name']} '{s['text']}'" for s in shown))
    back_to_library(walk)


def choose_input(walk, speaker, starts_with):
    """Chooses the input whose row starts with `starts_with` in the speaker row's input chooser."""
    from steps.rows import row_control
    title = f"{speaker} sources"
    walk.click(row_control(walk, speaker, "sourceButton"))
    window = walk.wait_window(title)
    row = walk.wait_for(f"the chooser's row '{starts_with}'",
                        lambda: [i for i in walk.items(name="sourcesTableView") if i["text"].startswith(starts_with)])
    walk.click(row[0])
    walk.stand_ins.mark()
    walk.click_named("the chooser's Change", name="changeButton")
    walk.expect_command("SetFunc", speaker)
    walk.check_closed(window)


@step("player-tv-input", "on TV SoundConnect the speaker's row and the player say the same of the input "
      "(the status after the row's input name is the player's title); back on Wi-Fi afterwards")
def player_tv_input(walk):
    from steps.rows import row_control
    speaker = "TV Soundbar"
    select_speaker(walk, speaker)
    choose_input(walk, speaker, "TV SoundConnect")

    def both():
        try:
            line = row_control(walk, speaker, "connectionSourceTitle")["text"]
        except WalkFailure:
            return None
        titles = walk.find(name="songsTitle")
        return (line, titles[0]["text"]) if titles and line.startswith("TV SoundConnect") else None

    line, title = walk.wait_for("the row and the player showing TV SoundConnect", both, wait=8)
    walk.screen.shot(f"{walk.step_name}-tv")
    status = line.split(": ", 1)[1] if ": " in line else ""
    if status != title:
        raise WalkFailure(f"the row says '{line}' while the player says '{title}'")
    choose_input(walk, speaker, "Wi-Fi")
    walk.wait_for("the row back on Wi-Fi",
                  lambda: not walk.find(name="connectionSourceTitle", contains="TV SoundConnect"), wait=8)
    walk.check_main_acts()


def player_button(walk, name):
    return walk.find_one(f"the player's {name}", name=name)


@step("player-group", "the player's Group opens the group pop-over of the selected speaker, which takes a "
      "click and closes by Escape")
def player_group(walk):
    select_speaker(walk, "Kitchen")
    walk.click(player_button(walk, "groupBtn"))
    walk.wait_for("the group pop-over listing speakers",
                  lambda: walk.find(name="mainSpeakerName", text="Kitchen"), wait=5)
    popover = walk.wait_for("the group pop-over among the windows",
                            lambda: next((w for w in walk.windows() if w["name"] == "groupBtnPopover"), None))
    walk.check_window_shown(popover)
    walk.screen.shot(f"{walk.step_name}-popover")
    walk.screen.key("Escape")
    walk.check_closed(popover)
    walk.check_main_acts()


@step("player-surround", "the player's Surround opens the set-up, which takes clicks and closes by Escape")
def player_surround(walk):
    walk.open_and_escape("Stereo/Surround Setup", lambda: walk.click(player_button(walk, "surroundBtn")))


@step("player-equalizer", "the player's Equalizer opens the speaker settings on the equaliser page, which "
      "takes a click and closes by Escape")
def player_equalizer(walk):
    walk.open_and_escape("Equalizer", lambda: walk.click(player_button(walk, "Equalizer")))


@step("player-mute", "the player's mute sends SetMute to the selected speaker, and again to unmute")
def player_mute(walk):
    select_speaker(walk, "Kitchen")
    for state in ("on", "off"):
        walk.stand_ins.mark()
        walk.click(player_button(walk, "muteBtn"))
        walk.expect_command(f'name="mute" val="{state}"', "Kitchen")


@step("player-next-previous", "the player's Next and Previous reach the speaker: on a TuneIn station Next "
      "skips (SetSkipCurrentTrack; a station has no Previous); on a USB stick Next and Previous send "
      "SetUsbTrickMode next and previous; back on Wi-Fi afterwards")
def player_next_previous(walk):
    select_speaker(walk, "Kitchen")
    play_station(walk, "Kitchen")
    walk.stand_ins.mark()
    walk.click(player_button(walk, "nextSongBtn"))
    walk.expect_command("SetSkipCurrentTrack", "Kitchen")
    busy_indicator_gone(walk)
    back_to_library(walk)
    speaker = "TV Soundbar"
    select_speaker(walk, speaker)
    choose_input(walk, speaker, "USB")
    for button, mode in (("nextSongBtn", "next"), ("previousSongBtn", "previous")):
        walk.stand_ins.mark()
        walk.click(player_button(walk, button))
        walk.expect_command(f'SetUsbTrickMode</name><p type="str" name="trickmode" val="{mode}"', speaker)
        busy_indicator_gone(walk)
    walk.screen.shot(f"{walk.step_name}-usb")
    choose_input(walk, speaker, "Wi-Fi")
    walk.wait_for("the row back on Wi-Fi", lambda: not walk.find(name="connectionSourceTitle", contains="USB"), wait=8)
    back_to_library(walk)
    walk.check_main_acts()
