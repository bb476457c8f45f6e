#!/usr/bin/env python3
"""Reference model of the ZOVIK codec, in plain Python 3 (standard library only).

It shares no code and no table with the C++ sources: the arithmetic, the
cosine tables, the fast 256-point programs (built from their construction
rules), the codebooks, the block coder and the stream layout are written
out here on their own. The format lock tests beside this file carry values
that this model computes; run it to see where they come from:

    reference_model.py check                     # the model's own worked values
    reference_model.py lock-values               # every value the lock tests pin
    reference_model.py encode N in.wav out.zk7
    reference_model.py decode in.zk7 out.wav

Python's floats are IEEE doubles and math.cos is the C library's cos, so the
tables come out exactly as a C++ build evaluates them in double precision.
"""
import math
import struct
import sys

# --------------------------------------------------------------------------
# Exact integer arithmetic: 32-bit wrap, 16-bit wrap, 22.10 fixed point.


def wrap32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x & 0x80000000 else x


def wrap16(x):
    x &= 0xFFFF
    return x - (1 << 16) if x & 0x8000 else x


def trunc_div(a, b):
    """Integer division rounded toward zero, as C does it."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def fixed_from_double(x):
    return wrap32(int(x * 1024.0))  # int() truncates toward zero


def fixed_from_int(n):
    return wrap32(n * 1024)


def fmul(a, b):
    return wrap32(a * b) >> 10  # Python's >> on negatives is arithmetic


def fdiv(a, b):
    return wrap32(trunc_div(wrap32(a * 1024), b))


# --------------------------------------------------------------------------
# Cosine tables.

PI = 3.141592653589793


def cos_table(n):
    """cos[j][k] for sample index j and coefficient index k, raw values."""
    return [[fixed_from_double(math.cos(((j * 2.0 + 1) * k * PI) / (n * 2.0))) for k in range(n)]
            for j in range(n)]


def male_cos_table(n=256):
    """cos(j pi / 2n) for j = 0 to 4n, raw values."""
    return [fixed_from_double(math.cos((j * PI) / (n * 2.0))) for j in range(4 * n + 1)]


_COS_CACHE = {}


def cached_cos(n):
    if n not in _COS_CACHE:
        _COS_CACHE[n] = cos_table(n)
    return _COS_CACHE[n]


# --------------------------------------------------------------------------
# Direct transforms, any N.

FIXED_TWO = fixed_from_double(2.0)


def direct_dct(x):
    n = len(x)
    c = cached_cos(n)
    out = []
    for i in range(n):
        acc = 0
        for k in range(n):
            acc = wrap32(acc + fmul(x[k], c[k][i]))
        out.append(fdiv(fmul(FIXED_TWO, acc), fixed_from_int(n)))
    out[0] = fdiv(out[0], FIXED_TWO)
    return out


def direct_idct(X):
    n = len(X)
    c = cached_cos(n)
    x = [0] * n
    for i in range(n):
        if X[i] == 0:
            continue
        for k in range(n):
            x[k] = wrap32(x[k] + fmul(X[i], c[k][i]))
    return x


# --------------------------------------------------------------------------
# Fast 256-point transforms: the two op-code programs and their interpreter.

COPY, MOVE, ADD, SUB, ROTATE, SYNC_ALL, SYNC_RANGE = 1, 2, 3, 4, 8, 10, 11


def bitrev(t, b):
    r = 0
    for _ in range(b):
        r = (r << 1) | (t & 1)
        t >>= 1
    return r


def opening_rotations(M):
    ops = []
    for t in range(M):
        d, p = M + t, 2 * M - 1 - t
        if M // 4 <= t < M // 2:
            ops.append((ROTATE, d, d, p, 384, 896))
        elif M // 2 <= t < 3 * M // 4:
            ops.append((ROTATE, d, d, p, 896, 128))
        else:
            ops.append((COPY, d))
    return ops


def butterflies(M, s):
    ops = []
    G = M >> s
    for t in range(M):
        d = M + t
        g, u = divmod(t, G)
        q = M + g * G + (G - 1 - u)
        if (g % 2 == 0 and u < G // 2) or (g % 2 == 1 and u >= G // 2):
            ops.append((ADD, d, q, d))
        else:
            ops.append((SUB, d, q, d))
    return ops


def rotations(M, r):
    ops = []
    G = M >> r
    for t in range(M):
        d, p = M + t, 2 * M - 1 - t
        g, u = divmod(t, G)
        if u < G // 4 or u >= 3 * G // 4:
            ops.append((COPY, d))
            continue
        lower = g < (1 << (r - 1))
        h = g if lower else (1 << r) - 1 - g
        phi = (4 * bitrev(h, r - 1) + 1) << (7 - r)
        if lower:
            i, j = (512 - phi, 768 + phi) if u < G // 2 else (256 + phi, 512 - phi)
        else:
            i, j = (256 - phi, 512 - phi) if u < G // 2 else (1024 - phi, 256 - phi)
        ops.append((ROTATE, d, d, p, i, j))
    return ops


def closing_rotations(M):
    ops = []
    m = M.bit_length() - 1
    for t in range(M):
        d, p = M + t, 2 * M - 1 - t
        if t < M // 2:
            phi = (4 * bitrev(t, m - 1) + 1) * 128 // M
            ops.append((ROTATE, d, d, p, 768 + phi, phi))
        else:
            phi = (4 * bitrev(M - 1 - t, m - 1) + 1) * 128 // M
            ops.append((ROTATE, d, d, p, 256 - phi, 512 - phi))
    return ops


def forward_passes():
    """The forward program as a list of (operations, synchronising operation or None)."""
    passes = []
    for L in (256, 128, 64, 32, 16, 8, 4):
        ops = [(ADD, i, i, L - 1 - i) for i in range(L // 2)]
        ops += [(SUB, i, L - 1 - i, i) for i in range(L // 2, L)]
        passes.append((ops, (SYNC_RANGE, 0, 3) if L == 4 else (SYNC_ALL,)))
    start = [(ROTATE, 0, 0, 1, 128, 128), (ROTATE, 1, 0, 1, 128, 384)]
    passes.append((start + closing_rotations(2) + opening_rotations(4), (SYNC_RANGE, 4, 7)))
    for m in range(2, 8):
        M = 1 << m
        for s in range(1, m):
            passes.append((butterflies(M, s), (SYNC_RANGE, M, 2 * M - 1)))
            if s <= m - 2:
                passes.append((rotations(M, s), (SYNC_RANGE, M, 2 * M - 1)))
        if M < 128:
            passes.append((closing_rotations(M) + opening_rotations(2 * M), (SYNC_RANGE, 2 * M, 4 * M - 1)))
        else:
            passes.append((closing_rotations(128), (SYNC_ALL,)))
    passes.append(([(MOVE, bitrev(i, 8), i) for i in range(256)], None))
    return passes


def transposed_pass(ops):
    """A pass run backwards: each rotation pair swaps its second cosines."""
    pairs = {(op[1], op[3]): op for op in ops if op[0] == ROTATE and op[1] == op[2]}
    out = []
    for op in reversed(ops):
        if op[0] == ROTATE and op[1] == op[2] and (op[3], op[1]) in pairs:
            op = op[:5] + (pairs[(op[3], op[1])][5],)
        out.append(op)
    return out


def inverse_passes():
    fwd = forward_passes()
    inv = []
    for k in range(len(fwd) - 1, -1, -1):
        sync = fwd[k - 1][1] if k > 0 else None
        inv.append((transposed_pass(fwd[k][0]), sync))
    return inv


def program_words(passes):
    words = []
    for ops, sync in passes:
        for op in ops:
            words.extend(op)
        if sync:
            words.extend(sync)
    words.append(0)
    return words


DCT256_PROGRAM = program_words(forward_passes())
IDCT256_PROGRAM = program_words(inverse_passes())
OPERANDS = {COPY: 1, MOVE: 2, ADD: 3, SUB: 3, ROTATE: 5, SYNC_ALL: 0, SYNC_RANGE: 2}
MALE_COS = male_cos_table(256)


def interpret(program, S):
    S = list(S)
    D = [0] * 256
    pos = 0
    while True:
        code = program[pos]
        pos += 1
        if code <= 0:
            return S, D
        a = program[pos:pos + OPERANDS[code]]
        pos += OPERANDS[code]
        if code == COPY:
            D[a[0]] = S[a[0]]
        elif code == MOVE:
            D[a[0]] = S[a[1]]
        elif code == ADD:
            D[a[0]] = wrap32(S[a[1]] + S[a[2]])
        elif code == SUB:
            D[a[0]] = wrap32(S[a[1]] - S[a[2]])
        elif code == ROTATE:
            D[a[0]] = wrap32(fmul(MALE_COS[a[3]], S[a[1]]) + fmul(MALE_COS[a[4]], S[a[2]]))
        elif code == SYNC_ALL:
            S[:] = D
        elif code == SYNC_RANGE:
            S[a[0]:a[1] + 1] = D[a[0]:a[1] + 1]


def fast_dct256(x):
    _, D = interpret(DCT256_PROGRAM, x)
    scale = fixed_from_double(2.0 / 256)
    return [fmul(scale, v) for v in D]


def fast_idct256(X):
    return interpret(IDCT256_PROGRAM, X)[1]


def forward(x):
    return fast_dct256(x) if len(x) == 256 else direct_dct(x)


def inverse(X):
    return fast_idct256(X) if len(X) == 256 else direct_idct(X)


# --------------------------------------------------------------------------
# Codebooks: code/length in decimal, sixteen symbols to a line from symbol 0,
# the escape (256) last; run lengths by run value 0 to 25.

LOW_CODES = """
415/9 414/9 2109/12 1529/12 1528/12 2108/12 1963/12 1216/12 1962/12 927/12 1961/12 1406/11 1514/12 1865/11 1517/12 2095/12
1651/11 1287/11 381/12 961/11 1516/12 1405/11 1404/11 755/11 1355/11 978/11 380/12 610/11 540/11 707/12 1046/11 960/11
935/11 934/11 932/11 745/11 1869/11 609/11 930/11 520/11 77/11 460/11 522/10 76/11 367/11 581/10 807/10 352/11
500/10 601/10 642/10 600/10 383/10 515/10 491/10 483/10 373/10 514/10 801/10 177/10 228/10 92/10 261/10 39/10
330/10 459/9 348/9 339/9 458/9 401/9 260/9 258/9 301/9 128/9 187/9 131/9 112/9 153/9 235/8 234/8
89/9 237/8 42/9 44/9 161/8 230/8 152/8 147/8 144/8 158/8 163/8 69/8 149/8 123/8 126/8 117/8
112/8 66/8 62/8 60/8 83/8 10/8 75/8 58/8 16/8 46/8 8/8 18/8 14/8 17/8 112/7 101/7
86/7 82/7 77/7 67/7 39/7 57/7 35/7 21/7 49/6 34/6 22/6 12/6 22/5 12/5 3/5 0/5
13/4 15/4 4/5 13/5 23/5 13/6 21/6 35/6 48/6 20/7 36/7 59/7 40/7 66/7 78/7 83/7
85/7 102/7 113/7 13/8 15/8 20/8 119/7 47/8 12/8 59/8 77/8 11/8 92/8 61/8 63/8 68/8
113/8 121/8 127/8 124/8 151/8 74/8 168/8 159/8 146/8 148/8 153/8 231/8 162/8 45/9 43/9 18/9
90/9 236/8 232/8 164/9 113/9 134/9 190/9 129/9 320/9 259/9 262/9 402/9 457/9 349/9 350/9 456/9
331/10 94/10 271/10 93/10 229/10 182/10 800/10 513/10 376/10 488/10 502/10 512/10 464/10 582/10 676/10 580/10
501/10 191/11 824/10 583/10 461/11 933/10 526/10 462/11 935/10 521/11 962/11 611/11 1868/11 759/11 965/11 963/11
931/11 933/11 1007/11 706/12 541/11 744/11 733/12 979/11 1354/11 756/11 1612/11 1613/11 1509/12 964/11 732/12 1286/11
1650/11 2094/12 1508/12 1864/11 1530/12 1407/11 1960/12 926/12 2013/12 1217/12 2012/12 2110/12 1515/12 1531/12 2111/12 413/9
19/8
"""

MIDDLE_CODES = """
2861/15 2860/15 1640/15 1616/15 1498/15 1496/15 1490/15 1488/15 1578/15 1576/15 1570/15 1568/15 1562/15 1560/15 1554/15 1552/15
1538/15 1536/15 1466/15 1464/15 1458/15 1456/15 1522/15 1520/15 1518/15 1516/15 1514/15 1512/15 1506/15 1504/15 1434/15 1432/15
1426/15 1424/15 1598/15 1596/15 1594/15 1592/15 1586/15 1584/15 1478/15 1476/15 1474/15 1472/15 1442/15 1440/15 1486/15 1484/15
1482/15 1480/15 1530/15 1528/15 1550/15 1548/15 1546/15 1544/15 1610/15 1608/15 1454/15 1452/15 1450/15 1448/15 1634/15 1632/15
1518/14 1516/14 1638/15 1636/15 1614/15 1612/15 1534/15 1532/15 1446/15 1444/15 1590/15 1588/15 1430/15 1428/15 1510/15 1508/15
1526/15 1524/15 1470/15 1468/15 1558/15 1556/15 1566/15 1564/15 1580/15 1502/15 1500/15 1622/15 1620/15 1630/15 1628/15 1540/15
1600/15 1460/15 1624/15 1626/15 1462/15 1602/15 1542/15 401/13 411/13 1582/15 1619/15 1618/15 756/13 713/13 359/13 305/12
306/12 304/12 179/11 88/11 77/10 88/10 46/9 43/9 21/9 18/8 8/8 8/7 7/6 13/5 0/5 1/3
1/1 2/3 7/4 12/5 6/6 7/7 9/8 13/8 20/9 39/9 45/9 85/10 84/10 95/10 188/11 206/12
307/12 207/12 373/13 714/13 757/13 1643/15 1642/15 1431/14 712/13 393/13 1583/15 1543/15 1603/15 1463/15 1627/15 1625/15
1461/15 1601/15 1541/15 1629/15 1631/15 1621/15 1623/15 1501/15 1503/15 1581/15 1565/15 1567/15 1557/15 1559/15 1469/15 1471/15
1525/15 1527/15 1509/15 1511/15 1429/15 1431/15 1589/15 1591/15 1445/15 1447/15 1533/15 1535/15 1613/15 1615/15 1637/15 1639/15
1517/14 1519/14 1633/15 1635/15 1449/15 1451/15 1453/15 1455/15 1609/15 1611/15 1545/15 1547/15 1549/15 1551/15 1529/15 1531/15
1481/15 1483/15 1485/15 1487/15 1441/15 1443/15 1473/15 1475/15 1477/15 1479/15 1585/15 1587/15 1593/15 1595/15 1597/15 1599/15
1425/15 1427/15 1433/15 1435/15 1505/15 1507/15 1513/15 1515/15 1517/15 1519/15 1521/15 1523/15 1457/15 1459/15 1465/15 1467/15
1537/15 1539/15 1553/15 1555/15 1561/15 1563/15 1569/15 1571/15 1577/15 1579/15 1489/15 1491/15 1497/15 1499/15 1617/15 1641/15
20/8
"""

HIGH_CODES = """
7221/13 7220/13 3714/12 3712/12 3650/12 3648/12 3810/12 3808/12 3778/12 3776/12 3682/12 3680/12 3746/12 3744/12 3762/12 3760/12
3794/12 3792/12 3826/12 3824/12 3664/12 3728/12 7184/13 7200/13 7208/13 7192/13 3736/12 3672/12 3832/12 3800/12 3704/12 3768/12
3752/12 3688/12 3784/12 3816/12 3656/12 3720/12 7176/13 7168/13 7172/13 7180/13 3724/12 3660/12 3820/12 3788/12 3692/12 3756/12
3772/12 3708/12 3804/12 3836/12 3676/12 3740/12 7196/13 7212/13 7204/13 7188/13 3732/12 3668/12 3828/12 3796/12 3700/12 3764/12
3748/12 3684/12 3780/12 3812/12 3652/12 3716/12 3696/12 7216/13 7218/13 3698/12 3718/12 3654/12 3814/12 3782/12 3686/12 3750/12
3766/12 3702/12 3798/12 3830/12 3670/12 3734/12 7190/13 7206/13 7214/13 7198/13 3742/12 3678/12 3838/12 3806/12 3710/12 3774/12
3758/12 3694/12 3790/12 3822/12 3662/12 3726/12 7182/13 7174/13 7170/13 7178/13 3722/12 3658/12 3818/12 3786/12 3690/12 3754/12
3770/12 3706/12 3802/12 3834/12 3674/12 3738/12 7194/13 7210/13 7202/13 7186/13 3730/12 3666/12 1806/11 226/8 31/5 4/3
0/1 5/3 30/5 227/8 1807/11 3611/12 3667/12 3731/12 7187/13 7203/13 7211/13 7195/13 3739/12 3675/12 3835/12 3803/12
3707/12 3771/12 3755/12 3691/12 3787/12 3819/12 3659/12 3723/12 7179/13 7171/13 7175/13 7183/13 3727/12 3663/12 3823/12 3791/12
3695/12 3759/12 3775/12 3711/12 3807/12 3839/12 3679/12 3743/12 7199/13 7215/13 7207/13 7191/13 3735/12 3671/12 3831/12 3799/12
3703/12 3767/12 3751/12 3687/12 3783/12 3815/12 3655/12 3719/12 3699/12 7219/13 7217/13 3697/12 3717/12 3653/12 3813/12 3781/12
3685/12 3749/12 3765/12 3701/12 3797/12 3829/12 3669/12 3733/12 7189/13 7205/13 7213/13 7197/13 3741/12 3677/12 3837/12 3805/12
3709/12 3773/12 3757/12 3693/12 3789/12 3821/12 3661/12 3725/12 7181/13 7173/13 7169/13 7177/13 3721/12 3657/12 3817/12 3785/12
3689/12 3753/12 3769/12 3705/12 3801/12 3833/12 3673/12 3737/12 7193/13 7209/13 7201/13 7185/13 3729/12 3665/12 3825/12 3827/12
3793/12 3795/12 3761/12 3763/12 3745/12 3747/12 3681/12 3683/12 3777/12 3779/12 3809/12 3811/12 3649/12 3651/12 3713/12 3715/12
6/3
"""

RUN_CODES = """
5/4 4/4 3/4 2/4 9/4 8/4 11/4 1/5 0/5 12/4 15/4 14/4 3/5 2/5 12/5 26/5 14/5 27/5 27/6 42/6 30/6 40/6 41/6 31/6 43/6 26/6
"""


def parse_book(text):
    return [tuple(int(f) for f in entry.split('/')) for entry in text.split()]


BOOKS = {'low': parse_book(LOW_CODES), 'middle': parse_book(MIDDLE_CODES), 'high': parse_book(HIGH_CODES)}
RUNS = parse_book(RUN_CODES)
ESCAPE = 256


def codeword(code, length):
    return format(code, '0%db' % length)


def band(n, i):
    if i <= n // 6:
        return 'low'
    return 'middle' if i <= n // 2 else 'high'


# --------------------------------------------------------------------------
# Bits, most significant first; the reader keeps the end-of-file indicator
# of a byte stream: set by a byte read that finds nothing, and then the last
# byte obtained is read again.


class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, text):
        self.bits.extend(text)

    def bytes(self):
        bits = ''.join(self.bits)
        bits += '0' * (-len(bits) % 8)
        return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


class BitReader:
    def __init__(self, data):
        self.data, self.pos, self.current, self.left, self.eof = data, 0, 0, 0, False

    def bit(self):
        if self.left == 0:
            if self.pos < len(self.data):
                self.current = self.data[self.pos]
            else:
                self.eof = True
            self.pos += 1
            self.left = 8
        self.left -= 1
        return (self.current >> self.left) & 1

    def read(self, count):
        value = 0
        for _ in range(count):
            value = (value << 1) | self.bit()
        return value

    def symbol(self, book):
        words = _decode_map(book)
        text = ''
        while text not in words:
            text += str(self.bit())
        return words[text]


_MAPS = {}


def _decode_map(book):
    key = id(book)
    if key not in _MAPS:
        _MAPS[key] = {codeword(c, n): s for s, (c, n) in enumerate(book)}
    return _MAPS[key]


# --------------------------------------------------------------------------
# Coding of one row of quantised values.

# (lowest d, highest d, field offset, width, decoder bias) of each size class.
CLASSES = [(-256, 255, 256, 9, 128), (-512, 511, 512, 10, 384), (-4096, 4095, 4096, 13, 3968),
           (-32768, -4097, 32768, 15, 32640)]


def put_large(w, book, v):
    d = v - 128
    for number, (low, high, offset, width, _) in enumerate(CLASSES):
        if low <= d <= high:
            w.put(codeword(*book[ESCAPE]) + '11' + codeword(number, 2) + codeword(d + offset, width))
            return
    raise ValueError('value %d fits no size class' % v)


def put_zeros(w, books, row, c):
    """Codes the stretch of zeros from c on; returns the next index."""
    n = len(row)
    j = c
    while j < n and row[j] == 128:
        j += 1
    singles = sum(books[k][128][1] for k in range(c, j))
    escape = books[c][ESCAPE]
    if j == n:
        if escape[1] + 1 < singles:
            w.put(codeword(*escape) + '0')
        else:
            w.put(''.join(codeword(*books[k][128]) for k in range(c, n)))
        return n
    r = min(j - c - 1, 25)
    if escape[1] + RUNS[r][1] + 2 < singles:
        w.put(codeword(*escape) + '10' + codeword(*RUNS[r]))
        return c + r + 1
    w.put(''.join(codeword(*books[k][128]) for k in range(c, j)))
    return j


def code_block(w, row):
    books = [BOOKS[band(len(row), i)] for i in range(len(row))]
    c = 0
    while c < len(row):
        v = row[c]
        if v == 128:
            c = put_zeros(w, books, row, c)
            continue
        if 0 <= v <= 255:
            w.put(codeword(*books[c][v]))
        else:
            put_large(w, books[c], v)
        c += 1


def decode_block(r, n):
    row = [128] * n
    i = 0
    while i < n:
        s = r.symbol(BOOKS[band(n, i)])
        if s != ESCAPE:
            row[i] = s
            i += 1
        elif r.bit() == 0:
            i = n  # end of block: the rest stays 128
        elif r.bit() == 0:
            i += r.symbol(RUNS) + 1  # a run; one reaching past the block just ends it
        else:
            _, _, _, width, bias = CLASSES[r.read(2)]
            row[i] = wrap16(r.read(width) - bias)
            i += 1
    return row


# --------------------------------------------------------------------------
# Quantisation against the running reconstruction, and its inverse.


def quantise(coefficient, reconstruction):
    """Returns (value, new reconstruction)."""
    d = wrap32(coefficient - reconstruction)
    q = wrap32(wrap32(d * 128 + 0x20200) & ~0x3FF)
    return wrap16(q >> 10), wrap32(reconstruction + (wrap32(q - 0x20000) >> 7))


def dequantised_step(v):
    return wrap16(wrap16(v - 128) * 8)


def to_8bit(raw):
    v = wrap16(wrap16(raw >> 3) + 128)
    return 255 if v > 255 else 0 if v < 0 else v


# --------------------------------------------------------------------------
# WAVE input (folded to 8-bit mono values) and output (8-bit mono).


def read_wave(data):
    """(sample rate, declared frame count, the frames as 0..255), or None if refused."""
    if len(data) < 36 or data[0:4] != b'RIFF' or data[8:12] != b'WAVE' or data[12:16] != b'fmt ':
        return None
    fmt_length = struct.unpack_from('<I', data, 16)[0]
    tag, channels, rate = struct.unpack_from('<HHI', data, 20)
    bits = struct.unpack_from('<H', data, 34)[0]
    at = (20 + fmt_length) & 0xFFFFFFFF
    if tag != 1 or data[at:at + 4] != b'data' or len(data) < at + 8:
        return None
    if not 1 <= channels <= 2 or not 1 <= bits <= 16:
        return None
    size = 1 if bits <= 8 else 2
    count = struct.unpack_from('<I', data, at + 4)[0] // (channels * size)
    body = data[at + 8:]
    frame = channels * size
    frames = [body[i:i + frame] for i in range(0, len(body) - frame + 1, frame)]
    return rate, count, [fold(f, channels, size) for f in frames]


def fold(frame, channels, size):
    if size == 1:
        return frame[0] if channels == 1 else (frame[0] + frame[1]) // 2
    s = struct.unpack('<%dh' % channels, frame)
    m = s[0] if channels == 1 else trunc_div(s[0] + s[1], 2)
    return trunc_div(m, 256) + 128


def wave_header(rate, count):
    return (b'RIFF' + struct.pack('<I', (count + 36) & 0xFFFFFFFF) + b'WAVEfmt ' +
            struct.pack('<IHHIIHH', 16, 1, 1, rate, rate, 1, 8) + b'data' + struct.pack('<I', count))


def pcm_wave(samples, rate, channels, bits):
    """A canonical WAVE file, as the tests' pcm_wave helper writes it."""
    size = 1 if bits <= 8 else 2
    body = b''.join(struct.pack('<B' if size == 1 else '<h', s) for s in samples)
    return (b'RIFF' + struct.pack('<I', 36 + len(body)) + b'WAVEfmt ' +
            struct.pack('<IHHIIHH', 16, 1, channels, rate, rate * channels * size, channels * size, bits) +
            b'data' + struct.pack('<I', len(body)) + body)


# --------------------------------------------------------------------------
# Whole streams.


def encode(wave, n):
    """The .zk7 file for a WAVE file at window size n, or None for a WAVE header that is refused."""
    parsed = read_wave(wave)
    if parsed is None:
        return None
    rate, count, frames = parsed
    out = b'KVTzk7' + struct.pack('<HHIHH', 0, rate & 0xFFFF, count, n, 0)
    w = BitWriter()
    reconstruction = [0] * n
    for start in range(0, len(frames), n):
        block = [(s - 128) * 8 for s in frames[start:start + n]]
        block += [0] * (n - len(block))  # the last block is completed with silence
        coefficients = forward(block)
        row = []
        for i in range(n):
            v, reconstruction[i] = quantise(coefficients[i], reconstruction[i])
            row.append(v)
        code_block(w, row)
    return out + w.bytes()


def decode(zk7):
    """The decoded WAVE file, or None for a stream that is refused."""
    if len(zk7) < 18 or zk7[:6] != b'KVTzk7':
        return None
    rate, count, n = struct.unpack_from('<HIH', zk7, 8)
    if not 1 <= n <= 256:
        return None
    r = BitReader(zk7[18:])
    coefficients = [0] * n
    samples = bytearray()
    row = decode_block(r, n)
    while not r.eof:
        coefficients = [wrap32(c + dequantised_step(v)) for c, v in zip(coefficients, row)]
        row = decode_block(r, n)
        for raw in inverse(list(coefficients)):
            if len(samples) < count:
                samples.append(to_8bit(raw))
    samples += bytes([128]) * (count - len(samples))
    return wave_header(rate, count) + bytes(samples)


# --------------------------------------------------------------------------
# The values that the format lock tests pin.


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def raw_bytes(values):
    return struct.pack('<%di' % len(values), *values)


def cos_digest(n):
    """FNV-1a 64 of the table's raw values as little-endian int32, row j by row, k within a row."""
    return fnv1a64(raw_bytes([v for row in cached_cos(n) for v in row]))


def exact_entries(n):
    """(j, k, raw) of every entry whose cosine is exactly +-1/2 or 0, row by row."""
    found = []
    for j in range(n):
        for k in range(n):
            t = (2 * j + 1) * k % (4 * n)  # the angle in steps of pi / 2n
            if 3 * t in (2 * n, 4 * n, 8 * n, 10 * n) or t in (n, 3 * n):
                found.append((j, k, cached_cos(n)[j][k]))
    return found


def lock_signal(count, seed):
    """The tests' input: silence, a triangle, a full-scale square and noise, in turn every 600 samples."""
    samples = []
    state = seed
    for i in range(count):
        phase = i % 600
        if phase < 100:
            s = 128
        elif phase < 300:
            t = i % 40
            s = 28 + 10 * t if t < 20 else 428 - 10 * t
        elif phase < 400:
            s = 255 if (i // 25) % 2 else 0
        else:
            state = (state * 1103515245 + 12345) & 0xFFFFFFFF
            s = (state >> 16) & 0xFF
        samples.append(s)
    return samples


def lock_wave(n, count, rate, stereo16):
    samples = lock_signal(count, n)
    if not stereo16:
        return pcm_wave(samples, rate, 1, 8)
    frames = []
    for i, s in enumerate(samples):
        frames += [(s - 128) * 255 + (i * 37) % 256 - 128, (s - 128) * 200]
    return pcm_wave(frames, rate, 2, 16)


# (N, sample frames, sample rate, 16-bit stereo input) of the whole-stream locks. With 16000
# frames the last block of every N above 1 is partial and the positions it fills with silence held
# sound in the block before it; and at N = 96 and 255 enough blocks meet the exact halves of the
# cosine table that a half truncated the other way changes the .zk7 itself, not only its decoding.
STREAM_CASES = [(1, 16000, 8000, False), (37, 16000, 11025, False), (96, 16000, 96000, True),
                (255, 16000, 22050, False), (256, 16000, 44100, False)]


def print_lock_values():
    """Every value of the lock tests, as the C++ tables write them."""
    print('// cosine table digests, N = 1 to 256')
    for first in range(1, 257, 4):
        print(' '.join('0x%016xull,' % cos_digest(n) for n in range(first, first + 4)) + '  // N = %d' % first)
    print('// exact entries of N divisible by 3: {N, count, digest of their raw values}')
    for n in range(3, 257, 3):
        entries = exact_entries(n)
        print('{%d, %d, 0x%016xull},' % (n, len(entries), fnv1a64(raw_bytes([e[2] for e in entries]))))
    print('// male_cos, entries 0 to 1024: 0x%016xull' % fnv1a64(raw_bytes(MALE_COS)))
    for name in ('low', 'middle', 'high'):
        print('// %s codewords, symbols 0 to 256' % name)
        for start in range(0, 257, 16):
            print('"%s",' % ' '.join(codeword(c, n) for c, n in BOOKS[name][start:start + 16]))
    print('// run codewords, run values 0 to 25')
    print('"%s",' % ' '.join(codeword(c, n) for c, n in RUNS))
    print('// whole streams: {N, frames, rate, stereo16, zk7 size, zk7 digest, wav size, wav digest}')
    for n, count, rate, stereo in STREAM_CASES:
        zk7 = encode(lock_wave(n, count, rate, stereo), n)
        wav = decode(zk7)
        print('{%d, %d, %d, %s, %d, 0x%016xull, %d, 0x%016xull},' % (
            n, count, rate, 'true' if stereo else 'false', len(zk7), fnv1a64(zk7), len(wav), fnv1a64(wav)))


# --------------------------------------------------------------------------
# The model's own checks: worked values of the format, worked out by hand.


def expect(got, want, what):
    if got != want:
        raise AssertionError('%s: got %r, expected %r' % (what, got, want))


def check_arithmetic():
    for x, raw in ((1.5, 1536), (-1.5, -1536), (0.0009, 0), (-0.0009, 0), (20.0, 20480),
                   (math.sqrt(2.0), 1448), (2.0 / 256, 8)):
        expect(fixed_from_double(x), raw, 'fixed(%r)' % x)
    expect(fixed_from_int(2097152), -2147483648, 'fixed(2097152)')
    expect([fmul(-512, 1), fmul(-1024, 1), fmul(3072, -1)], [-1, -1, -3], 'products')
    expect(fmul(2048 * 1024, 1024), -2097152, '2048.0 * 1.0')
    expect([fdiv(1024, 3072), fdiv(-1024, 3072), fdiv(-1, 2048)], [341, -341, 0], 'quotients')
    expect([quantise(d, 0) for d in (100, -100, 4, -4, -5)],
           [(141, 104), (116, -96), (129, 8), (128, 0), (127, -8)], 'quantiser')


def check_tables():
    expect(cos_table(2), [[1024, 724], [1024, -724]], 'cos N=2')
    expect(cos_table(4), [[1024, 946, 724, 391], [1024, 391, -724, -946], [1024, -391, -724, 946],
                          [1024, -946, 724, -391]], 'cos N=4')
    expect([MALE_COS[j] for j in (0, 1, 128, 255, 256, 257, 384, 512, 768, 1024)],
           [1024, 1023, 724, 6, 0, -6, -724, -1024, 0, 1024], 'male_cos')


def check_direct():
    expect(direct_dct([512]), [512], 'dct N=1')
    expect(direct_dct([1024, 0]), [512, 724], 'dct N=2')
    expect(direct_idct([512, 724]), [1023, 0], 'idct N=2')
    expect(direct_dct([1024, 0, 0, 0]), [256, 473, 362, 195], 'dct N=4 impulse')
    expect(direct_idct([256, 473, 362, 195]), [1021, -1, -1, -1], 'idct N=4')
    expect(direct_dct([-8] * 4), [-8, -1, -1, -1], 'dct N=4 -8')
    expect(direct_idct([-8, -1, -1, -1]), [-11, -9, -9, -9], 'idct N=4 -8')
    expect(direct_dct([1016] * 4), [1016, -1, -1, -1], 'dct N=4 1016')
    expect(direct_idct([1016, -1, -1, -1]), [1013, 1015, 1015, 1015], 'idct N=4 1016')
    expect(direct_dct([1016] * 256)[0], 1016, 'direct dct N=256')


def op_counts(words):
    counts, pos = {}, 0
    while words[pos] > 0:
        counts[words[pos]] = counts.get(words[pos], 0) + 1
        pos += 1 + OPERANDS[words[pos]]
    return counts, pos + 1


def check_programs():
    want = {COPY: 642, MOVE: 256, ADD: 896, SUB: 896, ROTATE: 898, SYNC_ALL: 7, SYNC_RANGE: 43}
    for words in (DCT256_PROGRAM, IDCT256_PROGRAM):
        expect(op_counts(words), (want, 14745), 'program operations')
    fwd, inv = forward_passes(), inverse_passes()
    expect(len(fwd), 51, 'passes')
    expect(fwd[7], ([(8, 0, 0, 1, 128, 128), (8, 1, 0, 1, 128, 384), (8, 2, 2, 3, 832, 64),
                     (8, 3, 3, 2, 192, 448), (1, 4), (8, 5, 5, 6, 384, 896), (8, 6, 6, 5, 896, 128), (1, 7)],
                    (11, 4, 7)), 'start pass')
    expect(fwd[9][0][:6], [(8, 4, 4, 7, 800, 32), (8, 5, 5, 6, 928, 160), (8, 6, 6, 5, 96, 352),
                           (8, 7, 7, 4, 224, 480), (1, 8), (1, 9)], 'closing rotations of block 4')
    expect(rotations(16, 2)[:6], [(1, 16), (8, 17, 17, 30, 480, 800), (8, 18, 18, 29, 288, 480), (1, 19),
                                  (1, 20), (8, 21, 21, 26, 352, 928)], 'R(16, 2)')
    expect(rotations(16, 2)[9:11], [(8, 25, 25, 22, 96, 352), (8, 26, 26, 21, 864, 96)], 'R(16, 2) upper')
    expect(inv[0][0][:2] + [inv[0][1]], [(2, 255, 255), (2, 127, 254), (10,)], 'inverse first pass')
    expect(inv[1][0][:3], [(8, 255, 255, 128, 255, 1), (8, 254, 254, 129, 127, 129),
                           (8, 253, 253, 130, 191, 65)], 'inverse second pass')
    expect(IDCT256_PROGRAM[-5:], [3, 0, 0, 255, 0], 'inverse end')


def check_fast():
    D = fast_dct256([1016] * 256)
    expect((D[0], set(D[1:])), (1436, {0}), 'fast dct 1016')
    D = fast_dct256([-1024] * 256)
    expect((D[0], set(D[1:])), (-1448, {0}), 'fast dct -1024')
    D = fast_dct256([1024] + [0] * 255)
    expect([D[i] for i in (0, 1, 2, 64, 128, 192, 254, 255)], [5, 7, 7, 7, 5, 3, 0, 0], 'fast dct impulse')
    expect(set(fast_idct256([1024] + [0] * 255)), {724}, 'fast idct dc')
    x = fast_idct256([0, 1024] + [0] * 254)
    expect(x[:6] + x[-3:], [1023, 1022, 1020, 1021, 1020, 1018, -1020, -1022, -1023], 'fast idct k=1')
    S, _ = interpret(DCT256_PROGRAM, [1024] + [0] * 255)
    expect(fast_dct256([1024] + [0] * 255)[64], fmul(8, S[bitrev(64, 8)]), 'bit-reversed working array')


def kraft_ok(book):
    words = sorted(codeword(c, n) for c, n in book)
    prefix_free = all(not b.startswith(a) for a, b in zip(words, words[1:]))
    return prefix_free and sum(2 ** (15 - n) for _, n in book) == 2 ** 15


def length_histogram(book):
    lengths = {}
    for _, n in book:
        lengths[n] = lengths.get(n, 0) + 1
    return sorted(lengths.items())


def check_codebooks():
    for name, book in list(BOOKS.items()) + [('run', RUNS)]:
        expect(kraft_ok(book), True, '%s: complete prefix code' % name)
    characteristics = {
        'low': ('1101', '00000', '1111', '00010011',
                [(4, 2), (5, 7), (6, 8), (7, 21), (8, 57), (9, 36), (10, 42), (11, 52), (12, 32)]),
        'middle': ('1', '001', '010', '00010100',
                   [(1, 1), (3, 2), (4, 1), (5, 3), (6, 2), (7, 2), (8, 5), (9, 6), (10, 5), (11, 3), (12, 6),
                    (13, 10), (14, 5), (15, 206)]),
        'high': ('0', '100', '101', '110', [(1, 1), (3, 3), (5, 2), (8, 2), (11, 2), (12, 193), (13, 54)]),
    }
    for name, (zero, minus, plus, escape, lengths) in characteristics.items():
        book = BOOKS[name]
        got = tuple(codeword(*book[s]) for s in (128, 127, 129, 256))
        expect(got + (length_histogram(book),), (zero, minus, plus, escape, lengths), name)
    expect(codeword(*BOOKS['middle'][0]), '000101100101101', 'middle 0')
    expect([codeword(*RUNS[r]) for r in (0, 8, 25)], ['0101', '00000', '011010'], 'runs')


def coded(row):
    w = BitWriter()
    code_block(w, row)
    return ''.join(w.bits)


def check_block_coding():
    expect(coded([128] * 256), '000100110', 'N=256 zeros')
    expect(coded([128]), '1101', 'N=1 zero')
    expect(coded([129]), '1111', 'N=1 one')
    expect(coded([129] + [128] * 255), '1111000100110', 'N=256 one then zeros')
    expect(coded([129] + [128] * 11), '1111000100110', 'N=12')
    # N = 256: ones up to coefficient 128, so every token after them starts in the high band.
    ones = [129] * 129
    prefix = '1111' * 43 + '010' * 86
    high = [128] * 10 + [129] + [128] * 9 + [129] + [128] * 30 + [129] + [128] * 75
    expect(coded(ones + high), prefix + '110' '10' '1100' '101' + '0' * 9 + '101' '110' '10' '011010' '0000'
           '101' '110' '0', 'high band stretches')
    expect(coded([129] * 252 + [128] * 4)[-7:], '101' '0000', 'four zeros at the end')
    expect(coded([129] * 251 + [128] * 5)[-7:], '101' '110' '0', 'five zeros at the end')
    expect(coded([129] * 255 + [256])[-19:], '101' '110' '11' '00' '110000000', '256 in the high band')
    expect(coded([-1]), '00010011' '11' '00' '001111111', '-1 in the low band')
    for v, cls, field in ((383, 0, 511), (-128, 0, 0), (384, 1, 768), (639, 1, 1023), (-129, 1, 255),
                          (-384, 1, 0), (640, 2, 4608), (4223, 2, 8191), (-3968, 2, 0), (-3969, 3, 28671)):
        bits = coded([v])
        expect(bits[8:], '11' + codeword(cls, 2) + codeword(field, CLASSES[cls][3]), 'class of %d' % v)
        w = BitWriter()
        w.put(bits)
        expect(decode_block(BitReader(w.bytes()), 1), [v], 'decoded %d' % v)
    w = BitWriter()
    w.put('00010011' '11' '00' '011001000')
    expect(decode_block(BitReader(w.bytes()), 1), [72], 'decoded field 200')


def check_streams():
    wave = pcm_wave([128 + (i % 50) for i in range(1000)], 8000, 1, 8)
    zk7 = encode(wave, 256)
    expect(zk7[:18], b'KVTzk7\0\0' + struct.pack('<HIHH', 8000, 1000, 256, 0), 'header')
    expect(len(decode(zk7)), 1044, 'decoded length')
    expect(encode(pcm_wave([], 8000, 1, 8), 37), b'KVTzk7\0\0' + struct.pack('<HIHH', 8000, 0, 37, 0), 'empty')
    expect(decode(b'KVTzk7\0\0' + struct.pack('<HIHH', 8000, 500, 16, 0))[44:], bytes([128]) * 500, 'no blocks')
    expect(fold(struct.pack('<hh', -300, -212), 2, 2), 127, 'stereo fold')
    expect([fold(struct.pack('<h', s), 1, 2) for s in (-32768, -256, -255, 255, 256, 32767)],
           [0, 127, 128, 128, 129, 255], 'mono fold')


def run_checks():
    for check in (check_arithmetic, check_tables, check_direct, check_programs, check_fast, check_codebooks,
                  check_block_coding, check_streams):
        check()
        print('ok', check.__name__)


def main(argv):
    if argv[1:] == ['check']:
        run_checks()
    elif argv[1:] == ['lock-values']:
        print_lock_values()
    elif len(argv) == 5 and argv[1] == 'encode':
        with open(argv[3], 'rb') as f:
            zk7 = encode(f.read(), int(argv[2]))
        if zk7 is None:
            sys.exit('a WAVE header this model refuses')
        with open(argv[4], 'wb') as f:
            f.write(zk7)
    elif len(argv) == 4 and argv[1] == 'decode':
        with open(argv[2], 'rb') as f:
            wav = decode(f.read())
        if wav is None:
            sys.exit('a stream this model refuses')
        with open(argv[3], 'wb') as f:
            f.write(wav)
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
