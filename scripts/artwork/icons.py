#!/usr/bin/env python3
"""Draws the condition icons and the interface symbols as SVG from a handful of primitives.

Every icon is composed from the same parts (sun, moon, cloud, drops, flakes, bolt, haze and wind lines,
thermometer), on one 64-unit grid with one stroke width and one palette, so the whole set can be restyled
by changing STYLE and running the script again. Shapes that sit behind a cloud are cut where the cloud
covers them, with a small gap, instead of relying on masks: the renderer the app uses (Qt SVG, Tiny 1.2)
has neither masks nor clip paths.

Usage: scripts/artwork/icons.py [OUT_DIR]   (default: resources/ next to this repository's scripts/)
Writes OUT_DIR/icons/<name>.svg, OUT_DIR/symbols/<name>.svg and the app icon under OUT_DIR/desktop/icons/
(hicolor layout). Python 3 standard library only; the app icon's PNGs are rendered by ffmpeg's librsvg.
"""

import math
import os
import shutil
import subprocess
import sys

STYLE = {
    "stroke": 3.6,  # line width in grid units (the grid is 64 x 64)
    "gap": 2.6,  # clearance between a cloud and what it hides
    "line": "#FFFFFF",  # clouds, flakes, haze, symbols
    "back": "#C8D3E2",  # the cloud behind another
    "sun": "#FFC53D",
    "moon": "#F3EBC9",
    "rain": "#7CC7FF",
    "bolt": "#FFD43B",
    "ice": "#9FE3FF",
    "hot": "#FF7A45",
}

# ---------------------------------------------------------------------------------------------- geometry


def circle_intersection(c1, c2, upper=True):
    """The intersection point of two circles (x, y, r), the upper one by default (smaller y)."""
    (x1, y1, r1), (x2, y2, r2) = c1, c2
    d = math.hypot(x2 - x1, y2 - y1)
    a = (r1 * r1 - r2 * r2 + d * d) / (2 * d)
    h = math.sqrt(max(r1 * r1 - a * a, 0.0))
    mx, my = x1 + a * (x2 - x1) / d, y1 + a * (y2 - y1) / d
    p = (mx + h * (y2 - y1) / d, my - h * (x2 - x1) / d)
    q = (mx - h * (y2 - y1) / d, my + h * (x2 - x1) / d)
    return min(p, q, key=lambda pt: pt[1]) if upper else max(p, q, key=lambda pt: pt[1])


def angle(c, p):
    return math.atan2(p[1] - c[1], p[0] - c[0])


def arc_points(c, a0, a1, step=0.6):
    """Points along circle c from angle a0 to a1 (radians), about `step` units apart."""
    n = max(2, int(abs(a1 - a0) * c[2] / step) + 1)
    return [(c[0] + c[2] * math.cos(a0 + (a1 - a0) * i / (n - 1)),
             c[1] + c[2] * math.sin(a0 + (a1 - a0) * i / (n - 1))) for i in range(n)]


def line_points(p, q, step=0.6):
    n = max(2, int(math.dist(p, q) / step) + 1)
    return [(p[0] + (q[0] - p[0]) * i / (n - 1), p[1] + (q[1] - p[1]) * i / (n - 1)) for i in range(n)]


def fmt(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def poly_d(points, closed=False):
    d = "M" + " L".join(f"{fmt(x)} {fmt(y)}" for x, y in points)
    return d + (" Z" if closed else "")


class Cloud:
    """A cloud outline: a flat base and three lobes. (x, y) is the middle of the base, w the width."""

    def __init__(self, x, y, w):
        s = w / 40.0
        self.left = (x - 13 * s, y - 7 * s, 7 * s)
        self.mid = (x - 1.5 * s, y - 12.5 * s, 11 * s)
        self.right = (x + 11 * s, y - 8.5 * s, 8.5 * s)
        self.base = y

    def outline(self):
        L, M, R = self.left, self.mid, self.right
        rm = circle_intersection(R, M)
        ml = circle_intersection(M, L)
        pts = line_points((L[0], self.base), (R[0], self.base))
        a = angle(R, rm)
        pts += arc_points(R, math.pi / 2, a if a < math.pi / 2 else a - 2 * math.pi)
        a0, a1 = angle(M, rm), angle(M, ml)
        pts += arc_points(M, a0, a1 if a1 < a0 else a1 - 2 * math.pi)
        a0 = angle(L, ml)
        pts += arc_points(L, a0, math.pi / 2 - 2 * math.pi if a0 > math.pi / 2 else math.pi / 2)
        return pts

    def path(self):
        # Exact arcs for the visible cloud: smaller and smoother than the sampled outline.
        L, M, R = self.left, self.mid, self.right
        rm = circle_intersection(R, M)
        ml = circle_intersection(M, L)

        def arc(c, a0, p):
            a1 = angle(c, p)
            span = (a0 - a1) % (2 * math.pi)
            return f"A{fmt(c[2])} {fmt(c[2])} 0 {1 if span > math.pi else 0} 0 {fmt(p[0])} {fmt(p[1])}"

        return (f"M{fmt(L[0])} {fmt(self.base)} H{fmt(R[0])} " + arc(R, math.pi / 2, rm) + " "
                + arc(M, angle(M, rm), ml) + " " + arc(L, angle(L, ml), (L[0], self.base)) + " Z")

    def covers(self, p, gap):
        for cx, cy, r in (self.left, self.mid, self.right):
            if math.hypot(p[0] - cx, p[1] - cy) < r + gap:
                return True
        return (self.left[0] - gap < p[0] < self.right[0] + gap
                and min(self.left[1], self.right[1]) - gap < p[1] < self.base + gap)


def cut(polylines, covers):
    """Removes the parts of sampled polylines that a cover hides; returns the visible runs."""
    runs = []
    for pts in polylines:
        run = []
        for p in pts:
            if covers(p):
                if len(run) > 1:
                    runs.append(run)
                run = []
            else:
                run.append(p)
        if len(run) > 1:
            runs.append(run)
    return runs


# ---------------------------------------------------------------------------------------------- drawing


class Icon:
    def __init__(self):
        self.back = []  # (polylines, colour) drawn first and cut by the covers
        self.front = []  # svg elements
        self.covers = []

    # --- primitives

    def sun(self, x, y, r, rays=True, colour=None):
        colour = colour or STYLE["sun"]
        lines = [arc_points((x, y, r), 0, 2 * math.pi)]
        if rays:
            for i in range(8):
                a = i * math.pi / 4
                lines.append(line_points((x + (r + 4.2) * math.cos(a), y + (r + 4.2) * math.sin(a)),
                                         (x + (r + 8.4) * math.cos(a), y + (r + 8.4) * math.sin(a))))
        self.back.append((lines, colour))

    def moon(self, x, y, r, colour=None):
        outer = (x, y, r)
        inner = (x + 0.62 * r, y - 0.42 * r, 0.82 * r)
        top = circle_intersection(outer, inner, upper=True)
        bottom = circle_intersection(outer, inner, upper=False)
        a0, a1 = angle(outer, top), angle(outer, bottom)
        pts = arc_points(outer, a0, a1 if a1 < a0 else a1 - 2 * math.pi)  # the long way, round the left
        b0, b1 = angle(inner, bottom), angle(inner, top)
        pts += arc_points(inner, b0, b1 if b1 > b0 else b1 + 2 * math.pi)  # back round its inner side
        self.back.append(([pts], colour or STYLE["moon"]))

    def star(self, x, y, r, colour=None):
        self.front.append(
            f'<path d="M{fmt(x)} {fmt(y - r)} Q{fmt(x)} {fmt(y)} {fmt(x + r)} {fmt(y)} Q{fmt(x)} {fmt(y)} '
            f'{fmt(x)} {fmt(y + r)} Q{fmt(x)} {fmt(y)} {fmt(x - r)} {fmt(y)} Q{fmt(x)} {fmt(y)} {fmt(x)} '
            f'{fmt(y - r)} Z" stroke="{colour or STYLE["moon"]}" stroke-width="{fmt(STYLE["stroke"] * 0.7)}"/>')

    def cloud(self, x, y, w, behind=False):
        c = Cloud(x, y, w)
        if behind:
            self.back.append(([c.outline() + c.outline()[:2]], STYLE["back"]))
        else:
            self.front.append(f'<path d="{c.path()}" stroke="{STYLE["line"]}"/>')
            self.covers.append(c)
        return c

    def rain(self, x, y, n=3, length=7.0, spacing=8.0, colour=None, dashed=False):
        """Slanted streaks under a cloud; dashed streaks read as showers."""
        dx = 0.35 * length
        x0 = x - spacing * (n - 1) / 2
        for i in range(n):
            xi = x0 + i * spacing
            yi = y + (3 if i % 2 else 0)
            if dashed:
                self._line((xi, yi), (xi - dx * 0.45, yi + length * 0.45), colour or STYLE["rain"])
                self._line((xi - dx * 0.8, yi + length * 0.8), (xi - dx, yi + length),
                           colour or STYLE["rain"])
            else:
                self._line((xi, yi), (xi - dx, yi + length), colour or STYLE["rain"])

    def drop(self, x, y, s=1.0, colour=None, fill=False):
        """A teardrop with its tip at (x, y)."""
        r = 3.6 * s
        cy = y + 6.4 * s
        d = (f"M{fmt(x)} {fmt(y)} C{fmt(x + 1.2 * s)} {fmt(y + 2.4 * s)} {fmt(x + r)} {fmt(cy - 1.8 * s)} "
             f"{fmt(x + r)} {fmt(cy)} A{fmt(r)} {fmt(r)} 0 0 1 {fmt(x - r)} {fmt(cy)} "
             f"C{fmt(x - r)} {fmt(cy - 1.8 * s)} {fmt(x - 1.2 * s)} {fmt(y + 2.4 * s)} {fmt(x)} {fmt(y)} Z")
        c = colour or STYLE["rain"]
        self.front.append(f'<path d="{d}" stroke="{c}"' + (f' fill="{c}"' if fill else "") + "/>")

    def flake(self, x, y, r=4.0, colour=None, arms=True):
        c = colour or STYLE["line"]
        parts = []
        for i in range(3):
            a = math.pi / 2 + i * math.pi / 3
            ex, ey = r * math.cos(a), r * math.sin(a)
            parts.append(f"M{fmt(x - ex)} {fmt(y - ey)} L{fmt(x + ex)} {fmt(y + ey)}")
            if arms and r >= 6:
                for sgn in (1, -1):
                    tx, ty = x + sgn * ex * 0.62, y + sgn * ey * 0.62
                    for turn in (0.75, -0.75):
                        b = a + (0 if sgn > 0 else math.pi) + turn
                        parts.append(f"M{fmt(tx)} {fmt(ty)} L{fmt(tx + 0.34 * r * math.cos(b))} "
                                     f"{fmt(ty + 0.34 * r * math.sin(b))}")
        sw = STYLE["stroke"] * (0.8 if r < 6 else 1.0)
        self.front.append(f'<path d="{" ".join(parts)}" stroke="{c}" stroke-width="{fmt(sw)}"/>')

    def pellet(self, x, y, r=1.9, colour=None):
        c = colour or STYLE["ice"]
        self.front.append(f'<circle cx="{fmt(x)}" cy="{fmt(y)}" r="{fmt(r)}" fill="{c}" stroke="none"/>')

    def bolt(self, x, y, s=1.0):
        pts = [(x + 3 * s, y), (x - 4.5 * s, y + 10 * s), (x + 1 * s, y + 10 * s), (x - 3 * s, y + 19 * s),
               (x + 7 * s, y + 7 * s), (x + 1.5 * s, y + 7 * s), (x + 6 * s, y)]
        c = STYLE["bolt"]
        self.front.append(f'<path d="{poly_d(pts, True)}" stroke="{c}" fill="{c}" fill-opacity="0.25"/>')

    def haze(self, x, y, widths, spacing=6.5, colour=None, offsets=None):
        for i, w in enumerate(widths):
            off = offsets[i] if offsets else 0
            self._line((x - w / 2 + off, y + i * spacing), (x + w / 2 + off, y + i * spacing),
                       colour or STYLE["line"])

    def wind(self, x, y, length, curl, up=True, colour=None):
        """A wind line ending in a curl of radius `curl` at its right end."""
        s = -1 if up else 1
        ex = x + length
        d = (f"M{fmt(x)} {fmt(y)} H{fmt(ex)} A{fmt(curl)} {fmt(curl)} 0 1 {0 if up else 1} "
             f"{fmt(ex)} {fmt(y + s * 2 * curl)} A{fmt(curl * 0.55)} {fmt(curl * 0.55)} 0 0 "
             f"{0 if up else 1} {fmt(ex - curl * 0.9)} {fmt(y + s * curl * 1.5)}")
        self.front.append(f'<path d="{d}" stroke="{colour or STYLE["line"]}"/>')

    def thermometer(self, x, y, level, colour=None):
        """A thermometer whose bulb centre is (x, y); level 0..1 fills the tube."""
        c = colour or STYLE["line"]
        r, w, top = 6.5, 3.6, y - 34
        side = math.sqrt(r * r - w * w)
        d = (f"M{fmt(x - w)} {fmt(y - side)} V{fmt(top + w)} A{fmt(w)} {fmt(w)} 0 0 1 {fmt(x + w)} {fmt(top + w)} "
             f"V{fmt(y - side)} A{fmt(r)} {fmt(r)} 0 1 1 {fmt(x - w)} {fmt(y - side)} Z")
        self.front.append(f'<path d="{d}" stroke="{STYLE["line"]}"/>')
        fill_top = y - 6 - level * (y - 6 - (top + w + 2))
        self.front.append(f'<path d="M{fmt(x)} {fmt(y)} V{fmt(fill_top)}" stroke="{c}"/>')
        self.front.append(f'<circle cx="{fmt(x)}" cy="{fmt(y)}" r="2.6" fill="{c}" stroke="none"/>')

    def icicles(self, x, y, w, lengths, colour=None):
        c = colour or STYLE["ice"]
        self._line((x - w / 2, y), (x + w / 2, y), c)
        step = w / (len(lengths) + 1)
        for i, h in enumerate(lengths):
            cx = x - w / 2 + step * (i + 1)
            self.front.append(f'<path d="M{fmt(cx - 2.6)} {fmt(y + 2.4)} L{fmt(cx)} {fmt(y + h)} '
                              f'L{fmt(cx + 2.6)} {fmt(y + 2.4)}" stroke="{c}"/>')

    def _line(self, p, q, colour):
        self.front.append(f'<path d="M{fmt(p[0])} {fmt(p[1])} L{fmt(q[0])} {fmt(q[1])}" stroke="{colour}"/>')

    # --- output

    def group(self, transform=None):
        g = STYLE["gap"]
        body = []
        for lines, colour in self.back:
            runs = cut(lines, lambda p: any(c.covers(p, g) for c in self.covers))
            if runs:
                body.append(f'<path d="{" ".join(poly_d(r) for r in runs)}" stroke="{colour}"/>')
        body += self.front
        placed = f' transform="{transform}"' if transform else ""
        return (f'<g{placed} fill="none" stroke-width="{fmt(STYLE["stroke"])}" stroke-linecap="round" '
                'stroke-linejoin="round">\n' + "\n".join(body) + "\n</g>\n")

    def svg(self):
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">\n'
                + self.group() + "</svg>\n")


# ---------------------------------------------------------------------------------------------- compositions
# Layouts shared by families of icons: how much sky shows decides where the sun or moon and the cloud sit.


def sky(i, body, amount, weather=False):
    """Sun or moon ("sun"/"moon") with a cloud; amount: "few" (small cloud), "part", "most" (peeking).
    With weather under the cloud everything sits higher and tighter, so the precipitation fits the grid."""
    if amount == "few":
        (i.sun(26, 26, 10) if body == "sun" else i.moon(27, 27, 13))
        return i.cloud(42, 50, 30)
    if amount == "part":
        if weather:
            (i.sun(22, 19, 7.5) if body == "sun" else i.moon(23, 18, 10))
            return i.cloud(35, 40, 38)
        (i.sun(23, 22, 8.5) if body == "sun" else i.moon(23, 22, 11))
        return i.cloud(35, 46, 40)
    if amount == "most":
        if weather:
            (i.sun(42, 17.5, 5.5) if body == "sun" else i.moon(42, 15, 7.5))
            i.cloud(19, 28, 26, behind=True)
            return i.cloud(35, 40, 38)
        (i.sun(41, 18, 6.5) if body == "sun" else i.moon(42, 17, 8.5))
        i.cloud(19, 32, 28, behind=True)
        return i.cloud(35, 48, 40)
    raise ValueError(amount)


def precipitation(i, kind, cloud_base=None, x=33):
    y = (cloud_base or 46) + 5
    if kind == "showers":
        i.rain(x, y, n=3, length=9, spacing=9, dashed=True)
    elif kind == "rain":
        i.rain(x, y, n=4, length=10, spacing=7.5)
    elif kind == "storm":
        i.bolt(x - 1, y - 2, 0.9)
    elif kind == "flurries":
        i.flake(x - 6, y + 4, 3.4)
        i.flake(x + 7, y + 8, 3.4)
    elif kind == "snow":
        i.flake(x - 10, y + 4, 3.8)
        i.flake(x + 1, y + 8, 3.8)
        i.flake(x + 12, y + 3, 3.8)
    else:
        raise ValueError(kind)


def compose(body=None, amount=None, weather=None):
    i = Icon()
    if body is None:
        c = i.cloud(32, 38 if weather else 46, 44)
    else:
        c = sky(i, body, amount, weather is not None)
    if weather:
        precipitation(i, weather, c.base, x=c.mid[0] + 1)
    return i


def two_clouds(i, y=46):
    i.cloud(24, y - 12, 30, behind=True)
    return i.cloud(36, y, 42)


ICONS = {}


def icon(name):
    def register(fn):
        ICONS[name] = fn
        return fn
    return register


def simple(name, **kw):
    ICONS[name] = lambda: compose(**kw)


@icon("sunnyIcon")
def _():
    i = Icon()
    i.sun(32, 32, 11)
    return i


simple("mostlySunnyIcon", body="sun", amount="few")
simple("partlySunnyIcon", body="sun", amount="part")


@icon("intermittentCloudsDayIcon")
def _():
    i = Icon()
    i.sun(24, 24, 9)
    i.cloud(46, 30, 24)
    i.cloud(30, 52, 34)
    return i


@icon("hazySunshineIcon")
def _():
    i = Icon()
    i.sun(32, 24, 9)
    i.haze(32, 44, [40, 30, 36], offsets=[0, -4, 3])
    return i


simple("mostlyCloudyDayIcon", body="sun", amount="most")


@icon("cloudyIcon")
def _():
    i = Icon()
    two_clouds(i)
    return i


@icon("drearyOvercastIcon")
def _():
    i = Icon()
    two_clouds(i, y=42)
    i.haze(33, 52, [38, 26], colour=STYLE["back"], offsets=[0, 3])
    return i


@icon("fogIcon")
def _():
    i = Icon()
    i.cloud(32, 34, 34)
    i.haze(32, 42, [44, 34, 40], offsets=[0, 4, -2])
    return i


simple("showersIcon", weather="showers")
simple("mostlyCloudyWithShowersDayIcon", body="sun", amount="most", weather="showers")
simple("partlySunnyWithShowersIcon", body="sun", amount="part", weather="showers")
simple("tStormsIcon", weather="storm")
simple("mostlyCloudyWithTStormsDayIcon", body="sun", amount="most", weather="storm")
simple("partlySunnyWithTStormsIcon", body="sun", amount="part", weather="storm")
simple("rainIcon", weather="rain")
simple("flurriesIcon", weather="flurries")
simple("mostlyCloudyWithFlurriesDayIcon", body="sun", amount="most", weather="flurries")
simple("partlySunnyWithFlurriesIcon", body="sun", amount="part", weather="flurries")
simple("snowIcon", weather="snow")
simple("mostlyCloudyWithSnowDayIcon", body="sun", amount="most", weather="snow")


@icon("iceIcon")
def _():
    i = Icon()
    i.flake(32, 24, 12, colour=STYLE["ice"])
    i.icicles(32, 44, 40, [12, 8, 14, 7], colour=STYLE["ice"])
    return i


@icon("sleetIcon")
def _():
    i = Icon()
    c = i.cloud(32, 42, 44)
    i.rain(26, c.base + 5, n=2, length=9, spacing=12)
    i.pellet(32, c.base + 10)
    i.pellet(44, c.base + 8)
    i.pellet(20, c.base + 15)
    return i


@icon("freezingRainIcon")
def _():
    i = Icon()
    c = i.cloud(32, 34, 44)
    i.drop(24, c.base + 5, 0.9)
    i.drop(38, c.base + 5, 0.9)
    i.icicles(31, c.base + 19, 36, [6, 4.5, 6], colour=STYLE["ice"])
    return i


@icon("rainAndSnowIcon")
def _():
    i = Icon()
    c = i.cloud(32, 42, 44)
    i.rain(21, c.base + 5, n=1, length=10)
    i.flake(32, c.base + 10, 3.8)
    i.rain(44, c.base + 5, n=1, length=10)
    return i


@icon("hotIcon")
def _():
    i = Icon()
    i.thermometer(24, 48, 0.85, colour=STYLE["hot"])
    i.sun(45, 20, 6.5, colour=STYLE["sun"])
    return i


@icon("coldIcon")
def _():
    i = Icon()
    i.thermometer(24, 48, 0.2, colour=STYLE["rain"])
    i.flake(45, 20, 8, colour=STYLE["ice"])
    return i


@icon("windyIcon")
def _():
    i = Icon()
    i.wind(10, 24, 30, 5.5, up=True)
    i._line((6, 33), (52, 33), STYLE["line"])
    i.wind(12, 42, 26, 5.5, up=False)
    return i


@icon("clearIcon")
def _():
    i = Icon()
    i.moon(28, 34, 15)
    i.star(47, 16, 5)
    i.star(52, 31, 3)
    return i


simple("mostlyClearIcon", body="moon", amount="few")
simple("partlyCloudyIcon", body="moon", amount="part")


@icon("intermittentCloudsNightIcon")
def _():
    i = Icon()
    i.moon(24, 24, 11)
    i.cloud(46, 30, 24)
    i.cloud(30, 52, 34)
    return i


@icon("hazyMoonlightIcon")
def _():
    i = Icon()
    i.moon(30, 24, 12)
    i.haze(32, 44, [40, 30, 36], offsets=[0, -4, 3])
    return i


simple("mostlyCloudyNightIcon", body="moon", amount="most")
simple("partlyCloudyWithShowersIcon", body="moon", amount="part", weather="showers")
simple("mostlyCloudyWithShowersNightIcon", body="moon", amount="most", weather="showers")
simple("partlyCloudyWithTStormsIcon", body="moon", amount="part", weather="storm")
simple("mostlyCloudyWithTStormsNightIcon", body="moon", amount="most", weather="storm")
simple("mostlyCloudyWithFlurriesNightIcon", body="moon", amount="most", weather="flurries")
simple("mostlyCloudyWithSnowNightIcon", body="moon", amount="most", weather="snow")

# ---------------------------------------------------------------------------------------------- symbols
# Interface symbols: monochrome, the same stroke, drawn in the line colour so screens can show them over the
# background as they are.

SYMBOLS = {}


def symbol(name):
    def register(fn):
        SYMBOLS[name] = fn
        return fn
    return register


def path(i, d, fill=False, width=None):
    c = STYLE["line"]
    extra = (f' fill="{c}"' if fill else "") + (f' stroke-width="{fmt(width)}"' if width else "")
    i.front.append(f'<path d="{d}" stroke="{c}"{extra}/>')


@symbol("clock")
def _():
    i = Icon()
    path(i, "M32 8 A24 24 0 1 1 31.99 8 Z")
    path(i, "M32 18 V32 L41 38")
    return i


@symbol("calendar")
def _():
    i = Icon()
    path(i, "M14 14 H50 A5 5 0 0 1 55 19 V50 A5 5 0 0 1 50 55 H14 A5 5 0 0 1 9 50 V19 A5 5 0 0 1 14 14 Z")
    path(i, "M9 25 H55")
    path(i, "M21 8 V18 M43 8 V18")
    for x in (20, 32, 44):
        for y in (35, 46):
            i.front.append(f'<circle cx="{x}" cy="{y}" r="2.2" fill="{STYLE["line"]}" stroke="none"/>')
    return i


@symbol("list.bullet")
def _():
    i = Icon()
    for y in (17, 32, 47):
        i.front.append(f'<circle cx="12" cy="{y}" r="3" fill="{STYLE["line"]}" stroke="none"/>')
        path(i, f"M22 {y} H55")
    return i


@symbol("xmark")
def _():
    i = Icon()
    path(i, "M16 16 L48 48 M48 16 L16 48", width=STYLE["stroke"] * 1.2)
    return i


@symbol("location.fill")
def _():
    i = Icon()
    path(i, "M54 10 L10 29 L30 33 L34 54 Z", fill=True)
    return i


@symbol("magnifyingglass")
def _():
    i = Icon()
    path(i, "M27 9 A18 18 0 1 1 26.99 9 Z")
    path(i, "M40 40 L55 55", width=STYLE["stroke"] * 1.5)
    return i


@symbol("wifi.exclamationmark")
def _():
    i = Icon()
    cx, cy = 27, 48
    for r in (10, 20, 30):
        a = math.radians(45)
        path(i, f"M{fmt(cx - r * math.sin(a))} {fmt(cy - r * math.cos(a))} A{r} {r} 0 0 1 "
                f"{fmt(cx + r * math.sin(a))} {fmt(cy - r * math.cos(a))}")
    i.front.append(f'<circle cx="{cx}" cy="{cy}" r="3" fill="{STYLE["line"]}" stroke="none"/>')
    path(i, "M54 24 V42")
    i.front.append(f'<circle cx="54" cy="51" r="2.4" fill="{STYLE["line"]}" stroke="none"/>')
    return i


def mono_icon(builder):
    saved = dict(STYLE)
    for k in ("back", "sun", "moon", "rain", "bolt", "ice", "hot"):
        STYLE[k] = STYLE["line"]
    try:
        return builder()
    finally:
        STYLE.update(saved)


SYMBOLS["cloud.sun"] = lambda: mono_icon(ICONS["partlySunnyIcon"])


def horizon_sun(up):
    i = Icon()
    i.back.append(([arc_points((32, 42, 11), math.pi, 2 * math.pi)], STYLE["line"]))
    for a in (180, 225, 270, 315, 360):
        r = math.radians(a)
        path(i, f"M{fmt(32 + 16 * math.cos(r))} {fmt(42 + 16 * math.sin(r))} "
                f"L{fmt(32 + 20.5 * math.cos(r))} {fmt(42 + 20.5 * math.sin(r))}")
    path(i, "M6 50 H58")
    if up:
        path(i, "M26 59 L32 53 L38 59")
    else:
        path(i, "M26 54 L32 60 L38 54")
    return i


SYMBOLS["sunrise"] = lambda: horizon_sun(True)
SYMBOLS["sunset"] = lambda: horizon_sun(False)


@symbol("sun.max")
def _():
    return mono_icon(ICONS["sunnyIcon"])


@symbol("aqi.medium")
def _():
    i = Icon()
    path(i, "M8 22 H34 A7 7 0 1 0 27 15")
    path(i, "M8 34 H48 A7 7 0 1 1 41 41")
    path(i, "M8 46 H26")
    for x, y in ((44, 20), (52, 28), (36, 52)):
        i.front.append(f'<circle cx="{x}" cy="{y}" r="2.4" fill="{STYLE["line"]}" stroke="none"/>')
    return i


@symbol("drop")
def _():
    i = Icon()
    mono_drop(i, fill=False)
    return i


def mono_drop(i, fill):
    d = "M32 7 C36 16 48 27 48 39 A16 16 0 0 1 16 39 C16 27 28 16 32 7 Z"
    path(i, d, fill=fill)


@symbol("humidity.fill")
def _():
    i = Icon()
    mono_drop(i, fill=True)
    # A percent sign cut out of the filled drop, drawn in the dark of the page behind.
    for d in ("M26 48 L38 32",):
        i.front.append(f'<path d="{d}" stroke="#1B2A3A" stroke-width="3"/>')
    for x, y in ((26.5, 34.5), (37.5, 45.5)):
        i.front.append(f'<circle cx="{x}" cy="{y}" r="2.6" fill="#1B2A3A" stroke="none"/>')
    return i


@symbol("wind")
def _():
    i = Icon()
    i.wind(8, 20, 34, 6, up=True)
    path(i, "M6 33 H52")
    i.wind(10, 45, 28, 6, up=False)
    return i


@symbol("thermometer")
def _():
    i = Icon()
    i.thermometer(32, 49, 0.55)
    for y in (22, 29, 36):
        path(i, f"M42 {y} H48", width=STYLE["stroke"] * 0.75)
    return i


@symbol("thermometer.medium")
def _():
    i = Icon()
    i.thermometer(32, 49, 0.5)
    return i


@symbol("eye")
def _():
    i = Icon()
    path(i, "M5 32 Q32 6 59 32 Q32 58 5 32 Z")
    path(i, "M32 22 A10 10 0 1 1 31.99 22 Z")
    i.front.append(f'<circle cx="32" cy="32" r="4" fill="{STYLE["line"]}" stroke="none"/>')
    return i


@symbol("gauge")
def _():
    i = Icon()
    path(i, "M32 8 A24 24 0 1 1 31.99 8 Z")
    for deg in (-120, -60, 0, 60, 120):
        r = math.radians(deg - 90)
        path(i, f"M{fmt(32 + 16 * math.cos(r))} {fmt(34 + 16 * math.sin(r))} "
                f"L{fmt(32 + 19.5 * math.cos(r))} {fmt(34 + 19.5 * math.sin(r))}", width=STYLE["stroke"] * 0.8)
    path(i, "M32 34 L42 22")
    i.front.append(f'<circle cx="32" cy="34" r="3.4" fill="{STYLE["line"]}" stroke="none"/>')
    return i


@symbol("exclamationmark.triangle")
def _():
    i = Icon()
    path(i, "M28.5 11 A4 4 0 0 1 35.5 11 L56 48 A4 4 0 0 1 52.5 54 H11.5 A4 4 0 0 1 8 48 Z")
    path(i, "M32 24 V38")
    i.front.append(f'<circle cx="32" cy="45.5" r="2.4" fill="{STYLE["line"]}" stroke="none"/>')
    return i


# ---------------------------------------------------------------------------------------------- app icon
# The launcher icon: the partly sunny icon on a rounded square of day sky, so the white cloud reads on any
# desktop background. Installed into the hicolor theme as SVG and as PNGs rendered from that SVG.

APP_ID = "app.weatherkivo.WeatherKivo"
APP_ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)


def app_icon_svg():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">\n'
            '<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#1262B9"/><stop offset="1" stop-color="#5FA6E0"/>'
            '</linearGradient></defs>\n'
            '<rect x="3" y="3" width="58" height="58" rx="13" fill="url(#sky)"/>\n'
            + ICONS["partlySunnyIcon"]().group("translate(7 6) scale(0.78)") + "</svg>\n")


def write_app_icon(folder):
    """Writes icons/scalable/apps/<id>.svg and, with ffmpeg (its librsvg decoder), icons/NxN/apps/<id>.png."""
    scalable = os.path.join(folder, "scalable", "apps")
    os.makedirs(scalable, exist_ok=True)
    svg = os.path.join(scalable, APP_ID + ".svg")
    with open(svg, "w", encoding="utf-8", newline="\n") as f:
        f.write(app_icon_svg())
    if not shutil.which("ffmpeg"):
        print("ffmpeg not found: the app icon's PNGs were not drawn again", file=sys.stderr)
        return
    for size in APP_ICON_SIZES:
        out = os.path.join(folder, f"{size}x{size}", "apps")
        os.makedirs(out, exist_ok=True)
        # -bitexact keeps encoder tags out of the file, so a run gives the same bytes every time.
        subprocess.run(["ffmpeg", "-y", "-v", "error", "-c:v", "librsvg", "-width", str(size), "-height", str(size),
                        "-i", svg, "-frames:v", "1", "-pix_fmt", "rgba", "-bitexact",
                        os.path.join(out, APP_ID + ".png")], check=True)


# ---------------------------------------------------------------------------------------------- main


def write(folder, table):
    os.makedirs(folder, exist_ok=True)
    for name, build in table.items():
        with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8", newline="\n") as f:
            f.write(build().svg())


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "resources")
    write(os.path.join(out, "icons"), ICONS)
    write(os.path.join(out, "symbols"), SYMBOLS)
    write_app_icon(os.path.join(out, "desktop", "icons"))
    print(f"{len(ICONS)} icons, {len(SYMBOLS)} symbols -> {os.path.normpath(out)}")


if __name__ == "__main__":
    main()
