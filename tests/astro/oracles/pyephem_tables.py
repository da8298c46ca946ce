#!/usr/bin/python3
"""Reference tables for the astronomy tests, from Debian's python3-ephem
(PyEphem, the XEphem library), independent of the program's formulas.

    pyephem_tables.py write|check DIR    (see table_io.py)
"""
import math

import ephem

import table_io

DUBLIN_JD = 2415020.0   # PyEphem counts days from 1899-12-31 12:00 UT
SUN, MOON, VENUS, MARS, JUPITER = 11, 16, 31, 33, 34
BODIES = {SUN: ephem.Sun, MOON: ephem.Moon, VENUS: ephem.Venus, MARS: ephem.Mars, JUPITER: ephem.Jupiter}

# Sites: latitude (degrees north), longitude (degrees west, as the program
# counts it), time zone (minutes ahead of UT), local dates. The equator, the
# polar circle and both sides of the date line.
SITES = [(42.3333, 71.0833, 0, [(1988, 3, 20), (2025, 1, 10)]),
         (0.0, 78.5, -300, [(2024, 9, 15), (2031, 6, 3)]),
         (69.65, -18.96, 60, [(2024, 10, 2), (2025, 1, 10)]),
         (-33.87, -151.2, 600, [(1988, 3, 20), (2031, 6, 3)])]
EVENT_BODIES = [SUN, MOON, VENUS, JUPITER]


def event_rows():
    """Rise, set and transit on a local day, asked at three times of that day.

    The program's standard altitudes are for the geocentric centre without
    refraction: the Sun's -50', a planet's -34'. The Moon's +8' stands for
    the topocentric upper limb at -34' (0.7275 times its parallax less 34').
    PyEphem is set up alike: no refraction (pressure 0), the same horizon,
    centre or upper limb. When a local day has no such event (the Moon), the
    next one after the day's start is expected, on another day.
    """
    rows = []
    for lat, west, zone, dates in SITES:
        site = ephem.Observer()
        site.lat, site.lon = math.radians(lat), math.radians(-west)
        site.elevation, site.pressure = 0, 0
        for y, m, d in dates:
            start = ephem.Date((y, m, d)) - zone / 1440.0   # local midnight, as UT
            for code in EVENT_BODIES:
                body = BODIES[code]()
                centre = code != MOON
                site.horizon = math.radians(-0.8333333333333334 if code == SUN else -0.5666666666666667)
                for event in range(3):
                    site.date = start
                    try:
                        if event == 0:
                            t = site.next_rising(body, use_center=centre)
                        elif event == 1:
                            t = site.next_setting(body, use_center=centre)
                        else:
                            t = site.next_transit(body)
                    except ephem.CircumpolarError:
                        continue   # no event near that day: left to the tests of polar days
                    status = 2 if t < start + 1 else 3
                    for hour in (0.1, 12.0, 23.9):
                        rows.append([code, lat, west, zone, event, float(start) + hour / 24 + DUBLIN_JD,
                                     float(t) + DUBLIN_JD, status])
    return ["body", "lat_deg", "west_deg", "zone_min", "event", "jd", "event_jd", "status"], rows


def unit(ra, dec):
    return [math.cos(dec) * math.cos(ra), math.cos(dec) * math.sin(ra), math.sin(dec)]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


# Rotation elements in the IAU's form: the pole in right ascension and
# declination of J2000 (degrees, degrees per Julian century), the prime
# meridian W0 + rate * d (degrees, days from J2000 less the light time)
# counted from the node of the body's equator on the J2000 equator, and the
# sense in which longitudes grow. Mars is the IAU 1994 model; Jupiter's pole
# is the IAU's with the prime meridians of Systems I and II; the Sun's
# longitudes (Carrington's) grow eastwards, with its rotation.
ROTATION = {
    SUN: ((285.96, 0, 63.96, 0), [(84.11, 14.1844, -1)]),
    MARS: ((317.681, -0.108, 52.886, -0.061), [(176.655, 350.891983, 1)]),
    JUPITER: ((268.05, -0.009, 64.49, 0.003), [(67.1, 877.9, 1), (43.3, 870.27, 1)]),
}


def central_meridian_rows():
    """Central meridians from PyEphem's astrometric place (J2000, light time
    applied), worked out with vectors in the frame the elements are given in."""
    rows = []
    for jd in [2415020.75, 2433282.5, 2451545.0, 2460676.5, 2469807.25, 2488069.5]:   # 1900 to 2100
        for code, (pole, systems) in ROTATION.items():
            body = BODIES[code]()
            body.compute(ephem.Date(jd - DUBLIN_JD), epoch=ephem.J2000)
            d = jd - 2451545.0 - 0.0057755 * body.earth_distance
            T = (jd - 2451545.0) / 36525
            p = unit(math.radians(pole[0] + pole[1] * T), math.radians(pole[2] + pole[3] * T))
            node = cross([0, 0, 1], p)
            node = [c / math.sqrt(dot(node, node)) for c in node]
            to_earth = [-c for c in unit(float(body.a_ra), float(body.a_dec))]
            k = math.degrees(math.atan2(dot(p, cross(node, to_earth)), dot(node, to_earth)))
            cm = [(sense * (w0 + rate * d - k)) % 360 for w0, rate, sense in systems]
            rows.append([code, jd] + cm + [0.0] * (2 - len(cm)))
    return ["body", "jd", "cm1_deg", "cm2_deg"], rows


TABLES = {
    "rise_set.csv": event_rows,
    "central_meridians.csv": central_meridian_rows,
}

if __name__ == "__main__":
    table_io.run(TABLES)
