"""Places the resource fonts and their licences in a directory: the two interface fonts taken from the
installed npm packages, and the colour emoji font taken from its Debian package.

The variable interface face comes as WOFF2 and is written out as plain TrueType (FreeType, fontconfig and
the page read it as such); the display face is a TrueType file already. Timestamps are kept as the
packages have them, so the same packages give the same bytes.

usage: place_fonts.py --node-modules DIR --emoji-font FILE --emoji-licence FILE --out DIR
"""
import argparse
import pathlib
import shutil

from fontTools.ttLib import TTFont

DM_SANS = "@fontsource-variable/dm-sans"
CORMORANT_GARAMOND = "@expo-google-fonts/cormorant-garamond"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--node-modules", required=True, type=pathlib.Path)
    parser.add_argument("--emoji-font", required=True, type=pathlib.Path)
    parser.add_argument("--emoji-licence", required=True, type=pathlib.Path)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)

    dm_sans = args.node_modules / DM_SANS
    # The latin subset with both axes (optical size and weight) of the upright face.
    face = TTFont(dm_sans / "files" / "dm-sans-latin-opsz-normal.woff2", recalcTimestamp=False)
    face.flavor = None
    face.save(args.out / "DMSans-Variable.ttf", reorderTables=True)
    shutil.copyfile(dm_sans / "LICENSE", args.out / "DMSans-Variable.LICENSE.txt")

    cormorant = args.node_modules / CORMORANT_GARAMOND
    shutil.copyfile(cormorant / "600SemiBold" / "CormorantGaramond_600SemiBold.ttf",
                    args.out / "CormorantGaramond-SemiBold.otf")
    shutil.copyfile(cormorant / "LICENSE_FONT", args.out / "CormorantGaramond-SemiBold.LICENSE.txt")

    shutil.copyfile(args.emoji_font, args.out / "NotoColorEmoji.ttf")
    shutil.copyfile(args.emoji_licence, args.out / "NotoColorEmoji.LICENSE.txt")


if __name__ == "__main__":
    main()
