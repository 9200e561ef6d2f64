#!/usr/bin/python3
"""Cuts the icon font down to the icons the page names.

Usage: subset-icons.py SOURCE.ttf OUTPUT.ttf < names.json

The icon font draws an icon for a ligature of its name's letters. Only the ligatures that spell
one of the given names are kept, with the glyphs they need; the variable font keeps its weight
axis (100 to 700) and is fixed at the page's other settings (FILL 0, GRAD 0, opsz 24). Names the
font does not have are printed on stderr, one per line, and the exit status is 2.
"""
import json
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer


def ligature_tables(font):
    """Every ligature substitution subtable of the font's GSUB, through extensions."""
    for lookup in font["GSUB"].table.LookupList.Lookup:
        for table in lookup.SubTable:
            if getattr(table, "LookupType", lookup.LookupType) == 7:
                table = table.ExtSubTable
            if table.LookupType == 4:
                yield table


def main():
    source, output = sys.argv[1], sys.argv[2]
    names = set(json.load(sys.stdin))
    font = TTFont(source)
    letters = {glyph: chr(code) for code, glyph in font.getBestCmap().items()}

    kept = set()
    found = set()
    for table in ligature_tables(font):
        for first, ligatures in list(table.ligatures.items()):
            wanted = []
            for ligature in ligatures:
                spelled = "".join(letters.get(glyph, "\0") for glyph in [first, *ligature.Component])
                if spelled in names:
                    wanted.append(ligature)
                    kept.add(ligature.LigGlyph)
                    found.add(spelled)
            if wanted:
                table.ligatures[first] = wanted
            else:
                del table.ligatures[first]

    missing = sorted(names - found)
    if missing:
        print("\n".join(missing), file=sys.stderr)
        sys.exit(2)

    characters = sorted({ord(c) for name in names for c in name})
    options = subset.Options()
    options.layout_features = ["rlig", "rclt", "liga"]
    options.notdef_outline = True
    options.name_IDs = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(glyphs=sorted(kept), unicodes=characters)
    subsetter.subset(font)

    font = instancer.instantiateVariableFont(font, {"FILL": 0, "GRAD": 0, "opsz": 24, "wght": (100, 700)})
    font.save(output)


main()
