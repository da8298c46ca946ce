#!/usr/bin/python3
"""Reference tables for the astronomy tests, from Debian's python3-pymeeus.

    pymeeus_tables.py write|check DIR    (see table_io.py)
"""
import inspect
import math
import sys
import textwrap

import table_io

from pymeeus.Epoch import Epoch
from pymeeus import Moon as moon_module
from pymeeus.Moon import Moon
from pymeeus.Pluto import Pluto
from pymeeus.Saturn import Saturn
from pymeeus import Mercury, Venus, Earth, Mars, Jupiter, Uranus, Neptune
from pymeeus import Saturn as saturn_module

PLANETS = [("Mercury", Mercury), ("Venus", Venus), ("Earth", Earth), ("Mars", Mars), ("Jupiter", Jupiter),
           ("Saturn", saturn_module), ("Uranus", Uranus), ("Neptune", Neptune)]

# pymeeus evaluates the Moon with the mean arguments of the second edition of
# Meeus' book; the program keeps those of the first. Running pymeeus' own code
# with the first edition's constants gives a copy check, not an oracle: it
# shares the program's constants and shows only that the periodic terms,
# their factors and the additive terms were copied right. pymeeus as it
# stands (the second pair of columns) is the independent reference.
FIRST_EDITION = [
    ("218.3164477", "218.3164591"), ("481267.88123421", "481267.88134236"), ("-0.0015786", "-0.0013268"),
    ("297.8501921", "297.8502042"), ("445267.1114034", "445267.1115168"), ("-0.0018819", "-0.00163"),
    ("134.9633964", "134.9634114"), ("477198.8675055", "477198.8676313"), ("0.0087414", "0.008997"),
    ("1.0/69699.9", "1.0/69699.0"), ("93.2720950", "93.2720993"), ("483202.0175233", "483202.0175273"),
    ("-0.0036539", "-0.0034029"),
]


def first_edition_moon():
    src = textwrap.dedent(inspect.getsource(Moon.geocentric_ecliptical_pos))
    src = "\n".join(line for line in src.splitlines() if not line.strip().startswith("@"))
    for old, new in FIRST_EDITION:
        if src.count(old) != 1:
            sys.exit("pymeeus_tables: pymeeus' Moon changed, %s is not there once" % old)
        src = src.replace(old, new)
    scope = dict(vars(moon_module))
    exec(src, scope)
    return scope["geocentric_ecliptical_pos"]


def jd_range(first, last, count):
    return [first + (last - first) * i / (count - 1) for i in range(count)]


def moon_rows():
    moon1 = first_edition_moon()
    rows = []
    # 1900 to 2100, a step that is no whole number of days or lunations.
    for jd in jd_range(2415020.5, 2488069.5, 241):
        e = Epoch(jd)
        lam, beta, dist, _ = moon1(e)
        lam2, beta2, dist2, _ = Moon.geocentric_ecliptical_pos(e)
        rows.append([jd, float(lam), float(beta), float(lam2), float(beta2), dist2])
    return ["jd", "lambda_first_deg", "beta_first_deg", "lambda_deg", "beta_deg", "distance_km"], rows


def pluto_rows():
    rows = []
    for jd in jd_range(Epoch(1885, 1, 2.0).jde(), Epoch(2098, 12, 30.0).jde(), 160):
        l, b, r = Pluto.geometric_heliocentric_position(Epoch(jd))
        rows.append([jd, float(l), float(b), r])
    return ["jd", "l_deg", "b_deg", "r_au"], rows


def vsop_rows():
    rows = []
    for jd in jd_range(2378496.5, 2524593.5, 41):   # 1800 to 2200
        for i, (_, module) in enumerate(PLANETS):
            cls = getattr(module, module.__name__.split(".")[-1])
            l, b, r = cls.geometric_heliocentric_position(Epoch(jd), tofk5=False)
            rows.append([i, jd, math.radians(float(l)), math.radians(float(b)), r])
    return ["planet", "jd", "L_rad", "B_rad", "R_au"], rows


def libration_rows():
    rows = []
    for jd in jd_range(2433282.5, 2469807.5, 97):   # 1950 to 2050
        lopt, bopt, _, _, _, _ = Moon.moon_librations(Epoch(jd))
        rows.append([jd, float(lopt), float(bopt)])
    return ["jd", "l_deg", "b_deg"], rows


def rectangular(l, b, r):
    l, b = math.radians(float(l)), math.radians(float(b))
    return [r * math.cos(b) * math.cos(l), r * math.cos(b) * math.sin(l), r * math.sin(b)]


def saturn_rows():
    rows = []
    for jd in jd_range(2433282.5, 2469807.5, 61):
        e = Epoch(jd)
        B, Bp, P, dU, _, _ = Saturn.ring_parameters(e)
        ls, bs, rs = Saturn.geometric_heliocentric_position(e, tofk5=False)
        le, be, re = Earth.Earth.geometric_heliocentric_position(e, tofk5=False)
        delta = math.dist(rectangular(ls, bs, rs), rectangular(le, be, re))
        # pymeeus leaves delta_U unreduced (359 degrees for -1 degree).
        mag = Saturn.magnitude(rs, delta, (float(dU) + 180) % 360 - 180, B)
        rows.append([jd, float(B), float(Bp), float(P), mag])
    return ["jd", "earth_lat_deg", "sun_lat_deg", "axis_angle_deg", "magnitude"], rows


def new_moon_rows():
    rows = []
    for jd in jd_range(2415020.5, 2488069.5, 120):
        rows.append([Moon.moon_phase(Epoch(jd), target="new").jde()])
    return ["jd"], rows


def sun_disk_rows():
    """The Sun's P, B0 and Carrington L0 (Meeus chapter 29).

    pymeeus takes eta = atan(tan(lambda - K) cos I) without its quadrant, so
    its L0 is 180 degrees off while lambda - K lies within +-90 degrees (about
    March to September). Its L0 is used only outside that window; for the
    rest of the year the starts of Carrington's rotations (formula 29.2, L0
    = 0 there by definition) give the longitude. P and B0 do not depend on
    eta and are taken at every row.
    """
    from pymeeus.Sun import Sun
    rows = []
    for jd in jd_range(2433282.5, 2469807.5, 41):   # 1950 to 2050
        e = Epoch(jd) + 0.00068   # the shift pymeeus applies inside
        lam = float(Sun.apparent_geocentric_position(e, nutation=False)[0])
        k = 73.6667 + 1.3958333 * (e() - 2396758.0) / 36525.0
        if math.cos(math.radians(lam - k)) < -0.05:
            p, b0, l0 = Sun.ephemeris_physical_observations(Epoch(jd))
            rows.append([jd, float(p), float(b0), float(l0)])
    for n in range(1467, 2000, 23):   # 1963 to 2002, stepping through the seasons
        e = Sun.beginning_synodic_rotation(n)
        p, b0, _ = Sun.ephemeris_physical_observations(e)
        rows.append([e(), float(p), float(b0), 0.0])
    return ["jd", "axis_angle_deg", "earth_lat_deg", "central_meridian_deg"], rows


TABLES = {
    "moon_positions.csv": moon_rows,
    "pluto_positions.csv": pluto_rows,
    "vsop_full.csv": vsop_rows,
    "moon_librations.csv": libration_rows,
    "saturn_rings.csv": saturn_rows,
    "new_moons.csv": new_moon_rows,
    "sun_disk.csv": sun_disk_rows,
}


if __name__ == "__main__":
    table_io.run(TABLES)
