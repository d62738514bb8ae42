#!/usr/bin/python3
"""Makes the animations of gif_tools/ as ImageMagick (`convert`) and Pillow write them, each beside
its source frames: NAME.gif and NAME.png, the frames stacked from top to bottom as 8-bit RGBA.

Run once from anywhere with Debian's python3 (python3-pil) and imagemagick installed; the output
is committed. The frames differ in how many colours they hold (2 to 150), so that writers give
them colour tables of their own of 2 to 256 entries, or one table for all when asked to. Each
file is read back by ImageMagick (`-coalesce`), and a file whose frames are not its source frames
(a transparent pixel matches any transparent pixel) stops the script: the table of a test then
holds only files whose writer drew exactly what it was given.
"""

import os
import subprocess
import tempfile

from PIL import Image, ImageDraw

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gif_tools")
CONVERT = "/usr/bin/convert"
W, H, FRAMES = 48, 32, 6
CLEAR = (0, 0, 0, 0)
PAPER = (250, 250, 240, 255)


def boxes(draw, frame, count, seed):
    """`count` boxes of 4 x 3 pixels, each of a colour of its own."""
    for k in range(count):
        x = (k * 7 + frame * 3 + seed) % (W - 4)
        y = (k * 5 + frame * 2 + seed) % (H - 3)
        draw.rectangle([x, y, x + 3, y + 2], fill=((k * 37 + frame * 11 + seed) % 256, (k * 91 + seed) % 256,
                                                    (255 - k * 13) % 256, 255))


# Frames of 2, 3, 12, 40, 150 and 5 colours with the background: 206 colours in all, so that one
# table can hold every frame.
COUNTS = [1, 2, 11, 39, 149, 4]


def varied(frame, background):
    image = Image.new("RGBA", (W, H), background)
    boxes(ImageDraw.Draw(image), frame, COUNTS[frame], 0)
    return image


def moving(frame):
    """A bar and a disc on a transparent screen, moving and changing colour from frame to frame."""
    image = Image.new("RGBA", (W, H), CLEAR)
    draw = ImageDraw.Draw(image)
    draw.rectangle([4 + frame * 4, 3 + frame * 2, 14 + frame * 4, 12 + frame * 2], fill=(200, 30 * frame, 60, 255))
    draw.ellipse([24, 8, 38, 22], fill=(30 * frame, 220 - 20 * frame, 90 + 10 * frame, 255))
    return image


def growing(frame):
    """Boxes on a transparent screen, each frame keeping the boxes of the frames before it and
    adding six of new colours: what frames that are never disposed of can show."""
    image = Image.new("RGBA", (W, H), CLEAR)
    draw = ImageDraw.Draw(image)
    for f in range(frame + 1):
        boxes(draw, f, 6, 17 * f)
    return image


def sprite_frames(background):
    """A picture, then a disc at four places over it: the frames that sprites restored to the
    picture show. `background` None gives the discs on a transparent screen."""
    frames = []
    for k in range(4):
        image = background.copy() if background else Image.new("RGBA", (W, H), CLEAR)
        image.alpha_composite(sprite(k), (4 + k * 9, 3 + k * 5))
        frames.append(image)
    return frames


def sprite(k):
    image = Image.new("RGBA", (8, 8), CLEAR)
    ImageDraw.Draw(image).ellipse([0, 0, 7, 7], fill=(255, k * 60, 0, 255))
    return image


def scene():
    image = Image.new("RGBA", (W, H), (20, 90, 160, 255))
    ImageDraw.Draw(image).rectangle([5, 5, 40, 25], fill=(200, 200, 50, 255))
    return image


def cleared_sprites(first):
    """Blue squares of 10 x 10 at three places over the picture `first` on 64 x 48: the first is
    cleared ("restore to background") once it has been shown, the others stay. Returns the
    ImageMagick arguments and the frames a viewer shows, in which the cleared square is
    transparent and everything else the first picture left stays."""
    arguments = ["-dispose", "none", first, "-dispose", "background"]
    frames = [first]
    screen = first.copy()
    for k, (x, y) in enumerate([(5, 5), (30, 20), (45, 30)]):
        if k == 1:
            arguments += ["-dispose", "none"]
        arguments += ["-page", "64x48+%d+%d" % (x, y), Image.new("RGBA", (10, 10), (0, 0, 255, 255))]
        screen.paste((0, 0, 255, 255), (x, y, x + 10, y + 10))
        frames.append(screen.copy())
        if k == 0:
            screen.paste(CLEAR, (x, y, x + 10, y + 10))
    return arguments, frames


def cleared_then_restored(first):
    """Over the picture `first` on 64 x 48: a blue square shown and then cleared ("restore to
    background"), a green one that overlaps where it was, shown and then taken back ("restore to
    previous"), and a yellow one that stays. What the green one takes back is the screen as it was
    just before it was drawn: the blue square's area cleared. Returns the ImageMagick arguments and
    the frames a viewer shows."""
    arguments = ["-dispose", "none", first]
    frames = [first]
    screen = first.copy()
    for k, (x, y, colour, dispose) in enumerate([(5, 8, (0, 0, 255, 255), "background"),
                                                  (10, 12, (0, 200, 0, 255), "previous"),
                                                  (40, 30, (255, 220, 0, 255), "none")]):
        arguments += ["-dispose", dispose, "-page", "64x48+%d+%d" % (x, y), Image.new("RGBA", (10, 10), colour)]
        before = screen.copy()
        screen.paste(colour, (x, y, x + 10, y + 10))
        frames.append(screen.copy())
        if dispose == "background":
            screen.paste(CLEAR, (x, y, x + 10, y + 10))
        elif dispose == "previous":
            screen = before
    return arguments, frames


def coalesced(path, count, width, height):
    raw = subprocess.run([CONVERT, path, "-coalesce", "-depth", "8", "rgba:-"], capture_output=True,
                         check=True).stdout
    size = width * height * 4
    if len(raw) != size * count:
        raise SystemExit("%s: %d frames read back, %d written" % (path, len(raw) // size, count))
    return [raw[i * size:(i + 1) * size] for i in range(count)]


def same(a, b):
    return all(a[i:i + 4] == b[i:i + 4] or (a[i + 3] == 0 and b[i + 3] == 0) for i in range(0, len(a), 4))


def save(name, frames):
    """Checks NAME.gif against its source frames and writes them as NAME.png."""
    path = os.path.join(HERE, name + ".gif")
    width, height = frames[0].size
    for i, (back, source) in enumerate(zip(coalesced(path, len(frames), width, height), frames)):
        if not same(back, source.tobytes()):
            raise SystemExit("%s: frame %d is not its source" % (name, i))
    strip = Image.new("RGBA", (width, height * len(frames)))
    for i, frame in enumerate(frames):
        strip.paste(frame, (0, height * i))
    strip.save(os.path.join(HERE, name + ".png"), optimize=True)


def magick(name, arguments):
    """Has ImageMagick write NAME.gif from the arguments, in which a picture stands for itself
    (written to a PNG file in a temporary folder)."""
    with tempfile.TemporaryDirectory() as folder:
        line = [CONVERT, "-delay", "10"]
        for argument in arguments:
            if isinstance(argument, Image.Image):
                path = os.path.join(folder, "%d.png" % len(line))
                argument.save(path)
                argument = path
            line.append(argument)
        subprocess.run(line + [os.path.join(HERE, name + ".gif")], check=True)


def pillow(name, frames, source=None, **options):
    frames[0].save(os.path.join(HERE, name + ".gif"), save_all=True, append_images=frames[1:], duration=70,
                   **options)
    save(name, source or frames)


def main():
    os.makedirs(HERE, exist_ok=True)
    opaque = [varied(i, PAPER) for i in range(FRAMES)]
    clear = [varied(i, CLEAR) for i in range(FRAMES)]
    move = [moving(i) for i in range(FRAMES)]
    grow = [growing(i) for i in range(FRAMES)]

    # ImageMagick: a table for each frame unless +map asks for one for all; the layer optimizers
    # crop frames to what changes and choose their disposals.
    for name, frames, before, after in [
            ("im_local_tables", opaque, [], []),
            ("im_one_table", opaque, [], ["+map"]),
            ("im_optimize", opaque, [], ["-layers", "optimize"]),
            ("im_optimize_plus", opaque, [], ["-layers", "OptimizePlus"]),
            ("im_optimize_transparency", opaque, [], ["-layers", "OptimizeTransparency"]),
            ("im_dispose_none", grow, ["-dispose", "none"], []),
            ("im_dispose_background", clear, ["-dispose", "background"], []),
            ("im_dispose_previous", clear, ["-dispose", "previous"], []),
            ("im_interlaced", clear, ["-dispose", "background"], ["-interlace", "line"]),
            ("im_optimize_moving", move, ["-dispose", "background"], ["-layers", "optimize"])]:
        magick(name, before + frames + after)
        save(name, frames)

    # Sprites of 8 x 8 restored to what was shown before them, over a picture, and on a
    # transparent screen without a frame that covers it.
    places = ["+%d+%d" % (4 + k * 9, 3 + k * 5) for k in range(4)]
    back = scene()
    sprites = sum((["-page", places[k], sprite(k)] for k in range(4)), [])
    magick("im_sprites_previous", ["-dispose", "none", back, "-dispose", "previous"] + sprites)
    save("im_sprites_previous", [back] + sprite_frames(back))
    loose = sum((["-page", "%dx%d%s" % (W, H, places[k]), sprite(k)] for k in range(4)), [])
    magick("im_loose_sprites_previous", ["-dispose", "previous"] + loose)
    save("im_loose_sprites_previous", sprite_frames(None))

    # A square cleared after it was shown, over an opaque picture (red: the plain colour its
    # writer names) and over a transparent screen on which the first frame drew a shape that the
    # square partly covers: the clear takes only the square's area. A table for each frame
    # (composed in 24-bit colour) or one for all (+map), interlaced too.
    red = Image.new("RGBA", (64, 48), (255, 0, 0, 255))
    shape = Image.new("RGBA", (64, 48), CLEAR)
    ImageDraw.Draw(shape).rectangle([2, 10, 24, 20], fill=(0, 160, 60, 255))
    for name, first, after in [("im_cleared_sprite", red, []),
                               ("im_cleared_sprite_one_table", red, ["+map"]),
                               ("im_cleared_sprite_interlaced", red, ["-interlace", "line"]),
                               ("im_cleared_shape", shape, []),
                               ("im_cleared_shape_one_table", shape, ["+map"])]:
        arguments, frames = cleared_sprites(first)
        magick(name, arguments + after)
        save(name, frames)

    # The same shape, a square cleared after it was shown, and then a square that overlaps it
    # and is taken back: the screen it brings back keeps the cleared area.
    for name, after in [("im_cleared_then_restored", []), ("im_cleared_then_restored_one_table", ["+map"])]:
        arguments, frames = cleared_then_restored(shape)
        magick(name, arguments + after)
        save(name, frames)

    # Pillow: each frame's own palette (Pillow drops the colours a frame does not use), or one
    # palette kept whole; frames cropped to what changes; disposal 0 to 3 with transparency.
    rgb = [frame.convert("RGB") for frame in opaque]
    pillow("pil_own_palettes", rgb, [frame.convert("RGBA") for frame in rgb])
    pillow("pil_own_palettes_not_interlaced", rgb, [frame.convert("RGBA") for frame in rgb], interlace=False)
    shared = rgb[4].quantize(colors=256)
    one = [frame.quantize(palette=shared, dither=Image.Dither.NONE) for frame in rgb]
    pillow("pil_one_palette", one, [frame.convert("RGBA") for frame in one], optimize=False)
    pillow("pil_disposal_0", grow, disposal=0)
    pillow("pil_disposal_1", grow, disposal=1)
    pillow("pil_disposal_2", move, disposal=2)
    pillow("pil_disposal_3", move, disposal=3)


if __name__ == "__main__":
    main()
