"""This computer's music library: its tabs, the songs' menu, and every road to Create playlist and
Add to playlist."""

import re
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


def show_library(walk):
    """This computer's library, by its row in the source list, unless it is shown."""
    if walk.find(**{"class": "ZQTabBarItem"}):
        return
    walk.click(walk.show_item("sourceTableView", "This Computer"))
    walk.wait_for("the library's tabs", lambda: walk.find(**{"class": "ZQTabBarItem"}), wait=8)


def show_tab(walk, name):
    """Chooses the library tab `name`, moving the tab bar along by its arrows as needed."""
    show_library(walk)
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
    """The Playlists tab's list of the user's playlists (the tab opens on the kinds of playlist,
    or where it was left)."""
    show_tab(walk, "Playlists")
    kinds = lambda: [i for i in walk.items(name="musicItemsTable") if i["text"] == "My playlists"]
    inside = lambda: walk.find(name="playlistTypeLabel", window="Quillmesh", text="My playlists")
    walk.wait_for("the Playlists tab's page", lambda: kinds() or inside(), wait=5)
    if kinds():
        walk.click(walk.show_item("musicItemsTable", "My playlists"), double=True)
    walk.wait_for("the list of my playlists", lambda: not kinds() and inside(), wait=5)


def tick_boxes(walk):
    """The song table's tick boxes, waited for, by row."""
    song_rows(walk)
    return {i["row"]: i for i in walk.items(name="musicItemsTable") if i["column"] == 0 and i["text"] in ("true", "false")}


def tick(walk, row, ticked=True):
    box = tick_boxes(walk)[row]
    if (box["text"] == "true") != ticked:
        walk.click(box)
    walk.wait_for(f"row {row} {'ticked' if ticked else 'not ticked'}",
                  lambda: (tick_boxes(walk)[row]["text"] == "true") == ticked, wait=3)


def untick_all(walk):
    for row, box in tick_boxes(walk).items():
        if box["text"] == "true":
            tick(walk, row, False)


def bar_button(walk, text):
    """The library bar's button `text` in the main window, or None."""
    found = [b for b in walk.find(text=text, window="Quillmesh") if b["class"] in ("QPushButton", "ZQCommonButton") and b["enabled"]]
    return found[0] if found else None


def check_no_sideways_bar(walk, view="musicItemsTable"):
    """The table's rows fit its width: no horizontal scroll bar over it, the last column whole."""
    table = walk.find_one(view, name=view, enabled=False)
    tx, ty, tw, th = table["rect"]
    for bar in walk.find(**{"class": "QScrollBar"}):
        x, y, w, h = bar["rect"]
        if w > h and tx <= x < tx + tw and ty <= y <= ty + th + h:
            raise WalkFailure(f"the table {view} shows a horizontal scroll bar")
    cells = [i for i in walk.items(name=view) if i["shown"] and i["text"]]
    if cells:
        last = max(cells, key=lambda i: i["column"])
        x, y, w, h = last["rect"]
        if x + w > tx + tw:
            raise WalkFailure(f"the last column of {view} runs past the table ({x + w} > {tx + tw})")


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


LIBRARY_TABS = ("Songs", "Albums", "Artists", "Genres", "Folders", "Playlists", "Favourites")


@step("library-tabs", "every library tab can be reached by the bar's arrows, is drawn whole and is chosen by a click")
def library_tabs(walk):
    for name in LIBRARY_TABS + tuple(reversed(LIBRARY_TABS[:-1])):
        show_tab(walk, name)
        tab = next(t for t in walk.find(**{"class": "ZQTabBarItem"}) if t["text"] == name)
        bar = walk.find_one("the tab bar", **{"class": "ZQTabBar"}, enabled=False)
        x, y, w, h = tab["rect"]
        bx, by, bw, bh = bar["rect"]
        if x < bx or x + w > bx + bw:
            raise WalkFailure(f"the tab '{name}' is cut by the bar ({x}..{x + w} in {bx}..{bx + bw})")
        # Its page is there: a list or a grid of its content.
        walk.wait_for(f"the page of '{name}'", lambda: walk.find(name="musicItemsTable")
                      or walk.items(name="musicItemsCollectionView"), wait=8)
    walk.screen.shot(f"{walk.step_name}-songs")
    check_no_sideways_bar(walk)


@step("library-tick-keeps-bar", "ticking a song shows the bar's play and playlist buttons without moving the table or the bar's buttons")
def library_tick_keeps_bar(walk):
    show_tab(walk, "Songs")
    untick_all(walk)
    create = walk.find_one("the bar's Create playlist", text="Create playlist", window="Quillmesh")
    first = song_rows(walk)[0]
    for ticked in (True, False):
        tick(walk, 0, ticked)
        time.sleep(0.3)
        for label in ("Play", "Add to queue", "Add to playlist"):
            if (bar_button(walk, label) is not None) != ticked:
                raise WalkFailure(f"the bar {'lacks' if ticked else 'still shows'} '{label}' with "
                                  f"{'a' if ticked else 'no'} song ticked")
        now = walk.find_one("the bar's Create playlist", text="Create playlist", window="Quillmesh")
        row = song_rows(walk)[0]
        if now["rect"] != create["rect"] or row["rect"][1] != first["rect"][1]:
            raise WalkFailure(f"a tick moved the bar or the table: Create playlist {create['rect']} -> {now['rect']}, "
                              f"first row at y {first['rect'][1]} -> {row['rect'][1]}")
        if ticked:
            walk.screen.shot(f"{walk.step_name}-ticked")


@step("library-ticks-survive-tabs", "ticks stay drawn and counted after another tab was shown")
def library_ticks_survive_tabs(walk):
    show_tab(walk, "Songs")
    untick_all(walk)
    tick(walk, 1)
    tick(walk, 2)
    show_tab(walk, "Albums")
    time.sleep(0.5)
    show_tab(walk, "Songs")
    walk.wait_for("the ticks of rows 1 and 2 drawn again",
                  lambda: [r for r, b in tick_boxes(walk).items() if b["text"] == "true"] == [1, 2], wait=5)
    if bar_button(walk, "Add to playlist") is None:
        raise WalkFailure("the bar lost Add to playlist though two songs are ticked")
    walk.screen.shot(f"{walk.step_name}-back")
    untick_all(walk)
    if bar_button(walk, "Add to playlist") is not None:
        raise WalkFailure("the bar still offers Add to playlist with nothing ticked")


@step("library-toolbar-create-playlist", "the bar's Create playlist asks for a name, goes by Escape or its cross, "
      "and makes the playlist on Return")
def library_toolbar_create_playlist(walk):
    show_tab(walk, "Songs")
    open_bar = lambda: walk.click(walk.find_one("the bar's Create playlist", text="Create playlist", window="Quillmesh"))
    walk.open_and_escape("Create playlist", open_bar)
    walk.open_and_escape("Create playlist", open_bar,
                         close=lambda window: walk.click_named("its cross", name="closeButton", window="Create playlist"))
    window = walk.open_window("Create playlist", open_bar)
    walk.screen.type("Bar list")
    walk.screen.key("Return")
    walk.check_closed(window)
    walk.wait_for("the notice 'Playlist created.'", lambda: walk.find(text="Playlist created."), wait=3)
    walk.wait_notices_gone()
    walk.check_main_acts()


@step("library-sheet", "the bar's Add to playlist pop-up goes by Escape or its cross, its Create playlist goes back "
      "by Escape and makes the playlist on Return, and a chosen playlist takes the songs")
def library_sheet(walk):
    show_tab(walk, "Songs")
    untick_all(walk)
    tick(walk, 3)
    open_sheet = lambda: walk.click(bar_button(walk, "Add to playlist"))
    walk.open_and_escape("Add to playlist", open_sheet)
    walk.open_and_escape("Add to playlist", open_sheet,
                         close=lambda window: walk.click_named("its cross", name="closeButton", window="Add to playlist"))
    open_sheet()
    window = walk.wait_window("Add to playlist")
    time.sleep(0.3)
    walk.click_named("the pop-up's Create playlist", name="playlistcreateBtn")
    walk.wait_for("the name field", lambda: walk.find(name="playlistNameTextField", window="Create playlist"), wait=3)
    walk.screen.shot(f"{walk.step_name}-name")
    walk.screen.key("Escape")
    walk.wait_for("the list of playlists again", lambda: walk.find(name="playlistSheetTable", window="Add to playlist"), wait=3)
    walk.click_named("the pop-up's Create playlist", name="playlistcreateBtn")
    walk.wait_for("the name field", lambda: walk.find(name="playlistNameTextField", window="Create playlist"), wait=3)
    walk.screen.type("Sheet list")
    walk.screen.key("Return")
    walk.check_closed(window)
    walk.wait_for("the notice 'Playlist created.'", lambda: walk.find(text="Playlist created."), wait=3)
    walk.wait_notices_gone()
    walk.check_main_acts()
    # A second song goes into the list by a double click on its row.
    untick_all(walk)
    tick(walk, 4)
    open_sheet()
    window = walk.wait_window("Add to playlist")
    time.sleep(0.3)
    row = walk.show_item("playlistSheetTable", next(i["text"] for i in walk.items(name="playlistSheetTable")
                                                    if i["text"].startswith("Sheet list")))
    # One song is one Song, not "1 Songs".
    if not re.search(r"\b1 Song\b(?!s)", row["text"]):
        raise WalkFailure(f"the pop-up's row counts its one song as '{row['text']}'")
    walk.click(row, double=True)
    walk.check_closed(window)
    walk.wait_for("the notice 'Added to your playlist.'", lambda: walk.find(text="Added to your playlist."), wait=3)
    walk.wait_notices_gone()
    untick_all(walk)
    show_my_playlists(walk)
    walk.wait_for("'Sheet list' listed with its two songs",
                  lambda: any(r.startswith("Sheet list | 2 Songs") for r in playlist_rows(walk)), wait=5)


def playlist_row(walk, name):
    return walk.wait_for(f"the playlist '{name}' listed",
                         lambda: [i for i in walk.items(name="musicItemsTable") if i["text"].startswith(name + " |")
                                  and i["shown"]], wait=5)[0]


@step("playlist-page", "the playlists page creates a playlist and asks for its songs, renames one (Escape keeps "
      "the name, Return takes the new one) and deletes one after asking")
def playlist_page(walk):
    show_my_playlists(walk)
    create = lambda: walk.click_named("the page's Create playlist", name="createPlaylistButton", window="Quillmesh",
                                      **{"class": "QPushButton"})
    walk.open_and_escape("Create playlist", create)
    window = walk.open_window("Create playlist", create)
    walk.screen.type("Page list")
    # Return names the playlist, and the window for its songs follows.
    songs = walk.open_window("Add songs", lambda: walk.screen.key("Return"))
    walk.check_closed(window)
    walk.screen.shot(f"{walk.step_name}-add-songs")
    # A song ticked there goes into the new playlist on OK. The window opens on the kinds of song.
    kind = walk.wait_for("the kinds of song to add", lambda: [i for i in walk.items() if i["window"] == songs["title"]
                                                              and i["text"] == "Songs" and i["shown"]], wait=10)[0]
    walk.click(kind, double=True)
    box = walk.wait_for("the songs to add", lambda: [i for i in walk.items() if i["window"] == songs["title"]
                                                      and i["column"] == 0 and i["text"] == "false" and i["shown"]], wait=10)[0]
    walk.click(box)
    walk.click_named("Add songs' OK", name="okButton", window=songs["title"])
    walk.check_closed(songs)
    walk.check_main_acts()
    walk.wait_for("'Page list' listed with its one Song",
                  lambda: any(re.match(r"Page list \| 1 Song( |$)", r) for r in playlist_rows(walk)), wait=5)

    def rename_menu():
        row = playlist_row(walk, "Page list")
        walk.click(row)
        walk.click(row, button=3, dx=20)
        walk.menu("Edit Name")

    walk.open_and_escape("Edit Name", rename_menu)
    playlist_row(walk, "Page list")
    window = walk.open_window("Edit Name", rename_menu)
    walk.screen.type("Renamed list")
    walk.screen.key("Return")
    walk.check_closed(window)
    playlist_row(walk, "Renamed list")
    if any(r.startswith("Page list |") for r in playlist_rows(walk)):
        raise WalkFailure("the renamed playlist is listed under its old name too")
    walk.check_main_acts()

    row = playlist_row(walk, "Renamed list")
    walk.click(row)
    walk.click(row, button=3, dx=20)
    question = walk.open_window("Delete", lambda: walk.menu("Delete"))
    walk.click_named("the question's Yes", text="Yes", window=question["title"])
    walk.check_closed(question)
    walk.wait_for("'Renamed list' gone", lambda: not any(r.startswith("Renamed list |") for r in playlist_rows(walk)), wait=5)
    walk.check_main_acts()


@step("media-server-pages", "another server's folder page offers no road into this computer's playlists, and its "
      "columns fit the pane")
def media_server_pages(walk):
    nas = walk.show_item("sourceTableView", "Demo NAS")
    walk.click(nas)
    music = walk.show_item("itemsTable", "Music", wait=15)
    walk.click(music, double=True)
    rows = walk.wait_for("the server's songs listed",
                         lambda: [i for i in walk.items(name="musicItemsTable") if i["column"] == 2 and i["text"] and i["shown"]],
                         wait=15)
    walk.screen.shot(f"{walk.step_name}-music")
    check_no_sideways_bar(walk)
    if bar_button(walk, "Create playlist") is not None:
        raise WalkFailure("the server's page offers Create playlist, which would keep its songs as this computer's")
    walk.click(rows[0])
    walk.click(rows[0], button=3, dx=20)
    entry = walk.wait_for("the song menu", lambda: [a for a in walk.find(**{"class": "QAction"}) if a["text"] == "Add to playlist"], wait=3)
    if entry[0]["enabled"]:
        raise WalkFailure("the server's song menu offers Add to playlist")
    walk.screen.key("Escape")
    time.sleep(0.3)
    walk.check_main_acts()
    show_library(walk)
