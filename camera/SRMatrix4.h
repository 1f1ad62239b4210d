#pragma once
// 4x4 matrices of the particle system as arrays of 16 floats in column-major order: element
// 4c + r is column c, row r (the order OpenGL takes them in). Plain functions, any thread.

// Sets the identity.
void SRMatrix4Identity(float* m);
// The identity with elements 12, 13, 14 set to x, y, z.
void SRMatrix4MakeTranslation(float* m, float x, float y, float z);
// out = a x b; out may not be a or b.
void SRMatrix4Multiply(float* out, const float* a, const float* b);
// The upper-left 3x3 of m into an array of 9 floats, column by column.
void SRMatrix4GetMatrix3(float* out, const float* m);
