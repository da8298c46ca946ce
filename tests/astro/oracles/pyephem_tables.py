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


# The Moon near the poles: sites from the polar circle to 89 degrees, local
# days through two months each, near the major (2006, 2024) and the minor
# (2015) standstill of the Moon's nodes, and the days of two calls that the
# event search once missed (Anchorage 1912, McMurdo 1977).
POLAR_SITES = [(61.22, 149.9, -540), (69.65, -18.96, 60), (71.29, 156.79, -540), (78.22, -15.65, 60),
               (82.5, 62.35, -300), (89.0, 0.0, 0), (-67.6, -62.87, 300), (-77.85, -166.67, 720)]
POLAR_FIRST_DAYS = [(2006, 3, 1), (2015, 9, 20), (2024, 12, 5)]
# (latitude, longitude west in radians, zone, event, Julian day) as called.
POLAR_CALLS = [(1.0684905680709285, 2.6162485487395002, -540, 0, 2419624.556217),
               (-1.3587388226775854, -2.9089402642989488, 720, 1, 2443266.857777)]
# Days the Moon only grazes the program's horizon: up (or down) for 15 to 50
# minutes, between two samples an hour apart.
GRAZES = [(1.243270538777641, -0.35607320055389752, 2445706.183872913),
          (-1.1386427821348959, -2.2783332689660361, 2461549.867613041),
          (-1.1616225655343919, -2.9882249773056317, 2439635.067106486),
          (-1.3242118881345586, -2.414011465059855, 2452324.768888911),
          (1.4118624423043267, -2.431422554312852, 2429685.920853721)]
MOON_STANDARD_ALTITUDE = math.radians(0.13333333333333333)
SAMPLE = 5 / 1440.0   # the Moon's altitude turns round more slowly than this
FOLLOW_DAYS = 35


def moon_above(site, moon, date):
    """Geocentric altitude of the Moon's centre above the program's standard
    altitude, from PyEphem's apparent place and sidereal time."""
    site.date = date
    moon.compute(site)
    H = site.sidereal_time() - moon.g_ra
    lat = site.lat
    s = math.sin(lat) * math.sin(moon.g_dec) + math.cos(lat) * math.cos(moon.g_dec) * math.cos(H)
    return math.asin(s) - MOON_STANDARD_ALTITUDE


def moon_crossing(site, moon, a, b, rising):
    for _ in range(60):
        m = (a + b) / 2
        if (moon_above(site, moon, m) > 0) == rising:
            b = m
        else:
            a = m
    return (a + b) / 2


def moon_polar_event(site, moon, start, event):
    """(event time, status) of the local day from start (PyEphem dates).

    Rise and set: the Moon's centre passes the program's standard altitude
    +8' (geocentric, no refraction), found by samples every 5 minutes. That
    altitude stands for the upper limb at -34' seen from the site at the
    Moon's mean parallax; near the poles the Moon crosses the horizon so
    slowly that its parallax, 54' to 61', alone moves the limb's times by
    minutes, so the table holds the event the program defines, from
    PyEphem's place."""
    if event == 2:
        site.date = start
        t = site.next_transit(moon)
        return float(t), 2 if t < start + 1 else 3
    rising = event == 0
    t, before = start, moon_above(site, moon, start) > 0
    above = [before]
    while t < start + FOLLOW_DAYS:
        t1 = t + SAMPLE
        now = moon_above(site, moon, t1) > 0
        if t1 <= start + 1:
            above.append(now)
        if now != before and now == rising:
            t = moon_crossing(site, moon, t, t1, rising)
            return t, 2 if t < start + 1 else 3
        if t1 >= start + 1 and (all(above) or not any(above)):
            return (1.0, 0) if above[0] else (-1.0, 1)
        t, before = t1, now
    raise RuntimeError("no Moon event within %d days" % FOLLOW_DAYS)


def moon_polar_rows():
    """Moon events at high latitudes, asked at one time of each local day;
    latitude and longitude in radians, as the program takes them."""
    cases = []
    for lat, west, zone in POLAR_SITES:
        for i, (y, m, d) in enumerate(POLAR_FIRST_DAYS):
            for k in range(16):
                start = ephem.Date((y, m, d)) + 3.7 * k - zone / 1440.0
                hour = (7.3 * k + 5.1 * i) % 24
                for event in range(3):
                    cases.append((math.radians(lat), math.radians(west), zone, event,
                                  float(start) + hour / 24 + DUBLIN_JD))
    cases += POLAR_CALLS
    cases += [(lat, west, 0, event, jd) for lat, west, jd in GRAZES for event in (0, 1)]
    rows = []
    moon = ephem.Moon()
    for lat, west, zone, event, jd in cases:
        site = ephem.Observer()
        site.lat, site.lon = lat, -west
        site.elevation, site.pressure = 0, 0
        start = math.floor(jd + zone / 1440.0 + 0.5) - 0.5 - zone / 1440.0 - DUBLIN_JD
        t, status = moon_polar_event(site, moon, start, event)
        rows.append([lat, west, zone, event, jd, t + DUBLIN_JD if status >= 2 else t, status])
    return ["lat_rad", "west_rad", "zone_min", "event", "jd", "event_jd", "status"], rows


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
    "moon_polar_events.csv": moon_polar_rows,
}

if __name__ == "__main__":
    table_io.run(TABLES)
