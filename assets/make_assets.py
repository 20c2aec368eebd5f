#!/usr/bin/python3
"""Makes the six built-in pictures of the screen saver, next to this script.

    /usr/bin/python3 assets/make_assets.py            # fetches the photograph's package itself
    /usr/bin/python3 assets/make_assets.py --deb FILE # uses a blender-data .deb already at hand

It writes foto_buyuk.jpg, foto_kucuk.jpg (the panorama), foto_orta_mesaj.jpg,
foto_dusuk_mesaj.jpg (the quality banners), help_picture.jpg (the key legend) and icon.jpg.
The build does not run it: the JPEGs it makes are committed, and CMake embeds them as they are.

The panorama comes from forest.exr, a CC0 HDRI that Debian ships in blender-data. The script
fetches that package with `apt-get download` into a temporary folder and unpacks it with
`dpkg-deb -x`; blender itself is never installed. See NOTICE for sources and licences.

Debian packages it needs (apt-get install):
    python3-pil python3-numpy     drawing, resampling, JPEG writing
    python3-imageio libfreeimage3 reading the OpenEXR file (imageio's FreeImage plugin)
    fonts-dejavu-core             the typeface of every text
and working apt sources for `apt-get download blender-data` (network access). Run as root,
apt warns that it downloads unsandboxed into the private temporary folder; that is harmless.

Formats: the panoramas, the banners and the icon are baseline JPEGs, the legend a progressive
one; all are 8-bit with three components (YCbCr), at the exact sizes the viewer lays them out
with. The script only writes the pictures; it leaves the embedding in CMakeLists.txt alone.
"""

import argparse
import glob
import math
import os
import subprocess
import sys
import tempfile

import imageio
import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
HDRI_IN_PACKAGE = "usr/share/blender/datafiles/studiolights/world/forest.exr"
LICENCE_IN_PACKAGE = "usr/share/blender/datafiles/studiolights/world/license.txt"

# Exposure before the tone curve: +0.5 EV lifts the shaded path and the tree trunks without
# washing out the foliage against the sky; chosen by eye.
EXPOSURE = 1.4
# The viewer starts looking at three quarters of the texture's width; turning the photograph by
# a quarter puts its own centre (the path between the fences) in front of the user at start.
START_VIEW_TURN = 0.25


def font(name, size):
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def save_jpeg(img, name, progressive, quality, subsampling):
    path = os.path.join(HERE, name)
    img.convert("RGB").save(path, "JPEG", quality=quality, subsampling=subsampling,
                            optimize=True, progressive=progressive)
    print(f"{name}: {img.width} x {img.height}, {os.path.getsize(path)} bytes")


# ---------------------------------------------------------------------------------------------
# Panorama

def fetch_hdri(workdir, deb):
    """Unpacks blender-data into workdir and returns the path of the HDRI in it."""
    if deb is None:
        subprocess.run(["apt-get", "download", "blender-data"], cwd=workdir, check=True)
        debs = glob.glob(os.path.join(workdir, "blender-data_*.deb"))
        if len(debs) != 1:
            sys.exit("make_assets: apt-get download left no single blender-data .deb")
        deb = debs[0]
    print(f"source package: {os.path.basename(deb)}")
    root = os.path.join(workdir, "root")
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    with open(os.path.join(root, LICENCE_IN_PACKAGE), encoding="utf-8") as f:
        licence = f.read()
    # The photograph may only go into the program while its package still releases it as CC0.
    if "CC0" not in licence:
        sys.exit("make_assets: the HDRI's license.txt no longer says CC0:\n" + licence)
    return os.path.join(root, HDRI_IN_PACKAGE)


def srgb_encode(linear):
    x = np.clip(linear, 0.0, 1.0)
    return np.where(x <= 0.0031308, 12.92 * x, 1.055 * np.power(x, 1 / 2.4) - 0.055)


def aces_filmic(x):
    # Narkowicz's fit of the ACES film curve: a soft shoulder keeps the bright sky from clipping
    # to flat white while the mid-tones stay close to a plain exposure.
    return (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14)


def tone_map(hdr):
    return srgb_encode(aces_filmic(np.maximum(hdr, 0.0) * EXPOSURE))


def resize_wrapped(rgb, width, height):
    """Resizes an equirectangular picture with Lanczos, wrapping around the horizon.

    The filter reads a few columns past each edge; taking them from the other side keeps the
    seam at longitude 0 invisible. Rows are clamped at the poles, which is where they end.
    """
    src_h, src_w, _ = rgb.shape
    pad = 16
    padded = np.concatenate([rgb[:, -pad:], rgb, rgb[:, :pad]], axis=1)
    box = (pad, 0, pad + src_w, src_h)
    channels = []
    for c in range(3):
        plane = Image.fromarray(padded[:, :, c].astype(np.float32), mode="F")
        channels.append(np.asarray(plane.resize((width, height), Image.LANCZOS, box=box)))
    out = np.stack(channels, axis=2)
    return Image.fromarray(np.clip(np.rint(out * 255.0), 0, 255).astype(np.uint8), "RGB")


def make_panoramas(hdr_path):
    hdr = imageio.imread(hdr_path, format="EXR-FI").astype(np.float64)[:, :, :3]
    print(f"{os.path.basename(hdr_path)}: {hdr.shape[1]} x {hdr.shape[0]}, linear, "
          f"max {hdr.max():.1f}")
    hdr = np.roll(hdr, int(round(START_VIEW_TURN * hdr.shape[1])), axis=1)
    display = tone_map(hdr)
    save_jpeg(resize_wrapped(display, 2048, 2048), "foto_buyuk.jpg", False, 90, "4:2:0")
    save_jpeg(resize_wrapped(display, 1024, 1024), "foto_kucuk.jpg", False, 90, "4:2:0")
    return display


# ---------------------------------------------------------------------------------------------
# Quality banners

RED = (200, 16, 30)
BLACK = (0, 0, 0)
GREY = (105, 105, 105)

BANNERS = {
    "foto_orta_mesaj.jpg": ("ORTA", "MEDIUM"),
    "foto_dusuk_mesaj.jpg": ("DÜŞÜK", "LOW"),
}


def draw_runs_centred(draw, y, runs, fnt, width):
    """Draws (text, colour) runs as one line, centred horizontally, with its top at y."""
    total = sum(fnt.getlength(t) for t, _ in runs)
    x = (width - total) / 2
    for text, colour in runs:
        draw.text((round(x), y), text, font=fnt, fill=colour)
        x += fnt.getlength(text)


def make_banner(name, word_tr, word_en):
    w, h = 610, 80
    img = Image.new("RGB", (w, h), "white")
    draw = ImageDraw.Draw(img)
    head = font("DejaVuSans-Bold.ttf", 16)
    small = font("DejaVuSans.ttf", 11)
    lines = [
        (head, [("OpenGL panorama fotoğrafı ", RED), (word_tr, BLACK),
                (" kalitede çalışıyor", RED)]),
        (small, [("Bilgisayarınızın yapılandırması veya ekran kartının OpenGL desteği "
                  "yüksek çözünürlüğü desteklemeyebilir.", GREY)]),
        (head, [("The OpenGL panorama photo is running in ", RED), (word_en, BLACK),
                (" quality", RED)]),
        (small, [("Your computer’s graphics card may not support high-quality OpenGL.",
                  GREY)]),
    ]
    heights = [sum(f.getmetrics()) for f, _ in lines]
    gap = (h - sum(heights)) / (len(lines) + 1)
    y = gap
    for (fnt, runs), lh in zip(lines, heights):
        if sum(fnt.getlength(t) for t, _ in runs) > w - 8:
            sys.exit(f"make_assets: a line of {name} is wider than the banner")
        draw_runs_centred(draw, round(y), runs, fnt, w)
        y += lh + gap
    save_jpeg(img, name, False, 95, "4:4:4")


# ---------------------------------------------------------------------------------------------
# Key legend (help picture)

# The configure dialog shows only the top 241 rows and 649 columns of this picture, so the whole
# legend lies within them; the strip below is decoration that only the viewer shows.
HELP_W, HELP_H = 650, 286
LEGEND_BOTTOM = 240

NAVY = (28, 52, 88)
ACCENT = (46, 110, 170)
TEXT = (30, 30, 30)
CAP_FILL = (240, 242, 246)
CAP_EDGE = (150, 158, 172)
NOTE = (110, 110, 110)
ARROWS = "←↑→↓"

HELP_COLUMNS = [
    # (left, width, width of the key area, groups of (heading, rows of (keys, text[, note])));
    # the headings are written in capitals here, since str.upper() knows no Turkish dotless i
    (16, 366, 204, [
        ("BAKIŞ", [
            (["Fare", "←", "↑", "→", "↓"], "Bakışı çevirir"),
            (["Tekerlek", "Page Up", "Page Down"], "Yakınlaştırır / uzaklaştırır"),
            (["Home", "End"], "Küreyi büyütür / küçültür"),
            (["F2"], "En geniş görünüm"),
        ]),
        ("YARDIM", [
            (["F1"], "Yardımı gösterir"),
            (["F9"], "Yardımı gizler"),
        ]),
    ]),
    (412, 222, 70, [
        ("IŞIKLANDIRMA", [
            (["F3"], "Işıklandırma kapalı"),
            (["F4", "–", "F7"], "Renkler"),
            (["F8"], "Işık"),
        ]),
        ("ÇIKIŞ", [
            (["F10"], "Çıkış"),
            (["Esc"], "Yardımı gösterir", "yardım açıkken: çıkış"),
        ]),
    ]),
]


def draw_key_cap(draw, x, y, label, fnt):
    """Draws one key cap with its top-left corner at (x, y); returns its width."""
    if label == "–":  # the dash of a key range is text between caps, not a key of its own
        draw.text((x + 1, y + 2), label, font=fnt, fill=TEXT)
        return int(fnt.getlength(label)) + 2
    dy = 2
    if label in ARROWS:  # at the caps' size the arrow glyphs are too small to tell apart
        fnt, dy = font("DejaVuSans-Bold.ttf", 13), 0
    text_w = fnt.getlength(label)
    w = max(20, int(math.ceil(text_w)) + 12)
    draw.rounded_rectangle((x, y, x + w, y + 18), radius=4, fill=CAP_FILL, outline=CAP_EDGE)
    draw.line((x + 3, y + 18, x + w - 3, y + 18), fill=(120, 128, 142))
    draw.text((x + (w - text_w) / 2, y + dy), label, font=fnt, fill=TEXT)
    return w


def make_help_picture(panorama_display):
    img = Image.new("RGB", (HELP_W, HELP_H), "white")
    draw = ImageDraw.Draw(img)

    draw.rectangle((0, 0, HELP_W - 1, 39), fill=NAVY)
    title = font("DejaVuSans-Bold.ttf", 19)
    draw.text((16, 8), "Telvara Ekran Koruyucusu", font=title, fill="white")
    sub = font("DejaVuSans.ttf", 15)
    label = "Tuşlar"
    draw.text((HELP_W - 17 - sub.getlength(label), 11), label, font=sub, fill=(200, 214, 232))

    heading = font("DejaVuSans-Bold.ttf", 12)
    cap = font("DejaVuSans-Bold.ttf", 10)
    text = font("DejaVuSans.ttf", 12)
    small = font("DejaVuSans.ttf", 11)
    for left, width, key_w, groups in HELP_COLUMNS:
        y = 50
        for name, rows in groups:
            draw.text((left, y), name, font=heading, fill=ACCENT)
            y += 16
            draw.line((left, y, left + width, y), fill=(210, 218, 228))
            y += 6
            for keys, desc, *note in rows:
                x = left
                for k in keys:
                    x += draw_key_cap(draw, x, y, k, cap) + 4
                if x > left + key_w + 4:
                    sys.exit(f"make_assets: the keys of '{desc}' overflow their area")
                if key_w + 8 + max(f.getlength(t) for f, t in
                                   [(text, desc)] + [(small, n) for n in note]) > width:
                    sys.exit(f"make_assets: '{desc}' is wider than its column")
                draw.text((left + key_w + 8, y + 2), desc, font=text, fill=TEXT)
                y += 23
                for line in note:
                    draw.text((left + key_w + 8, y - 4), line, font=small, fill=NOTE)
                    y += 13
            y += 6
        if y - 6 > LEGEND_BOTTOM:
            sys.exit("make_assets: the legend runs past the part the configure dialog shows")
    draw.line((396, 56, 396, 228), fill=(220, 226, 234))

    # A slice of the panorama along its horizon, shown under the legend by the viewer only.
    strip_top = LEGEND_BOTTOM + 4
    strip_h = HELP_H - strip_top
    src = Image.fromarray(np.clip(np.rint(panorama_display * 255.0), 0, 255).astype(np.uint8))
    scale = HELP_W / src.width
    src_h = strip_h / scale
    centre = src.height * 0.47
    strip = src.resize((HELP_W, strip_h), Image.LANCZOS,
                       box=(0, centre - src_h / 2, src.width, centre + src_h / 2))
    img.paste(strip, (0, strip_top))
    draw.line((0, strip_top - 1, HELP_W - 1, strip_top - 1), fill=NAVY)

    save_jpeg(img, "help_picture.jpg", True, 92, "4:4:4")


# ---------------------------------------------------------------------------------------------
# Icon

def make_icon():
    """A globe with a landscape on it: sky, sun, hills, and meridians for the sphere."""
    s = 8  # drawn at 8x and reduced, which gives smooth edges at 48 x 48
    n = 48 * s
    img = Image.new("RGB", (n, n), NAVY)
    yy, xx = np.mgrid[0:n, 0:n].astype(np.float64)
    cx = cy = n / 2
    r = 21 * s
    # sky: from deep blue at the top to pale at the horizon
    t = np.clip((yy - (cy - r)) / (r * 1.1), 0, 1)[..., None]
    sky = (1 - t) * np.array([40, 110, 200]) + t * np.array([175, 215, 245])
    layer = Image.fromarray(sky.astype(np.uint8), "RGB")
    d = ImageDraw.Draw(layer)
    d.ellipse((cx + 3 * s, cy - 14 * s, cx + 11 * s, cy - 6 * s), fill=(255, 214, 90))
    far = [(0, cy + 2 * s)] + [(x, cy + 2 * s - 5 * s * math.sin(x / n * math.pi * 2.2 + 0.6))
                               for x in range(0, n + 1, s)] + [(n, n), (0, n)]
    d.polygon(far, fill=(60, 140, 70))
    near = [(0, cy + 8 * s)] + [(x, cy + 7 * s - 3 * s * math.sin(x / n * math.pi * 3.1 + 2.0))
                                for x in range(0, n + 1, s)] + [(n, n), (0, n)]
    d.polygon(near, fill=(34, 100, 50))
    # meridians and the equator, as on a globe
    for k in (-0.55, 0.0, 0.55):
        half = abs(k) * r
        d.ellipse((cx - half, cy - r, cx + half, cy + r), outline=(255, 255, 255), width=s // 2)
    d.ellipse((cx - r, cy - r * 0.22, cx + r, cy + r * 0.22), outline=(255, 255, 255),
              width=s // 2)
    inside = ((xx - cx) ** 2 + (yy - cy) ** 2 <= r * r)
    mask = Image.fromarray((inside * 255).astype(np.uint8), "L")
    img.paste(layer, (0, 0), mask)
    ImageDraw.Draw(img).ellipse((cx - r, cy - r, cx + r, cy + r), outline=(230, 236, 245),
                                width=s)
    save_jpeg(img.resize((48, 48), Image.LANCZOS), "icon.jpg", False, 95, "4:4:4")


def main():
    parser = argparse.ArgumentParser(description="Makes the screen saver's built-in pictures.")
    parser.add_argument("--deb", help="a blender-data .deb to take the HDRI from, in place of "
                                      "downloading it")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="telvara-assets-") as work:
        deb = os.path.abspath(args.deb) if args.deb else None
        display = make_panoramas(fetch_hdri(work, deb))
    for name, (tr, en) in BANNERS.items():
        make_banner(name, tr, en)
    make_help_picture(display)
    make_icon()


if __name__ == "__main__":
    main()
