#!/usr/bin/env python3
"""Finds where a picture's top-left corner lies in a screenshot.

Usage: find_in_shot.py SHOT.rgb WIDTH HEIGHT PICTURE.rgb PICTURE_WIDTH

Both files are raw 8-bit RGB (ImageMagick's rgb: format). A row of the
picture (32 pixels from its second row) is looked for byte for byte in the
shot; the match is then confirmed on a few more rows. Prints "X Y", or
nothing with status 1 when the picture is not on the screen.
"""
import sys


def main():
    shot_path, width, height, picture_path, picture_width = sys.argv[1:6]
    width, height, picture_width = int(width), int(height), int(picture_width)
    shot = open(shot_path, "rb").read()
    picture = open(picture_path, "rb").read()
    row = lambda data, w, y, x, n: data[(y * w + x) * 3:(y * w + x + n) * 3]
    needle = row(picture, picture_width, 1, 8, 32)
    start = 0
    while True:
        at = shot.find(needle, start)
        if at < 0:
            return 1
        start = at + 1
        if at % 3:
            continue
        x = (at // 3) % width - 8
        y = (at // 3) // width - 1
        if x < 0 or y < 0:
            continue
        if all(row(shot, width, y + r, x, 64) == row(picture, picture_width, r, 0, 64)
               for r in (0, 5, 40, 100)
               if y + r < height):
            print(x, y)
            return 0


if __name__ == "__main__":
    sys.exit(main())
