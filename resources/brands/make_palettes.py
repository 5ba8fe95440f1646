#!/usr/bin/env python3
"""Makes the brand palettes of this folder from the bead colour data set.

Usage: make_palettes.py [folder of the data set's CSV files]

Each CSV row is code,name,red,green,blue,contributor with 0-255 components.
Every palette entry is the symbol, the components as fractions of 255 and the
name "code name". Rows that cannot be right are left out and reported: a code
listed twice, and codes whose colours are exactly the same (no two beads of
a range are). Prints the table of ranges and what was left out.
"""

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


# (palette, range shown in the README, CSV, which codes of the CSV it takes)
ARTKAL_S_EFFECTS = re.compile(r"^S[GLNPT]\d+$")
RANGES = [
    ("hama-midi", "Hama Midi (5 mm)", "hama", None),
    ("hama-mini", "Hama Mini (2.5 mm)", "hama_mini", None),
    ("hama-maxi", "Hama Maxi (10 mm)", "hama_maxi", None),
    ("perler-midi", "Perler", "perler", None),
    ("perler-mini", "Perler Mini", "perler_mini", None),
    ("nabbi-midi", "Nabbi", "nabbi", None),
    # 199 colours are more than the symbols: the effect beads get a palette of their own.
    ("artkal-s", "Artkal S (5 mm), solid colours", "artkal_s", lambda code: not ARTKAL_S_EFFECTS.match(code)),
    ("artkal-s-effects", "Artkal S (5 mm): glow, glitter, neon, pearl, transparent", "artkal_s",
     lambda code: bool(ARTKAL_S_EFFECTS.match(code))),
    ("artkal-r", "Artkal R (5 mm)", "artkal_r", None),
    ("artkal-a", "Artkal A", "artkal_a", None),
    ("artkal-c", "Artkal C", "artkal_c", None),
]

# Ranges of one maker whose codes name the same bead share their symbols, so a
# pattern keeps its symbols from one size to another.
FAMILIES = [["hama-midi", "hama-mini", "hama-maxi"], ["perler-midi", "perler-mini"]]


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

    for palette, rows in palettes.items():
        lines = []
        for code, name, colour in rows:
            label = code if name in ("", code) else f"{code} {name}"
            lines.append(bytes([symbol_of[palette][code]]) + " ".join(
                [""] + [component(v) for v in colour] + [label]).encode("utf-8"))
        with open(os.path.join(HERE, palette + ".txt"), "wb") as file:
            file.write(b"".join(line + b"\n" for line in lines))

    print("| Built-in name | Range | Colours |")
    print("|---|---|---|")
    for palette, title, source, count, _ in report:
        print(f"| `brands/{palette}.txt` | {title} | {count} |")
    print()
    for palette, title, source, count, left_out in report:
        for code, reason in left_out:
            print(f"{source}.csv {code}: left out of brands/{palette}.txt, {reason}")


if __name__ == "__main__":
    main()
