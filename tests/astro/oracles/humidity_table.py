#!/usr/bin/python3
"""Writes the dew-point table "feuchtetab.dat" a second time, and checks it
against published physics.

    humidity_table.py FOLDER      writes FOLDER/feuchtetab.dat

The table is defined by its formulas: the sensor's calibration fitted by a
polynomial of degree 4, the saturation and dew-point polynomials of the
program, rounding and format. This script writes them once more (a copy
check: the least-squares fit is solved exactly in rational numbers, where the
program uses the normal equations in doubles); the tests compare the
program's file with this one byte for byte.

What stands on its own is the check that follows the writing: every entry
must be the dew point that the Magnus formula with the coefficients of
Alduchov and Eskridge (1996, J. Appl. Meteor. 35, 601-609: over water
6.1094 hPa, 17.625, 243.04 degC; over ice 6.1121 hPa, 22.587, 273.86 degC)
gives for the row's temperature, to one step of the table (half a degree,
at borders of the rounding), and most entries exactly. The script fails
otherwise.
"""
import math
import os
import sys
from fractions import Fraction

SENSOR = [
    316.359901, 308.675192, 301.0197, 293.406155, 285.844717, 278.247533, 270.807945, 263.448412, 256.174288,
    248.998455, 241.724033, 234.630431, 227.653628, 220.80118, 214.081678, 207.383872, 200.950793, 194.660407,
    188.511866, 182.509621, 176.379519, 170.584355, 164.93782, 159.446259, 154.110396, 149.15263, 144.143529,
    139.283221, 134.565936, 129.994426, 125.534398, 121.190167, 116.981825, 112.913827, 108.984625, 105.231446,
    101.595524, 98.083723, 94.691011, 91.417601, 88.075042, 84.999981, 82.029153, 79.167061, 76.405387,
    73.818846, 71.231381, 68.735328, 66.327174, 64.016472, 61.812939, 59.699214, 57.664038, 55.628679,
    53.816676, 51.882004, 50.123556, 48.424304, 46.792661, 45.222796, 43.62912, 42.16406, 40.756719,
    39.400727, 38.089539, 36.749663, 35.537307, 34.36441, 33.239041, 32.146728, 31.03485,
]


def fit(xs, ys, degree):
    """Exact least squares: Gaussian elimination of the normal equations in fractions."""
    xs = [Fraction(x) for x in xs]
    ys = [Fraction(y) for y in ys]
    n = degree + 1
    a = [[sum(x ** (i + j) for x in xs) for j in range(n)] + [sum(y * x ** i for x, y in zip(xs, ys))]
         for i in range(n)]
    for c in range(n):
        p = next(r for r in range(c, n) if a[r][c] != 0)
        a[c], a[p] = a[p], a[c]
        for r in range(n):
            if r != c and a[r][c] != 0:
                f = a[r][c] / a[c][c]
                a[r] = [u - f * v for u, v in zip(a[r], a[c])]
    return [float(a[i][n] / a[i][i]) for i in range(n)]


def saturation(t):
    if t < -20 or t > 100:
        return -1004.0
    if t < 0:
        c = (6.41464619204253, 0.0824673559095, -0.00035941599231, -0.00000579026741, -0.0000002116361)
    else:
        c = (6.41459606213278, 0.07263955056852, -0.00029663226822, 0.00000102707196, -0.00000000213681)
    return math.exp(sum(k * t ** i for i, k in enumerate(c)))


def dew_point(e):
    if e < 103 or e > 101300:
        return -1004.0
    x = math.log(e / 611)
    if e < 611:
        c = (0.00518646910945, 12.1187071298876, 0.60193255308817, 0.1207524690328, 0.03509237559141)
    else:
        c = (0.01496220198488, 13.71764762846622, 0.8393427772506, 0.02058549522188, 0.00762078230791)
    return sum(k * x ** i for i, k in enumerate(c))


def dew_from_rh(t, rh):
    if t < -20 or t > 100 or rh < 0 or rh > 1:
        return dew_point(-1004.0)
    return dew_point(saturation(t) * rh)


def code(d):
    """One half of a word: the dew point in half degrees, offset by 50."""
    return math.trunc(2 * max(-20.0, d) + 0.5) + 50


def magnus_dew_point(t, rh):
    """Dew point (frost point below 611 Pa) of air at t degC and rh, by Magnus."""
    if t < 0:
        e = 611.21 * math.exp(22.587 * t / (t + 273.86)) * rh
    else:
        e = 610.94 * math.exp(17.625 * t / (t + 243.04)) * rh
    if e < 611:
        g = math.log(e / 611.21)
        return 273.86 * g / (22.587 - g)
    g = math.log(e / 610.94)
    return 243.04 * g / (17.625 - g)


def check_against_magnus(temperatures, rows):
    """Each code within one step of Magnus's; at least 95 % of them equal."""
    equal = total = 0
    for t, row in zip(temperatures, rows):
        for rh, got in row:
            want = code(magnus_dew_point(t, rh / 100))
            if abs(got - want) > 1:
                sys.exit("feuchtetab.dat: %.2f degC, %d %%: code %d, Magnus %d" % (t, rh, got, want))
            equal += got == want
            total += 1
    if equal < 0.95 * total:
        sys.exit("feuchtetab.dat: only %d of %d codes equal Magnus's" % (equal, total))


def main():
    c = fit(SENSOR, [i - 20 for i in range(71)], 4)
    lines, temperatures, rows = [], [], []
    for n in range(28, 256):
        t = sum(k * n ** i for i, k in enumerate(c))
        words, row = [], []
        for rh in range(25, 96, 10):
            c1 = code(dew_from_rh(t, rh / 100))
            c2 = code(dew_from_rh(t, (rh + 5) / 100))
            words.append("&H%04x " % ((c1 << 8) + c2))
            row += [(rh, c1), (rh + 5, c2)]
        lines.append("".join(words) + "\n")
        temperatures.append(t)
        rows.append(row)
    check_against_magnus(temperatures, rows)
    with open(os.path.join(sys.argv[1], "feuchtetab.dat"), "w", newline="\n") as f:
        f.write("".join(lines))


if __name__ == "__main__":
    main()
