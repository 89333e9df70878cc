#!/usr/bin/env python3
"""The exact least-squares solution of Filip as the engine sees it.

The design matrix holds x^0 .. x^10 computed in double by repeated
multiplication from the double nearest each x (what the NIST test puts into
the engine), y the doubles nearest the data. Those roundings alone move the
solution about 1e-8 (relative) from NIST's certified values, which are exact
for the decimal data. This script solves the rounded problem exactly, in
rational arithmetic, and prints its coefficients to 17 digits.
"""
import os
from fractions import Fraction

here = os.path.dirname(os.path.abspath(__file__))
rows = []
with open(os.path.join(here, "Filip.txt")) as f:
    in_data = False
    for line in f:
        if in_data and line.strip():
            y, x = (float(t) for t in line.split())
            powers, p = [], 1.0
            for _ in range(11):
                powers.append(p)
                p = p * x
            rows.append((y, powers))
        if line.startswith("data:"):
            in_data = True

n = 11
a = [[sum(Fraction(r[1][i]) * Fraction(r[1][j]) for r in rows) for j in range(n)]
     for i in range(n)]
b = [sum(Fraction(r[1][i]) * Fraction(r[0]) for r in rows) for i in range(n)]
for c in range(n):
    for r in range(c + 1, n):
        f = a[r][c] / a[c][c]
        for k in range(c, n):
            a[r][k] -= f * a[c][k]
        b[r] -= f * b[c]
x = [Fraction(0)] * n
for i in reversed(range(n)):
    x[i] = (b[i] - sum(a[i][k] * x[k] for k in range(i + 1, n))) / a[i][i]
print(" ".join("%.17g" % float(v) for v in x))
