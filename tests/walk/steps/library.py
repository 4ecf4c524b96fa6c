"""This computer's music library: its tabs, the songs' menu, and every road to Create playlist and
Add to playlist."""

import time

from robot import WalkFailure
from steps.common import step

ORDER = 60


def song_rows(walk):
    """The song table's name cells, waited for."""
    return walk.wait_for("songs listed in the library",
                         lambda: [i for i in walk.items(name="musicItemsTable") if i["column"] == 2 and i["text"] and i["shown"]],
                         wait=20)


def open_song_menu(walk, row=0):
    cell = song_rows(walk)[row]
    walk.click(cell)
    walk.click(cell, button=3, dx=20)
    return cell["text"]


def show_tab(walk, name):
    """Chooses the library tab `name`, moving the tab bar along by its arrows as needed."""
    for arrow in ("rightButton", "leftButton"):
        for _ in range(8):
            # The bar slides its tabs along; a tab is taken once it stands still.
            time.sleep(0.5)
            tabs = [t for t in walk.find(**{"class": "ZQTabBarItem"}) if t["text"] == name]
            if tabs:
                walk.click(tabs[0])
                walk.wait_for(f"the library tab '{name}' chosen",
                              lambda: any(t["checked"] for t in walk.find(**{"class": "ZQTabBarItem"})
                                          if t["text"] == name), wait=3)
                return
            buttons = [b for b in walk.find(name=arrow) if b["enabled"]]
            if not buttons:
                break
            walk.click(buttons[0])
    raise WalkFailure(f"the library has no tab '{name}'")


def playlist_rows(walk):
    return [i["text"] for i in walk.items(name="musicItemsTable") if i["text"]]


def show_my_playlists(walk):
    """The Playlists tab's list of the user's playlists (the tab opens on the kinds of playlist)."""
    show_tab(walk, "Playlists")
    kind = walk.show_item("musicItemsTable", "My playlists")
    walk.click(kind, double=True)


@step("song-menu-create-playlist", "the song menu's Add to playlist > Create playlist asks for a name "
      "and makes the playlist with the song")
def song_menu_create_playlist(walk):
    open_song_menu(walk, 1)
    walk.menu("Add to playlist", "Create playlist")
    window = walk.wait_window("Create playlist")
    time.sleep(0.5)
    # Ended at once when a closing menu ended every modal run.
    window = walk.shown_window("Create playlist") or window
    walk.check_window_shown(window)
    walk.check_focus_ring("playlistNameTextField")
    walk.check_tab_moves_ring()
    walk.screen.shot(f"{walk.step_name}-dialog")
    walk.screen.type("Walk list")
    walk.screen.key("Return")
    walk.check_closed(window)
    walk.check_main_acts()
    walk.wait_for("the notice 'Playlist created.'", lambda: walk.find(text="Playlist created."), wait=3)
    walk.wait_notices_gone()
    show_my_playlists(walk)
    # The row shows the name and the count of songs: the one from the menu.
    walk.wait_for("the playlist 'Walk list' listed with its song",
                  lambda: any(r.startswith("Walk list | 1 Song") for r in playlist_rows(walk)), wait=5)
