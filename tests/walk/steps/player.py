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
    walk.wait_for(f"the speaker list showing '{name}' selected",
                  lambda: any(f["text"] == name for f in walk.find(name="textField", under="ZQSpeakerCell")), wait=5)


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
    tile = walk.show_item("PresetCollectionItem", station)
    walk.click(tile, double=True)
    walk.expect_command("SetPlayPreset", speaker)
    walk.wait_for(f"the player showing '{station}'",
                  lambda: walk.find(name="songsTitle", text=station), wait=5)


def spinners(walk):
    return [s for s in walk.find(**{"class": "ZQLoadingImageView"})
            if s["rect"][1] > walk.find_one("the player", name="playPauseBtn", enabled=False)["rect"][1] - 40]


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
    walk.wait_for("the busy indicator going once the speaker answers",
                  lambda: not walk.find(**{"class": "ZQLoadingImageView"}), wait=15)
    walk.find_one("the player's play/pause shown again", name="playPauseBtn")
    back_to_library(walk)
