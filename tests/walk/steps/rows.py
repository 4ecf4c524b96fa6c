"""The speaker rows of the speaker list."""

from steps.common import first_row, step

ORDER = 20


@step("row-surround", "a row's Surround opens the set-up, which takes clicks and closes by Escape")
def row_surround(walk):
    button, name = first_row(walk, "surroundButton")
    walk.open_and_escape("Stereo/Surround Setup", lambda: walk.click(button))
