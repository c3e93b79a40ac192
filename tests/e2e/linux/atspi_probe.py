#!/usr/bin/python3
"""Looks at the launcher's window through AT-SPI, as a screen reader does.

Usage (the session bus and the accessibility bus come from the environment):
  atspi_probe.py tree                 the frame and its children, one per line
  atspi_probe.py action NAME          does the first action of the child NAME
  atspi_probe.py image NAME           the child NAME as an image: its
                                      description, size and place on the
                                      screen (x,y), or "no image"
  atspi_probe.py focus-events SECONDS names of children that gain the focus
                                      while it listens, one per line; prints
                                      "listening" once it does

Every child line is: name, role, states, x,y,w,h, actions, description and
index in parent, separated by the unit separator (0x1f); the states and
actions are comma-separated and the extents are on the screen.
The first line is the application and the frame. Exits 3 when no launcher
is on the bus within 5 seconds.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

CAPTION = "Halvex Web Guard 2009"
# Fields may be empty, and a shell reading them would merge runs of tabs.
SEP = "\x1f"


def find_frame():
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            for frame in app:
                if frame is not None and frame.name == CAPTION and frame.getRole() == pyatspi.ROLE_FRAME:
                    return app, frame
        time.sleep(0.1)
    print("no launcher on the accessibility bus", file=sys.stderr)
    sys.exit(3)


def states(accessible):
    return ",".join(sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates()))


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return "%d,%d,%d,%d" % (box.x, box.y, box.width, box.height)


def actions(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return ""
    return ",".join(action.getName(i) for i in range(action.nActions))


def child_named(frame, name):
    for child in frame:
        if child.name == name:
            return child
    print("no child named %r" % name, file=sys.stderr)
    sys.exit(4)


def main():
    command = sys.argv[1]
    app, frame = find_frame()
    if command == "tree":
        print(SEP.join([app.name, app.getRoleName(), frame.name, frame.getRoleName(), states(frame),
                         extents(frame), str(frame.getIndexInParent())]))
        for child in frame:
            print(SEP.join([child.name, child.getRoleName(), states(child), extents(child), actions(child),
                             child.description, str(child.getIndexInParent())]))
    elif command == "action":
        if not child_named(frame, sys.argv[2]).queryAction().doAction(0):
            sys.exit(5)
    elif command == "image":
        try:
            image = child_named(frame, sys.argv[2]).queryImage()
        except NotImplementedError:
            print("no image")
            return
        width, height = image.getImageSize()
        x, y = image.getImagePosition(pyatspi.DESKTOP_COORDS)
        print(SEP.join([image.imageDescription, "%d,%d" % (width, height), "%d,%d" % (x, y)]))
    elif command == "focus-events":
        def on_event(event):
            if event.detail1 == 1 and event.source is not None:
                print(event.source.name, flush=True)

        pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused")
        # The listener is known to the application once the registry has
        # told it; a short wait covers that round trip.
        GLib.timeout_add(300, lambda: print("listening", flush=True) and False)
        GLib.timeout_add(int(float(sys.argv[2]) * 1000), pyatspi.Registry.stop)
        pyatspi.Registry.start()
    else:
        sys.exit(2)


if __name__ == "__main__":
    main()
