#!/usr/bin/env python3
"""Independent single-precision model of the 140 factory presets.

Prints the FNV-1a fingerprint that PresetFingerprintTest.cpp expects. Every
float operation is rounded to single precision after each step, in the order
the preset recipes use, so a change of order, of precision or a fused
multiply-add in the C++ code changes the fingerprint.

Run: python3 tests/presets/reference_presets.py
"""
import struct


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


def mul(a, b):
    return f32(f32(a) * f32(b))  # exact in double, one rounding


def add(a, b):
    return f32(f32(a) + f32(b))


def div(a, b):
    return f32(f32(a) / f32(b))


def clamp01(x):
    return 1.0 if x > 1.0 else (0.0 if x < 0.0 else x)


DEFAULTS = [0.5, 0.15, 0.5, 0.55, 0.62, 0.72, 0.38, 0.55, 0.18, 0.08, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.65,
            0.42, 0.58, 0.24, 0.0, 0.0, 0.36, 0.42, 0.46, 0.38, 0.5, 0.72, 0.25, 0.48, 0.24, 0.34, 0.5, 0.5,
            0.35, 0.12, 0.0, 0.0, 0.0, 0.5, 0.54, 0.48, 0.28, 0.26, 0.0, 0.0, 0.4, 0.238095, 0.72, 0.22, 1.0,
            0.9]
assert len(DEFAULTS) == 52
(MODE, TUNE, LENGTH, PUNCH, WEIGHT, HARMONICS, GLIDE, SUBLOCK, TRANSIENT, DYN_MODE, DYN_AMOUNT, TAPE,
 WOW, FLUTTER, HISS, PHONE, DRIVE, SEQ_ENABLED, SEQ_RATE, SEQ_LENGTH, LEVEL) = (
    0, 1, 3, 4, 5, 6, 9, 16, 17, 21, 22, 30, 36, 37, 38, 42, 43, 44, 46, 47, 48)


def point(t, v, tension, keytrack=False, phase_lock=False):
    return [f32(t), f32(v), f32(tension), keytrack, phase_lock]


def step():
    return dict(active=0, pitch=0, velocity=f32(0.8), length=f32(0.8), chance=1.0, timing=0.0,
                decayLock=-1.0, driveLock=-1.0, repeats=1, accent=False, slide=False)


def default_patch():
    steps = [step() for _ in range(64)]
    for n in (1, 5, 9, 12, 15):
        steps[n - 1]['active'] = 1
    steps[8]['accent'] = True
    return dict(
        seed=134765079, name='Init 808', params=[f32(v) for v in DEFAULTS],
        pitch=[point(0, 24, -0.25, False, True), point(0.012, 7, -0.1), point(0.055, 0.7, 0.15),
               point(0.16, 0, 0, True, False)],
        amp=[point(0, 0, 0, False, True), point(0.0015, 1, -0.35), point(0.08, 0.72, 0.2), point(1.2, 0, 0.15)],
        steps=steps, length=16, rate=2, root=36, swing=0.0, enabled=False)


FAMILIES = [
    ("Clean", 0.48, 0.42, 0.68, 0.12, 0.16, 0.04, 0.12), ("Deep", 0.74, 0.34, 0.92, 0.16, 0.22, 0.1, 0.1),
    ("Long Tail", 0.9, 0.28, 0.84, 0.22, 0.28, 0.12, 0.14),
    ("Short Punch", 0.24, 0.92, 0.54, 0.42, 0.64, 0.08, 0.42),
    ("Sliding", 0.7, 0.46, 0.78, 0.3, 0.32, 0.14, 0.26), ("Distorted", 0.58, 0.72, 0.64, 0.88, 0.7, 0.32, 0.62),
    ("Tape", 0.62, 0.48, 0.74, 0.4, 0.42, 0.86, 0.34), ("Phone Ready", 0.46, 0.76, 0.56, 0.72, 0.58, 0.22, 0.94),
    ("Trap", 0.72, 0.64, 0.86, 0.54, 0.46, 0.24, 0.52), ("Drill", 0.54, 0.82, 0.72, 0.66, 0.62, 0.18, 0.68),
    ("Boom Bap", 0.36, 0.76, 0.62, 0.52, 0.54, 0.48, 0.48),
    ("Experimental", 0.66, 0.56, 0.7, 0.82, 0.52, 0.66, 0.72),
    ("Classic", 0.5, 0.58, 0.76, 0.28, 0.36, 0.18, 0.24), ("Modern", 0.64, 0.62, 0.82, 0.44, 0.4, 0.1, 0.44),
    ("SubLock", 0.76, 0.48, 0.96, 0.58, 0.5, 0.28, 0.5), ("Knock", 0.4, 0.88, 0.58, 0.62, 0.66, 0.16, 0.78)]
SPREAD = [-1, -0.66, -0.33, -0.1, 0.1, 0.33, 0.66, 1]
CALIBRATION = """
0.637054 0.61503 0.611586 0.613169 0.618663 0.605985 0.571891 0.576476
0.553853 0.545617 0.539999 0.541646 0.540875 0.535517 0.525034 0.528305
0.535765 0.532955 0.530962 0.533559 0.534315 0.527898 0.521087 0.521997
0.832125 0.764307 0.7345 0.686922 0.689365 0.692918 0.651982 0.610058
0.560867 0.551051 0.544403 0.544366 0.543142 0.536542 0.526762 0.524579
0.6332 0.630433 0.608617 0.596219 0.589458 0.58097 0.575211 0.553767
0.574655 0.556872 0.54703 0.545941 0.547563 0.540624 0.539869 0.532132
0.62709 0.62975 0.614947 0.623191 0.620985 0.605595 0.576902 0.549656
0.558672 0.553576 0.550424 0.549659 0.550707 0.535365 0.529035 0.524209
0.619234 0.618069 0.616155 0.600392 0.591236 0.572463 0.551953 0.535097
0.678557 0.651237 0.627476 0.62101 0.615297 0.626544 0.620686 0.59769
0.57396 0.56443 0.558851 0.558391 0.550719 0.559778 0.567204 0.552803
0.725475 0.722759 0.719332 0.718412 0.707286 0.698299 0.63733 0.622088
0.566489 0.55181 0.543089 0.541895 0.540663 0.533792 0.524188 0.519421
0.550525 0.547045 0.544773 0.542784 0.544978 0.530587 0.524288 0.520387
0.659687 0.640074 0.624146 0.638821 0.621344 0.610559 0.607863 0.585562""".split()
assert len(CALIBRATION) == 128

RECIPES = [
    ("Soft Current", 0.74, 0.28, 0.9, 0.12, 0.1, 0.08, 0.12, "x.....x...x.....x...x.....x..x..", [0, 0, 7, 0, 3, 0, 7, 10]),
    ("Dry Knock", 0.18, 0.94, 0.55, 0.38, 0.04, 0.24, 0.72, "x...x...x...x...x...x...x..x.x..", [0, 0, 0, 0, 0, 0, 7, 0]),
    ("Grain Floor", 0.48, 0.53, 0.72, 0.66, 0.78, 0.42, 0.32, "x.....x....x..x.x.....x...x..x..", [0, 0, 3, 0, 7, 0, 3, 10]),
    ("Wire Pulse", 0.22, 0.82, 0.48, 0.88, 0.16, 0.61, 0.64, "x..x..x.x..x..x.x..x.x..x..x..x.", [0, 12, 7, 0, 3, 7, 12, 10]),
    ("Low Window", 0.88, 0.22, 0.96, 0.15, 0.09, 0.1, 0.08, "x...........x...x.........x.....", [0, 0, 7, 3, 0, 10, 7, 3]),
    ("Broken Step", 0.31, 0.77, 0.63, 0.51, 0.22, 0.34, 0.55, "x.....x..x....x.x...x..x...x..x.", [0, 0, 7, 3, 0, 7, 10, 3]),
    ("Copper Tail", 0.67, 0.47, 0.8, 0.58, 0.57, 0.36, 0.23, "x.......x..x....x.....x....x....", [0, 7, 3, 0, 10, 7, 3, 12]),
    ("Stone Kick", 0.23, 0.91, 0.89, 0.18, 0.06, 0.15, 0.68, "x...x...x...x...x...x...x...x.x.", [0, 0, 0, 0, 0, 0, 0, 0]),
    ("Night Line", 0.72, 0.32, 0.83, 0.31, 0.28, 0.2, 0.16, "x.....x.x.......x..x....x...x...", [0, 7, 10, 3, 0, 7, 12, 10]),
    ("Fault Line", 0.38, 0.86, 0.65, 0.91, 0.42, 0.76, 0.46, "x..x....x.x..x..x...x.x.x..x....", [0, 0, 12, 7, 3, 0, 10, 7]),
    ("Dust Clock", 0.27, 0.52, 0.62, 0.37, 0.72, 0.19, 0.38, "x.....x...x..x..x.....x.x...x...", [0, 0, 7, 0, 3, 0, 10, 7]),
    ("Last Light", 0.8, 0.38, 0.87, 0.46, 0.33, 0.24, 0.17, "x.......x.....x.x.......x..x....", [0, 3, 7, 10, 0, 12, 7, 3]),
]


def spread(k, scale, centre):
    return clamp01(add(mul(SPREAD[k], scale), centre))


def generated(i):
    name, *c = FAMILIES[i // 8]
    e = i % 8
    p = default_patch()
    p['name'] = '%s %02d' % (name, e + 1)
    p['seed'] = i * 7919 + 8421376
    q = p['params']
    q[LENGTH] = spread(e, 0.1, c[0])
    q[PUNCH] = spread(7 - e, 0.08, c[1])
    q[WEIGHT] = spread((e + 2) % 8, 0.08, c[2])
    q[HARMONICS] = spread((e + 4) % 8, 0.12, c[3])
    q[DYN_AMOUNT] = spread((e + 1) % 8, 0.1, c[4])
    q[TAPE] = spread((e + 3) % 8, 0.09, c[5])
    q[PHONE] = spread((e + 5) % 8, 0.11, c[6])
    q[TUNE] = div(i % 4 + 6, 48)
    q[MODE] = 0.0 if name == "Classic" else (1.0 if name == "Modern" else 0.5)
    q[DYN_MODE] = 0.0 if e <= 2 else (0.5 if e <= 5 else 1.0)
    q[GLIDE] = spread(e, 0.18, 0.62) if name == "Sliding" else f32(0.08)
    q[SUBLOCK] = 1.0 if name == "SubLock" else f32(0.65)
    q[WOW] = q[FLUTTER] = q[HISS] = 0.0
    q[LEVEL] = f32(float(CALIBRATION[i]))
    p['amp'][3][0] = add(mul(q[LENGTH], 2.4), 0.18)
    return name, p


def night_circuit(i):
    name, length, punch, weight, harmonics, tape, drive, transient, pattern, offsets = RECIPES[i]
    p = default_patch()
    p['name'] = name
    p['seed'] = i * 9973 + 1313013761
    p['steps'] = [step() for _ in range(64)]
    p['length'], p['rate'], p['root'], p['swing'], p['enabled'] = 32, 2, 36, 0.0, False
    q = p['params']
    q[TUNE] = 0.25
    q[LENGTH], q[PUNCH], q[WEIGHT], q[HARMONICS] = f32(length), f32(punch), f32(weight), f32(harmonics)
    q[TAPE], q[DRIVE], q[TRANSIENT] = f32(tape), f32(drive), f32(transient)
    q[DYN_AMOUNT], q[LEVEL], q[SEQ_ENABLED], q[SEQ_RATE], q[SEQ_LENGTH] = (
        f32(0.24), f32(0.4), 0.0, f32(0.4), f32(0.4920635))
    p['amp'][3][0] = add(mul(length, 2.1), 0.18)
    n = 0
    for s in range(32):
        st = p['steps'][s]
        st['active'] = 1 if pattern[s] == 'x' else 0
        st['pitch'] = offsets[n % 8]
        st['velocity'] = div(103, 127) if s % 4 == 0 else div(85, 127)
        st['length'] = f32(0.85) if f32(length) > f32(0.65) else f32(0.5791667)
        n += st['active']
    return "Zarur Edazuzo", p


def words(category, p):
    yield p['seed'] & 0xFFFFFFFF
    yield p['seed'] >> 32
    for text in (p['name'], category):
        data = text.encode()
        yield len(data)
        yield from data
    for v in p['params']:
        yield bits(v)
    for curve in (p['pitch'], p['amp']):
        yield len(curve)
        for t, v, tension, keytrack, phase_lock in curve:
            yield from (bits(t), bits(v), bits(tension), int(keytrack), int(phase_lock))
    yield from (p['length'], p['rate'], p['root'], bits(p['swing']), int(p['enabled']))
    for st in p['steps']:
        yield st['active']
        yield st['pitch'] & 0xFFFFFFFF
        for key in ('velocity', 'length', 'chance', 'timing', 'decayLock', 'driveLock'):
            yield bits(st[key])
        yield from (st['repeats'], int(st['accent']), int(st['slide']))


def fingerprint():
    h = 0xcbf29ce484222325
    presets = [generated(i) for i in range(128)] + [night_circuit(i) for i in range(12)]
    for category, p in presets:
        for w in words(category, p):
            for b in struct.pack('<I', w):
                h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


if __name__ == '__main__':
    print('0x%016x' % fingerprint())
