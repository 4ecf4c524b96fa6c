"""The returning user's start."""

from steps.common import restart_returning, step

ORDER = 0


@step("start", "the returning user's start: the main window shown with the stand-ins' speakers", needs=())
def start(walk):
    restart_returning(walk)
    walk.cpu("idle after start", 3, 10)
