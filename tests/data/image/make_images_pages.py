#!/usr/bin/python3
"""Makes icons of several entries and TIFFs of several pages as the usual tools write them, and
the raw RGBA reference of the entry or page the engine's loader shows (the first), decoded by
ImageMagick, beside each (<name>.rgba, top row first).

Run once from anywhere with Debian's python3-pil, imagemagick and libtiff-tools installed; the
results are committed, so the tests never need these tools:
    /usr/bin/python3 tests/data/image/make_images_pages.py

Icons: ImageMagick's `convert` joining three pictures of 48, 32 and 16 pixels (largest first and
smallest first, 32-bit and 16-colour entries), and Pillow's ICO writer with sizes= (PNG entries,
and BMP entries where Pillow offers them). TIFFs: a grey page and a colour page (or a colour page
and a grey one) joined by tiffcp and by ImageMagick, with the common compressions, in strips and
in tiles, with the samples of a page together or in separate planes. Every page and entry is a
different picture, so that a loader that mixes them shows pixels that are not the reference's.
"""
import os
import subprocess
import tempfile

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
PREFIX = "pages_"


def pattern(w, h, seed, alpha):
    """A picture whose every pixel differs from its neighbours', with some transparent pixels."""
    im = Image.new("RGBA", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            a = 255
            if alpha and (x + y) % 7 == 0:
                a = 0
            elif alpha and x == y:
                a = 128
            px[x, y] = ((x * 37 + seed * 50) % 256, (y * 53 + seed * 90) % 256, ((x ^ y) * 29 + seed * 11) % 256, a)
    return im


def run(args):
    subprocess.run(args, check=True)


def reference(name):
    """Writes NAME.rgba: ImageMagick's top-down 8-bit RGBA of the file's first entry or page."""
    out = os.path.join(HERE, name)
    run(["/usr/bin/convert", out + "[0]", "-depth", "8", "rgba:" + out + ".rgba"])


def make_icons(tmp):
    sources = {}
    for size in (48, 32, 16):
        sources[size] = os.path.join(tmp, "icon%d.png" % size)
        pattern(size, size, size, True).save(sources[size])
    big_first = [sources[48], sources[32], sources[16]]
    small_first = [sources[16], sources[32], sources[48]]
    icons = {
        "im_48_32_16.ico": ["/usr/bin/convert"] + big_first,
        "im_16_32_48.ico": ["/usr/bin/convert"] + small_first,
        "im_16_colours.ico": ["/usr/bin/convert"] + big_first + ["-colors", "16", "-type", "Palette"],
    }
    for name, args in icons.items():
        run(args + [os.path.join(HERE, PREFIX + name)])
        reference(PREFIX + name)
    src = pattern(48, 48, 5, True)
    sizes = [(16, 16), (32, 32), (48, 48)]
    src.save(os.path.join(HERE, PREFIX + "pil_16_32_48.ico"), sizes=sizes)
    reference(PREFIX + "pil_16_32_48.ico")
    src.save(os.path.join(HERE, PREFIX + "pil_bmp_16_32_48.ico"), sizes=sizes, bitmap_format="bmp")
    reference(PREFIX + "pil_bmp_16_32_48.ico")


def make_tiffs(tmp):
    grey = os.path.join(tmp, "grey.tif")
    colour = os.path.join(tmp, "colour.tif")
    colour_alpha = os.path.join(tmp, "colour_alpha.tif")
    pattern(32, 24, 1, False).convert("L").save(grey)
    pattern(40, 20, 2, False).convert("RGB").save(colour)
    pattern(24, 16, 3, True).save(colour_alpha)
    grey_png = os.path.join(tmp, "grey.png")
    colour_png = os.path.join(tmp, "colour.png")
    Image.open(grey).save(grey_png)
    Image.open(colour).save(colour_png)

    # tiffcp joining a grey page and a colour page, each compression in strips of 16 rows (JPEG's
    # colour pages want a multiple of 16); WebP takes colour pages only, so it joins two of them.
    for codec in ["none", "lzw", "lzw:2", "zip", "packbits", "jpeg", "lzma", "zstd:2"]:
        name = PREFIX + "tiffcp_grey_colour_%s.tif" % codec.replace(":", "_p")
        run(["tiffcp", "-c", codec, "-r", "16", grey, colour, os.path.join(HERE, name)])
        reference(name)
    for codec in ["webp", "webp:p100"]:  # p100: lossless
        name = PREFIX + "tiffcp_colour_alpha_%s.tif" % codec.replace(":", "_")
        run(["tiffcp", "-c", codec, "-r", "5", colour, colour_alpha, os.path.join(HERE, name)])
        reference(name)
    # The colour page first; in tiles of 16 x 16; in separate planes; a page with alpha first.
    cases = {
        "tiffcp_colour_grey_lzw.tif": ["-c", "lzw", colour, grey],
        "tiffcp_tiles_grey_colour_zip.tif": ["-c", "zip", "-t", "-w", "16", "-l", "16", grey, colour],
        "tiffcp_tiles_colour_grey_lzma.tif": ["-c", "lzma", "-t", "-w", "16", "-l", "16", colour, grey],
        "tiffcp_separate_colour_grey_zstd.tif": ["-c", "zstd", "-p", "separate", "-r", "4", colour, grey],
        "tiffcp_separate_alpha_colour_none.tif": ["-c", "none", "-p", "separate", colour_alpha, colour],
    }
    for name, args in cases.items():
        run(["tiffcp"] + args + [os.path.join(HERE, PREFIX + name)])
        reference(PREFIX + name)

    # ImageMagick's multi-page TIFF of the same two pages.
    for compress in ["None", "LZW", "Zip", "RLE", "JPEG", "LZMA", "Zstd"]:
        name = PREFIX + "im_grey_colour_%s.tif" % compress.lower()
        run(["/usr/bin/convert", grey_png, colour_png, "-compress", compress, os.path.join(HERE, name)])
        reference(name)
    im_cases = {
        "im_colour_grey_tiles_lzw.tif": [colour_png, grey_png, "-compress", "LZW", "-define", "tiff:tile-geometry=16x16"],
        "im_colour_grey_planes_zip.tif": [colour_png, grey_png, "-compress", "Zip", "-interlace", "Plane"],
        "im_colour_colour_webp.tif": [colour_png, colour_png, "-compress", "WebP"],
    }
    for name, args in im_cases.items():
        run(["/usr/bin/convert"] + args + [os.path.join(HERE, PREFIX + name)])
        reference(PREFIX + name)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        make_icons(tmp)
        make_tiffs(tmp)


if __name__ == "__main__":
    main()
