#!/usr/bin/env python3
"""Makes the brand palettes of this folder from the bead colour data set.

Usage: make_palettes.py [folder of the data set's CSV files]

Each CSV row is code,name,red,green,blue,contributor with 0-255 components.
Every palette entry is the symbol, the components as fractions of 255, the
name "code name" and, for a bead other than solid, its finish in brackets,
as the name gives it. Each palette starts with the range's title and, where
a published figure is at hand, its bead pitch and square board (SIZES).
Rows that cannot be right are left out and reported: a code listed twice,
and codes whose colours are exactly the same (no two beads of a range are).
Colours far from their names are looked for and reported, not left out (a
"White" darker than mid grey, a "Black" lighter than dark grey, a one-word
hue name more than 50 degrees off its hue): none of the ranges has one. The
glow beads measure paler than their names because that is how glow beads
look by day, so they stay. Prints the table of ranges, what was left out and
what looks far from its name.
"""

import colorsys
import csv
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DATA = os.path.join(HERE, "..", "..", "..", "shared", "corpus", "beadcolors")


def symbol_bytes():
    """The symbols in the order they are handed out: printable ASCII first
    (digits, small and capital letters, then signs), then Latin-1 letters and
    signs. Left out: the full stop (an empty peg in patterns), the blank (the
    gap of hex rows) and the comma (it separates the items of --only)."""
    ascii_signs = [c for c in range(0x21, 0x7F) if not chr(c).isalnum() and chr(c) not in ".,"]
    latin_letters = [c for c in range(0xC0, 0x100) if c not in (0xD7, 0xF7)]
    # The no-break space and the soft hyphen show as nothing; the lone
    # accents (diaeresis, macron, acute, cedilla) are easily missed, so last.
    accents = [0xA8, 0xAF, 0xB4, 0xB8]
    latin_signs = [c for c in range(0xA1, 0xC0) if c != 0xAD and c not in accents] + [0xD7, 0xF7] + accents
    digits = list(range(0x30, 0x3A))
    small = list(range(0x61, 0x7B))
    capital = list(range(0x41, 0x5B))
    return digits + small + capital + ascii_signs + latin_letters + latin_signs


# (palette, its title, CSV, which codes of the CSV it takes)
ARTKAL_S_EFFECTS = re.compile(r"^S[GLNPT]\d+$")
RANGES = [
    ("hama-midi", "Hama midi (5 mm)", "hama", None),
    ("hama-mini", "Hama mini (2.5 mm)", "hama_mini", None),
    ("hama-maxi", "Hama maxi (10 mm)", "hama_maxi", None),
    ("perler-midi", "Perler midi (5 mm)", "perler", None),
    ("perler-mini", "Perler mini (2.6 mm)", "perler_mini", None),
    ("nabbi-midi", "Nabbi midi (5 mm)", "nabbi", None),
    # 199 colours are more than the symbols: the effect beads get a palette of their own.
    ("artkal-s", "Artkal S (5 mm), solid colours", "artkal_s", lambda code: not ARTKAL_S_EFFECTS.match(code)),
    ("artkal-s-effects", "Artkal S (5 mm): glow, glitter, neon, pearl, transparent", "artkal_s",
     lambda code: bool(ARTKAL_S_EFFECTS.match(code))),
    ("artkal-r", "Artkal R (5 mm)", "artkal_r", None),
    ("artkal-a", "Artkal A", "artkal_a", None),
    ("artkal-c", "Artkal C", "artkal_c", None),
]

# Bead pitch in millimetres and pegs along the side of the range's common
# square board, each with where the figure comes from. Ranges without a
# published figure at hand state none and keep the guide's own defaults:
# Artkal A and C (their sizes are not in the data set), and the boards of
# Hama maxi, Perler mini, Nabbi and Artkal.
SIZES = {
    # Hama's midi beads are 5 mm and its large square pegboard has 29 x 29 pegs
    # (Hama's catalogue, item 234; the size every midi pattern is drawn for).
    "hama-midi": (5, 29),
    # Hama mini beads are 2.5 mm, on a square board of 48 x 48 pegs (Hama's
    # catalogue, mini pegboards).
    "hama-mini": (2.5, 48),
    # Hama maxi beads are 10 mm (Hama's catalogue, maxi beads for small hands).
    "hama-maxi": (10, None),
    # Perler beads are 5 mm and the large square pegboard 29 x 29 pegs (Perler's
    # product pages), the same grid as Hama midi.
    "perler-midi": (5, 29),
    # Perler mini beads are 2.6 mm (Perler's product pages).
    "perler-mini": (2.6, None),
    # Nabbi midi beads are 5 mm (Nabbi's product pages).
    "nabbi-midi": (5, None),
    # Artkal S and R are 5 mm beads (the data set's range notes).
    "artkal-s": (5, None),
    "artkal-s-effects": (5, None),
    "artkal-r": (5, None),
}

# Words of a bead name that give its finish, checked in this order; any
# other bead is solid (plain and pastel colours alike). A metal's name alone
# ("Gold", "Silver") is a metallic bead, within a longer name ("Silver Lake
# Blue", "Goldenrod") only a colour.
FINISH_WORDS = [
    ("glow", {"glow"}),
    ("glitter", {"glitter"}),
    ("pearl", {"pearl", "pearlescent"}),
    ("neon", {"neon", "fluorescent"}),
    ("translucent", {"transparent", "translucent", "clear"}),
    ("metallic", {"metallic"}),
]
METALS = {"gold", "silver", "bronze", "copper"}


def finish_of(name):
    words = re.findall(r"[a-z]+", name.lower())
    for finish, markers in FINISH_WORDS:
        if markers & set(words):
            return finish
    if len(words) == 1 and words[0] in METALS:
        return "metallic"
    return "solid"


# Ranges of one maker whose codes name the same bead share their symbols, so a
# pattern keeps its symbols from one size to another.
FAMILIES = [["hama-midi", "hama-mini", "hama-maxi"], ["perler-midi", "perler-mini"]]


# Hues of the one-word colour names, in degrees.
HUES = {"Red": 0, "Orange": 30, "Yellow": 55, "Green": 120, "Blue": 220, "Purple": 280, "Pink": 330}


def far_from_name(name, colour):
    """Why a measured colour cannot be what its name says, or None."""
    hue, lightness, saturation = colorsys.rgb_to_hls(*(v / 255 for v in colour))
    words = name.split()
    if words and words[-1] == "White" and lightness < 0.7:
        return "darker than a white"
    if words and words[-1] == "Black" and lightness > 0.3:
        return "lighter than a black"
    if len(words) == 1 and words[0] in HUES and saturation > 0.25:
        off = abs((hue * 360 - HUES[words[0]] + 180) % 360 - 180)
        if off > 50:
            return f"hue {round(hue * 360)} degrees, far from {words[0].lower()}"
    return None


def natural_key(code):
    return [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", code)]


def read_rows(path):
    with open(path, newline="", encoding="utf-8") as file:
        rows = [row for row in csv.reader(file) if row]
    for row in rows:
        if len(row) != 6:
            sys.exit(f"{path}: a row of {len(row)} fields: {row}")
    return [(row[0].strip(), row[1].strip(), tuple(int(v) for v in row[2:5])) for row in rows]


def kept_rows(rows):
    """The rows that can be right, and the reasons for the others."""
    codes, colours = {}, {}
    for code, _, colour in rows:
        codes[code] = codes.get(code, 0) + 1
        colours.setdefault(colour, []).append(code)
    kept, left_out = [], []
    for code, name, colour in rows:
        if codes[code] > 1:
            left_out.append((code, "listed more than once"))
        elif len(colours[colour]) > 1:
            others = ", ".join(c for c in colours[colour] if c != code)
            left_out.append((code, f"same colour as {others}"))
        else:
            kept.append((code, name, colour))
    return kept, left_out


def component(value):
    if value == 0:
        return "0.0"
    if value == 255:
        return "1.0"
    return f"{value / 255:.12f}".rstrip("0")


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_DATA
    symbols = symbol_bytes()
    palettes = {}
    report = []
    for palette, title, source, takes in RANGES:
        kept, left_out = kept_rows(read_rows(os.path.join(data, source + ".csv")))
        if takes:
            kept = [row for row in kept if takes(row[0])]
            left_out = [row for row in left_out if takes(row[0])]
        palettes[palette] = sorted(kept, key=lambda row: natural_key(row[0]))
        report.append((palette, title, source, len(kept), left_out))

    symbol_of = {}
    for members in FAMILIES + [[p] for p, *_ in RANGES if not any(p in f for f in FAMILIES)]:
        codes = sorted({row[0] for p in members for row in palettes[p]}, key=natural_key)
        if len(codes) > len(symbols):
            sys.exit(f"{', '.join(members)}: {len(codes)} colours, only {len(symbols)} symbols")
        for p in members:
            symbol_of[p] = dict(zip(codes, symbols))

    titles = {palette: title for palette, title, *_ in RANGES}
    for palette, rows in palettes.items():
        lines = [f"title: {titles[palette]}".encode("utf-8")]
        pitch, board = SIZES.get(palette, (None, None))
        if pitch:
            lines.append(f"pitch: {pitch} mm".encode("utf-8"))
        if board:
            lines.append(f"board: {board}".encode("utf-8"))
        for code, name, colour in rows:
            label = code if name in ("", code) else f"{code} {name}"
            finish = finish_of(name)
            if finish != "solid":
                label += f" [{finish}]"
            lines.append(bytes([symbol_of[palette][code]]) + " ".join(
                [""] + [component(v) for v in colour] + [label]).encode("utf-8"))
        with open(os.path.join(HERE, palette + ".txt"), "wb") as file:
            file.write(b"".join(line + b"\n" for line in lines))

    print("| Built-in name | Range | Colours | Pitch | Board |")
    print("|---|---|---|---|---|")
    for palette, title, source, count, _ in report:
        pitch, board = SIZES.get(palette, (None, None))
        print(f"| `brands/{palette}.txt` | {title} | {count} | {f'{pitch} mm' if pitch else ''} | "
              f"{f'{board} x {board}' if board else ''} |")
    print()
    for palette, title, source, count, left_out in report:
        for code, reason in left_out:
            print(f"{source}.csv {code}: left out of brands/{palette}.txt, {reason}")
    for palette, rows in palettes.items():
        for code, name, colour in rows:
            reason = far_from_name(name, colour)
            if reason:
                print(f"brands/{palette}.txt {code} {name}: kept, but {reason}")


if __name__ == "__main__":
    main()
