"""Generates every picture under art/ (see art/README.md)."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import poster  # noqa: E402
import button  # noqa: E402
import exit_tab  # noqa: E402
import icons  # noqa: E402


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    art = os.path.join(root, "art")
    for d in ("form", os.path.join("medium", "Lumar")):
        os.makedirs(os.path.join(art, d), exist_ok=True)
    only = sys.argv[2:] or ["poster", "button", "exit", "icons"]
    with tempfile.TemporaryDirectory() as tmp:
        # Every picture of the window at 1x and, drawn at its own size, at 2x.
        for k in (1, 2):
            final = poster.build(art, tmp, k)
            if "button" in only:
                button.build(art, tmp, final, k)
            if "exit" in only:
                exit_tab.build(art, tmp, k)
        if "icons" in only:
            icons.build(art, tmp)


if __name__ == "__main__":
    main()
