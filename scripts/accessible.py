#!/usr/bin/python3
"""Finds a control of a running program by its accessible name through the desktop's
accessibility bus (AT-SPI), as a screen reader would, and presses or prints it.

Usage: accessible.py APPLICATION press NAME   presses the shown control of that name
       accessible.py APPLICATION wait NAME    waits until a control of that name is shown
Waits up to 15 s for the control. Needs the session's AT-SPI bus (at-spi-bus-launcher) and the
program started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def shown_control(node, name):
    """The first control below node, depth first, that is on screen and has that name."""
    try:
        if node.get_name() == name and node.get_state_set().contains(Atspi.StateType.SHOWING):
            return node
        children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except GLib.Error:
        return None  # gone while we looked
    for child in children:
        if child is not None:
            found = shown_control(child, name)
            if found is not None:
                return found
    return None


def find(application, name, seconds=15.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == application:
                found = shown_control(app, name)
                if found is not None:
                    return found
        time.sleep(0.2)
    return None


def main(argv):
    if len(argv) != 4 or argv[2] not in ("press", "wait"):
        print(__doc__, file=sys.stderr)
        return 2
    application, command, name = argv[1:]
    control = find(application, name)
    if control is None:
        print(f"{application}: no control named '{name}' on screen", file=sys.stderr)
        return 1
    if command == "press":
        control.do_action(0)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
