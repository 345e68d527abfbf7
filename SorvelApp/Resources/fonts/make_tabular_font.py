#!/usr/bin/python3
"""Derives the app's equal-width-digit face from one Inter face: the characters that Inter's `tnum`
feature substitutes are mapped straight to their tabular glyphs, and the family is renamed so the
result never stands in for Inter itself. Usage: make_tabular_font.py SOURCE.otf DESTINATION.otf FAMILY"""

import sys

from fontTools.ttLib import TTFont


def tabular_substitutions(font):
    gsub = font["GSUB"].table
    mapping = {}
    for record in gsub.FeatureList.FeatureRecord:
        if record.FeatureTag != "tnum":
            continue
        for index in record.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            for table in lookup.SubTable:
                if lookup.LookupType == 7:  # extension
                    table = table.ExtSubTable
                mapping.update(getattr(table, "mapping", {}) or {})
    return mapping


def rename(font, family):
    style = font["name"].getDebugName(17) or font["name"].getDebugName(2) or "Regular"
    postscript = (family + "-" + style).replace(" ", "")
    for record in font["name"].names:
        if record.nameID in (1, 16):
            record.string = family
        elif record.nameID == 4:
            record.string = family + " " + style
        elif record.nameID == 6:
            record.string = postscript
        elif record.nameID == 3:
            record.string = postscript
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FamilyName = family
        top.FullName = family + " " + style


def main(source, destination, family):
    font = TTFont(source)
    substitutions = tabular_substitutions(font)
    if not substitutions:
        sys.exit("no tabular figures in " + source)
    for table in font["cmap"].tables:
        for code, glyph in list(table.cmap.items()):
            if glyph in substitutions:
                table.cmap[code] = substitutions[glyph]
    rename(font, family)
    font.save(destination)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
