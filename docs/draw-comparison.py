#!/usr/bin/env python3
"""Draws the README's comparison of pattern modes: the sample picture and a
16 x 16 sprite drawn 4x, each turned into a pattern by default, with --sharp
and with --perceptual, and rendered with quilto show into small PNGs here.

Usage: docs/draw-comparison.py [path/to/quilto]   (default: build/quilto)
"""
import importlib.util
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
QUILTO = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "quilto")

SPRITE = [
    "................",
    ".....kkkkkk.....",
    "...kkrrrrwwkk...",
    "..krrrrrwwwwrk..",
    ".krwwrrrrwwrrrk.",
    ".kwwwwrrrrrrrrk.",
    "krwwwwrrrwwrrrrk",
    "krrwwrrrwwwwrrrk",
    "krrrrrrrwwwwrrrk",
    "kkrrkkkkkkkkrrkk",
    ".kkkssskksssskk.",
    "...kssskksssk...",
    "...ksssssssssk..",
    "...kkssssssskk..",
    ".....kkkkkkk....",
    "................",
]
COLOURS = {".": (120, 190, 235), "k": (30, 20, 20), "r": (215, 40, 40), "w": (250, 250, 245), "s": (240, 205, 160)}
FACTOR = 4

_spec = importlib.util.spec_from_file_location("draw_sample", os.path.join(HERE, "draw-sample.py"))
draw_sample = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(draw_sample)


def quilto(*arguments):
    subprocess.run([QUILTO, *arguments], check=True)


def main():
    side = len(SPRITE) * FACTOR
    sprite = os.path.join(HERE, "sprite.png")
    draw_sample.write_png(sprite, side, side, lambda x, y: COLOURS[SPRITE[y // FACTOR][x // FACTOR]])
    modes = {"default": [], "sharp": ["--sharp"], "perceptual": ["--perceptual"]}
    with tempfile.TemporaryDirectory() as work:
        for name, picture, board in (("sample", os.path.join(HERE, "sample.png"), "29"), ("sprite", sprite, "16")):
            for mode, options in modes.items():
                pattern = os.path.join(work, name + "-" + mode + ".txt")
                quilto("picture", picture, "palettes/hama.txt", pattern, "--pegboard", "square", board, *options)
                quilto("show", "palettes/hama.txt", pattern, os.path.join(HERE, name + "-" + mode + ".png"),
                       "-s", "4", "--background", "1", "1", "1")


main()
