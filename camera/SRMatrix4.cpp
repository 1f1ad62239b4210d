/*
 * Column-major 4x4 float helpers (identity, translation, product, upper-left 3x3), each writing
 * into an array the caller supplies.
 */
#include "camera/SRMatrix4.h"

void SRMatrix4Identity(float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void SRMatrix4MakeTranslation(float* m, float x, float y, float z)
{
    SRMatrix4Identity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

void SRMatrix4Multiply(float* out, const float* a, const float* b)
{
    for (int i = 0; i < 16; ++i)
        out[i] = 0.0f;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                out[4 * c + r] += a[4 * k + r] * b[4 * c + k];
}

void SRMatrix4GetMatrix3(float* out, const float* m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[3 * c + r] = m[4 * c + r];
}
