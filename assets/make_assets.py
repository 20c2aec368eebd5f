#!/usr/bin/python3
"""Makes the six built-in pictures of the screen saver, next to this script.

    apt-get install python3-pil python3-numpy fonts-dejavu-core
    /usr/bin/python3 assets/make_assets.py

It writes foto_buyuk.jpg, foto_kucuk.jpg (the panorama), foto_orta_mesaj.jpg,
foto_dusuk_mesaj.jpg (the quality banners), help_picture.jpg (the key legend) and icon.jpg.
The build does not run it: the JPEGs it makes are committed, and CMake embeds them as they are.
It reads only files of this folder and installs nothing; the packages above are what it needs
(PIL for drawing, resampling and JPEG writing, numpy for the arrays, DejaVu for every text).

The panorama comes from ninomaru_teien_4k.jpg, a CC0 equirectangular photograph (4096 x 2048,
sRGB) kept in this folder; help_picture_strip.png is the slice of an earlier panorama that runs
under the legend. See NOTICE for sources and licences.

Formats: the panoramas, the banners and the icon are baseline JPEGs, the legend a progressive
one; all are 8-bit with three components (YCbCr), at the exact sizes the viewer lays them out
with. The script only writes the pictures; it leaves the embedding in CMakeLists.txt alone.
"""

import hashlib
import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
PHOTOGRAPH = "ninomaru_teien_4k.jpg"
# The file NOTICE describes; a different one would need its own entry there.
PHOTOGRAPH_SHA256 = "b7704375a6a342018a4b9174eaa640def906f7dbccf55bb0ead3b510068e29ae"
HELP_STRIP = "help_picture_strip.png"

# The viewer starts looking at three quarters of the texture's width; turning the photograph by
# a quarter puts its own centre (the path between the fences) in front of the user at start.
START_VIEW_TURN = 0.25
# PIL's Lanczos reaches 3 output pixels to each side of a pixel: on a reduction that many
# times the ratio of source columns, which the wrapped padding must cover.
LANCZOS_SUPPORT = 3


def font(name, size):
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def save_jpeg(img, name, progressive, quality, subsampling):
    path = os.path.join(HERE, name)
    img.convert("RGB").save(path, "JPEG", quality=quality, subsampling=subsampling,
                            optimize=True, progressive=progressive)
    print(f"{name}: {img.width} x {img.height}, {os.path.getsize(path)} bytes")


# ---------------------------------------------------------------------------------------------
# Panorama

def read_photograph():
    """Answers the photograph as an array of sRGB values from 0 to 1, rows from the zenith."""
    path = os.path.join(HERE, PHOTOGRAPH)
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    if digest != PHOTOGRAPH_SHA256:
        sys.exit(f"make_assets: {PHOTOGRAPH} is not the photograph NOTICE names "
                 f"(sha256 {digest})")
    with Image.open(path) as img:
        # The file carries a gain map for HDR screens behind its primary picture; only the
        # primary one, already display-referred sRGB, is used, so there is nothing to tone-map.
        img.seek(0)
        rgb = np.asarray(img.convert("RGB"), dtype=np.float32) / 255.0
    print(f"{PHOTOGRAPH}: {rgb.shape[1]} x {rgb.shape[0]}")
    return rgb


def resize_wrapped(rgb, width, height):
    """Resizes an equirectangular picture with Lanczos, wrapping around the horizon.

    The filter reads a few columns past each edge; taking them from the other side keeps the
    seam at longitude 0 invisible. Rows are clamped at the poles, which is where they end.
    """
    src_h, src_w, _ = rgb.shape
    pad = math.ceil(LANCZOS_SUPPORT * max(1.0, src_w / width)) + 1
    padded = np.concatenate([rgb[:, -pad:], rgb, rgb[:, :pad]], axis=1)
    box = (pad, 0, pad + src_w, src_h)
    channels = []
    for c in range(3):
        plane = Image.fromarray(padded[:, :, c].astype(np.float32), mode="F")
        channels.append(np.asarray(plane.resize((width, height), Image.LANCZOS, box=box)))
    out = np.stack(channels, axis=2)
    return Image.fromarray(np.clip(np.rint(out * 255.0), 0, 255).astype(np.uint8), "RGB")


def make_panoramas():
    rgb = read_photograph()
    rgb = np.roll(rgb, int(round(START_VIEW_TURN * rgb.shape[1])), axis=1)
    # Quality 90 keeps the detail of the halved photograph (its mean absolute Laplacian stays
    # within 2 % of the unencoded picture's) at about 1.5 MB for the large one.
    save_jpeg(resize_wrapped(rgb, 2048, 2048), "foto_buyuk.jpg", False, 90, "4:2:0")
    save_jpeg(resize_wrapped(rgb, 1024, 1024), "foto_kucuk.jpg", False, 90, "4:2:0")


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


def make_help_picture():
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

    # A slice of a panorama along its horizon, shown under the legend by the viewer only. It
    # was cut from the earlier panorama and is kept as it is, so the legend does not change.
    strip_top = LEGEND_BOTTOM + 4
    with Image.open(os.path.join(HERE, HELP_STRIP)) as strip:
        if strip.size != (HELP_W, HELP_H - strip_top):
            sys.exit(f"make_assets: {HELP_STRIP} is not {HELP_W} x {HELP_H - strip_top}")
        img.paste(strip.convert("RGB"), (0, strip_top))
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
    make_panoramas()
    for name, (tr, en) in BANNERS.items():
        make_banner(name, tr, en)
    make_help_picture()
    make_icon()


if __name__ == "__main__":
    main()
