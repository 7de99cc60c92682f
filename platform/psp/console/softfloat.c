/* The double-precision helpers the compiler calls: the console's FPU has single precision only. */
#include <stdint.h>

/* A double as its two 32-bit words, little-endian: low word first. */
typedef union {
    double d;
    struct {
        uint32_t lo;
        uint32_t hi;
    } w;
} double_bits;

typedef union {
    float f;
    uint32_t u;
} float_bits;

/* Exact: every float is a double. */
double __extendsfdf2(float a)
{
    float_bits in = {.f = a};
    uint32_t sign = in.u & 0x80000000u;
    uint32_t exponent = (in.u >> 23) & 0xFF;
    uint32_t mantissa = in.u & 0x7FFFFF;
    double_bits out;
    if (exponent == 0xFF) {
        out.w.hi = sign | 0x7FF00000u | (mantissa >> 3);
        out.w.lo = mantissa << 29;
        return out.d;
    }
    if (exponent == 0) {
        if (mantissa == 0) {
            out.w.hi = sign;
            out.w.lo = 0;
            return out.d;
        }
        /* A subnormal float is a normal double: bring its leading one up. */
        exponent = 1;
        while ((mantissa & 0x800000) == 0) {
            mantissa <<= 1;
            exponent--;
        }
        mantissa &= 0x7FFFFF;
    }
    uint32_t biased = exponent + (1023 - 127); /* wraps back into range for subnormals */
    out.w.hi = sign | (biased << 20) | (mantissa >> 3);
    out.w.lo = mantissa << 29;
    return out.d;
}

/* Rounds to nearest, ties to even, as the FPU would; overflow gives infinity,
   underflow a subnormal or zero. */
float __truncdfsf2(double a)
{
    double_bits in = {.d = a};
    uint32_t sign = in.w.hi & 0x80000000u;
    int exponent = (int)((in.w.hi >> 20) & 0x7FF);
    /* The 52-bit fraction as its top 23 bits and the 29 bits below them. */
    uint32_t top = ((in.w.hi & 0xFFFFF) << 3) | (in.w.lo >> 29);
    uint32_t rest = in.w.lo & 0x1FFFFFFF;
    float_bits out;
    if (exponent == 0x7FF) {
        out.u = sign | 0x7F800000u | ((top | rest) != 0 ? 0x400000u | top : 0);
        return out.f;
    }
    int e = exponent - 1023 + 127;
    if (exponent == 0) {
        out.u = sign; /* double subnormals are far below the smallest float */
        return out.f;
    }
    if (e >= 0xFF) {
        out.u = sign | 0x7F800000u;
        return out.f;
    }
    uint32_t mantissa = top;
    uint32_t sticky = rest; /* nonzero if anything below the kept bits is set */
    uint32_t half = 0x10000000u;
    uint32_t guard;
    if (e <= 0) {
        /* Subnormal result: the implicit one joins the fraction, which moves
           right by 1 - e; what falls out decides the rounding. */
        int shift = 1 - e;
        if (shift > 25) {
            out.u = sign;
            return out.f;
        }
        mantissa |= 0x800000;
        uint32_t lost = mantissa & ((1u << shift) - 1);
        mantissa >>= shift;
        /* Compare what was dropped with half a unit of the last kept bit. */
        uint32_t halfway = 1u << (shift - 1);
        guard = lost > halfway || (lost == halfway && (sticky != 0 || (mantissa & 1)));
        e = 0;
    } else {
        guard = rest > half || (rest == half && (mantissa & 1));
    }
    uint32_t bits = ((uint32_t)e << 23) + mantissa + guard; /* a carry moves into the exponent */
    out.u = sign | bits;
    return out.f;
}
