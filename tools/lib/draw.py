"""Our own SVG drawing: colour helpers, text as outlines, the shared frames (colour card, zodiac
sign, year of the cycle) and the pictures that no icon set shows honestly.

Every drawing works in a 512 x 512 canvas; callers rasterise the returned SVG document.
"""
import colorsys
import math
import re

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.ttLib import TTFont

W = 512


def doc(inner, size=W, view=W):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{size}" height="{size}" viewBox="0 0 {view} {view}">{inner}</svg>\n')


# ---- colours ---------------------------------------------------------------------------------

def hex_rgb(h):
    h = h.lstrip("#")
    if len(h) == 3:
        h = "".join(c * 2 for c in h)
    return tuple(int(h[i:i + 2], 16) / 255 for i in (0, 2, 4))


def rgb_hex(r, g, b):
    return "#" + "".join(f"{max(0, min(255, round(v * 255))):02x}" for v in (r, g, b))


def shade(h, f):
    """f < 0 darkens towards black, f > 0 lightens towards white."""
    r, g, b = hex_rgb(h)
    if f < 0:
        return rgb_hex(r * (1 + f), g * (1 + f), b * (1 + f))
    return rgb_hex(r + (1 - r) * f, g + (1 - g) * f, b + (1 - b) * f)


def map_colours(body, fn):
    """Applies fn(hex) -> hex to every #rgb / #rrggbb colour of an SVG body."""
    return re.sub(r"#([0-9a-fA-F]{6}|[0-9a-fA-F]{3})\b", lambda m: fn("#" + m.group(1)), body)


def hue_shift(to_hue, sat_scale=1.0, light_scale=1.0, only=None):
    """A colour map that moves hues (degrees) of warm colours, or of those `only` accepts."""
    def fn(h):
        r, g, b = hex_rgb(h)
        hh, ll, ss = colorsys.rgb_to_hls(r, g, b)
        if ss < 0.12 or (only and not only(hh * 360, ll, ss)):
            return h
        r, g, b = colorsys.hls_to_rgb((to_hue / 360) % 1.0, min(1, ll * light_scale),
                                      min(1, ss * sat_scale))
        return rgb_hex(r, g, b)
    return fn


# ---- text ------------------------------------------------------------------------------------

class Lettering:
    """Text drawn as outlines of the game's own rounded face, so pictures need no system font."""

    def __init__(self, font_path):
        self.font = TTFont(font_path)
        self.cmap = self.font.getBestCmap()
        self.glyphs = self.font.getGlyphSet()
        self.upem = self.font["head"].unitsPerEm

    def path(self, text, x, y, size, fill, anchor="middle", stroke=None, stroke_width=0):
        scale = size / self.upem
        advance = sum(self.glyphs[self.cmap[ord(c)]].width for c in text)
        if anchor == "middle":
            x -= advance * scale / 2
        elif anchor == "end":
            x -= advance * scale
        parts = []
        pen_x = 0
        for c in text:
            g = self.glyphs[self.cmap[ord(c)]]
            pen = SVGPathPen(self.glyphs)
            g.draw(pen)
            d = pen.getCommands()
            if d:
                parts.append(f'<path transform="translate({pen_x} 0)" d="{d}"/>')
            pen_x += g.width
        st = ""
        if stroke:
            st = (f' stroke="{stroke}" stroke-width="{stroke_width / scale:.1f}" '
                  f'stroke-linejoin="round" paint-order="stroke"')
        return (f'<g transform="translate({x:.1f} {y:.1f}) scale({scale:.5f} {-scale:.5f})" '
                f'fill="{fill}"{st}>{"".join(parts)}</g>')


# ---- frames ----------------------------------------------------------------------------------

def colour_card(colour, border=None):
    """A colour swatch on a beige card: the colour itself is the picture."""
    edge = border or shade(colour, -0.35)
    return doc(
        '<defs><linearGradient id="gloss" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#fff" stop-opacity="0.55"/>'
        '<stop offset="1" stop-color="#fff" stop-opacity="0"/></linearGradient></defs>'
        '<rect x="36" y="44" width="440" height="440" rx="56" fill="#000" opacity="0.12"/>'
        '<rect x="36" y="32" width="440" height="440" rx="56" fill="#f1ebdd" stroke="#c2b392" '
        'stroke-width="8"/>'
        f'<rect x="92" y="88" width="328" height="328" rx="40" fill="{colour}" stroke="{edge}" '
        'stroke-width="10"/>'
        '<path d="M132 104 h232 a40 40 0 0 1 40 40 v40 c-90 -30 -200 -10 -288 40 v-80 '
        'a40 40 0 0 1 16 -40 z" fill="url(#gloss)"/>')


def _ribbon(lettering, word, y, fill, text_fill):
    dark = shade(fill, -0.3)
    return (f'<path d="M56 {y + 8} l40 -28 v84 l-40 -28 l22 -14 z" fill="{dark}"/>'
            f'<path d="M456 {y + 8} l-40 -28 v84 l40 -28 l-22 -14 z" fill="{dark}"/>'
            f'<rect x="88" y="{y - 32}" width="336" height="80" rx="18" fill="{fill}" '
            f'stroke="{dark}" stroke-width="6"/>'
            + lettering.path(word, 256, y + 26, 58, text_fill))


def sign_frame(figure, badge, lettering):
    """Zodiac sign: the figure of the sign under a night sky, its symbol as a badge, a SIGN ribbon."""
    stars = []
    for i in range(22):
        a = i * 2.399963
        r = 120 + (i * 37 % 100)
        x, y = 256 + r * math.cos(a), 230 + r * math.sin(a) * 0.9
        if (x - 256) ** 2 + (y - 240) ** 2 < 205 ** 2:
            s = 3 + i % 3 * 2
            stars.append(f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{s}" fill="#fff7c2" '
                         f'opacity="{0.55 + (i % 4) * 0.12:.2f}"/>')
    return doc(
        '<defs><radialGradient id="sky" cx="0.5" cy="0.4" r="0.6">'
        '<stop offset="0" stop-color="#4a4fb0"/><stop offset="1" stop-color="#1f2162"/>'
        '</radialGradient></defs>'
        '<circle cx="256" cy="240" r="222" fill="url(#sky)" stroke="#f5c542" stroke-width="14"/>'
        + "".join(stars) + figure
        + _ribbon(lettering, "SIGN", 430, "#8e44ad", "#ffffff") + badge)


def year_frame(figure, lettering):
    """Year of the twelve-year cycle: the animal on a festive red-and-gold medallion, a YEAR ribbon."""
    return doc(
        '<defs><radialGradient id="bg" cx="0.5" cy="0.42" r="0.6">'
        '<stop offset="0" stop-color="#fffaf0"/><stop offset="1" stop-color="#ffe2b8"/>'
        '</radialGradient></defs>'
        '<circle cx="256" cy="240" r="222" fill="#d32f2f"/>'
        '<circle cx="256" cy="240" r="196" fill="url(#bg)" stroke="#f5c542" stroke-width="8"/>'
        + "".join(f'<circle cx="{256 + 209 * math.cos(i * math.pi / 8):.1f}" '
                  f'cy="{240 + 209 * math.sin(i * math.pi / 8):.1f}" r="5" fill="#f5c542"/>'
                  for i in range(16))
        + figure + _ribbon(lettering, "YEAR", 430, "#d32f2f", "#fff3c4"))


# ---- our own pictures ------------------------------------------------------------------------

def _pistachio(x, y, rot, scale=1.0):
    return (f'<g transform="translate({x} {y}) rotate({rot}) scale({scale})">'
            '<ellipse cx="0" cy="6" rx="128" ry="84" fill="#000" opacity="0.10"/>'
            # kernel: green with its purple skin, seen through the opened shell
            '<ellipse cx="8" cy="-6" rx="104" ry="52" fill="#8fbf3a" stroke="#5d7f22" '
            'stroke-width="6"/>'
            '<path d="M-70 -30 c30 -22 90 -26 140 -8 c-40 -4 -90 4 -140 8 z" fill="#7b3f61" '
            'opacity="0.85"/>'
            '<path d="M-40 -4 c40 -10 90 -8 120 2" stroke="#c6e07a" stroke-width="10" fill="none" '
            'stroke-linecap="round"/>'
            # lower half of the shell
            '<path d="M-122 -2 C-120 60 -50 84 10 84 C70 84 124 56 126 6 C80 30 -60 34 -122 -2 z" '
            'fill="#ead7ab" stroke="#a8844f" stroke-width="7" stroke-linejoin="round"/>'
            # upper half, opened upwards on the right
            '<g transform="rotate(-14 -122 -2)">'
            '<path d="M-122 -2 C-120 -62 -50 -84 10 -84 C70 -84 124 -56 126 -8 C80 -30 -60 -34 '
            '-122 -2 z" fill="#f1e2bd" stroke="#a8844f" stroke-width="7" stroke-linejoin="round"/>'
            '<path d="M-60 -52 c30 -14 70 -16 100 -6" stroke="#fff8e6" stroke-width="10" '
            'fill="none" stroke-linecap="round" opacity="0.8"/></g>'
            '<path d="M-70 48 c40 12 90 10 130 -6" stroke="#c9ad78" stroke-width="5" fill="none" '
            'stroke-linecap="round"/></g>')


def pistachio():
    return doc(_pistachio(200, 330, 18, 1.05) + _pistachio(316, 190, -22, 1.0))


def _hazelnut(x, y, rot, scale, husk):
    leaves = ""
    if husk:
        leaves = ('<path d="M-120 -40 l-30 -60 l50 20 l10 -70 l40 56 l40 -76 l30 80 l50 -56 '
                  'l0 76 l60 -20 l-36 60 c-40 40 -170 40 -214 -10 z" fill="#7cb342" '
                  'stroke="#4f7a25" stroke-width="7" stroke-linejoin="round"/>')
    return (f'<g transform="translate({x} {y}) rotate({rot}) scale({scale})">'
            '<ellipse cx="0" cy="116" rx="110" ry="22" fill="#000" opacity="0.12"/>'
            + leaves +
            '<path d="M0 -118 C40 -116 118 -60 118 16 C118 80 66 116 0 116 C-66 116 -118 80 '
            '-118 16 C-118 -60 -40 -116 0 -118 z" fill="url(#nut)" stroke="#5a3010" '
            'stroke-width="7"/>'
            '<path d="M0 -118 l-10 -24 l20 0 z" fill="#5a3010"/>'
            '<path d="M-92 58 C-60 100 60 100 92 58 C60 86 -60 86 -92 58 z" fill="#d9b98a" '
            'stroke="#8a5a2b" stroke-width="5"/>'
            '<path d="M-60 -60 c-20 20 -30 50 -26 80" stroke="#fff" stroke-width="14" '
            'stroke-linecap="round" fill="none" opacity="0.35"/>'
            '<path d="M-30 -90 c10 50 10 110 -6 160 M30 -92 c-6 50 -4 110 10 160" '
            'stroke="#6b3a14" stroke-width="4" fill="none" opacity="0.5"/></g>')


def hazelnut():
    return doc('<defs><radialGradient id="nut" cx="0.4" cy="0.35" r="0.7">'
               '<stop offset="0" stop-color="#c27a3c"/><stop offset="1" stop-color="#7a4216"/>'
               '</radialGradient></defs>'
               + _hazelnut(170, 300, -12, 1.0, False) + _hazelnut(320, 260, 10, 1.15, True))


def toast():
    slice_ = ("M96 204 C92 122 170 86 256 98 C342 86 420 122 416 204 C414 240 396 252 392 276 "
              "L392 430 Q392 452 370 452 L142 452 Q120 452 120 430 L120 276 C116 252 98 240 96 204 Z")
    inner = ("M126 206 C124 146 186 122 256 130 C326 122 388 146 386 206 C384 236 366 250 362 272 "
             "L362 414 Q362 424 352 424 L160 424 Q150 424 150 414 L150 272 C146 250 128 236 126 206 Z")
    return doc(
        '<defs><radialGradient id="toast" cx="0.5" cy="0.55" r="0.6">'
        '<stop offset="0" stop-color="#f7d489"/><stop offset="0.75" stop-color="#eab45a"/>'
        '<stop offset="1" stop-color="#d89440"/></radialGradient></defs>'
        '<ellipse cx="262" cy="462" rx="170" ry="22" fill="#000" opacity="0.12"/>'
        f'<path d="{slice_}" fill="#a8612a" stroke="#6e3a14" stroke-width="8"/>'
        f'<path d="{inner}" fill="url(#toast)"/>'
        + "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="#c98a3c" opacity="0.55"/>'
                  for x, y, r in ((200, 200, 7), (300, 180, 6), (330, 300, 8), (190, 360, 6),
                                  (280, 390, 7), (230, 290, 5)))
        + '<g transform="rotate(-8 262 270)">'
        '<rect x="196" y="226" width="132" height="92" rx="16" fill="#fff1a6" stroke="#e0be4a" '
        'stroke-width="6"/>'
        '<rect x="196" y="300" width="132" height="18" rx="8" fill="#f0d56a"/>'
        '<path d="M214 246 h60" stroke="#fff" stroke-width="10" stroke-linecap="round"/></g>')


def boiled_egg():
    return doc(
        '<ellipse cx="260" cy="440" rx="200" ry="26" fill="#000" opacity="0.12"/>'
        # whole egg behind
        '<path d="M170 90 C240 90 280 210 280 290 C280 370 230 420 170 420 C110 420 60 370 60 290 '
        'C60 210 100 90 170 90 z" fill="#fbf4e6" stroke="#c9b79a" stroke-width="8"/>'
        '<path d="M110 200 c10 -40 30 -70 50 -80" stroke="#fff" stroke-width="18" fill="none" '
        'stroke-linecap="round"/>'
        # the cut half in front
        '<ellipse cx="330" cy="330" rx="138" ry="104" fill="#ffffff" stroke="#c9b79a" '
        'stroke-width="8"/>'
        '<circle cx="326" cy="326" r="62" fill="#ffc21a" stroke="#e59b00" stroke-width="6"/>'
        '<circle cx="306" cy="306" r="18" fill="#ffe27a"/>')


def guinea_pig():
    return doc(
        '<defs><clipPath id="gpbody"><path id="gp" d="M70 300 C66 200 160 148 262 150 '
        'C370 150 452 210 452 300 C452 372 390 400 262 400 C150 400 74 380 70 300 z"/></clipPath>'
        '</defs>'
        '<ellipse cx="262" cy="410" rx="200" ry="24" fill="#000" opacity="0.12"/>'
        # feet
        '<ellipse cx="140" cy="396" rx="26" ry="14" fill="#f2a7a0"/>'
        '<ellipse cx="330" cy="400" rx="30" ry="14" fill="#f2a7a0"/>'
        '<use xlink:href="#gp" fill="#d99a5b"/>'
        '<g clip-path="url(#gpbody)">'
        '<path d="M300 120 C360 160 360 260 330 420 L480 420 L480 120 z" fill="#5b3a22"/>'
        '<path d="M60 250 C120 230 170 260 190 320 C200 370 170 400 60 420 z" fill="#ffffff"/>'
        '<path d="M150 170 C170 220 210 240 240 236 C230 190 200 160 150 170 z" fill="#fff" '
        'opacity="0.9"/></g>'
        '<use xlink:href="#gp" fill="none" stroke="#7a4a22" stroke-width="8"/>'
        # ear
        '<path d="M196 172 C176 128 226 118 240 160 C230 170 212 176 196 172 z" fill="#c98550" '
        'stroke="#7a4a22" stroke-width="6"/>'
        '<path d="M204 164 C196 140 222 136 228 158 z" fill="#f2a7a0"/>'
        # eye, nose, mouth, whiskers
        '<circle cx="150" cy="262" r="20" fill="#1d1d1d"/>'
        '<circle cx="156" cy="255" r="7" fill="#fff"/>'
        '<ellipse cx="84" cy="296" rx="14" ry="10" fill="#e57f8a"/>'
        '<path d="M84 306 q0 18 -14 22 M84 306 q4 18 18 20" stroke="#7a4a22" stroke-width="5" '
        'fill="none" stroke-linecap="round"/>'
        '<path d="M96 300 l70 -16 M96 308 l72 4 M70 300 l-40 -14 M70 308 l-42 6" stroke="#7a4a22" '
        'stroke-width="3" stroke-linecap="round"/>')


def cauliflower():
    florets = []
    pts = [(256, 150, 58), (186, 178, 54), (326, 178, 54), (140, 236, 50), (372, 236, 50),
           (216, 226, 58), (296, 226, 58), (256, 270, 56), (176, 282, 52), (336, 282, 52)]
    for x, y, r in pts:
        florets.append(f'<circle cx="{x}" cy="{y}" r="{r}" fill="url(#flo)" stroke="#c8b27a" '
                       'stroke-width="6"/>')
        for dx, dy in ((-18, -10), (14, -16), (4, 14)):
            florets.append(f'<circle cx="{x + dx}" cy="{y + dy}" r="{r * 0.28:.0f}" fill="#fffaf0" '
                           'opacity="0.7"/>')
    leaf = ('<path d="M256 440 C170 440 70 400 40 300 C90 320 130 320 160 300 C170 360 210 400 '
            '256 410 z" fill="#5fa83a" stroke="#3b7222" stroke-width="7" stroke-linejoin="round"/>')
    return doc(
        '<defs><radialGradient id="flo" cx="0.4" cy="0.35" r="0.7">'
        '<stop offset="0" stop-color="#fffbef"/><stop offset="1" stop-color="#eadbb0"/>'
        '</radialGradient></defs>'
        '<ellipse cx="256" cy="452" rx="190" ry="22" fill="#000" opacity="0.12"/>'
        '<path d="M200 330 L220 440 L292 440 L312 330 z" fill="#d7e8b0" stroke="#8aa860" '
        'stroke-width="6"/>'
        + "".join(florets) + leaf
        + f'<g transform="translate(512 0) scale(-1 1)">{leaf}</g>'
        '<path d="M256 440 C230 400 200 380 150 370 M256 440 C282 400 312 380 362 370" '
        'stroke="#3b7222" stroke-width="5" fill="none"/>')


DRAWINGS = {
    "pistachio": pistachio,
    "hazelnut": hazelnut,
    "toast": toast,
    "boiled-egg": boiled_egg,
    "guinea-pig": guinea_pig,
    "cauliflower": cauliflower,
}


# ---- interface glyphs that the colour sets lack ----------------------------------------------

def _round_button(colour, inner):
    return doc(
        '<defs><linearGradient id="btn" x1="0" y1="0" x2="0" y2="1">'
        f'<stop offset="0" stop-color="{shade(colour, 0.25)}"/>'
        f'<stop offset="1" stop-color="{shade(colour, -0.15)}"/></linearGradient></defs>'
        '<circle cx="256" cy="268" r="216" fill="#000" opacity="0.15"/>'
        f'<circle cx="256" cy="256" r="216" fill="url(#btn)" stroke="{shade(colour, -0.35)}" '
        'stroke-width="12"/>'
        '<path d="M110 180 a170 150 0 0 1 292 0 c-80 -40 -212 -40 -292 0 z" fill="#fff" '
        'opacity="0.3"/>' + inner)


def share():
    nodes = ((330, 160), (180, 256), (330, 352))
    return _round_button(
        "#1e88e5",
        f'<path d="M{nodes[0][0]} {nodes[0][1]} L{nodes[1][0]} {nodes[1][1]} '
        f'L{nodes[2][0]} {nodes[2][1]}" stroke="#fff" stroke-width="26" fill="none"/>'
        + "".join(f'<circle cx="{x}" cy="{y}" r="48" fill="#fff"/>' for x, y in nodes))


def close():
    return _round_button(
        "#e53935",
        '<path d="M176 176 L336 336 M336 176 L176 336" stroke="#fff" stroke-width="56" '
        'stroke-linecap="round"/>')


DRAWINGS["share"] = share
DRAWINGS["close"] = close


def ostrich():
    return doc(
        '<ellipse cx="260" cy="474" rx="150" ry="18" fill="#000" opacity="0.12"/>'
        # legs
        '<path d="M236 330 L214 400 L236 466 M292 330 L306 400 L290 466" stroke="#e8a58c" '
        'stroke-width="18" fill="none" stroke-linecap="round" stroke-linejoin="round"/>'
        '<path d="M236 466 h-36 M290 466 h-36" stroke="#c98772" stroke-width="14" '
        'stroke-linecap="round"/>'
        # tail plumes and wing
        '<path d="M378 250 C430 220 470 250 462 300 C440 280 420 290 404 300 z" fill="#ffffff" '
        'stroke="#9e9e9e" stroke-width="5"/>'
        # body
        '<path d="M150 270 C150 200 230 176 310 184 C380 190 420 236 404 290 C388 344 320 356 '
        '250 352 C180 348 150 320 150 270 z" fill="#2b2b2b" stroke="#111" stroke-width="6"/>'
        '<path d="M200 230 C240 206 300 204 340 220 C300 236 250 250 210 270 z" fill="#4a4a4a"/>'
        '<path d="M330 300 C350 290 370 292 392 300 C372 316 350 320 330 300 z" fill="#f5f5f5"/>'
        # neck and head
        '<path d="M176 236 C160 170 150 110 156 70" stroke="#e0b3a0" stroke-width="30" '
        'fill="none" stroke-linecap="round"/>'
        '<ellipse cx="160" cy="62" rx="34" ry="28" fill="#d9a893" stroke="#a87462" '
        'stroke-width="5"/>'
        '<path d="M130 60 L88 70 L130 78 z" fill="#f0c27a" stroke="#b5874a" stroke-width="4" '
        'stroke-linejoin="round"/>'
        '<circle cx="156" cy="54" r="9" fill="#1d1d1d"/><circle cx="159" cy="51" r="3" '
        'fill="#fff"/>'
        '<path d="M150 36 q6 -14 18 -10" stroke="#777" stroke-width="4" fill="none"/>')


DRAWINGS["ostrich"] = ostrich


def mole():
    return doc(
        # the earth mound it comes out of
        '<path d="M40 440 C70 330 160 300 256 300 C352 300 442 330 472 440 z" fill="#8d5a32" '
        'stroke="#5d3a1e" stroke-width="8" stroke-linejoin="round"/>'
        + "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="#6d4325"/>'
                  for x, y, r in ((120, 400, 12), (200, 360, 9), (330, 380, 13), (400, 410, 9),
                                  (260, 420, 10)))
        # velvety body and head
        + '<path d="M150 330 C140 220 190 150 256 150 C322 150 372 220 362 330 z" '
        'fill="#4a4652" stroke="#2a2730" stroke-width="8"/>'
        '<path d="M196 190 C220 170 260 166 290 176" stroke="#6e6a78" stroke-width="14" '
        'fill="none" stroke-linecap="round"/>'
        # tiny eyes, the long pink snout
        '<circle cx="216" cy="232" r="8" fill="#111"/><circle cx="296" cy="232" r="8" '
        'fill="#111"/>'
        '<ellipse cx="256" cy="276" rx="30" ry="24" fill="#f4a0a8" stroke="#c86f79" '
        'stroke-width="6"/>'
        '<circle cx="246" cy="274" r="5" fill="#a84d58"/><circle cx="266" cy="274" r="5" '
        'fill="#a84d58"/>'
        '<path d="M226 272 l-50 -8 M226 282 l-50 8 M286 272 l50 -8 M286 282 l50 8" '
        'stroke="#2a2730" stroke-width="3" stroke-linecap="round"/>'
        # the big digging paws, claws out
        + "".join(
            f'<g transform="translate({x} 330) scale({sx} 1)">'
            '<ellipse cx="0" cy="0" rx="54" ry="34" fill="#f4a0a8" stroke="#c86f79" '
            'stroke-width="6"/>'
            '<path d="M-40 -20 l-18 -18 M-18 -30 l-10 -24 M6 -32 l0 -26 M28 -26 l12 -22" '
            'stroke="#f7f1e8" stroke-width="9" stroke-linecap="round"/></g>'
            for x, sx in ((160, 1), (352, -1))))


def hornet():
    wing = ('<ellipse cx="0" cy="0" rx="92" ry="40" fill="#d9f1ff" fill-opacity="0.8" '
            'stroke="#7fa9c4" stroke-width="5"/>')
    stripes = "".join(
        f'<path d="M{x} 214 C{x + 18} 250 {x + 18} 330 {x} 360" stroke="#1f1a17" stroke-width="24" '
        'fill="none"/>' for x in (292, 346))
    return doc(
        '<defs><clipPath id="abd"><path id="ab" d="M244 286 C250 220 340 200 410 240 C460 268 '
        '476 300 496 306 C476 316 460 340 410 364 C340 400 250 360 244 286 z"/></clipPath></defs>'
        # legs
        '<path d="M190 320 l-40 70 l-24 10 M220 328 l-6 80 l-20 14 M250 320 l30 74 l24 8" '
        'stroke="#3b2a1a" stroke-width="10" fill="none" stroke-linecap="round" '
        'stroke-linejoin="round"/>'
        f'<g transform="translate(250 170) rotate(-28)">{wing}</g>'
        # abdomen: orange with black bands, a sting at the tip
        '<path d="M492 306 l20 0" stroke="#1f1a17" stroke-width="8" stroke-linecap="round"/>'
        '<use xlink:href="#ab" fill="#ff9800"/>'
        f'<g clip-path="url(#abd)">{stripes}</g>'
        '<use xlink:href="#ab" fill="none" stroke="#1f1a17" stroke-width="7"/>'
        # waist, thorax, head
        '<ellipse cx="236" cy="288" rx="16" ry="12" fill="#1f1a17"/>'
        '<ellipse cx="186" cy="280" rx="58" ry="50" fill="#3b2a1a" stroke="#1f1a17" '
        'stroke-width="7"/>'
        '<path d="M160 250 c20 -10 40 -8 56 4" stroke="#ffb74d" stroke-width="10" fill="none" '
        'stroke-linecap="round"/>'
        '<circle cx="104" cy="270" r="50" fill="#ff9800" stroke="#1f1a17" stroke-width="7"/>'
        '<ellipse cx="86" cy="254" rx="18" ry="26" fill="#1f1a17"/>'
        '<circle cx="80" cy="246" r="6" fill="#fff"/>'
        '<path d="M70 300 l-16 22 M92 308 l-4 24" stroke="#1f1a17" stroke-width="8" '
        'stroke-linecap="round"/>'
        '<path d="M110 224 C100 180 70 160 50 150 M128 228 C130 180 120 150 106 130" '
        'stroke="#1f1a17" stroke-width="7" fill="none" stroke-linecap="round"/>'
        f'<g transform="translate(220 190) rotate(-52)">{wing}</g>')


def rhino_beetle():
    legs = "".join(
        f'<path d="M{256 + s * 70} {y} l{s * 70} {dy} l{s * 24} 40" stroke="#2a160c" '
        'stroke-width="14" fill="none" stroke-linecap="round" stroke-linejoin="round"/>'
        for s in (-1, 1) for y, dy in ((250, -30), (300, 10), (350, 50)))
    return doc(
        '<defs><radialGradient id="shell" cx="0.4" cy="0.35" r="0.75">'
        '<stop offset="0" stop-color="#a8643a"/><stop offset="1" stop-color="#4a2410"/>'
        '</radialGradient></defs>'
        + legs +
        # wing cases
        '<path d="M256 236 C170 236 150 300 160 370 C170 440 220 470 256 470 C292 470 342 440 '
        '352 370 C362 300 342 236 256 236 z" fill="url(#shell)" stroke="#2a160c" '
        'stroke-width="8"/>'
        '<path d="M256 240 L256 468" stroke="#2a160c" stroke-width="6"/>'
        '<path d="M200 280 C190 320 192 360 204 400" stroke="#e0a070" stroke-width="12" '
        'fill="none" stroke-linecap="round" opacity="0.6"/>'
        # pronotum with its short horn
        '<path d="M180 236 C180 180 332 180 332 236 C332 254 180 254 180 236 z" fill="#5a2e14" '
        'stroke="#2a160c" stroke-width="8"/>'
        '<path d="M240 196 C244 170 262 168 268 196 z" fill="#3a1c0c"/>'
        # head and the long forked horn
        '<ellipse cx="256" cy="168" rx="44" ry="30" fill="#3a1c0c" stroke="#2a160c" '
        'stroke-width="6"/>'
        '<path d="M256 150 C240 110 236 70 256 40 C276 70 272 110 256 150 z" fill="#4a2410" '
        'stroke="#2a160c" stroke-width="6" stroke-linejoin="round"/>'
        '<path d="M256 44 l-26 -20 M256 44 l26 -20" stroke="#2a160c" stroke-width="12" '
        'stroke-linecap="round"/>'
        '<path d="M212 160 l-40 -30 M300 160 l40 -30" stroke="#2a160c" stroke-width="6" '
        'stroke-linecap="round"/>')


def chives():
    blades = []
    for i in range(11):
        x0 = 200 + i * 11
        x1 = 120 + i * 28
        blades.append(f'<path d="M{x0} 450 C{x0} 330 {x1} 200 {x1} 70" stroke="#3f8f2a" '
                      'stroke-width="16" fill="none" stroke-linecap="round"/>')
        blades.append(f'<path d="M{x0 - 3} 440 C{x0 - 3} 330 {x1 - 3} 210 {x1 - 3} 84" '
                      'stroke="#79c34a" stroke-width="5" fill="none" stroke-linecap="round"/>')
    return doc(
        '<ellipse cx="256" cy="470" rx="120" ry="16" fill="#000" opacity="0.12"/>'
        + "".join(blades) +
        '<rect x="184" y="330" width="144" height="40" rx="14" fill="#e53935" stroke="#9e1f1c" '
        'stroke-width="6"/>'
        '<path d="M200 342 h60" stroke="#ff8a80" stroke-width="8" stroke-linecap="round"/>')


DRAWINGS.update(mole=mole, hornet=hornet, **{"rhino-beetle": rhino_beetle, "chives": chives})
