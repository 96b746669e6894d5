"""Vectors, Catmull-Rom curves (the same curve the road tool builds) and JSON number rounding."""
import math


def r3(v):
    return [round(float(c), 3) for c in v]


def yaw_of(d):
    return math.degrees(math.atan2(d[0], d[2]))


def sub(a, b):
    return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]


def add(a, b):
    return [a[0] + b[0], a[1] + b[1], a[2] + b[2]]


def mul(a, s):
    return [a[0] * s, a[1] * s, a[2] * s]


def norm(a):
    l = math.sqrt(a[0] ** 2 + a[1] ** 2 + a[2] ** 2)
    return [a[0] / l, a[1] / l, a[2] / l] if l > 1e-9 else [0, 0, 1]


def dist(a, b):
    return math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)))


def catmull(p0, p1, p2, p3, t):
    t2, t3 = t * t, t * t * t
    return [0.5 * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                   (-a + 3 * b - 3 * c + d) * t3) for a, b, c, d in zip(p0, p1, p2, p3)]


def sample_curve(points, closed, step=4.0):
    n = len(points)
    spans = n if closed else n - 1

    def at(i):
        return points[i % n] if closed else points[max(0, min(n - 1, i))]

    dense = []
    for i in range(spans):
        for k in range(24):
            dense.append(catmull(at(i - 1), at(i), at(i + 1), at(i + 2), k / 24))
    if not closed:
        dense.append(points[-1])
    out = [dense[0]]
    acc = 0.0
    for a, b in zip(dense, dense[1:] + ([dense[0]] if closed else [])):
        acc += dist(a, b)
        if acc >= step:
            out.append(b)
            acc = 0.0
    if closed and dist(out[-1], out[0]) < step * 0.5:
        out.pop()
    return out


def length_of(samples, closed):
    total = sum(dist(a, b) for a, b in zip(samples, samples[1:]))
    if closed:
        total += dist(samples[-1], samples[0])
    return total


def point_at(samples, closed, d):
    """Position and heading at distance d along the sampled curve."""
    pts = samples + ([samples[0]] if closed else [])
    acc = 0.0
    for a, b in zip(pts, pts[1:]):
        seg = dist(a, b)
        if acc + seg >= d:
            t = (d - acc) / seg if seg > 0 else 0
            return add(a, mul(sub(b, a), t)), norm(sub(b, a))
        acc += seg
    return pts[-1], norm(sub(pts[-1], pts[-2]))
