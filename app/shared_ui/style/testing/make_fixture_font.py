"""Writes a tiny TrueType font for the font tests: one glyph, optional variation axes and named instances.

usage: make_fixture_font.py OUT --family NAME --postscript NAME
                            [--axis TAG:MIN:DEFAULT:MAX ...] [--instance POSTSCRIPT:TAG=VALUE,TAG=VALUE ...]
"""
import argparse

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--family", required=True)
    parser.add_argument("--postscript", required=True)
    parser.add_argument("--axis", action="append", default=[])
    parser.add_argument("--instance", action="append", default=[])
    args = parser.parse_args()

    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder([".notdef", "A"])
    builder.setupCharacterMap({ord("A"): "A"})
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0))
    pen.lineTo((500, 0))
    pen.lineTo((250, 700))
    pen.closePath()
    builder.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "A": pen.glyph()})
    builder.setupHorizontalMetrics({".notdef": (500, 0), "A": (500, 0)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": args.family, "styleName": "Regular", "psName": args.postscript})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    builder.setupPost()
    if args.axis:
        axes = []
        for axis in args.axis:
            tag, minimum, default, maximum = axis.split(":")
            axes.append((tag, float(minimum), float(default), float(maximum), tag))
        instances = []
        for instance in args.instance:
            name, coordinates = instance.split(":", 1)
            location = {tag: default for tag, _, default, _, _ in axes}
            location.update({tag: float(value) for tag, value in (c.split("=") for c in coordinates.split(","))})
            instances.append({"location": location, "stylename": name.split("_")[-1], "postscriptfontname": name})
        builder.setupFvar(axes, instances)
        builder.setupGvar({})
    builder.save(args.out)


if __name__ == "__main__":
    main()
