"""The walk's steps. Each module of this package holds the steps of one part of the window and
says where it comes in the walk with ORDER (lower first); within a module steps run in the order
they are written. Every step names what it checks and also ends with the ping check and a
picture. A module registers its steps with @step from steps.common."""

import importlib
import os
import pkgutil

from steps.common import ALL, attached, choose, restart_returning  # noqa: F401 - the walk's way in


def _load():
    here = os.path.dirname(os.path.abspath(__file__))
    modules = []
    for info in pkgutil.iter_modules([here]):
        if info.name == "common":
            continue
        module = importlib.import_module(f"steps.{info.name}")
        modules.append((getattr(module, "ORDER", 50), info.name, module))
    # Modules register as they are imported; put the steps in walking order afterwards.
    rank = {name: (order, name) for order, name, _ in modules}
    ALL.sort(key=lambda s: (rank.get(s.module, (0, "")), s.index))


_load()
