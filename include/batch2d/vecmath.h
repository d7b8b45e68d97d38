/*
 * vecmath.h - vector, matrix and quaternion math for the renderer.
 *
 * Small value types (vec2, vec3, vec4, Quaternion, mat4, float3, float16)
 * and pure free functions over them. Everything is passed and returned by
 * value; nothing allocates, keeps state or reports errors: invalid input
 * (division by zero, singular matrices) simply yields IEEE infinities/NaNs.
 * Angles are radians; nothing converts degrees.
 *
 * Arithmetic is single precision and evaluated exactly as each formula is
 * written: left to right, every product and sum rounded to float, nothing
 * regrouped. Build with -ffp-contract=off so the compiler does not fuse
 * multiply-adds. Only mat4Frustum, mat4Perspective and mat4Ortho take
 * doubles and do part of their work in double precision.
 *
 * Matrix convention:
 *   - field mi is the entry in row i % 4, column i / 4;
 *   - points are column vectors multiplied on the right (p' = M * p), so a
 *     translation lives in m12, m13, m14;
 *   - in memory a mat4 holds its matrix row by row (m0, m4, m8, m12, m1, ...);
 *     the column-major sequence m0..m15 a GPU expects is mat4ToFloatV, or the
 *     memory image of mat4Transpose;
 *   - mat4Multiply(left, right) applies left first, then right
 *     (right * left in ordinary notation).
 *
 * Linkage: every operation is static inline, so each including source gets
 * its own inlinable copies and no object file defines a math name for the
 * linker.
 */
#ifndef VECMATH_H
#define VECMATH_H

#include <float.h>
#include <math.h>
#include <stddef.h>

#define VECMATH_API static inline

/* Tolerance of every ...Equals operation (the float 9.99999997e-07). */
#define VECMATH_EPSILON 0.000001f

/* ---------------------------------------------------------------- types */

struct vec2 {
    float x;
    float y;
};

struct vec3 {
    float x;
    float y;
    float z;
};

struct vec4 {
    float x;
    float y;
    float z;
    float w;
};

/* x, y, z the vector part, w the scalar part; identity is (0, 0, 0, 1). */
typedef vec4 Quaternion;

/* Fields in memory order: row 0, row 1, row 2, row 3. A brace initialiser
 * therefore lists the matrix row by row, as it is written on paper. */
struct mat4 {
    float m0, m4, m8, m12;
    float m1, m5, m9, m13;
    float m2, m6, m10, m14;
    float m3, m7, m11, m15;
};

struct float3 {
    float v[3];
};

struct float16 {
    float v[16];
};

/* These records are copied byte for byte into vertex and uniform buffers. */
static_assert(sizeof(vec2) == 2 * sizeof(float), "vec2 must be 2 packed floats");
static_assert(sizeof(vec3) == 3 * sizeof(float), "vec3 must be 3 packed floats");
static_assert(sizeof(vec4) == 4 * sizeof(float), "vec4 must be 4 packed floats");
static_assert(sizeof(mat4) == 16 * sizeof(float), "mat4 must be 16 packed floats");
static_assert(sizeof(float3) == 3 * sizeof(float), "float3 must be 3 packed floats");
static_assert(sizeof(float16) == 16 * sizeof(float), "float16 must be 16 packed floats");
static_assert(offsetof(vec2, x) == 0 && offsetof(vec2, y) == 4, "vec2 layout");
static_assert(offsetof(vec3, x) == 0 && offsetof(vec3, y) == 4 && offsetof(vec3, z) == 8,
              "vec3 layout");
static_assert(offsetof(vec4, x) == 0 && offsetof(vec4, y) == 4 && offsetof(vec4, z) == 8 &&
                  offsetof(vec4, w) == 12,
              "vec4 layout");
static_assert(offsetof(mat4, m0) == 0 && offsetof(mat4, m4) == 4 && offsetof(mat4, m8) == 8 &&
                  offsetof(mat4, m12) == 12,
              "mat4 row 0 layout");
static_assert(offsetof(mat4, m1) == 16 && offsetof(mat4, m5) == 20 && offsetof(mat4, m9) == 24 &&
                  offsetof(mat4, m13) == 28,
              "mat4 row 1 layout");
static_assert(offsetof(mat4, m2) == 32 && offsetof(mat4, m6) == 36 && offsetof(mat4, m10) == 40 &&
                  offsetof(mat4, m14) == 44,
              "mat4 row 2 layout");
static_assert(offsetof(mat4, m3) == 48 && offsetof(mat4, m7) == 52 && offsetof(mat4, m11) == 56 &&
                  offsetof(mat4, m15) == 60,
              "mat4 row 3 layout");
static_assert(offsetof(float3, v) == 0 && offsetof(float16, v) == 0, "flat array layout");

/* ------------------------------------------------------- scalar helpers */

/* 1 when |x - y| <= 1e-6 * max(1, |x|, |y|); 0 for NaN differences. */
VECMATH_API int FloatEquals(float x, float y)
{
    /* An infinite difference is never within tolerance, although the
     * relative tolerance of an infinite operand is itself infinite. */
    float difference = fabsf(x - y);
    return difference <= FLT_MAX &&
           difference <= VECMATH_EPSILON * fmaxf(1.0f, fmaxf(fabsf(x), fabsf(y)));
}

/* Lower bound first, then upper bound; a NaN value stays NaN. */
VECMATH_API float Clamp(float value, float min, float max)
{
    float r = (min > value) ? min : value;
    return (max < r) ? max : r;
}

VECMATH_API float Lerp(float start, float end, float amount)
{
    return start + (end - start) * amount;
}

/* Position of value within [start, end] as a fraction. */
VECMATH_API float Normalize(float value, float start, float end)
{
    return (value - start) / (end - start);
}

/* Maps value from the input range onto the output range. */
VECMATH_API float Remap(float value, float inputStart, float inputEnd, float outputStart,
                        float outputEnd)
{
    return (value - inputStart) / (inputEnd - inputStart) * (outputEnd - outputStart) + outputStart;
}

/* Wraps value into [min, max). */
VECMATH_API float Wrap(float value, float min, float max)
{
    return value - (max - min) * floorf((value - min) / (max - min));
}

/* ------------------------------------------------------------------ vec2 */

VECMATH_API vec2 vec2Zero(void) { return vec2{0.0f, 0.0f}; }
VECMATH_API vec2 vec2One(void) { return vec2{1.0f, 1.0f}; }
VECMATH_API vec2 vec2Add(vec2 v1, vec2 v2) { return vec2{v1.x + v2.x, v1.y + v2.y}; }
VECMATH_API vec2 vec2AddValue(vec2 v, float add) { return vec2{v.x + add, v.y + add}; }
VECMATH_API vec2 vec2Subtract(vec2 v1, vec2 v2) { return vec2{v1.x - v2.x, v1.y - v2.y}; }
VECMATH_API vec2 vec2SubtractValue(vec2 v, float sub) { return vec2{v.x - sub, v.y - sub}; }
VECMATH_API vec2 vec2Multiply(vec2 v1, vec2 v2) { return vec2{v1.x * v2.x, v1.y * v2.y}; }
VECMATH_API vec2 vec2Divide(vec2 v1, vec2 v2) { return vec2{v1.x / v2.x, v1.y / v2.y}; }
VECMATH_API vec2 vec2Scale(vec2 v, float scale) { return vec2{v.x * scale, v.y * scale}; }
VECMATH_API vec2 vec2Negate(vec2 v) { return vec2{-v.x, -v.y}; }
/* Component-wise reciprocal. */
VECMATH_API vec2 vec2Invert(vec2 v) { return vec2{1.0f / v.x, 1.0f / v.y}; }
/* Component-wise IEEE minNum/maxNum: a NaN lane takes the other operand. */
VECMATH_API vec2 vec2Min(vec2 v1, vec2 v2) { return vec2{fminf(v1.x, v2.x), fminf(v1.y, v2.y)}; }
VECMATH_API vec2 vec2Max(vec2 v1, vec2 v2) { return vec2{fmaxf(v1.x, v2.x), fmaxf(v1.y, v2.y)}; }

/* Component-wise minNum(maxNum(v, min), max). */
VECMATH_API vec2 vec2Clamp(vec2 v, vec2 min, vec2 max)
{
    return vec2{fminf(fmaxf(v.x, min.x), max.x), fminf(fmaxf(v.y, min.y), max.y)};
}

VECMATH_API vec2 vec2Lerp(vec2 v1, vec2 v2, float amount)
{
    return vec2{v1.x + (v2.x - v1.x) * amount, v1.y + (v2.y - v1.y) * amount};
}

VECMATH_API float vec2Length(vec2 v) { return sqrtf(v.x * v.x + v.y * v.y); }
VECMATH_API float vec2LengthSqr(vec2 v) { return v.x * v.x + v.y * v.y; }
VECMATH_API float vec2DotProduct(vec2 v1, vec2 v2) { return v1.x * v2.x + v1.y * v2.y; }

VECMATH_API float vec2Distance(vec2 v1, vec2 v2)
{
    float dx = v1.x - v2.x;
    float dy = v1.y - v2.y;
    return sqrtf(dx * dx + dy * dy);
}

VECMATH_API float vec2DistanceSqr(vec2 v1, vec2 v2)
{
    float dx = v1.x - v2.x;
    float dy = v1.y - v2.y;
    return dx * dx + dy * dy;
}

/* Unit vector; zero when the length is not positive (zero or NaN). */
VECMATH_API vec2 vec2Normalize(vec2 v)
{
    float length = sqrtf(v.x * v.x + v.y * v.y);
    if (length > 0.0f) {
        float ilength = 1.0f / length;
        return vec2{v.x * ilength, v.y * ilength};
    }
    return vec2{0.0f, 0.0f};
}

/* Steps at most maxDistance towards target, landing on it when close enough;
 * a negative maxDistance moves away. */
VECMATH_API vec2 vec2MoveTowards(vec2 v, vec2 target, float maxDistance)
{
    float dx = target.x - v.x;
    float dy = target.y - v.y;
    float value = dx * dx + dy * dy;
    if (value == 0.0f || (maxDistance >= 0.0f && value <= maxDistance * maxDistance))
        return target;
    float dist = sqrtf(value);
    return vec2{v.x + dx / dist * maxDistance, v.y + dy / dist * maxDistance};
}

/* Rescales v so that its length lies within [min, max]; a zero v stays. */
VECMATH_API vec2 vec2ClampValue(vec2 v, float min, float max)
{
    float length = v.x * v.x + v.y * v.y;
    if (length > 0.0f) {
        length = sqrtf(length);
        if (length < min) {
            float scale = min / length;
            return vec2{v.x * scale, v.y * scale};
        }
        if (length > max) {
            float scale = max / length;
            return vec2{v.x * scale, v.y * scale};
        }
    }
    return v;
}

VECMATH_API int vec2Equals(vec2 p, vec2 q)
{
    return FloatEquals(p.x, q.x) && FloatEquals(p.y, q.y);
}

/* Reflects v about a plane with the given (not normalised) normal. */
VECMATH_API vec2 vec2Reflect(vec2 v, vec2 normal)
{
    float dotProduct = v.x * normal.x + v.y * normal.y;
    return vec2{v.x - (2.0f * normal.x) * dotProduct, v.y - (2.0f * normal.y) * dotProduct};
}

/* Refracts v through a surface with normal n and index ratio r; zero on
 * total internal reflection. */
VECMATH_API vec2 vec2Refract(vec2 v, vec2 n, float r)
{
    float dot = v.x * n.x + v.y * n.y;
    float d = 1.0f - (r * r) * (1.0f - dot * dot);
    if (d >= 0.0f) {
        d = sqrtf(d);
        return vec2{r * v.x - (r * dot + d) * n.x, r * v.y - (r * dot + d) * n.y};
    }
    return vec2{0.0f, 0.0f};
}

/* Signed angle from v1 to v2 in [-pi, pi], positive counter-clockwise. */
VECMATH_API float vec2Angle(vec2 v1, vec2 v2)
{
    float dot = v1.x * v2.x + v1.y * v2.y;
    float det = v1.x * v2.y - v1.y * v2.x;
    return atan2f(det, dot);
}

/* Negated angle of the direction from start to end. */
VECMATH_API float vec2LineAngle(vec2 start, vec2 end)
{
    return -atan2f(end.y - start.y, end.x - start.x);
}

/* Counter-clockwise rotation by angle. */
VECMATH_API vec2 vec2Rotate(vec2 v, float angle)
{
    float c = cosf(angle);
    float s = sinf(angle);
    return vec2{v.x * c - v.y * s, v.x * s + v.y * c};
}

/* Transforms the point (x, y, 0, 1); the zero z is multiplied in, so a
 * non-finite m8 or m9 poisons the result. */
VECMATH_API vec2 vec2Transform(vec2 v, mat4 mat)
{
    float z = 0.0f;
    return vec2{mat.m0 * v.x + mat.m4 * v.y + mat.m8 * z + mat.m12,
                mat.m1 * v.x + mat.m5 * v.y + mat.m9 * z + mat.m13};
}

/* ------------------------------------------------------------------ vec3 */

VECMATH_API vec3 vec3Zero(void) { return vec3{0.0f, 0.0f, 0.0f}; }
VECMATH_API vec3 vec3One(void) { return vec3{1.0f, 1.0f, 1.0f}; }

VECMATH_API vec3 vec3Add(vec3 v1, vec3 v2) { return vec3{v1.x + v2.x, v1.y + v2.y, v1.z + v2.z}; }

VECMATH_API vec3 vec3AddValue(vec3 v, float add) { return vec3{v.x + add, v.y + add, v.z + add}; }

VECMATH_API vec3 vec3Subtract(vec3 v1, vec3 v2)
{
    return vec3{v1.x - v2.x, v1.y - v2.y, v1.z - v2.z};
}

VECMATH_API vec3 vec3SubtractValue(vec3 v, float sub)
{
    return vec3{v.x - sub, v.y - sub, v.z - sub};
}

VECMATH_API vec3 vec3Multiply(vec3 v1, vec3 v2)
{
    return vec3{v1.x * v2.x, v1.y * v2.y, v1.z * v2.z};
}

VECMATH_API vec3 vec3Divide(vec3 v1, vec3 v2)
{
    return vec3{v1.x / v2.x, v1.y / v2.y, v1.z / v2.z};
}

VECMATH_API vec3 vec3Scale(vec3 v, float scalar)
{
    return vec3{v.x * scalar, v.y * scalar, v.z * scalar};
}

VECMATH_API vec3 vec3Negate(vec3 v) { return vec3{-v.x, -v.y, -v.z}; }

/* Component-wise reciprocal. */
VECMATH_API vec3 vec3Invert(vec3 v) { return vec3{1.0f / v.x, 1.0f / v.y, 1.0f / v.z}; }

/* Component-wise IEEE minNum/maxNum: a NaN lane takes the other operand. */
VECMATH_API vec3 vec3Min(vec3 v1, vec3 v2)
{
    return vec3{fminf(v1.x, v2.x), fminf(v1.y, v2.y), fminf(v1.z, v2.z)};
}

VECMATH_API vec3 vec3Max(vec3 v1, vec3 v2)
{
    return vec3{fmaxf(v1.x, v2.x), fmaxf(v1.y, v2.y), fmaxf(v1.z, v2.z)};
}

/* Component-wise minNum(maxNum(v, min), max). */
VECMATH_API vec3 vec3Clamp(vec3 v, vec3 min, vec3 max)
{
    return vec3{fminf(fmaxf(v.x, min.x), max.x), fminf(fmaxf(v.y, min.y), max.y),
                fminf(fmaxf(v.z, min.z), max.z)};
}

VECMATH_API vec3 vec3Lerp(vec3 v1, vec3 v2, float amount)
{
    return vec3{v1.x + (v2.x - v1.x) * amount, v1.y + (v2.y - v1.y) * amount,
                v1.z + (v2.z - v1.z) * amount};
}

VECMATH_API float vec3Length(vec3 v) { return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z); }
VECMATH_API float vec3LengthSqr(vec3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

VECMATH_API float vec3DotProduct(vec3 v1, vec3 v2)
{
    return v1.x * v2.x + v1.y * v2.y + v1.z * v2.z;
}

VECMATH_API float vec3Distance(vec3 v1, vec3 v2)
{
    float dx = v1.x - v2.x;
    float dy = v1.y - v2.y;
    float dz = v1.z - v2.z;
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

VECMATH_API float vec3DistanceSqr(vec3 v1, vec3 v2)
{
    float dx = v1.x - v2.x;
    float dy = v1.y - v2.y;
    float dz = v1.z - v2.z;
    return dx * dx + dy * dy + dz * dz;
}

/* Unit vector; v unchanged when its length is zero (NaNs propagate). */
VECMATH_API vec3 vec3Normalize(vec3 v)
{
    float length = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length != 0.0f) {
        float ilength = 1.0f / length;
        return vec3{v.x * ilength, v.y * ilength, v.z * ilength};
    }
    return v;
}

/* Steps at most maxDistance towards target, landing on it when close enough;
 * a negative maxDistance moves away. */
VECMATH_API vec3 vec3MoveTowards(vec3 v, vec3 target, float maxDistance)
{
    float dx = target.x - v.x;
    float dy = target.y - v.y;
    float dz = target.z - v.z;
    float value = dx * dx + dy * dy + dz * dz;
    if (value == 0.0f || (maxDistance >= 0.0f && value <= maxDistance * maxDistance))
        return target;
    float dist = sqrtf(value);
    return vec3{v.x + dx / dist * maxDistance, v.y + dy / dist * maxDistance,
                v.z + dz / dist * maxDistance};
}

/* Rescales v so that its length lies within [min, max]; a zero v stays. */
VECMATH_API vec3 vec3ClampValue(vec3 v, float min, float max)
{
    float length = v.x * v.x + v.y * v.y + v.z * v.z;
    if (length > 0.0f) {
        length = sqrtf(length);
        if (length < min) {
            float scale = min / length;
            return vec3{v.x * scale, v.y * scale, v.z * scale};
        }
        if (length > max) {
            float scale = max / length;
            return vec3{v.x * scale, v.y * scale, v.z * scale};
        }
    }
    return v;
}

VECMATH_API int vec3Equals(vec3 p, vec3 q)
{
    return FloatEquals(p.x, q.x) && FloatEquals(p.y, q.y) && FloatEquals(p.z, q.z);
}

/* Reflects v about a plane with the given (not normalised) normal. */
VECMATH_API vec3 vec3Reflect(vec3 v, vec3 normal)
{
    float dotProduct = v.x * normal.x + v.y * normal.y + v.z * normal.z;
    return vec3{v.x - (2.0f * normal.x) * dotProduct, v.y - (2.0f * normal.y) * dotProduct,
                v.z - (2.0f * normal.z) * dotProduct};
}

/* Refracts v through a surface with normal n and index ratio r; zero on
 * total internal reflection. */
VECMATH_API vec3 vec3Refract(vec3 v, vec3 n, float r)
{
    float dot = v.x * n.x + v.y * n.y + v.z * n.z;
    float d = 1.0f - (r * r) * (1.0f - dot * dot);
    if (d >= 0.0f) {
        d = sqrtf(d);
        return vec3{r * v.x - (r * dot + d) * n.x, r * v.y - (r * dot + d) * n.y,
                    r * v.z - (r * dot + d) * n.z};
    }
    return vec3{0.0f, 0.0f, 0.0f};
}

VECMATH_API vec3 vec3CrossProduct(vec3 v1, vec3 v2)
{
    return vec3{v1.y * v2.z - v1.z * v2.y, v1.z * v2.x - v1.x * v2.z, v1.x * v2.y - v1.y * v2.x};
}

/* A vector perpendicular to v: v crossed with the cardinal axis along which
 * v is smallest (the earlier axis on ties). */
VECMATH_API vec3 vec3Perpendicular(vec3 v)
{
    float min = fabsf(v.x);
    vec3 cardinalAxis = {1.0f, 0.0f, 0.0f};
    if (fabsf(v.y) < min) {
        min = fabsf(v.y);
        cardinalAxis = vec3{0.0f, 1.0f, 0.0f};
    }
    if (fabsf(v.z) < min)
        cardinalAxis = vec3{0.0f, 0.0f, 1.0f};
    return vec3CrossProduct(v, cardinalAxis);
}

/* Unsigned angle between v1 and v2 in [0, pi]. */
VECMATH_API float vec3Angle(vec3 v1, vec3 v2)
{
    vec3 cross = vec3CrossProduct(v1, v2);
    float len = sqrtf(cross.x * cross.x + cross.y * cross.y + cross.z * cross.z);
    float dot = v1.x * v2.x + v1.y * v2.y + v1.z * v2.z;
    return atan2f(len, dot);
}

/* Component of v1 along v2 (v2 is not tested for zero). */
VECMATH_API vec3 vec3Project(vec3 v1, vec3 v2)
{
    float mag =
        (v1.x * v2.x + v1.y * v2.y + v1.z * v2.z) / (v2.x * v2.x + v2.y * v2.y + v2.z * v2.z);
    return vec3{v2.x * mag, v2.y * mag, v2.z * mag};
}

/* Component of v1 perpendicular to v2 (v2 is not tested for zero). */
VECMATH_API vec3 vec3Reject(vec3 v1, vec3 v2)
{
    float mag =
        (v1.x * v2.x + v1.y * v2.y + v1.z * v2.z) / (v2.x * v2.x + v2.y * v2.y + v2.z * v2.z);
    return vec3{v1.x - v2.x * mag, v1.y - v2.y * mag, v1.z - v2.z * mag};
}

/* In place: normalises *v1 and makes *v2 a unit vector perpendicular to it
 * in the plane of the two. */
VECMATH_API void vec3OrthoNormalize(vec3* v1, vec3* v2)
{
    *v1 = vec3Normalize(*v1);
    vec3 vn1 = vec3Normalize(vec3CrossProduct(*v1, *v2));
    *v2 = vec3CrossProduct(vn1, *v1);
}

/* Rotates v by q (q is not normalised). */
VECMATH_API vec3 vec3RotateByQuaternion(vec3 v, Quaternion q)
{
    vec3 r;
    r.x = v.x * (q.x * q.x + q.w * q.w - q.y * q.y - q.z * q.z) +
          v.y * (2.0f * q.x * q.y - 2.0f * q.w * q.z) + v.z * (2.0f * q.x * q.z + 2.0f * q.w * q.y);
    r.y = v.x * (2.0f * q.w * q.z + 2.0f * q.x * q.y) +
          v.y * (q.w * q.w - q.x * q.x + q.y * q.y - q.z * q.z) +
          v.z * (-2.0f * q.w * q.x + 2.0f * q.y * q.z);
    r.z = v.x * (-2.0f * q.w * q.y + 2.0f * q.x * q.z) +
          v.y * (2.0f * q.w * q.x + 2.0f * q.y * q.z) +
          v.z * (q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z);
    return r;
}

/* Rotates v by angle about axis (Rodrigues form); a zero axis returns v. */
VECMATH_API vec3 vec3RotateByAxisAngle(vec3 v, vec3 axis, float angle)
{
    axis = vec3Normalize(axis);
    angle = angle / 2.0f;
    float s = sinf(angle);
    vec3 w = {axis.x * s, axis.y * s, axis.z * s};
    float c = cosf(angle);
    vec3 wv = vec3CrossProduct(w, v);
    vec3 wwv = vec3CrossProduct(w, wv);
    float twoC = 2.0f * c;
    wv = vec3{wv.x * twoC, wv.y * twoC, wv.z * twoC};
    wwv = vec3{wwv.x * 2.0f, wwv.y * 2.0f, wwv.z * 2.0f};
    return vec3{(v.x + wv.x) + wwv.x, (v.y + wv.y) + wwv.y, (v.z + wv.z) + wwv.z};
}

/* Cubic Hermite interpolation between v1 and v2 with the given tangents. */
VECMATH_API vec3 vec3CubicHermite(vec3 v1, vec3 tangent1, vec3 v2, vec3 tangent2, float amount)
{
    float t = amount;
    float t2 = t * t;
    float t3 = t2 * t;
    float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    float h10 = t3 - 2.0f * t2 + t;
    float h01 = -2.0f * t3 + 3.0f * t2;
    float h11 = t3 - t2;
    return vec3{v1.x * h00 + tangent1.x * h10 + v2.x * h01 + tangent2.x * h11,
                v1.y * h00 + tangent1.y * h10 + v2.y * h01 + tangent2.y * h11,
                v1.z * h00 + tangent1.z * h10 + v2.z * h01 + tangent2.z * h11};
}

/* Barycentric weights (of a, b, c) of p; non-finite for a degenerate
 * triangle. */
VECMATH_API vec3 vec3Barycenter(vec3 p, vec3 a, vec3 b, vec3 c)
{
    vec3 v0 = vec3Subtract(b, a);
    vec3 v1 = vec3Subtract(c, a);
    vec3 v2 = vec3Subtract(p, a);
    float d00 = v0.x * v0.x + v0.y * v0.y + v0.z * v0.z;
    float d01 = v0.x * v1.x + v0.y * v1.y + v0.z * v1.z;
    float d11 = v1.x * v1.x + v1.y * v1.y + v1.z * v1.z;
    float d20 = v2.x * v0.x + v2.y * v0.y + v2.z * v0.z;
    float d21 = v2.x * v1.x + v2.y * v1.y + v2.z * v1.z;
    float denom = d00 * d11 - d01 * d01;
    vec3 r;
    r.y = (d11 * d20 - d01 * d21) / denom;
    r.z = (d00 * d21 - d01 * d20) / denom;
    r.x = 1.0f - (r.z + r.y);
    return r;
}

/* Transforms the point (x, y, z, 1); the fourth row is ignored (no divide). */
VECMATH_API vec3 vec3Transform(vec3 v, mat4 mat)
{
    return vec3{mat.m0 * v.x + mat.m4 * v.y + mat.m8 * v.z + mat.m12,
                mat.m1 * v.x + mat.m5 * v.y + mat.m9 * v.z + mat.m13,
                mat.m2 * v.x + mat.m6 * v.y + mat.m10 * v.z + mat.m14};
}

VECMATH_API float3 vec3ToFloatV(vec3 v)
{
    float3 r = {{v.x, v.y, v.z}};
    return r;
}

/* ------------------------------------------------------------------ vec4 */

VECMATH_API vec4 vec4Zero(void) { return vec4{0.0f, 0.0f, 0.0f, 0.0f}; }
VECMATH_API vec4 vec4One(void) { return vec4{1.0f, 1.0f, 1.0f, 1.0f}; }

VECMATH_API vec4 vec4Add(vec4 v1, vec4 v2)
{
    return vec4{v1.x + v2.x, v1.y + v2.y, v1.z + v2.z, v1.w + v2.w};
}

VECMATH_API vec4 vec4AddValue(vec4 v, float add)
{
    return vec4{v.x + add, v.y + add, v.z + add, v.w + add};
}

VECMATH_API vec4 vec4Subtract(vec4 v1, vec4 v2)
{
    return vec4{v1.x - v2.x, v1.y - v2.y, v1.z - v2.z, v1.w - v2.w};
}

VECMATH_API vec4 vec4SubtractValue(vec4 v, float sub)
{
    return vec4{v.x - sub, v.y - sub, v.z - sub, v.w - sub};
}

VECMATH_API vec4 vec4Multiply(vec4 v1, vec4 v2)
{
    return vec4{v1.x * v2.x, v1.y * v2.y, v1.z * v2.z, v1.w * v2.w};
}

VECMATH_API vec4 vec4Divide(vec4 v1, vec4 v2)
{
    return vec4{v1.x / v2.x, v1.y / v2.y, v1.z / v2.z, v1.w / v2.w};
}

VECMATH_API vec4 vec4Scale(vec4 v, float scale)
{
    return vec4{v.x * scale, v.y * scale, v.z * scale, v.w * scale};
}

VECMATH_API vec4 vec4Negate(vec4 v) { return vec4{-v.x, -v.y, -v.z, -v.w}; }

/* Component-wise reciprocal. */
VECMATH_API vec4 vec4Invert(vec4 v) { return vec4{1.0f / v.x, 1.0f / v.y, 1.0f / v.z, 1.0f / v.w}; }

/* Component-wise IEEE minNum/maxNum: a NaN lane takes the other operand. */
VECMATH_API vec4 vec4Min(vec4 v1, vec4 v2)
{
    return vec4{fminf(v1.x, v2.x), fminf(v1.y, v2.y), fminf(v1.z, v2.z), fminf(v1.w, v2.w)};
}

VECMATH_API vec4 vec4Max(vec4 v1, vec4 v2)
{
    return vec4{fmaxf(v1.x, v2.x), fmaxf(v1.y, v2.y), fmaxf(v1.z, v2.z), fmaxf(v1.w, v2.w)};
}

VECMATH_API vec4 vec4Lerp(vec4 v1, vec4 v2, float amount)
{
    return vec4{v1.x + (v2.x - v1.x) * amount, v1.y + (v2.y - v1.y) * amount,
                v1.z + (v2.z - v1.z) * amount, v1.w + (v2.w - v1.w) * amount};
}

VECMATH_API float vec4Length(vec4 v)
{
    return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
}

VECMATH_API float vec4LengthSqr(vec4 v) { return v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w; }

VECMATH_API float vec4DotProduct(vec4 v1, vec4 v2)
{
    return v1.x * v2.x + v1.y * v2.y + v1.z * v2.z + v1.w * v2.w;
}

VECMATH_API float vec4Distance(vec4 v1, vec4 v2)
{
    float dx = v1.x - v2.x;
    float dy = v1.y - v2.y;
    float dz = v1.z - v2.z;
    float dw = v1.w - v2.w;
    return sqrtf(dx * dx + dy * dy + dz * dz + dw * dw);
}

VECMATH_API float vec4DistanceSqr(vec4 v1, vec4 v2)
{
    float dx = v1.x - v2.x;
    float dy = v1.y - v2.y;
    float dz = v1.z - v2.z;
    float dw = v1.w - v2.w;
    return dx * dx + dy * dy + dz * dz + dw * dw;
}

/* Unit vector; zero when the length is not positive (zero or NaN). */
VECMATH_API vec4 vec4Normalize(vec4 v)
{
    float length = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
    if (length > 0.0f) {
        float ilength = 1.0f / length;
        return vec4{v.x * ilength, v.y * ilength, v.z * ilength, v.w * ilength};
    }
    return vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

/* Steps at most maxDistance towards target, landing on it when close enough;
 * a negative maxDistance moves away. */
VECMATH_API vec4 vec4MoveTowards(vec4 v, vec4 target, float maxDistance)
{
    float dx = target.x - v.x;
    float dy = target.y - v.y;
    float dz = target.z - v.z;
    float dw = target.w - v.w;
    float value = dx * dx + dy * dy + dz * dz + dw * dw;
    if (value == 0.0f || (maxDistance >= 0.0f && value <= maxDistance * maxDistance))
        return target;
    float dist = sqrtf(value);
    return vec4{v.x + dx / dist * maxDistance, v.y + dy / dist * maxDistance,
                v.z + dz / dist * maxDistance, v.w + dw / dist * maxDistance};
}

VECMATH_API int vec4Equals(vec4 p, vec4 q)
{
    return FloatEquals(p.x, q.x) && FloatEquals(p.y, q.y) && FloatEquals(p.z, q.z) &&
           FloatEquals(p.w, q.w);
}

/* ------------------------------------------------------------------ mat4 */

VECMATH_API mat4 mat4Identity(void)
{
    mat4 r = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
              0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    return r;
}

VECMATH_API mat4 mat4Translate(float x, float y, float z)
{
    mat4 r = {1.0f, 0.0f, 0.0f, x, 0.0f, 1.0f, 0.0f, y,
              0.0f, 0.0f, 1.0f, z, 0.0f, 0.0f, 0.0f, 1.0f};
    return r;
}

VECMATH_API mat4 mat4Scale(float x, float y, float z)
{
    mat4 r = {x,    0.0f, 0.0f, 0.0f, 0.0f, y,    0.0f, 0.0f,
              0.0f, 0.0f, z,    0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    return r;
}

VECMATH_API mat4 mat4Transpose(mat4 mat)
{
    mat4 r = {mat.m0, mat.m1, mat.m2,  mat.m3,  mat.m4,  mat.m5,  mat.m6,  mat.m7,
              mat.m8, mat.m9, mat.m10, mat.m11, mat.m12, mat.m13, mat.m14, mat.m15};
    return r;
}

/* The transform that applies left first, then right (right * left). */
VECMATH_API mat4 mat4Multiply(mat4 left, mat4 right)
{
    mat4 r;
    r.m0 = left.m0 * right.m0 + left.m1 * right.m4 + left.m2 * right.m8 + left.m3 * right.m12;
    r.m1 = left.m0 * right.m1 + left.m1 * right.m5 + left.m2 * right.m9 + left.m3 * right.m13;
    r.m2 = left.m0 * right.m2 + left.m1 * right.m6 + left.m2 * right.m10 + left.m3 * right.m14;
    r.m3 = left.m0 * right.m3 + left.m1 * right.m7 + left.m2 * right.m11 + left.m3 * right.m15;
    r.m4 = left.m4 * right.m0 + left.m5 * right.m4 + left.m6 * right.m8 + left.m7 * right.m12;
    r.m5 = left.m4 * right.m1 + left.m5 * right.m5 + left.m6 * right.m9 + left.m7 * right.m13;
    r.m6 = left.m4 * right.m2 + left.m5 * right.m6 + left.m6 * right.m10 + left.m7 * right.m14;
    r.m7 = left.m4 * right.m3 + left.m5 * right.m7 + left.m6 * right.m11 + left.m7 * right.m15;
    r.m8 = left.m8 * right.m0 + left.m9 * right.m4 + left.m10 * right.m8 + left.m11 * right.m12;
    r.m9 = left.m8 * right.m1 + left.m9 * right.m5 + left.m10 * right.m9 + left.m11 * right.m13;
    r.m10 = left.m8 * right.m2 + left.m9 * right.m6 + left.m10 * right.m10 + left.m11 * right.m14;
    r.m11 = left.m8 * right.m3 + left.m9 * right.m7 + left.m10 * right.m11 + left.m11 * right.m15;
    r.m12 = left.m12 * right.m0 + left.m13 * right.m4 + left.m14 * right.m8 + left.m15 * right.m12;
    r.m13 = left.m12 * right.m1 + left.m13 * right.m5 + left.m14 * right.m9 + left.m15 * right.m13;
    r.m14 = left.m12 * right.m2 + left.m13 * right.m6 + left.m14 * right.m10 + left.m15 * right.m14;
    r.m15 = left.m12 * right.m3 + left.m13 * right.m7 + left.m14 * right.m11 + left.m15 * right.m15;
    return r;
}

/* Perspective frustum mapping eye z = -near to depth -1 and z = -far to +1.
 * The extents are differenced in double, then rounded; the rest is float. */
VECMATH_API mat4 mat4Frustum(double left, double right, double bottom, double top, double nearPlane,
                             double farPlane)
{
    float rl = (float)(right - left);
    float tb = (float)(top - bottom);
    float fn = (float)(farPlane - nearPlane);
    float l = (float)left;
    float r = (float)right;
    float b = (float)bottom;
    float t = (float)top;
    float n = (float)nearPlane;
    float f = (float)farPlane;
    mat4 m = {};
    m.m0 = (n * 2.0f) / rl;
    m.m5 = (n * 2.0f) / tb;
    m.m8 = (r + l) / rl;
    m.m9 = (t + b) / tb;
    m.m10 = -(f + n) / fn;
    m.m11 = -1.0f;
    m.m14 = -(f * n * 2.0f) / fn;
    return m;
}

/* Symmetric frustum from a full vertical field of view; the extents are
 * computed in double. */
VECMATH_API mat4 mat4Perspective(double fovY, double aspect, double nearPlane, double farPlane)
{
    double top = nearPlane * tan(fovY * 0.5);
    double bottom = -top;
    double right = top * aspect;
    double left = -right;
    return mat4Frustum(left, right, bottom, top, nearPlane, farPlane);
}

/* Orthographic projection of the box onto [-1, 1]^3; extents differenced in
 * double, then rounded; the rest is float. */
VECMATH_API mat4 mat4Ortho(double left, double right, double bottom, double top, double nearPlane,
                           double farPlane)
{
    float rl = (float)(right - left);
    float tb = (float)(top - bottom);
    float fn = (float)(farPlane - nearPlane);
    float l = (float)left;
    float r = (float)right;
    float b = (float)bottom;
    float t = (float)top;
    float n = (float)nearPlane;
    float f = (float)farPlane;
    mat4 m = {};
    m.m0 = 2.0f / rl;
    m.m5 = 2.0f / tb;
    m.m10 = -2.0f / fn;
    m.m12 = -(l + r) / rl;
    m.m13 = -(t + b) / tb;
    m.m14 = -(f + n) / fn;
    m.m15 = 1.0f;
    return m;
}

/* Column-major copy: m0, m1, m2, ..., m15. */
VECMATH_API float16 mat4ToFloatV(mat4 mat)
{
    float16 r = {{mat.m0, mat.m1, mat.m2, mat.m3, mat.m4, mat.m5, mat.m6, mat.m7, mat.m8, mat.m9,
                  mat.m10, mat.m11, mat.m12, mat.m13, mat.m14, mat.m15}};
    return r;
}

VECMATH_API float mat4Determinant(mat4 mat)
{
    /* aIJ is column I, row J. */
    float a00 = mat.m0, a01 = mat.m1, a02 = mat.m2, a03 = mat.m3;
    float a10 = mat.m4, a11 = mat.m5, a12 = mat.m6, a13 = mat.m7;
    float a20 = mat.m8, a21 = mat.m9, a22 = mat.m10, a23 = mat.m11;
    float a30 = mat.m12, a31 = mat.m13, a32 = mat.m14, a33 = mat.m15;
    return a30 * a21 * a12 * a03 - a20 * a31 * a12 * a03 - a30 * a11 * a22 * a03 +
           a10 * a31 * a22 * a03 + a20 * a11 * a32 * a03 - a10 * a21 * a32 * a03 -
           a30 * a21 * a02 * a13 + a20 * a31 * a02 * a13 + a30 * a01 * a22 * a13 -
           a00 * a31 * a22 * a13 - a20 * a01 * a32 * a13 + a00 * a21 * a32 * a13 +
           a30 * a11 * a02 * a23 - a10 * a31 * a02 * a23 - a30 * a01 * a12 * a23 +
           a00 * a31 * a12 * a23 + a10 * a01 * a32 * a23 - a00 * a11 * a32 * a23 -
           a20 * a11 * a02 * a33 + a10 * a21 * a02 * a33 + a20 * a01 * a12 * a33 -
           a00 * a21 * a12 * a33 - a10 * a01 * a22 * a33 + a00 * a11 * a22 * a33;
}

/* Sum of the diagonal. */
VECMATH_API float mat4Trace(mat4 mat) { return mat.m0 + mat.m5 + mat.m10 + mat.m15; }

/* Inverse by 2x2 sub-determinants; the determinant is not tested, so a
 * singular matrix yields infinities/NaNs. */
VECMATH_API mat4 mat4Invert(mat4 mat)
{
    /* aIJ is column I, row J. */
    float a00 = mat.m0, a01 = mat.m1, a02 = mat.m2, a03 = mat.m3;
    float a10 = mat.m4, a11 = mat.m5, a12 = mat.m6, a13 = mat.m7;
    float a20 = mat.m8, a21 = mat.m9, a22 = mat.m10, a23 = mat.m11;
    float a30 = mat.m12, a31 = mat.m13, a32 = mat.m14, a33 = mat.m15;

    float b00 = a00 * a11 - a01 * a10;
    float b01 = a00 * a12 - a02 * a10;
    float b02 = a00 * a13 - a03 * a10;
    float b03 = a01 * a12 - a02 * a11;
    float b04 = a01 * a13 - a03 * a11;
    float b05 = a02 * a13 - a03 * a12;
    float b06 = a20 * a31 - a21 * a30;
    float b07 = a20 * a32 - a22 * a30;
    float b08 = a20 * a33 - a23 * a30;
    float b09 = a21 * a32 - a22 * a31;
    float b10 = a21 * a33 - a23 * a31;
    float b11 = a22 * a33 - a23 * a32;

    float invDet = 1.0f / (b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06);

    mat4 r;
    r.m0 = (a11 * b11 - a12 * b10 + a13 * b09) * invDet;
    r.m1 = (-a01 * b11 + a02 * b10 - a03 * b09) * invDet;
    r.m2 = (a31 * b05 - a32 * b04 + a33 * b03) * invDet;
    r.m3 = (-a21 * b05 + a22 * b04 - a23 * b03) * invDet;
    r.m4 = (-a10 * b11 + a12 * b08 - a13 * b07) * invDet;
    r.m5 = (a00 * b11 - a02 * b08 + a03 * b07) * invDet;
    r.m6 = (-a30 * b05 + a32 * b02 - a33 * b01) * invDet;
    r.m7 = (a20 * b05 - a22 * b02 + a23 * b01) * invDet;
    r.m8 = (a10 * b10 - a11 * b08 + a13 * b06) * invDet;
    r.m9 = (-a00 * b10 + a01 * b08 - a03 * b06) * invDet;
    r.m10 = (a30 * b04 - a31 * b02 + a33 * b00) * invDet;
    r.m11 = (-a20 * b04 + a21 * b02 - a23 * b00) * invDet;
    r.m12 = (-a10 * b09 + a11 * b07 - a12 * b06) * invDet;
    r.m13 = (a00 * b09 - a01 * b07 + a02 * b06) * invDet;
    r.m14 = (-a30 * b03 + a31 * b01 - a32 * b00) * invDet;
    r.m15 = (a20 * b03 - a21 * b01 + a22 * b00) * invDet;
    return r;
}

VECMATH_API mat4 mat4Add(mat4 left, mat4 right)
{
    mat4 r = {left.m0 + right.m0, left.m4 + right.m4, left.m8 + right.m8,   left.m12 + right.m12,
              left.m1 + right.m1, left.m5 + right.m5, left.m9 + right.m9,   left.m13 + right.m13,
              left.m2 + right.m2, left.m6 + right.m6, left.m10 + right.m10, left.m14 + right.m14,
              left.m3 + right.m3, left.m7 + right.m7, left.m11 + right.m11, left.m15 + right.m15};
    return r;
}

VECMATH_API mat4 mat4Subtract(mat4 left, mat4 right)
{
    mat4 r = {left.m0 - right.m0, left.m4 - right.m4, left.m8 - right.m8,   left.m12 - right.m12,
              left.m1 - right.m1, left.m5 - right.m5, left.m9 - right.m9,   left.m13 - right.m13,
              left.m2 - right.m2, left.m6 - right.m6, left.m10 - right.m10, left.m14 - right.m14,
              left.m3 - right.m3, left.m7 - right.m7, left.m11 - right.m11, left.m15 - right.m15};
    return r;
}

/* Counter-clockwise rotation by angle about axis (looking down the axis
 * towards the origin). The axis is normalised unless its squared length is
 * exactly 1 or 0; a zero axis gives the degenerate diag(cos, cos, cos, 1). */
VECMATH_API mat4 mat4Rotate(vec3 axis, float angle)
{
    float x = axis.x, y = axis.y, z = axis.z;
    float lengthSquared = x * x + y * y + z * z;
    if (lengthSquared != 1.0f && lengthSquared != 0.0f) {
        float ilength = 1.0f / sqrtf(lengthSquared);
        x *= ilength;
        y *= ilength;
        z *= ilength;
    }
    float sinres = sinf(angle);
    float cosres = cosf(angle);
    float t = 1.0f - cosres;

    mat4 r = {};
    r.m0 = x * x * t + cosres;
    r.m1 = y * x * t + z * sinres;
    r.m2 = z * x * t - y * sinres;
    r.m4 = x * y * t - z * sinres;
    r.m5 = y * y * t + cosres;
    r.m6 = z * y * t + x * sinres;
    r.m8 = x * z * t + y * sinres;
    r.m9 = y * z * t - x * sinres;
    r.m10 = z * z * t + cosres;
    r.m15 = 1.0f;
    return r;
}

VECMATH_API mat4 mat4RotateX(float angle)
{
    float c = cosf(angle);
    float s = sinf(angle);
    mat4 r = mat4Identity();
    r.m5 = c;
    r.m6 = s;
    r.m9 = -s;
    r.m10 = c;
    return r;
}

VECMATH_API mat4 mat4RotateY(float angle)
{
    float c = cosf(angle);
    float s = sinf(angle);
    mat4 r = mat4Identity();
    r.m0 = c;
    r.m2 = -s;
    r.m8 = s;
    r.m10 = c;
    return r;
}

VECMATH_API mat4 mat4RotateZ(float angle)
{
    float c = cosf(angle);
    float s = sinf(angle);
    mat4 r = mat4Identity();
    r.m0 = c;
    r.m1 = s;
    r.m4 = -s;
    r.m5 = c;
    return r;
}

/* Rotates about z first, then y, then x (angles in angle.x, .y, .z). */
VECMATH_API mat4 mat4RotateXYZ(vec3 angle)
{
    float cosz = cosf(-angle.z);
    float sinz = sinf(-angle.z);
    float cosy = cosf(-angle.y);
    float siny = sinf(-angle.y);
    float cosx = cosf(-angle.x);
    float sinx = sinf(-angle.x);

    mat4 r = {};
    r.m0 = cosz * cosy;
    r.m1 = cosz * siny * sinx - sinz * cosx;
    r.m2 = cosz * siny * cosx + sinz * sinx;
    r.m4 = cosy * sinz;
    r.m5 = sinz * siny * sinx + cosz * cosx;
    r.m6 = sinz * siny * cosx - cosz * sinx;
    r.m8 = -siny;
    r.m9 = cosy * sinx;
    r.m10 = cosy * cosx;
    r.m15 = 1.0f;
    return r;
}

/* Rotates about x first, then y, then z (angles in angle.x, .y, .z). */
VECMATH_API mat4 mat4RotateZYX(vec3 angle)
{
    float cz = cosf(angle.z);
    float sz = sinf(angle.z);
    float cy = cosf(angle.y);
    float sy = sinf(angle.y);
    float cx = cosf(angle.x);
    float sx = sinf(angle.x);

    mat4 r = {};
    r.m0 = cz * cy;
    r.m4 = cz * sy * sx - sz * cx;
    r.m8 = cz * cx * sy + sz * sx;
    r.m1 = cy * sz;
    r.m5 = sz * sy * sx + cz * cx;
    r.m9 = sz * cx * sy - cz * sx;
    r.m2 = -sy;
    r.m6 = cy * sx;
    r.m10 = cy * cx;
    r.m15 = 1.0f;
    return r;
}

/* View matrix of a camera at eye looking at target. */
VECMATH_API mat4 mat4LookAt(vec3 eye, vec3 target, vec3 up)
{
    vec3 vz = vec3Normalize(vec3Subtract(eye, target));
    vec3 vx = vec3Normalize(vec3CrossProduct(up, vz));
    vec3 vy = vec3CrossProduct(vz, vx);

    mat4 r = {};
    r.m0 = vx.x;
    r.m4 = vx.y;
    r.m8 = vx.z;
    r.m12 = -(vx.x * eye.x + vx.y * eye.y + vx.z * eye.z);
    r.m1 = vy.x;
    r.m5 = vy.y;
    r.m9 = vy.z;
    r.m13 = -(vy.x * eye.x + vy.y * eye.y + vy.z * eye.z);
    r.m2 = vz.x;
    r.m6 = vz.y;
    r.m10 = vz.z;
    r.m14 = -(vz.x * eye.x + vz.y * eye.y + vz.z * eye.z);
    r.m15 = 1.0f;
    return r;
}

/* Maps a point in normalised device coordinates back through projection
 * and view (w' is not tested for zero). */
VECMATH_API vec3 vec3Unproject(vec3 source, mat4 projection, mat4 view)
{
    mat4 inv = mat4Invert(mat4Multiply(view, projection));
    float x = source.x, y = source.y, z = source.z, w = 1.0f;
    float tx = inv.m0 * x + inv.m4 * y + inv.m8 * z + inv.m12 * w;
    float ty = inv.m1 * x + inv.m5 * y + inv.m9 * z + inv.m13 * w;
    float tz = inv.m2 * x + inv.m6 * y + inv.m10 * z + inv.m14 * w;
    float tw = inv.m3 * x + inv.m7 * y + inv.m11 * z + inv.m15 * w;
    return vec3{tx / tw, ty / tw, tz / tw};
}

/* ------------------------------------------------------------ Quaternion */

/* Quaternion is vec4: the component-wise operations are the vec4 ones. */
VECMATH_API Quaternion QuaternionAdd(Quaternion q1, Quaternion q2) { return vec4Add(q1, q2); }

VECMATH_API Quaternion QuaternionAddValue(Quaternion q, float add) { return vec4AddValue(q, add); }

VECMATH_API Quaternion QuaternionSubtract(Quaternion q1, Quaternion q2)
{
    return vec4Subtract(q1, q2);
}

VECMATH_API Quaternion QuaternionSubtractValue(Quaternion q, float sub)
{
    return vec4SubtractValue(q, sub);
}

VECMATH_API Quaternion QuaternionScale(Quaternion q, float mul) { return vec4Scale(q, mul); }

VECMATH_API Quaternion QuaternionDivide(Quaternion q1, Quaternion q2) { return vec4Divide(q1, q2); }

VECMATH_API Quaternion QuaternionIdentity(void) { return Quaternion{0.0f, 0.0f, 0.0f, 1.0f}; }

VECMATH_API float QuaternionLength(Quaternion q) { return vec4Length(q); }

/* Unit quaternion; a zero quaternion is returned unchanged. */
VECMATH_API Quaternion QuaternionNormalize(Quaternion q)
{
    float length = sqrtf(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length != 0.0f) {
        float ilength = 1.0f / length;
        return Quaternion{q.x * ilength, q.y * ilength, q.z * ilength, q.w * ilength};
    }
    return q;
}

/* Multiplicative inverse (the conjugate for a unit quaternion); a zero
 * quaternion is returned unchanged. */
VECMATH_API Quaternion QuaternionInvert(Quaternion q)
{
    float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (lengthSq != 0.0f) {
        float invLength = 1.0f / lengthSq;
        return Quaternion{-q.x * invLength, -q.y * invLength, -q.z * invLength, q.w * invLength};
    }
    return q;
}

/* Hamilton product q1 * q2: rotates by q2 first, then by q1. */
VECMATH_API Quaternion QuaternionMultiply(Quaternion q1, Quaternion q2)
{
    float qax = q1.x, qay = q1.y, qaz = q1.z, qaw = q1.w;
    float qbx = q2.x, qby = q2.y, qbz = q2.z, qbw = q2.w;
    Quaternion r;
    r.x = qax * qbw + qaw * qbx + qay * qbz - qaz * qby;
    r.y = qay * qbw + qaw * qby + qaz * qbx - qax * qbz;
    r.z = qaz * qbw + qaw * qbz + qax * qby - qay * qbx;
    r.w = qaw * qbw - qax * qbx - qay * qby - qaz * qbz;
    return r;
}

/* Component-wise linear blend (not normalised). */
VECMATH_API Quaternion QuaternionLerp(Quaternion q1, Quaternion q2, float amount)
{
    return vec4Lerp(q1, q2, amount);
}

/* Linear blend, then normalised. */
VECMATH_API Quaternion QuaternionNlerp(Quaternion q1, Quaternion q2, float amount)
{
    return QuaternionNormalize(QuaternionLerp(q1, q2, amount));
}

/* Spherical blend along the shorter arc; falls back to Nlerp for nearly
 * parallel inputs. amount is not clamped. */
VECMATH_API Quaternion QuaternionSlerp(Quaternion q1, Quaternion q2, float amount)
{
    float cosHalfTheta = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    if (cosHalfTheta < 0.0f) {
        q2 = Quaternion{-q2.x, -q2.y, -q2.z, -q2.w};
        cosHalfTheta = -cosHalfTheta;
    }
    if (fabsf(cosHalfTheta) >= 1.0f)
        return q1;
    if (cosHalfTheta > 0.95f)
        return QuaternionNlerp(q1, q2, amount);

    float halfTheta = acosf(cosHalfTheta);
    float sinHalfTheta = sqrtf(1.0f - cosHalfTheta * cosHalfTheta);
    float ratioA = sinf((1.0f - amount) * halfTheta) / sinHalfTheta;
    float ratioB = sinf(amount * halfTheta) / sinHalfTheta;
    return Quaternion{q1.x * ratioA + q2.x * ratioB, q1.y * ratioA + q2.y * ratioB,
                      q1.z * ratioA + q2.z * ratioB, q1.w * ratioA + q2.w * ratioB};
}

/* Cubic Hermite blend of q1 and q2 with tangents, then normalised. */
VECMATH_API Quaternion QuaternionCubicHermiteSpline(Quaternion q1, Quaternion outTangent1,
                                                    Quaternion q2, Quaternion inTangent2, float t)
{
    float t2 = t * t;
    float t3 = t2 * t;
    float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    float h10 = t3 - 2.0f * t2 + t;
    float h01 = -2.0f * t3 + 3.0f * t2;
    float h11 = t3 - t2;

    Quaternion p0 = QuaternionScale(q1, h00);
    Quaternion m0 = QuaternionScale(outTangent1, h10);
    Quaternion p1 = QuaternionScale(q2, h01);
    Quaternion m1 = QuaternionScale(inTangent2, h11);
    return QuaternionNormalize(QuaternionAdd(QuaternionAdd(QuaternionAdd(p0, m0), p1), m1));
}

/* Rotation turning the direction of from into that of to; opposite
 * directions give the zero quaternion. */
VECMATH_API Quaternion QuaternionFromvec3Tovec3(vec3 from, vec3 to)
{
    float cos2Theta = from.x * to.x + from.y * to.y + from.z * to.z;
    vec3 cross = vec3CrossProduct(from, to);
    return QuaternionNormalize(Quaternion{cross.x, cross.y, cross.z, 1.0f + cos2Theta});
}

/* Quaternion of the rotation in the upper-left 3x3 block, built around its
 * largest component (which comes out positive). */
VECMATH_API Quaternion QuaternionFrommat4(mat4 mat)
{
    float fourWSquaredMinus1 = mat.m0 + mat.m5 + mat.m10;
    float fourXSquaredMinus1 = mat.m0 - mat.m5 - mat.m10;
    float fourYSquaredMinus1 = mat.m5 - mat.m0 - mat.m10;
    float fourZSquaredMinus1 = mat.m10 - mat.m0 - mat.m5;

    int biggestIndex = 0; /* 0 = w, 1 = x, 2 = y, 3 = z */
    float fourBiggestSquaredMinus1 = fourWSquaredMinus1;
    if (fourXSquaredMinus1 > fourBiggestSquaredMinus1) {
        fourBiggestSquaredMinus1 = fourXSquaredMinus1;
        biggestIndex = 1;
    }
    if (fourYSquaredMinus1 > fourBiggestSquaredMinus1) {
        fourBiggestSquaredMinus1 = fourYSquaredMinus1;
        biggestIndex = 2;
    }
    if (fourZSquaredMinus1 > fourBiggestSquaredMinus1) {
        fourBiggestSquaredMinus1 = fourZSquaredMinus1;
        biggestIndex = 3;
    }

    float biggestVal = sqrtf(fourBiggestSquaredMinus1 + 1.0f) * 0.5f;
    float mult = 0.25f / biggestVal;

    switch (biggestIndex) {
    case 1:
        return Quaternion{biggestVal, (mat.m1 + mat.m4) * mult, (mat.m8 + mat.m2) * mult,
                          (mat.m6 - mat.m9) * mult};
    case 2:
        return Quaternion{(mat.m1 + mat.m4) * mult, biggestVal, (mat.m6 + mat.m9) * mult,
                          (mat.m8 - mat.m2) * mult};
    case 3:
        return Quaternion{(mat.m8 + mat.m2) * mult, (mat.m6 + mat.m9) * mult, biggestVal,
                          (mat.m1 - mat.m4) * mult};
    default:
        return Quaternion{(mat.m6 - mat.m9) * mult, (mat.m8 - mat.m2) * mult,
                          (mat.m1 - mat.m4) * mult, biggestVal};
    }
}

/* Rotation matrix of q (q is not normalised). */
VECMATH_API mat4 QuaternionTomat4(Quaternion q)
{
    float a2 = q.x * q.x;
    float b2 = q.y * q.y;
    float c2 = q.z * q.z;
    float ac = q.x * q.z;
    float ab = q.x * q.y;
    float bc = q.y * q.z;
    float ad = q.w * q.x;
    float bd = q.w * q.y;
    float cd = q.w * q.z;

    mat4 r = {};
    r.m0 = 1.0f - 2.0f * (b2 + c2);
    r.m1 = 2.0f * (ab + cd);
    r.m2 = 2.0f * (ac - bd);
    r.m4 = 2.0f * (ab - cd);
    r.m5 = 1.0f - 2.0f * (a2 + c2);
    r.m6 = 2.0f * (bc + ad);
    r.m8 = 2.0f * (ac + bd);
    r.m9 = 2.0f * (bc - ad);
    r.m10 = 1.0f - 2.0f * (a2 + b2);
    r.m15 = 1.0f;
    return r;
}

/* Rotation by angle about axis; a zero axis gives the identity. */
VECMATH_API Quaternion QuaternionFromAxisAngle(vec3 axis, float angle)
{
    float axisLength = sqrtf(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (axisLength == 0.0f)
        return QuaternionIdentity();

    angle *= 0.5f;
    axis = vec3Normalize(axis);
    float sinres = sinf(angle);
    float cosres = cosf(angle);
    return QuaternionNormalize(
        Quaternion{axis.x * sinres, axis.y * sinres, axis.z * sinres, cosres});
}

/* Axis and angle (in 0..2pi) of q; the axis is (1, 0, 0) when the angle is
 * (nearly) zero. */
VECMATH_API void QuaternionToAxisAngle(Quaternion q, vec3* outAxis, float* outAngle)
{
    if (fabsf(q.w) > 1.0f)
        q = QuaternionNormalize(q);

    float resAngle = 2.0f * acosf(q.w);
    float den = sqrtf(1.0f - q.w * q.w);
    vec3 resAxis;
    if (den > VECMATH_EPSILON)
        resAxis = vec3{q.x / den, q.y / den, q.z / den};
    else
        resAxis = vec3{1.0f, 0.0f, 0.0f};

    *outAxis = resAxis;
    *outAngle = resAngle;
}

/* Rotation by pitch about x, then yaw about y, then roll about z. */
VECMATH_API Quaternion QuaternionFromEuler(float pitch, float yaw, float roll)
{
    float x0 = cosf(pitch * 0.5f);
    float x1 = sinf(pitch * 0.5f);
    float y0 = cosf(yaw * 0.5f);
    float y1 = sinf(yaw * 0.5f);
    float z0 = cosf(roll * 0.5f);
    float z1 = sinf(roll * 0.5f);

    Quaternion q;
    q.x = x1 * y0 * z0 - x0 * y1 * z1;
    q.y = x0 * y1 * z0 + x1 * y0 * z1;
    q.z = x0 * y0 * z1 - x1 * y1 * z0;
    q.w = x0 * y0 * z0 + x1 * y1 * z1;
    return q;
}

/* (pitch, yaw, roll) of q in x, y, z; yaw is clamped at +-pi/2. */
VECMATH_API vec3 QuaternionToEuler(Quaternion q)
{
    vec3 r;
    float x0 = 2.0f * (q.w * q.x + q.y * q.z);
    float x1 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    r.x = atan2f(x0, x1);

    float y0 = 2.0f * (q.w * q.y - q.z * q.x);
    y0 = (y0 > 1.0f) ? 1.0f : y0;
    y0 = (y0 < -1.0f) ? -1.0f : y0;
    r.y = asinf(y0);

    float z0 = 2.0f * (q.w * q.z + q.x * q.y);
    float z1 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    r.z = atan2f(z0, z1);
    return r;
}

/* q taken as a 4-vector and multiplied by mat. */
VECMATH_API Quaternion QuaternionTransform(Quaternion q, mat4 mat)
{
    return Quaternion{mat.m0 * q.x + mat.m4 * q.y + mat.m8 * q.z + mat.m12 * q.w,
                      mat.m1 * q.x + mat.m5 * q.y + mat.m9 * q.z + mat.m13 * q.w,
                      mat.m2 * q.x + mat.m6 * q.y + mat.m10 * q.z + mat.m14 * q.w,
                      mat.m3 * q.x + mat.m7 * q.y + mat.m11 * q.z + mat.m15 * q.w};
}

/* 1 when p and q, or p and -q (the same rotation), are approximately equal. */
VECMATH_API int QuaternionEquals(Quaternion p, Quaternion q)
{
    return vec4Equals(p, q) || vec4Equals(p, vec4Negate(q));
}

#endif /* VECMATH_H */
