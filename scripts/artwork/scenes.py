#!/usr/bin/env python3
"""Paints the weather backgrounds: looping clips, home stills and card images, all from one scene table.

A scene is a sky gradient with layers over it (soft clouds, fog bands, rain streaks, snow flakes, stars,
sun rays, a lightning bolt). This script paints each layer once as a small still picture (pure Python,
seeded, so every run gives the same pixels) and lets ffmpeg move and stack them. Every movement is periodic
in the clip's loop length: clouds and fog sway on a sine of that period, rain and snow fall exactly whole
tiles of a vertically repeating layer, stars twinkle and rays turn by one symmetry step. The last frame
therefore leads straight back into the first and the clip loops without a seam.

The home still of a condition is the first frame of its clip, painted at twice the size, so the picture
shown before the clip starts matches the clip's first frame; the card image is a band of that still.

Usage: scripts/artwork/scenes.py [--only NAME[,NAME...]] [--out RESOURCES_DIR]
Writes video/<name>.mp4, stills/<name>.jpg and cards/<card name>.jpg under RESOURCES_DIR (default:
resources/ of this repository). Needs python3 and ffmpeg (libx264) only.
"""

import argparse
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

FPS = 24
VIDEO_SIZE = (360, 780)  # a phone window, portrait
STILL_SCALE = 2  # stills are painted at twice the clip's size
CARD_SIZE = (700, 240)
CARD_BAND = 0.06  # where the card's band starts in the still, as a fraction of its height

# ------------------------------------------------------------------------------------------- scene table
# sky: colours from top to bottom; glow: (x, y, radius, colour, strength) in fractions of the frame.
# clouds: (coverage 0..1, lit colour, shade colour, opacity, height of the cloud deck as a fraction).
# rain/snow: intensity 0..1; stars: count; rays: the sun's slowly turning rays; bolt: lightning.

DAY_SUN = (0.84, 0.06, 0.5, (255, 248, 225), 0.85)
# The moon sits in the top-left corner, above where a home page's header starts and above the band the
# card images are cut from (CARD_BAND), so neither the place name, the temperature nor a card's icon and
# texts are ever drawn over it; the settings button takes the top-right corner. Its glow stays small for
# the same reason.
MOON = (0.2, 0.042, 0.2, (190, 205, 255), 0.35)

SCENES = {
    "Sunny": dict(loop=6, sky=["#0F5EB8", "#2F86D6", "#7DBBEA"], glow=DAY_SUN, rays=True,
                  clouds=[(0.12, "#FFFFFF", "#D4E4F4", 0.7, 0.45)]),
    "Mostly Sunny": dict(loop=6, sky=["#1262B9", "#3489D5", "#84BEE8"], glow=DAY_SUN, rays=True,
                         clouds=[(0.28, "#FFFFFF", "#C9DBEE", 0.85, 0.55)]),
    "Partly cloudy": dict(loop=6, sky=["#2063AA", "#4C8DCB", "#9CC3E3"], glow=DAY_SUN,
                          clouds=[(0.42, "#F4F8FC", "#AFC4DA", 0.9, 0.6), (0.3, "#FFFFFF", "#C2D4E6", 0.8, 0.8)]),
    "Mostly Cloudy": dict(loop=6, sky=["#355F88", "#5E84A8", "#9DB2C6"],
                          glow=(0.8, 0.08, 0.45, (230, 235, 240), 0.3),
                          clouds=[(0.62, "#E3E9EF", "#8C9EB1", 0.92, 0.75), (0.45, "#F0F3F6", "#9DAEBF", 0.85, 0.9)]),
    "Grey Cloudy": dict(loop=6, sky=["#46525E", "#67737F", "#959FA9"],
                        clouds=[(0.85, "#B9C1C9", "#6D7885", 0.9, 1.0), (0.55, "#C9CFD5", "#7B8591", 0.7, 1.0)]),
    "Rain": dict(loop=2, sky=["#27323E", "#3F4B57", "#5F6A74"], rain=0.8,
                 clouds=[(0.85, "#8C96A1", "#4A5561", 0.85, 0.8)]),
    "Fog": dict(loop=5, sky=["#52606C", "#77858F", "#99A4AC"], fog=0.75,
                clouds=[(0.7, "#B3BCC4", "#7E8A95", 0.5, 1.0)]),
    "Thunder": dict(loop=4, sky=["#1A2030", "#2F384A", "#475064"], rain=0.7, bolt=True,
                    clouds=[(0.85, "#6E7890", "#2B3244", 0.9, 0.75)]),
    "Flurries": dict(loop=4, sky=["#4B6A89", "#7893AE", "#AABCCD"], snow=0.35,
                     clouds=[(0.6, "#D9E1E9", "#8899AB", 0.8, 0.7)]),
    "Snow": dict(loop=2, sky=["#566A7F", "#8293A6", "#B3BFCB"], snow=0.9,
                 clouds=[(0.8, "#D1D9E1", "#8292A3", 0.8, 0.8)]),
    "Soft snow": dict(loop=3, sky=["#49637F", "#768EA8", "#A9BACB"], snow=0.5, soft=True,
                      clouds=[(0.55, "#DCE3EA", "#8D9DB0", 0.7, 0.7)]),
    "Ice": dict(loop=3, sky=["#174A68", "#357A9E", "#86C0D8"], frost=True, sparkle=True, snow=0.15,
                glow=(0.5, 0.0, 0.6, (200, 240, 255), 0.35)),
    "Rain and snow": dict(loop=2, sky=["#3A4858", "#5A6878", "#83919F"], rain=0.55, snow=0.45,
                          clouds=[(0.8, "#A9B4BF", "#5D6A78", 0.85, 0.8)]),
    "Windy": dict(loop=4, sky=["#1E6DB8", "#4D97D3", "#98C7E8"], glow=DAY_SUN, wind=True,
                  clouds=[(0.55, "#FFFFFF", "#C5D7E9", 0.8, 0.65)], stretch=3.0),
    "Clear Night": dict(loop=6, sky=["#040A1C", "#0C1A3A", "#1C3260"], glow=MOON, moon=True, stars=260),
    "Mostly Clear Night": dict(loop=6, sky=["#050B1E", "#0E1C3D", "#1F3562"], glow=MOON, moon=True, stars=200,
                               clouds=[(0.25, "#3A4A6A", "#151F36", 0.8, 0.55)]),
    "Night cloudy": dict(loop=6, sky=["#0A1327", "#192741", "#2C3D5A"], glow=MOON, moon=True, stars=90,
                         clouds=[(0.5, "#46567A", "#1A2540", 0.9, 0.7)]),
    "Mostly Cloudy Night": dict(loop=5, sky=["#0D1526", "#1D283C", "#334156"], stars=40,
                                clouds=[(0.7, "#4A5873", "#1C2538", 0.92, 0.85),
                                        (0.45, "#56637C", "#222C40", 0.8, 1.0)]),
    "Night rain": dict(loop=2, sky=["#0B111C", "#19222F", "#2B3543"], rain=0.75,
                       clouds=[(0.8, "#3A4556", "#161D29", 0.9, 0.75)]),
    "Night Thunder": dict(loop=4, sky=["#070A13", "#141A29", "#252D3F"], rain=0.65, bolt=True,
                          clouds=[(0.8, "#3E4863", "#141A28", 0.9, 0.75)]),
    "Night": dict(loop=3, sky=["#060C20", "#112046", "#253A6A"], stars=220,
                  clouds=[(0.2, "#334466", "#141D34", 0.7, 0.5)]),
}

# The card images, each a band of the still of the same scene.
CARDS = {
    "Sunny_compressed": "Sunny", "Partly cloudy_compressed": "Partly cloudy",
    "Grey_cloudy_compressed": "Grey Cloudy", "Rain_compressed": "Rain", "Fog_compressed": "Fog",
    "Thunder_compressed": "Thunder", "Snow_compressed": "Snow", "Soft snow_compressed": "Soft snow",
    "Ice_compressed": "Ice", "RainAndSnow_compressed": "Rain and snow", "Windy_compressed": "Windy",
    "Night cloudy_compressed": "Night cloudy", "Night rain_compressed": "Night rain",
    "Night Thunder_compressed": "Night Thunder", "Night_compressed": "Night",
}
STILLS = ["Sunny", "Partly cloudy", "Grey Cloudy", "Rain", "Fog", "Thunder", "Snow", "Soft snow", "Ice",
          "Rain and snow", "Windy", "Night cloudy", "Night rain", "Night Thunder", "Night"]

# ------------------------------------------------------------------------------------------- raster helpers


def hex_rgb(h):
    return tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))


def seed_of(text):
    # A stable seed from a name (Python's own hash() changes between runs).
    s = 0
    for ch in text.encode():
        s = (s * 131 + ch) % 2_147_483_647
    return s


class Layer:
    """An 8-bit RGBA picture (straight alpha) that shapes are laid onto, written as PAM for ffmpeg."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.buf = bytearray(w * h * 4)

    def add(self, x, y, colour, a):
        """Lays colour with coverage a over pixel (x, y), wrapping x and y."""
        if a <= 0.002:
            return
        b = self.buf
        i = ((y % self.h) * self.w + (x % self.w)) * 4
        a = min(a, 1.0)
        under = b[i + 3] / 255 * (1 - a)
        out = a + under
        for k in range(3):
            b[i + k] = min(255, int((colour[k] * a + b[i + k] * under) / out + 0.5))
        b[i + 3] = min(255, int(out * 255 + 0.5))

    def write(self, path):
        with open(path, "wb") as f:
            f.write(f"P7\nWIDTH {self.w}\nHEIGHT {self.h}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                    .encode())
            f.write(self.buf)


def smoothstep(a, b, x):
    t = max(0.0, min(1.0, (x - a) / (b - a)))
    return t * t * (3 - 2 * t)


class ValueNoise:
    def __init__(self, seed, size=64):
        rng = random.Random(seed)
        self.size = size
        self.v = [rng.random() for _ in range(size * size)]

    def at(self, x, y):
        n = self.size
        xi, yi = math.floor(x), math.floor(y)
        fx, fy = x - xi, y - yi
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        v = self.v
        a = v[(yi % n) * n + xi % n]
        b = v[(yi % n) * n + (xi + 1) % n]
        c = v[((yi + 1) % n) * n + xi % n]
        d = v[((yi + 1) % n) * n + (xi + 1) % n]
        return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy

    def fbm(self, x, y, octaves=5):
        total, amp, norm = 0.0, 1.0, 0.0
        for _ in range(octaves):
            total += amp * self.at(x, y)
            norm += amp
            amp *= 0.5
            x, y = x * 2.03 + 17.1, y * 2.03 + 5.7
        return total / norm


def write_ppm(path, w, h, pixel):
    with open(path, "wb") as f:
        f.write(f"P6\n{w} {h}\n255\n".encode())
        out = bytearray()
        for y in range(h):
            for x in range(w):
                out += bytes(max(0, min(255, int(c + 0.5))) for c in pixel(x, y))
        f.write(out)


# ------------------------------------------------------------------------------------------- layers
# Smooth layers are painted on small fixed grids and enlarged by ffmpeg, so a clip and its still (twice the
# size) show the same picture. Sharp layers (rain, flakes, stars) are painted at the output size from
# positions drawn in fractions of the frame, for the same reason.

SKY_GRID = (90, 195)
CLOUD_GRID = (104, 195)  # 1.15 x the frame's width, for the sway
CLOUD_WIDTH = 1.15


def sky_picture(path, scene):
    cols = [hex_rgb(c) for c in scene["sky"]]
    w, h = SKY_GRID
    glow = scene.get("glow")

    def pixel(x, y):
        t = y / (h - 1)
        seg = min(int(t * (len(cols) - 1)), len(cols) - 2)
        u = t * (len(cols) - 1) - seg
        u = u * u * (3 - 2 * u)
        c = [cols[seg][k] + (cols[seg + 1][k] - cols[seg][k]) * u for k in range(3)]
        if glow:
            gx, gy, gr, gc, gs = glow
            # Distances in frame widths so the glow stays round in a tall frame.
            d = math.hypot(x / w - gx, (y / h - gy) * VIDEO_SIZE[1] / VIDEO_SIZE[0])
            g = gs * math.exp(-(d / gr) ** 2 * 3)
            c = [c[k] + (gc[k] - c[k]) * g for k in range(3)]
        return c

    write_ppm(path, w, h, pixel)


def cloud_picture(path, seed, coverage, lit, shade, opacity, deck, stretch=1.0):
    w, h = CLOUD_GRID
    noise = ValueNoise(seed)
    lit, shade = hex_rgb(lit), hex_rgb(shade)
    layer = Layer(w, h)
    lo = 1.0 - coverage
    for y in range(h):
        fy = y / h
        # Clouds gather in the upper part of the sky (the deck) and thin out towards the bottom.
        density = 1.0 - smoothstep(deck * 0.75, deck + 0.25, fy) if deck < 1.0 else 1.0
        for x in range(w):
            n = noise.fbm(x / 26.0 / stretch, y / 26.0)
            n2 = noise.fbm(x / 9.0 / stretch + 40, y / 9.0 + 40, 3)
            v = (0.75 * n + 0.25 * n2)
            a = smoothstep(lo * 0.55 + 0.18, lo * 0.55 + 0.42, v * (0.55 + 0.45 * density)) * opacity * density
            if a <= 0.003:
                continue
            # Thicker parts are lit, edges and undersides fall into shade.
            lightness = smoothstep(0.35, 0.8, v) * (1.0 - 0.35 * fy)
            c = [shade[k] + (lit[k] - shade[k]) * lightness for k in range(3)]
            layer.add(x, y, c, a)
    layer.write(path)


def fog_picture(path, seed, strength):
    w, h = CLOUD_GRID
    noise = ValueNoise(seed)
    layer = Layer(w, h)
    for y in range(h):
        fy = y / h
        for x in range(w):
            n = noise.fbm(x / 40.0, y / 7.0, 4)
            band = 0.35 + 0.65 * smoothstep(0.1, 0.9, fy)
            a = smoothstep(0.3, 0.75, n) * strength * 0.55 * band
            layer.add(x, y, (236, 240, 244), a)
    layer.write(path)


def rain_picture(path, w, tile_h, count, length, alpha, seed, scale):
    """Vertical streaks on one tile that repeats every tile_h rows."""
    rng = random.Random(seed)
    layer = Layer(w, tile_h)
    for _ in range(count):
        x = rng.random() * w
        y0 = rng.random() * tile_h
        ln = length * (0.6 + 0.8 * rng.random()) * scale
        a = alpha * (0.5 + 0.5 * rng.random())
        xi, fx = int(x), x - int(x)
        for j in range(int(ln)):
            # The streak brightens towards its head (its lowest end).
            t = j / ln
            cov = a * (0.25 + 0.75 * t)
            for dx, wgt in ((0, 1 - fx), (1, fx)):
                layer.add(xi + dx, int(y0 + j), (215, 228, 240), cov * wgt * (0.85 if scale > 1 else 1))
                if scale > 1:
                    layer.add(xi + dx + 1, int(y0 + j), (215, 228, 240), cov * wgt * 0.6)
    layer.write(path)


def disc(layer, cx, cy, r, colour, a, soft):
    for y in range(int(cy - r - soft - 1), int(cy + r + soft + 2)):
        for x in range(int(cx - r - soft - 1), int(cx + r + soft + 2)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            cov = 1.0 - smoothstep(r - soft * 0.5, r + soft, d)
            if cov > 0:
                layer.add(x, y, colour, a * cov)


def flake_picture(path, w, tile_h, count, radius, alpha, seed, scale, soft=1.0):
    rng = random.Random(seed)
    layer = Layer(w, tile_h)
    for _ in range(count):
        x, y = rng.random() * w, rng.random() * tile_h
        r = radius * (0.6 + 0.8 * rng.random()) * scale
        disc(layer, x, y, r, (255, 255, 255), alpha * (0.6 + 0.4 * rng.random()), soft * scale)
    layer.write(path)


def star_picture(path, w, h, count, seed, scale, upper=0.7):
    rng = random.Random(seed)
    layer = Layer(w, h)
    for _ in range(count):
        x = rng.random() * w
        y = (rng.random() ** 1.6) * h * upper
        r = (0.45 + 0.9 * rng.random() ** 3) * scale
        tint = rng.choice([(255, 255, 255), (220, 230, 255), (255, 240, 220)])
        disc(layer, x, y, r, tint, 0.55 + 0.45 * rng.random(), 0.8 * scale)
    layer.write(path)


def moon_picture(path, size, scale):
    layer = Layer(size, size)
    c = size / 2
    disc(layer, c, c, 13 * scale, (246, 242, 226), 0.95, 1.2 * scale)
    # A few faint maria so the moon is not a flat disc.
    for dx, dy, r in ((-4, -3, 4), (3, 4, 3), (5, -5, 2)):
        disc(layer, c + dx * scale, c + dy * scale, r * scale, (205, 205, 200), 0.35, 1.5 * scale)
    layer.write(path)


def rays_picture(path, size, n):
    layer = Layer(size, size)
    c = size / 2
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - c, y + 0.5 - c
            r = math.hypot(dx, dy) / c
            if r >= 1:
                continue
            th = math.atan2(dy, dx)
            a = (0.5 + 0.5 * math.cos(n * th)) ** 6 * (1 - r) ** 1.5 * 0.22
            layer.add(x, y, (255, 246, 220), a)
    layer.write(path)


def wind_picture(path, w, h, seed, scale):
    """Thin translucent gusts on a tile that repeats every w columns."""
    rng = random.Random(seed)
    layer = Layer(w, h)
    for _ in range(14):
        y0 = rng.random() * h * 0.85
        x0 = rng.random() * w
        ln = (80 + rng.random() * 110) * scale
        amp = (3 + rng.random() * 5) * scale
        a = 0.10 + 0.12 * rng.random()
        for j in range(int(ln)):
            t = j / ln
            y = y0 + amp * math.sin(t * math.pi * 1.5)
            cov = a * math.sin(t * math.pi)
            yi, fy = int(y), y - int(y)
            layer.add(int(x0 + j), yi, (255, 255, 255), cov * (1 - fy))
            layer.add(int(x0 + j), yi + 1, (255, 255, 255), cov * fy)
            if scale > 1:
                layer.add(int(x0 + j), yi + 2, (255, 255, 255), cov * fy * 0.5)
    layer.write(path)


def bolt_picture(path, w, h, seed, scale):
    rng = random.Random(seed)
    layer = Layer(w, h)

    def segment(p, q, width, a):
        minx, maxx = int(min(p[0], q[0]) - width * 4) - 1, int(max(p[0], q[0]) + width * 4) + 2
        miny, maxy = int(min(p[1], q[1]) - width * 4) - 1, int(max(p[1], q[1]) + width * 4) + 2
        vx, vy = q[0] - p[0], q[1] - p[1]
        ll = vx * vx + vy * vy or 1
        for y in range(max(0, miny), min(h, maxy)):
            for x in range(max(0, minx), min(w, maxx)):
                t = max(0, min(1, ((x - p[0]) * vx + (y - p[1]) * vy) / ll))
                d = math.hypot(x - p[0] - t * vx, y - p[1] - t * vy)
                core = 1 - smoothstep(width * 0.5, width, d)
                halo = math.exp(-(d / (width * 4)) ** 2) * 0.35
                layer.add(x, y, (235, 240, 255), a * max(core, halo))

    def branch(x, y, length, width, a, depth):
        for _ in range(int(length)):
            nx = x + rng.uniform(-14, 14) * scale
            ny = y + rng.uniform(10, 22) * scale
            segment((x, y), (nx, ny), width, a)
            if depth < 2 and rng.random() < 0.18:
                branch(nx, ny, length * 0.35, width * 0.6, a * 0.6, depth + 1)
            x, y = nx, ny
            if y > h * 0.62:
                break

    branch(w * 0.36, h * 0.14, 26, 1.8 * scale, 1.0, 0)
    layer.write(path)


# The home screen's shade over the sky: black, heaviest at the top and bottom, where the header and the
# page indicator sit. It is part of every clip and still rather than a layer the app draws over them, so
# each video frame is drawn once, not once more under a full-screen blend.
SHADE_STOPS = ((0.0, 0.22), (0.35, 0.0), (0.75, 0.08), (1.0, 0.30))


def shade_at(t):
    for (t0, a0), (t1, a1) in zip(SHADE_STOPS, SHADE_STOPS[1:]):
        if t <= t1:
            return a0 + (a1 - a0) * (t - t0) / (t1 - t0)
    return SHADE_STOPS[-1][1]


def scrim_picture(path):
    """A light veil of shade, heavier at the top and bottom, so white text reads over bright skies: a
    blue-black veil with the home screen's black shade over it."""
    w, h = SKY_GRID
    layer = Layer(w, h)
    for y in range(h):
        t = y / (h - 1)
        veil = 0.12 * (1 - smoothstep(0.0, 0.45, t)) + 0.06 + 0.14 * smoothstep(0.7, 1.0, t)
        for x in range(w):
            layer.add(x, y, (8, 16, 32), veil)
            layer.add(x, y, (0, 0, 0), shade_at(t))
    layer.write(path)


def frost_picture(path, seed):
    w, h = CLOUD_GRID
    noise = ValueNoise(seed)
    layer = Layer(w, h)
    for y in range(h):
        for x in range(w):
            # Distance to the frame's nearest edge, in frame widths.
            xf = x / w * CLOUD_WIDTH - (CLOUD_WIDTH - 1) / 2
            yf = y / h * VIDEO_SIZE[1] / VIDEO_SIZE[0]
            d = min(xf, 1 - xf, yf, VIDEO_SIZE[1] / VIDEO_SIZE[0] - yf)
            edge = 1 - smoothstep(0.0, 0.3, d)
            n = noise.fbm(x / 6.0, y / 6.0, 4)
            a = edge * smoothstep(0.35, 0.7, n) * 0.55
            layer.add(x, y, (225, 245, 255), a)
    layer.write(path)


# ------------------------------------------------------------------------------------------- composition


class Graph:
    """Builds an ffmpeg command that stacks image layers over the sky, moving each with an expression."""

    def __init__(self, loop, size):
        self.loop, self.size = loop, size
        self.inputs, self.chain, self.n, self.labels = [], [], 0, 0
        self.cur = None

    def input(self, path):
        self.inputs += ["-loop", "1", "-framerate", str(FPS), "-t", str(self.loop), "-i", path]
        self.n += 1
        return f"[{self.n - 1}:v]"

    def label(self):
        self.labels += 1
        return f"[l{self.labels}]"

    def base(self, path):
        w, h = self.size
        out = self.label()
        self.chain.append(f"{self.input(path)}scale={w}:{h}:flags=bicubic,format=rgb24,setsar=1{out}")
        self.cur = out

    def over(self, path, pre, x="0", y="0", enable=None, repeat=None):
        """Overlays a picture; repeat=("v" or "h", n) first stacks n copies of it below or beside each other."""
        src = self.input(path)
        lay, out = self.label(), self.label()
        if repeat:
            axis, n = repeat
            copies = [self.label() for _ in range(n)]
            self.chain.append(f"{src}split={n}{''.join(copies)}")
            stacked = self.label()
            self.chain.append(f"{''.join(copies)}{axis}stack=inputs={n}{stacked}")
            src = stacked
        self.chain.append(f"{src}{pre + ',' if pre else ''}format=rgba{lay}")
        en = f":enable='{enable}'" if enable else ""
        self.chain.append(f"{self.cur}{lay}overlay=x='{x}':y='{y}':eval=frame:format=auto{en}{out}")
        self.cur = out

    def post(self, filt):
        out = self.label()
        self.chain.append(f"{self.cur}{filt}{out}")
        self.cur = out


def build_scene(name, scene, scale, work):
    """Paints the layers of one scene at `scale` (1 = clip size) and returns its filter graph."""
    w, h = VIDEO_SIZE[0] * scale, VIDEO_SIZE[1] * scale
    L = scene["loop"]
    seed = seed_of(name)
    g = Graph(L, (w, h))
    P = f"(2*PI*t/{L})"  # phase of the loop

    def f(stem):
        return os.path.join(work, f"{stem}.pam")

    sky = os.path.join(work, "sky.ppm")
    sky_picture(sky, scene)
    g.base(sky)

    if scene.get("stars"):
        # Two star fields twinkling in opposite phase.
        for k, phase in enumerate((0, math.pi)):
            star_picture(f(f"stars{k}"), w, h, scene["stars"] // 2, seed + 11 + k, scale)
            g.over(f(f"stars{k}"), f"geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':"
                   f"a='alpha(X,Y)*(0.62+0.38*sin(2*PI*T/{L}+{phase:.3f}))'")
    if scene.get("moon"):
        size = 48 * scale
        moon_picture(f("moon"), size, scale)
        mx, my = scene["glow"][0] * w - size / 2, scene["glow"][1] * h - size / 2
        g.over(f("moon"), "", x=f"{mx:.1f}", y=f"{my:.1f}")
    if scene.get("sparkle"):
        star_picture(f("sparkle"), w, h, 70, seed + 13, scale * 1.3, upper=1.0)
        g.over(f("sparkle"), f"geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':"
               f"a='alpha(X,Y)*(0.5+0.5*sin(2*PI*T/{L}+X/23+Y/17))'")
    if scene.get("rays"):
        size = int(w * 1.4) // 2 * 2
        rays_picture(f("rays"), 160, 9)
        gx, gy = scene["glow"][0] * w - size / 2, scene["glow"][1] * h - size / 2
        # Nine-fold rays turning a ninth of a turn per loop look the same at both ends.
        g.over(f("rays"), f"scale={size}:{size}:flags=bicubic,format=rgba,"
               f"rotate=a='2*PI/9*t/{L}':c=none:ow={size}:oh={size}", x=f"{gx:.1f}", y=f"{gy:.1f}")
    cw = int(w * CLOUD_WIDTH) // 2 * 2
    margin = (cw - w) / 2
    for k, (cov, lit, shade, op, deck) in enumerate(scene.get("clouds", [])):
        cloud_picture(f(f"cloud{k}"), seed + 100 + k, cov, lit, shade, op, deck, scene.get("stretch", 1.0))
        amp = margin * (0.8 if k == 0 else 0.5)
        sign = 1 if k % 2 == 0 else -1
        # Far and near decks sway against each other; the sway is a full sine per loop.
        amp *= 0.5 if L <= 3 else 1.0
        g.over(f(f"cloud{k}"), f"scale={cw}:{h}:flags=bicubic",
               x=f"round({-margin:.1f}+{sign * amp:.2f}*sin({P}))")
    if scene.get("frost"):
        frost_picture(f("frost"), seed + 7)
        g.over(f("frost"), f"scale={cw}:{h}:flags=bicubic", x=f"{-margin:.1f}")
    if scene.get("fog"):
        for k in range(2):
            fog_picture(f(f"fog{k}"), seed + 200 + k, scene["fog"] * (0.8 if k else 1.0))
            sign = 1 if k == 0 else -1
            g.over(f(f"fog{k}"), f"scale={cw}:{h}:flags=bicubic",
                   x=f"round({-margin:.1f}+{sign * margin * 0.9:.2f}*sin({P}+{k * 1.3}))", y="0")
    if scene.get("wind"):
        wind_picture(f("wind"), w, h, seed + 300, scale)
        # Gusts cross the whole frame once per loop, from a layer that repeats every frame width.
        g.over(f("wind"), "", x=f"-{w}+{w}*mod(t/{L},1)", repeat=("h", 2))
    if scene.get("rain"):
        r = scene["rain"]
        # (tile height, streaks per tile, streak length, opacity, speed in frame heights per second)
        for k, (tile, count, length, alpha, speed) in enumerate(
                ((h // 2, int(90 * r), 24, 0.30, 0.8), (h // 2, int(70 * r), 44, 0.42, 1.9))):
            rain_picture(f(f"rain{k}"), w, tile, count, length, alpha, seed + 400 + k, scale)
            # Whole tiles per loop, so the rain lands where it started.
            falls = max(1, round(speed * h * L / tile))
            g.over(f(f"rain{k}"), "", x="0", y=f"-{tile}+{tile}*mod(t*{falls}/{L},1)",
                   repeat=("v", -(-h // tile) + 1))
    if scene.get("snow"):
        s = scene["snow"]
        soft = scene.get("soft", False)
        # (tile height, flakes per tile, radius, opacity, speed in frame heights per second)
        # The near flakes repeat every half frame, the far ones every third: short tiles would line flakes
        # up in visible columns.
        layers = ((h // 3, int(70 * s), 1.3, 0.55, 0.09 if soft else 0.14),
                  (h // 2, int(70 * s), 3.4 if soft else 2.3, 0.85, 0.15 if soft else 0.24))
        for k, (tile, count, radius, alpha, speed) in enumerate(layers):
            flake_picture(f(f"snow{k}"), w, tile, count, radius, alpha, seed + 500 + k, scale,
                          soft=2.2 if soft else 1.0)
            falls = max(1, round(speed * h * L / tile))
            sway = (3 + 4 * k) * scale
            g.over(f(f"snow{k}"), "", x=f"round({sway}*sin({P}+{k}))", y=f"-{tile}+{tile}*mod(t*{falls}/{L},1)",
                   repeat=("v", -(-h // tile) + 1))
    scrim_picture(f("scrim"))
    g.over(f("scrim"), f"scale={w}:{h}:flags=bicubic")
    if scene.get("bolt"):
        bolt_picture(f("bolt"), w, h, seed + 600, scale)
        on = 0.42 * L
        g.over(f("bolt"), "", enable=f"between(t,{on:.3f},{on + 0.12:.3f})+between(t,{on + 0.2:.3f},"
               f"{on + 0.26:.3f})")
        # The sky lights up with each stroke.
        flash = (f"0.28*exp(-pow((t-{on + 0.05:.3f})/0.06,2))+0.18*exp(-pow((t-{on + 0.23:.3f})/0.04,2))")
        g.post(f"eq=brightness='{flash}':eval=frame")
    return g


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def render_clip(name, scene, out_dir, work):
    g = build_scene(name, scene, 1, work)
    out = os.path.join(out_dir, "video", name + ".mp4")
    L = scene["loop"]
    run(["ffmpeg", "-y", "-v", "error", *g.inputs, "-filter_complex", ";".join(g.chain) + f";{g.cur}format=yuv420p[out]",
         "-map", "[out]", "-frames:v", str(L * FPS), "-r", str(FPS), "-an", "-c:v", "libx264", "-preset", "slow",
         "-crf", "26", "-maxrate", "520k", "-bufsize", "1040k", "-g", str(L * FPS), "-pix_fmt", "yuv420p",
         "-movflags", "+faststart", "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact",
         "-threads", "1", out])


def render_still(name, scene, out_dir, work, cards):
    g = build_scene(name, scene, STILL_SCALE, work)
    still = os.path.join(out_dir, "stills", name + ".jpg")
    run(["ffmpeg", "-y", "-v", "error", *g.inputs, "-filter_complex", ";".join(g.chain), "-map", g.cur,
         "-frames:v", "1", "-q:v", "5", "-map_metadata", "-1", "-fflags", "+bitexact", still])
    sw, sh = VIDEO_SIZE[0] * STILL_SCALE, VIDEO_SIZE[1] * STILL_SCALE
    band_h = round(sw * CARD_SIZE[1] / CARD_SIZE[0])
    for card in cards:
        run(["ffmpeg", "-y", "-v", "error", "-i", still, "-vf",
             f"crop={sw}:{band_h}:0:{int(sh * CARD_BAND)},scale={CARD_SIZE[0]}:{CARD_SIZE[1]}:flags=lanczos",
             "-q:v", "4", "-map_metadata", "-1", "-fflags", "+bitexact",
             os.path.join(out_dir, "cards", card + ".jpg")])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--only", default="")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                  "resources"))
    ap.add_argument("--no-clips", action="store_true")
    ap.add_argument("--no-stills", action="store_true")
    args = ap.parse_args()
    if not shutil.which("ffmpeg"):
        sys.exit("ffmpeg is needed")
    names = [n for n in args.only.split(",") if n] or list(SCENES)
    for sub in ("video", "stills", "cards"):
        os.makedirs(os.path.join(args.out, sub), exist_ok=True)
    for name in names:
        scene = SCENES[name]
        with tempfile.TemporaryDirectory() as work:
            if not args.no_clips:
                render_clip(name, scene, args.out, work)
            if not args.no_stills and name in STILLS:
                render_still(name, scene, args.out, work, [c for c, s in CARDS.items() if s == name])
        print(name, flush=True)


if __name__ == "__main__":
    main()
