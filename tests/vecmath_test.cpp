// Tests of the vector, matrix and quaternion math header.
//
// Expected values are worked out by hand (the comments show how) or come
// from independent computations in the test (double precision, index
// arithmetic on the raw memory image); exact values are compared bit for
// bit. The build must use -ffp-contract=off; FloatEvaluation tests fail if
// the compiler fuses multiply-adds or regroups sums.

#include <batch2d/vecmath.h>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>

namespace
{

constexpr float kPi = std::numbers::pi_v<float>; // 3.14159274f
constexpr float kHalfPi = kPi / 2.0f;            // 1.57079637f
// cosf of the float nearest pi/2: the float closest to -4.37113883e-08.
constexpr float kCosHalfPi = -4.37113883e-08f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// ---- lane access, independent of the functions under test -------------

std::array<float, 2> Lanes(vec2 v) { return {v.x, v.y}; }
std::array<float, 3> Lanes(vec3 v) { return {v.x, v.y, v.z}; }
std::array<float, 4> Lanes(vec4 v) { return {v.x, v.y, v.z, v.w}; }

// Entry mi of a matrix, read from its memory image (row by row).
float At(const mat4& m, int i)
{
    float raw[16];
    std::memcpy(raw, &m, sizeof raw);
    return raw[(i % 4) * 4 + i / 4];
}

// Lanes of a matrix in entry order m0, m1, ..., m15.
std::array<float, 16> Lanes(const mat4& m)
{
    std::array<float, 16> a{};
    for (int i = 0; i < 16; ++i)
        a[i] = At(m, i);
    return a;
}

// Builds a matrix from its entries in entry order (e[i] = mi).
mat4 FromEntries(const std::array<float, 16>& e)
{
    float raw[16];
    for (int i = 0; i < 16; ++i)
        raw[(i % 4) * 4 + i / 4] = e[i];
    mat4 m;
    std::memcpy(&m, raw, sizeof m);
    return m;
}

template <size_t N>
std::string Show(const std::array<float, N>& a)
{
    std::ostringstream os;
    os.precision(9);
    os << "(";
    for (size_t i = 0; i < N; ++i)
        os << (i ? ", " : "") << a[i];
    os << ")";
    return os.str();
}

// Every lane identical bit for bit (signed zeros and NaN payloads included).
template <class V>
::testing::AssertionResult SameBits(const V& got, const V& want)
{
    auto g = Lanes(got), w = Lanes(want);
    for (size_t i = 0; i < g.size(); ++i)
        if (Bits(g[i]) != Bits(w[i]))
            return ::testing::AssertionFailure()
                   << "lane " << i << " differs: got " << Show(g) << ", want " << Show(w);
    return ::testing::AssertionSuccess();
}

// Every lane equal by value (so -0 == 0), or NaN in both.
template <class V>
::testing::AssertionResult SameValues(const V& got, const V& want)
{
    auto g = Lanes(got), w = Lanes(want);
    for (size_t i = 0; i < g.size(); ++i)
        if (!(g[i] == w[i] || (std::isnan(g[i]) && std::isnan(w[i]))))
            return ::testing::AssertionFailure()
                   << "lane " << i << " differs: got " << Show(g) << ", want " << Show(w);
    return ::testing::AssertionSuccess();
}

// Every lane within an absolute tolerance.
template <class V>
::testing::AssertionResult Near(const V& got, const V& want, float tol)
{
    auto g = Lanes(got), w = Lanes(want);
    for (size_t i = 0; i < g.size(); ++i)
        if (!(std::fabs(g[i] - w[i]) <= tol))
            return ::testing::AssertionFailure() << "lane " << i << " off by more than " << tol
                                                 << ": got " << Show(g) << ", want " << Show(w);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameFloat(float got, float want)
{
    if (Bits(got) == Bits(want) || (std::isnan(got) && std::isnan(want)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << "got " << got << ", want " << want;
}

// q equal to want or to -want within tol (both describe one rotation).
::testing::AssertionResult SameRotation(Quaternion q, Quaternion want, float tol)
{
    Quaternion neg = {-want.x, -want.y, -want.z, -want.w};
    if (Near(q, want, tol) || Near(q, neg, tol))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << Show(Lanes(q)) << ", want +-" << Show(Lanes(want));
}

vec3 Xyz(vec4 v) { return {v.x, v.y, v.z}; }
vec2 Xy(vec4 v) { return {v.x, v.y}; }

// Distinct entries: mi = i.
mat4 Counting()
{
    std::array<float, 16> e{};
    for (int i = 0; i < 16; ++i)
        e[i] = float(i);
    return FromEntries(e);
}

// M applied to the 4-vector (x, y, z, w) in double precision.
std::array<double, 4> Apply4(const mat4& m, double x, double y, double z, double w)
{
    std::array<double, 4> r{};
    for (int row = 0; row < 4; ++row)
        r[row] = At(m, row) * x + At(m, 4 + row) * y + At(m, 8 + row) * z + At(m, 12 + row) * w;
    return r;
}

} // namespace

// ======================================================= representation

TEST(Mat4Layout, MemoryIsRowByRowAndToFloatVIsColumnByColumn)
{
    mat4 t = mat4Translate(7, 8, 9);
    float raw[16];
    std::memcpy(raw, &t, sizeof raw);
    const float rowByRow[16] = {1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(raw, rowByRow, sizeof raw));

    float16 flat = mat4ToFloatV(t);
    const float columnByColumn[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    EXPECT_EQ(0, std::memcmp(flat.v, columnByColumn, sizeof flat.v));

    // With mi = i both the flat copy and the memory image of the transpose
    // are the sequence 0, 1, ..., 15 that a column-major GPU matrix expects.
    mat4 c = Counting();
    float16 cflat = mat4ToFloatV(c);
    mat4 ct = mat4Transpose(c);
    std::memcpy(raw, &ct, sizeof raw);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(cflat.v[i], float(i)) << "mat4ToFloatV v[" << i << "]";
        EXPECT_EQ(raw[i], float(i)) << "transpose memory float " << i;
    }
}

TEST(Mat4Layout, BraceInitialiserListsRowsAndTransposeSwapsRowAndColumn)
{
    // Row r, column c of the written matrix is entry m(4c + r).
    mat4 m = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};
    mat4 t = mat4Transpose(m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(At(m, 4 * c + r), float(10 * r + c)) << "row " << r << " col " << c;
            EXPECT_EQ(At(t, 4 * c + r), At(m, 4 * r + c)) << "row " << r << " col " << c;
        }
}

TEST(Vec3ToFloatV, CopiesXYZInOrder)
{
    float3 f = vec3ToFloatV(vec3{1, 2, 3});
    EXPECT_EQ(f.v[0], 1.0f);
    EXPECT_EQ(f.v[1], 2.0f);
    EXPECT_EQ(f.v[2], 3.0f);
}

// ===================================================== basic matrices

TEST(Mat4Basic, IdentityTranslateAndScaleSetOnlyTheirEntries)
{
    struct Case {
        const char* name;
        mat4 got;
        std::array<float, 16> want; // entry order m0..m15
    } cases[] = {
        {"identity", mat4Identity(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"translate",
         mat4Translate(-2, 3.5f, 9),
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -2, 3.5f, 9, 1}},
        {"scale", mat4Scale(2, -3, 0.5f), {2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameBits(c.got, FromEntries(c.want))) << c.name;
}

TEST(Mat4Multiply, AppliesLeftOperandFirst)
{
    mat4 scaleThenMove = mat4Multiply(mat4Scale(2, 3, 1), mat4Translate(5, 6, 0));
    mat4 moveThenScale = mat4Multiply(mat4Translate(5, 6, 0), mat4Scale(2, 3, 1));
    // (1, 1) scaled to (2, 3), then moved to (7, 9); moved to (6, 7), then
    // scaled to (12, 21).
    EXPECT_TRUE(SameBits(vec3Transform(vec3{1, 1, 0}, scaleThenMove), vec3{7, 9, 0}));
    EXPECT_TRUE(SameBits(vec3Transform(vec3{1, 1, 0}, moveThenScale), vec3{12, 21, 0}));
}

TEST(Mat4Multiply, EveryEntryIsRowOfRightTimesColumnOfLeft)
{
    // Small distinct integers keep every product and sum exact, so the
    // reference below may sum in any order; it catches any mis-wired entry.
    mat4 left = FromEntries({2, -1, 3, 5, 7, 0, -4, 1, 6, 2, 9, -3, 1, 8, -2, 4});
    mat4 right = FromEntries({-3, 4, 1, 2, 5, -6, 0, 7, 2, 1, 8, -1, 3, -2, 6, 9});
    mat4 got = mat4Multiply(left, right);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float want = 0;
            for (int k = 0; k < 4; ++k)
                want += At(right, 4 * k + r) * At(left, 4 * c + k);
            EXPECT_EQ(At(got, 4 * c + r), want) << "row " << r << " col " << c;
        }
}

TEST(Vec3Transform, UsesTranslationColumnAndIgnoresFourthRow)
{
    // Rows (1 2 3 4), (5 6 7 8), (9 10 11 12); the fourth row is NaN and
    // must not leak into the result. For (1, -1, 2):
    // x = 1 - 2 + 6 + 4, y = 5 - 6 + 14 + 8, z = 9 - 10 + 22 + 12.
    mat4 m = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, kNaN, kNaN, kNaN, kNaN};
    EXPECT_TRUE(SameBits(vec3Transform(vec3{1, -1, 2}, m), vec3{9, 21, 33}));

    mat4 skewedW = mat4Identity();
    skewedW.m3 = 5;
    EXPECT_TRUE(SameBits(vec3Transform(vec3{1, 2, 3}, skewedW), vec3{1, 2, 3}));
}

// ========================================================== projections

TEST(Mat4Perspective, RightAngleFieldOfViewIsTheMatchingFrustum)
{
    // top = 1 * tan(pi/4) and right = top; extents 2, depth range 2:
    // m0 = m5 = 2/2, m10 = -(3 + 1)/2, m14 = -(3 * 1 * 2)/2, m11 = -1.
    std::array<float, 16> want = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    mat4 p = mat4Perspective(std::numbers::pi / 2, 1, 1, 3);
    EXPECT_TRUE(SameBits(p, FromEntries(want)));
    EXPECT_TRUE(SameBits(mat4Frustum(-1, 1, -1, 1, 1, 3), FromEntries(want)));
}

TEST(Mat4Perspective, FocalLengthFollowsFieldOfViewUpToNearlyStraightAngle)
{
    // m5 = 1 / tan(fovY / 2) and m0 = m5 / aspect; the tangent is taken in
    // double precision, which keeps a field of view just under pi accurate
    // (in float, half of it rounds to within 6e-8 of pi/2).
    for (double fov : {0.1, std::numbers::pi / 3, 3.0, std::numbers::pi - 1e-6}) {
        mat4 p = mat4Perspective(fov, 2.0, 1.0, 10.0);
        const double focal = 1.0 / std::tan(fov / 2);
        EXPECT_NEAR(p.m5 / focal, 1.0, 1e-6) << "fov " << fov;
        EXPECT_NEAR(p.m0 / (focal / 2.0), 1.0, 1e-6) << "fov " << fov;
    }
}

TEST(Mat4Perspective, MatchesFortyFiveDegreeCameraProjection)
{
    // 45 degrees and near 0.1 given in single precision, 800 x 600 window.
    mat4 p = mat4Perspective(double(kPi / 4), 800.0 / 600.0, double(0.1f), 100.0);
    EXPECT_NEAR(p.m0, 1.8106600f, 2e-7f);
    EXPECT_NEAR(p.m5, 2.4142134f, 2e-7f);
    EXPECT_NEAR(p.m10, -1.002002f, 2e-7f);
    EXPECT_NEAR(p.m14, -0.2002002f, 2e-8f);
    EXPECT_EQ(p.m11, -1.0f);
    EXPECT_EQ(p.m8, 0.0f);
    EXPECT_EQ(p.m9, 0.0f);
    EXPECT_EQ(p.m15, 0.0f);
}

TEST(Mat4Frustum, MapsNearAndFarCornersOntoTheClipCube)
{
    const double l = -2, r = 1, b = -1, t = 3, n = 0.5, f = 10;
    mat4 m = mat4Frustum(l, r, b, t, n, f);
    for (double depth : {n, f})
        for (double sx : {-1.0, 1.0})
            for (double sy : {-1.0, 1.0}) {
                // Corner of the near rectangle, pushed out to this depth.
                double x = (sx < 0 ? l : r) * depth / n;
                double y = (sy < 0 ? b : t) * depth / n;
                auto clip = Apply4(m, x, y, -depth, 1);
                EXPECT_NEAR(clip[3], depth, 1e-6);
                EXPECT_NEAR(clip[0] / clip[3], sx, 1e-5);
                EXPECT_NEAR(clip[1] / clip[3], sy, 1e-5);
                EXPECT_NEAR(clip[2] / clip[3], depth == n ? -1.0 : 1.0, 1e-5);
            }
}

TEST(Mat4Projections, TakeExtentsAsDoubleDifferences)
{
    // Each upper bound is 1 + 2^-30: in float it is 1, so only a double
    // difference gives the extent 2^-30 (float differences would be 0 and
    // every entry infinite). The sums use the float-rounded bounds (2).
    const double lo = 1.0, hi = 1.0 + 0x1p-30;
    const float big = 0x1p31f; // 2 / 2^-30
    mat4 o = mat4Ortho(lo, hi, lo, hi, lo, hi);
    EXPECT_TRUE(
        SameBits(o, FromEntries({big, 0, 0, 0, 0, big, 0, 0, 0, 0, -big, 0, -big, -big, -big, 1})));
    mat4 fr = mat4Frustum(lo, hi, lo, hi, lo, hi);
    EXPECT_TRUE(
        SameBits(fr, FromEntries({big, 0, 0, 0, 0, big, 0, 0, big, big, -big, -1, 0, 0, -big, 0})));
}

TEST(Mat4Ortho, MapsWindowRectangleWithYDown)
{
    mat4 o = mat4Ortho(0, 800, 600, 0, -1, 1);
    // 2/800, 2/(0 - 600), -2/2, -(0 + 800)/800, -(0 + 600)/(0 - 600),
    // -(1 + -1)/2 = -0.
    EXPECT_EQ(Bits(o.m0), Bits(0.00249999994f));
    EXPECT_EQ(Bits(o.m5), Bits(-0.0033333334f));
    EXPECT_EQ(Bits(o.m10), Bits(-1.0f));
    EXPECT_EQ(Bits(o.m12), Bits(-1.0f));
    EXPECT_EQ(Bits(o.m13), Bits(1.0f));
    EXPECT_EQ(Bits(o.m14), Bits(-0.0f));
    EXPECT_EQ(Bits(o.m15), Bits(1.0f));
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11})
        EXPECT_EQ(Bits(At(o, i)), 0u) << "m" << i;

    EXPECT_TRUE(Near(vec3Transform(vec3{0, 0, 0}, o), vec3{-1, 1, 0}, 1e-6f));
    EXPECT_TRUE(Near(vec3Transform(vec3{800, 600, 0}, o), vec3{1, -1, 0}, 1e-6f));
}

// ========================================================== FloatEquals

TEST(FloatEquals, ToleranceIsRelativeButNeverBelowOneMillionth)
{
    struct Case {
        float x, y;
        int want;
    } cases[] = {
        {1, 1.0000005f, 1},
        {1, 1.000002f, 0},
        {0, 0.0000009f, 1},
        {0, 0.0000011f, 0},
        {1000000, 1000000.9f, 1},
        {1000000, 1000001.5f, 0},
        {-3, -3, 1},
        {0.0f, -0.0f, 1},
        {kInf, kInf, 0},
        {-kInf, -kInf, 0},
        {kNaN, kNaN, 0},
        {kNaN, 1, 0},
        {1, kNaN, 0},
        // An infinity is never approximately equal to a finite value, even
        // though its relative tolerance is infinite.
        {kInf, 1, 0},
        {-kInf, 1e38f, 0},
        {kInf, -kInf, 0},
        {3e38f, -3e38f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatEquals(c.x, c.y), c.want) << c.x << " vs " << c.y;
}

// ================================================= evaluation of floats

TEST(FloatEvaluation, SumsAreEvaluatedLeftToRight)
{
    // (1e8 - 1e8) + 1 is 1; any other grouping absorbs the 1 into 1e8
    // (floats near 1e8 are 8 apart) and gives 0.
    const float big = 1e8f;
    mat4 left = FromEntries({big, -big, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    mat4 ones = FromEntries({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    mat4 trace = FromEntries({big, 0, 0, 0, 0, -big, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    mat4 row0 = {big, -big, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* op;
        float got, want;
    } cases[] = {
        {"vec3DotProduct", vec3DotProduct(vec3{big, -big, 1}, vec3{1, 1, 1}), 1},
        {"vec4DotProduct", vec4DotProduct(vec4{big, -big, 1, 1}, vec4{1, 1, 1, 1}), 2},
        {"vec3Transform", vec3Transform(vec3{1, 1, 1}, row0).x, 2},
        {"mat4Multiply m0", mat4Multiply(left, ones).m0, 1},
        {"mat4Trace", mat4Trace(trace), 2},
        // x = qax*qbw + qaw*qbx + qay*qbz - qaz*qby = 1e8 - 1e8 + 1 - 0
        {"QuaternionMultiply x",
         QuaternionMultiply(Quaternion{big, 1, 0, -big}, Quaternion{1, 0, 1, 1}).x, 1},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameFloat(c.got, c.want)) << c.op;
}

TEST(FloatEvaluation, ProductsAreRoundedBeforeTheyAreAdded)
{
    // a*a = 1 + 2^-11 + 2^-24 exactly; rounded, the 2^-24 is lost, so
    // a*a + (-a)*a is 0 when each product is rounded on its own but +-2^-24
    // when a multiply-add is fused. Every operand is a separate volatile
    // load, so the compiler can neither fold the values nor see that the two
    // products are one expression.
    const float a = 1.0f + 0x1p-12f;
    auto opaque = [](float v) {
        volatile float t = v;
        return float(t);
    };
    volatile float product = opaque(a) * opaque(a);
    volatile float negProduct = opaque(-a) * opaque(a);
    const float separate = product + negProduct;
    ASSERT_EQ(Bits(separate), Bits(0.0f));
    ASSERT_NE(std::fma(a, a, float(negProduct)), separate) << "inputs not fusion-sensitive";
    ASSERT_NE(std::fma(-a, a, float(product)), separate) << "inputs not fusion-sensitive";

    mat4 transform = {opaque(a), opaque(-a), 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    mat4 left = FromEntries({opaque(a), opaque(-a), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    mat4 right = FromEntries({opaque(a), 0, 0, 0, opaque(a), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    struct Case {
        const char* op;
        float got;
    } cases[] = {
        {"vec2DotProduct", vec2DotProduct(vec2{opaque(a), opaque(-a)}, vec2{opaque(a), opaque(a)})},
        {"vec3DotProduct",
         vec3DotProduct(vec3{opaque(a), opaque(-a), 0}, vec3{opaque(a), opaque(a), 0})},
        {"vec3Transform", vec3Transform(vec3{opaque(a), opaque(a), 0}, transform).x},
        {"mat4Multiply", mat4Multiply(left, right).m0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(c.got), Bits(separate)) << c.op << " gave " << std::hexfloat << c.got;
}

// ============================================================== scalars

TEST(ScalarClamp, AppliesLowerThenUpperBoundAndKeepsNaN)
{
    struct Case {
        float value, min, max, want;
    } cases[] = {
        {5, 0, 1, 1},       {-5, 0, 1, 0},   {0.5f, 0, 1, 0.5f},
        {kNaN, 0, 1, kNaN}, {0.5f, 1, 0, 0}, // crossed bounds: the upper bound is applied last
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameFloat(Clamp(c.value, c.min, c.max), c.want))
            << "Clamp(" << c.value << ", " << c.min << ", " << c.max << ")";
}

TEST(ScalarInterpolation, LerpNormalizeAndRemapMapBetweenRanges)
{
    struct Case {
        const char* call;
        float got, want;
    } cases[] = {
        {"Lerp(2, 10, 0.25)", Lerp(2, 10, 0.25f), 4},
        {"Lerp(2, 10, 1.5)", Lerp(2, 10, 1.5f), 14},
        {"Normalize(4, 2, 10)", Normalize(4, 2, 10), 0.25f},
        {"Normalize(1, 2, 2)", Normalize(1, 2, 2), -kInf},
        {"Remap(5, 0, 10, 100, 200)", Remap(5, 0, 10, 100, 200), 150},
        {"Remap(-5, 0, 10, 1, -1)", Remap(-5, 0, 10, 1, -1), 2},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameFloat(c.got, c.want)) << c.call;
}

TEST(ScalarWrap, FoldsValueIntoHalfOpenRange)
{
    struct Case {
        float value, min, max, want;
    } cases[] = {
        {7.5f, 0, 3, 1.5f}, {-1, 0, 3, 2},  {3, 0, 3, 0},         {0, 0, 3, 0},
        {5, 1, 3, 1},       {-4, -2, 2, 0}, {-2.5f, -2, 2, 1.5f},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameFloat(Wrap(c.value, c.min, c.max), c.want))
            << "Wrap(" << c.value << ", " << c.min << ", " << c.max << ")";
}

// ================================================ component-wise vectors

TEST(VectorComponentWise, EachLaneUsesOnlyItsOwnComponents)
{
    // Hand-computed vec4 results; vec3 and vec2 must give the leading lanes.
    const vec4 a4 = {1, -2, 3.5f, 32}, b4 = {4, -4, 8, 16};
    const vec3 a3 = Xyz(a4), b3 = Xyz(b4);
    const vec2 a2 = Xy(a4), b2 = Xy(b4);
    struct Case {
        const char* word;
        vec4 got4;
        vec3 got3;
        vec2 got2;
        vec4 want;
    } cases[] = {
        {"Zero", vec4Zero(), vec3Zero(), vec2Zero(), {0, 0, 0, 0}},
        {"One", vec4One(), vec3One(), vec2One(), {1, 1, 1, 1}},
        {"Add", vec4Add(a4, b4), vec3Add(a3, b3), vec2Add(a2, b2), {5, -6, 11.5f, 48}},
        {"AddValue",
         vec4AddValue(a4, 2),
         vec3AddValue(a3, 2),
         vec2AddValue(a2, 2),
         {3, 0, 5.5f, 34}},
        {"Subtract",
         vec4Subtract(a4, b4),
         vec3Subtract(a3, b3),
         vec2Subtract(a2, b2),
         {-3, 2, -4.5f, 16}},
        {"SubtractValue",
         vec4SubtractValue(a4, 2),
         vec3SubtractValue(a3, 2),
         vec2SubtractValue(a2, 2),
         {-1, -4, 1.5f, 30}},
        {"Multiply",
         vec4Multiply(a4, b4),
         vec3Multiply(a3, b3),
         vec2Multiply(a2, b2),
         {4, 8, 28, 512}},
        {"Divide",
         vec4Divide(a4, b4),
         vec3Divide(a3, b3),
         vec2Divide(a2, b2),
         {0.25f, 0.5f, 0.4375f, 2}},
        {"Scale",
         vec4Scale(a4, -0.5f),
         vec3Scale(a3, -0.5f),
         vec2Scale(a2, -0.5f),
         {-0.5f, 1, -1.75f, -16}},
        {"Negate", vec4Negate(a4), vec3Negate(a3), vec2Negate(a2), {-1, 2, -3.5f, -32}},
        {"Invert",
         vec4Invert(b4),
         vec3Invert(b3),
         vec2Invert(b2),
         {0.25f, -0.25f, 0.125f, 0.0625f}},
        // The smaller operand alternates between a and b across the lanes.
        {"Min", vec4Min(a4, b4), vec3Min(a3, b3), vec2Min(a2, b2), {1, -4, 3.5f, 16}},
        {"Max", vec4Max(a4, b4), vec3Max(a3, b3), vec2Max(a2, b2), {4, -2, 8, 32}},
        // a + (b - a) * 0.25
        {"Lerp",
         vec4Lerp(a4, b4, 0.25f),
         vec3Lerp(a3, b3, 0.25f),
         vec2Lerp(a2, b2, 0.25f),
         {1.75f, -2.5f, 4.625f, 28}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(SameBits(c.got4, c.want)) << "vec4" << c.word;
        EXPECT_TRUE(SameBits(c.got3, Xyz(c.want))) << "vec3" << c.word;
        EXPECT_TRUE(SameBits(c.got2, Xy(c.want))) << "vec2" << c.word;
    }
}

TEST(VectorComponentWise, ClampBoundsEachLane)
{
    EXPECT_TRUE(SameBits(vec2Clamp(vec2{-3, 0.25f}, vec2{-1, 0}, vec2{1, 2}), vec2{-1, 0.25f}));
    EXPECT_TRUE(
        SameBits(vec3Clamp(vec3{5, -5, 0.5f}, vec3{0, -2, 0}, vec3{4, 2, 1}), vec3{4, -2, 0.5f}));
    // Crossed bounds: the upper bound wins because it is applied last.
    EXPECT_TRUE(SameBits(vec2Clamp(vec2{0.5f, 0.5f}, vec2{1, 1}, vec2{0, 0}), vec2{0, 0}));
}

TEST(VectorComponentWise, MinMaxAndClampIgnoreANaNOperand)
{
    // minNum/maxNum: a NaN operand yields the other operand.
    EXPECT_TRUE(SameBits(vec2Clamp(vec2{kNaN, 5}, vec2{0, 0}, vec2{1, 1}), vec2{0, 1}));
    EXPECT_TRUE(
        SameBits(vec3Clamp(vec3{kNaN, 5, -3}, vec3{0, 0, 0}, vec3{1, 1, 1}), vec3{0, 1, 0}));
    EXPECT_TRUE(SameBits(vec2Min(vec2{kNaN, 1}, vec2{2, kNaN}), vec2{2, 1}));
    EXPECT_TRUE(SameBits(vec3Max(vec3{kNaN, 1, 7}, vec3{2, kNaN, 3}), vec3{2, 1, 7}));
    EXPECT_TRUE(
        SameBits(vec4Max(vec4{kNaN, 1, kNaN, -1}, vec4{2, kNaN, 3, -2}), vec4{2, 1, 3, -1}));
    EXPECT_TRUE(
        SameBits(vec4Min(vec4{kNaN, 1, kNaN, -1}, vec4{2, kNaN, 3, -2}), vec4{2, 1, 3, -2}));
}

// ======================================================= vector metrics

TEST(VectorMetrics, LengthsDotProductsAndDistances)
{
    struct Case {
        const char* call;
        float got, want;
    } cases[] = {
        {"vec2Length", vec2Length(vec2{3, 4}), 5},
        {"vec2LengthSqr", vec2LengthSqr(vec2{3, 4}), 25},
        {"vec3Length", vec3Length(vec3{2, 3, 6}), 7},
        {"vec3LengthSqr", vec3LengthSqr(vec3{2, 3, 6}), 49},
        {"vec4Length", vec4Length(vec4{1, 2, 2, 4}), 5},
        {"vec4LengthSqr", vec4LengthSqr(vec4{1, 2, 2, 4}), 25},
        {"vec2DotProduct", vec2DotProduct(vec2{1, 2}, vec2{3, -4}), -5},
        {"vec3DotProduct", vec3DotProduct(vec3{1, 2, 3}, vec3{4, -5, 6}), 12},
        {"vec4DotProduct", vec4DotProduct(vec4{1, 2, 3, 4}, vec4{5, 6, 7, -8}), 6},
        {"vec2Distance", vec2Distance(vec2{4, 6}, vec2{1, 2}), 5},
        {"vec2DistanceSqr", vec2DistanceSqr(vec2{4, 6}, vec2{1, 2}), 25},
        {"vec3Distance", vec3Distance(vec3{1, 2, 3}, vec3{3, 5, 9}), 7},
        {"vec3DistanceSqr", vec3DistanceSqr(vec3{1, 2, 3}, vec3{3, 5, 9}), 49},
        {"vec4Distance", vec4Distance(vec4{1, 1, 1, 1}, vec4{2, 3, 3, 5}), 5},
        {"vec4DistanceSqr", vec4DistanceSqr(vec4{1, 1, 1, 1}, vec4{2, 3, 3, 5}), 25},
        {"QuaternionLength", QuaternionLength(Quaternion{1, 2, 2, 4}), 5},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameFloat(c.got, c.want)) << c.call;
}

TEST(VectorNormalize, ScalesToUnitLength)
{
    EXPECT_TRUE(Near(vec2Normalize(vec2{3, -4}), vec2{0.6f, -0.8f}, 1e-7f));
    EXPECT_TRUE(Near(vec3Normalize(vec3{0, 3, 4}), vec3{0, 0.6f, 0.8f}, 1e-7f));
    EXPECT_TRUE(Near(vec4Normalize(vec4{1, 2, 2, 4}), vec4{0.2f, 0.4f, 0.4f, 0.8f}, 1e-7f));
}

TEST(VectorNormalize, ZeroAndNaNInputsFollowEachTypesRule)
{
    // vec2/vec4 return a fresh zero vector unless the length is positive;
    // vec3 returns its input when the length is zero and divides otherwise.
    EXPECT_TRUE(SameBits(vec2Normalize(vec2{-0.0f, 0}), vec2{0, 0}));
    EXPECT_TRUE(SameBits(vec4Normalize(vec4{0, -0.0f, 0, 0}), vec4{0, 0, 0, 0}));
    EXPECT_TRUE(SameBits(vec3Normalize(vec3{-0.0f, 0, -0.0f}), vec3{-0.0f, 0, -0.0f}));
    EXPECT_TRUE(SameBits(vec2Normalize(vec2{kNaN, 1}), vec2{0, 0}));
    EXPECT_TRUE(SameBits(vec4Normalize(vec4{1, 2, kNaN, 3}), vec4{0, 0, 0, 0}));
    vec3 n = vec3Normalize(vec3{kNaN, 1, 1});
    EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y) && std::isnan(n.z));
}

TEST(VectorMoveTowards, StepsByMaxDistanceOrLandsOnTarget)
{
    struct Case {
        vec2 v, target;
        float maxDistance;
        vec2 want;
    } cases[] = {
        {{0, 0}, {10, 0}, -2, {-2, 0}},           // negative: moves away
        {{0, 0}, {0.1f, 0.3f}, 20, {0.1f, 0.3f}}, // in reach: exactly target
        {{0, 0}, {3, 4}, 5, {3, 4}},              // exactly in reach
        {{1, 1}, {1, 1}, -3, {1, 1}},             // no distance: target, no 0/0
        {{1, 2}, {1, 10}, 3, {1, 5}},             // 1 + 0/8*3, 2 + 8/8*3
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameBits(vec2MoveTowards(c.v, c.target, c.maxDistance), c.want))
            << "maxDistance " << c.maxDistance;

    EXPECT_TRUE(Near(vec2MoveTowards(vec2{0, 0}, vec2{3, 4}, 2), vec2{1.2f, 1.6f}, 1e-6f));
    EXPECT_TRUE(SameBits(vec3MoveTowards(vec3{1, 2, 3}, vec3{1, 2, 13}, 4), vec3{1, 2, 7}));
    EXPECT_TRUE(SameBits(vec3MoveTowards(vec3{1, 2, 3}, vec3{1, 2, 13}, 10), vec3{1, 2, 13}));
    EXPECT_TRUE(
        SameBits(vec4MoveTowards(vec4{0, 0, 0, 0}, vec4{0, 0, 0, 8}, -1), vec4{0, 0, 0, -1}));
    EXPECT_TRUE(
        SameBits(vec4MoveTowards(vec4{0, 0, 0, 0}, vec4{0, 0, 6, 8}, 10), vec4{0, 0, 6, 8}));
}

TEST(VectorClampValue, RescalesLengthIntoRange)
{
    // Scale factors 10/5 and 14/7 are exact; 2/5 and 3.5/7 are checked
    // against the decimal results.
    EXPECT_TRUE(SameBits(vec2ClampValue(vec2{3, 4}, 10, 20), vec2{6, 8}));
    EXPECT_TRUE(Near(vec2ClampValue(vec2{3, 4}, 1, 2), vec2{1.2f, 1.6f}, 1e-6f));
    EXPECT_TRUE(SameBits(vec2ClampValue(vec2{3, 4}, 1, 10), vec2{3, 4}));
    EXPECT_TRUE(SameBits(vec2ClampValue(vec2{0, 0}, 1, 2), vec2{0, 0}));
    EXPECT_TRUE(SameBits(vec3ClampValue(vec3{2, 3, 6}, 14, 20), vec3{4, 6, 12}));
    EXPECT_TRUE(SameBits(vec3ClampValue(vec3{2, 3, 6}, 1, 3.5f), vec3{1, 1.5f, 3}));
    EXPECT_TRUE(SameBits(vec3ClampValue(vec3{2, 3, 6}, 1, 7), vec3{2, 3, 6}));
    EXPECT_TRUE(SameBits(vec3ClampValue(vec3{0, -0.0f, 0}, 1, 2), vec3{0, -0.0f, 0}));
}

TEST(VectorEquals, AppliesSharedToleranceToEveryComponent)
{
    // For each lane in turn: 1 vs 1.0000005 is within tolerance, 0 vs
    // 0.0000011 is not, and a NaN never compares equal.
    for (int lane = 0; lane < 4; ++lane) {
        float p[4] = {1, 1, 1, 1}, close[4] = {1, 1, 1, 1}, far[4] = {1, 1, 1, 1};
        float nan[4] = {1, 1, 1, 1};
        close[lane] = 1.0000005f;
        p[lane] = 0;
        far[lane] = 0.0000011f;
        nan[lane] = kNaN;
        float ones[4] = {1, 1, 1, 1};
        auto v4 = [](const float* f) { return vec4{f[0], f[1], f[2], f[3]}; };
        auto v3 = [](const float* f) { return vec3{f[0], f[1], f[2]}; };
        auto v2 = [](const float* f) { return vec2{f[0], f[1]}; };
        EXPECT_EQ(vec4Equals(v4(ones), v4(close)), 1) << "lane " << lane;
        EXPECT_EQ(vec4Equals(v4(p), v4(far)), 0) << "lane " << lane;
        EXPECT_EQ(vec4Equals(v4(ones), v4(nan)), 0) << "lane " << lane;
        if (lane < 3) {
            EXPECT_EQ(vec3Equals(v3(ones), v3(close)), 1) << "lane " << lane;
            EXPECT_EQ(vec3Equals(v3(p), v3(far)), 0) << "lane " << lane;
            EXPECT_EQ(vec3Equals(v3(ones), v3(nan)), 0) << "lane " << lane;
        }
        if (lane < 2) {
            EXPECT_EQ(vec2Equals(v2(ones), v2(close)), 1) << "lane " << lane;
            EXPECT_EQ(vec2Equals(v2(p), v2(far)), 0) << "lane " << lane;
            EXPECT_EQ(vec2Equals(v2(ones), v2(nan)), 0) << "lane " << lane;
        }
    }
}

// ============================================== reflection, refraction

TEST(VectorReflect, MirrorsAboutUnnormalisedNormal)
{
    EXPECT_TRUE(SameBits(vec2Reflect(vec2{1, -1}, vec2{0, 1}), vec2{1, 1}));
    // dot = -2, y = -1 - (2 * 2) * -2: the normal's length enters squared.
    EXPECT_TRUE(SameBits(vec2Reflect(vec2{1, -1}, vec2{0, 2}), vec2{1, 7}));
    EXPECT_TRUE(SameBits(vec3Reflect(vec3{1, -2, 3}, vec3{0, 0, 1}), vec3{1, -2, -3}));
    EXPECT_TRUE(SameBits(vec3Reflect(vec3{-4, 5, 6}, vec3{1, 0, 0}), vec3{4, 5, 6}));
}

TEST(VectorRefract, BendsByIndexRatioAndVanishesOnTotalReflection)
{
    // Past the critical angle (sin 0.9 * 1.5 > 1): zero vector.
    EXPECT_TRUE(SameBits(vec2Refract(vec2{0.9f, -0.43589f}, vec2{0, 1}, 1.5f), vec2{0, 0}));
    EXPECT_TRUE(
        SameBits(vec3Refract(vec3{0.9f, -0.43589f, 0}, vec3{0, 1, 0}, 1.5f), vec3{0, 0, 0}));
    // Head-on: d = 1, so 1.5 * v - (1.5 * -1 + 1) * n = v.
    EXPECT_TRUE(SameBits(vec2Refract(vec2{0, -1}, vec2{0, 1}, 1.5f), vec2{0, -1}));
    EXPECT_TRUE(SameBits(vec3Refract(vec3{0, 0, -1}, vec3{0, 0, 1}, 1.5f), vec3{0, 0, -1}));

    // Snell: the tangential part scales by r and the ray stays unit length.
    const float r = 0.75f;
    vec3 in = {std::sin(0.5f), -std::cos(0.5f), 0};
    vec3 out = vec3Refract(in, vec3{0, 1, 0}, r);
    EXPECT_EQ(out.x, r * in.x);
    EXPECT_LT(out.y, 0.0f);
    EXPECT_NEAR(std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z), 1.0f, 1e-6f);
    vec2 out2 = vec2Refract(vec2{in.x, in.y}, vec2{0, 1}, r);
    EXPECT_TRUE(SameBits(out2, vec2{out.x, out.y}));
}

// ========================================================= 2D geometry

TEST(Vec2Angles, SignsFollowTheirConventions)
{
    EXPECT_FLOAT_EQ(vec2Angle(vec2{1, 0}, vec2{0, 1}), kHalfPi); // counter-clockwise
    EXPECT_FLOAT_EQ(vec2Angle(vec2{0, 1}, vec2{1, 0}), -kHalfPi);
    EXPECT_FLOAT_EQ(vec2Angle(vec2{1, 0}, vec2{-1, 0}), kPi);
    EXPECT_FLOAT_EQ(vec2Angle(vec2{2, 2}, vec2{3, 3}), 0.0f);
    EXPECT_FLOAT_EQ(vec2LineAngle(vec2{0, 0}, vec2{0, 1}), -kHalfPi); // opposite sign
    EXPECT_FLOAT_EQ(vec2LineAngle(vec2{1, 1}, vec2{0, 0}), 3 * kPi / 4);
    EXPECT_FLOAT_EQ(vec2LineAngle(vec2{1, 1}, vec2{5, 1}), 0.0f);
}

TEST(Vec2Rotate, TurnsCounterClockwise)
{
    // (1*c - 0*s, 1*s + 0*c) with c the float cosine of pi/2, s = 1.
    EXPECT_TRUE(SameBits(vec2Rotate(vec2{1, 0}, kHalfPi), vec2{kCosHalfPi, 1}));
    EXPECT_TRUE(Near(vec2Rotate(vec2{0, 2}, kHalfPi), vec2{-2, 0}, 1e-6f));
    EXPECT_TRUE(Near(vec2Rotate(vec2{1, 1}, -kPi / 4), vec2{std::sqrt(2.0f), 0}, 1e-6f));
}

TEST(Vec2Transform, ReadsOnlyXYRowsAndTranslation)
{
    // Base: x = 2*1 + 3*2 + 5 = 13, y = 7*1 + 11*2 + 13 = 42.
    std::array<float, 16> base = {2, 7, 0, 0, 3, 11, 0, 0, 0, 0, 1, 0, 5, 13, 0, 1};
    EXPECT_TRUE(SameBits(vec2Transform(vec2{1, 2}, FromEntries(base)), vec2{13, 42}));
    // A NaN in an entry reaches x for m0, m4, m8, m12 and y for m1, m5, m9,
    // m13 (m8 and m9 multiply the zero z); every other entry is unread.
    for (int i = 0; i < 16; ++i) {
        std::array<float, 16> e = base;
        e[i] = kNaN;
        vec2 got = vec2Transform(vec2{1, 2}, FromEntries(e));
        bool readByX = i == 0 || i == 4 || i == 8 || i == 12;
        bool readByY = i == 1 || i == 5 || i == 9 || i == 13;
        EXPECT_EQ(bool(std::isnan(got.x)), readByX) << "NaN in m" << i;
        EXPECT_EQ(bool(std::isnan(got.y)), readByY) << "NaN in m" << i;
    }
    std::array<float, 16> infinite = base;
    infinite[8] = kInf;
    EXPECT_TRUE(std::isnan(vec2Transform(vec2{1, 2}, FromEntries(infinite)).x));
}

// ========================================================= 3D geometry

TEST(Vec3CrossProduct, IsRightHandedAndAntiCommutative)
{
    struct Case {
        vec3 a, b, want;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{4, 5, 6}, {1, 2, 3}, {3, -6, 3}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameValues(vec3CrossProduct(c.a, c.b), c.want));
}

TEST(Vec3Perpendicular, CrossesWithAxisOfSmallestMagnitude)
{
    struct Case {
        vec3 v, want;
    } cases[] = {
        {{1, 1, 1}, {0, 1, -1}},    // ties: x axis
        {{2, 1, 1}, {-1, 0, 2}},    // y beats x, z does not beat y
        {{1, 2, 0.5f}, {2, -1, 0}}, // z smallest
        {{-3, 2, -1}, {2, 3, 0}},   // magnitudes, not signed values
    };
    for (const Case& c : cases) {
        vec3 got = vec3Perpendicular(c.v);
        EXPECT_TRUE(SameValues(got, c.want));
        EXPECT_EQ(got.x * c.v.x + got.y * c.v.y + got.z * c.v.z, 0.0f);
    }
}

TEST(Vec3Angle, IsUnsignedAngleBetweenVectors)
{
    EXPECT_FLOAT_EQ(vec3Angle(vec3{1, 0, 0}, vec3{0, 1, 0}), kHalfPi);
    EXPECT_FLOAT_EQ(vec3Angle(vec3{1, 0, 0}, vec3{0, -3, 0}), kHalfPi);
    EXPECT_FLOAT_EQ(vec3Angle(vec3{1, 0, 0}, vec3{-2, 0, 0}), kPi);
    EXPECT_FLOAT_EQ(vec3Angle(vec3{1, 1, 0}, vec3{1, 0, 0}), kPi / 4);
    EXPECT_FLOAT_EQ(vec3Angle(vec3{0, 0, 4}, vec3{0, 0, 1}), 0.0f);
}

TEST(Vec3ProjectReject, SplitIntoParallelAndPerpendicularParts)
{
    EXPECT_TRUE(SameBits(vec3Project(vec3{2, 3, 4}, vec3{0, 2, 0}), vec3{0, 3, 0}));
    EXPECT_TRUE(SameBits(vec3Reject(vec3{2, 3, 4}, vec3{0, 2, 0}), vec3{2, 0, 4}));

    vec3 v1 = {1.5f, -2, 0.25f}, v2 = {0.3f, 0.9f, -1.2f};
    vec3 p = vec3Project(v1, v2), r = vec3Reject(v1, v2);
    EXPECT_TRUE(Near(vec3Add(p, r), v1, 1e-6f));
    EXPECT_NEAR(vec3DotProduct(r, v2), 0.0f, 1e-6f);
    EXPECT_NEAR(p.x * v2.y - p.y * v2.x, 0.0f, 1e-6f); // p parallel to v2
}

TEST(Vec3OrthoNormalize, WritesUnitV1AndPerpendicularUnitV2)
{
    vec3 a = {2, 0, 0}, b = {1, 1, 0};
    vec3OrthoNormalize(&a, &b);
    EXPECT_TRUE(SameValues(a, vec3{1, 0, 0}));
    EXPECT_TRUE(SameValues(b, vec3{0, 1, 0}));

    vec3 u = {1, 2, 3}, w = {-2, 0.5f, 1};
    const vec3 w0 = w;
    vec3OrthoNormalize(&u, &w);
    EXPECT_NEAR(vec3Length(u), 1.0f, 1e-6f);
    EXPECT_NEAR(vec3Length(w), 1.0f, 1e-6f);
    EXPECT_NEAR(vec3DotProduct(u, w), 0.0f, 1e-6f);
    EXPECT_GT(vec3DotProduct(w, w0), 0.0f); // stays on the side of the input
    EXPECT_NEAR(vec3DotProduct(vec3CrossProduct(u, w0), w), 0.0f, 1e-6f); // same plane
}

TEST(Vec3RotateByAxisAngle, RotatesAboutNormalisedAxis)
{
    EXPECT_TRUE(SameBits(vec3RotateByAxisAngle(vec3{1, 2, 3}, vec3{0, 0, 0}, 1), vec3{1, 2, 3}));
    EXPECT_TRUE(
        Near(vec3RotateByAxisAngle(vec3{1, 0, 0}, vec3{0, 0, 1}, kHalfPi), vec3{0, 1, 0}, 1e-6f));
    EXPECT_TRUE(
        Near(vec3RotateByAxisAngle(vec3{0, 1, 0}, vec3{5, 0, 0}, kHalfPi), vec3{0, 0, 1}, 1e-6f));
    EXPECT_TRUE(
        Near(vec3RotateByAxisAngle(vec3{0, 0, 2}, vec3{0, 3, 0}, -kHalfPi), vec3{-2, 0, 0}, 2e-6f));
}

TEST(Vec3RotateByQuaternion, MatchesAxisAngleRotation)
{
    struct Case {
        vec3 v, axis;
        float angle;
    } cases[] = {
        {{1, 0, 0}, {0, 0, 1}, 0.7f},
        {{1, 2, 3}, {1, 1, 1}, 2.0f},
        {{-4, 0.5f, 2}, {0.2f, -3, 1}, -1.3f},
        {{0, 0, 5}, {1, 0, 0}, 4.0f},
    };
    for (const Case& c : cases) {
        vec3 byQ = vec3RotateByQuaternion(c.v, QuaternionFromAxisAngle(c.axis, c.angle));
        vec3 byAxis = vec3RotateByAxisAngle(c.v, c.axis, c.angle);
        EXPECT_TRUE(Near(byQ, byAxis, 4e-6f)) << "angle " << c.angle;
    }
}

TEST(Vec3RotateByQuaternion, DoesNotNormaliseTheQuaternion)
{
    // (0, 0, 0, 2): every diagonal term is w^2 = 4, every other term 0.
    EXPECT_TRUE(SameValues(vec3RotateByQuaternion(vec3{1, -2, 3}, Quaternion{0, 0, 0, 2}),
                           vec3{4, -8, 12}));
}

TEST(Vec3CubicHermite, BlendsEndpointsAndTangents)
{
    // At t = 0.5 the weights are 0.5, 0.125, 0.5, -0.125.
    const vec3 v1 = {1, 2, 3}, t1 = {8, 0, 0}, v2 = {1, 2, 4}, t2 = {0, 8, 0};
    EXPECT_TRUE(SameBits(vec3CubicHermite(v1, t1, v2, t2, 0), v1));
    EXPECT_TRUE(SameBits(vec3CubicHermite(v1, t1, v2, t2, 1), v2));
    EXPECT_TRUE(SameBits(vec3CubicHermite(v1, t1, v2, t2, 0.5f), vec3{2, 1, 3.5f}));
}

TEST(Vec3Barycenter, GivesWeightsOfTheCorners)
{
    const vec3 a = {0, 0, 0}, b = {4, 0, 0}, c = {0, 2, 0};
    EXPECT_TRUE(SameValues(vec3Barycenter(a, a, b, c), vec3{1, 0, 0}));
    EXPECT_TRUE(SameValues(vec3Barycenter(b, a, b, c), vec3{0, 1, 0}));
    EXPECT_TRUE(SameValues(vec3Barycenter(c, a, b, c), vec3{0, 0, 1}));
    // d00 = 16, d01 = 0, d11 = 4, d20 = 4, d21 = 1, denom = 64.
    EXPECT_TRUE(SameBits(vec3Barycenter(vec3{1, 0.5f, 0}, a, b, c), vec3{0.5f, 0.25f, 0.25f}));
    // A slanted triangle off the z = 0 plane: p = a + 0.25 (b - a) + 0.5 (c - a);
    // d00 = 4, d01 = 2, d11 = 9, d20 = 2, d21 = 5, denom = 32.
    EXPECT_TRUE(SameBits(vec3Barycenter(vec3{1, 1, 2}, vec3{0, 0, 1}, vec3{2, 0, 1}, vec3{1, 2, 3}),
                         vec3{0.25f, 0.25f, 0.5f}));
    // Collinear corners: denom = 0, the weights are not finite.
    vec3 w = vec3Barycenter(vec3{0.5f, 0, 0}, a, vec3{1, 0, 0}, vec3{2, 0, 0});
    EXPECT_FALSE(std::isfinite(w.y));
    EXPECT_FALSE(std::isfinite(w.z));
}

// ================================================== matrix operations

TEST(Mat4Determinant, SumsSignedProducts)
{
    // Integer matrices (rows written out) with determinants from cofactor
    // expansion; every product and sum is exact.
    struct Case {
        const char* name;
        mat4 m;
        float want;
    } cases[] = {
        {"scale", mat4Scale(2, 3, 4), 24},
        {"translate", mat4Translate(5, -6, 7), 1},
        {"row swap", {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, -1},
        {"general", {2, 0, 1, 3, 1, 1, 0, 2, 0, 3, 1, 1, 1, 0, 2, 4}, 14},
        {"zero diagonal", {0, 2, 0, 1, 1, 0, 3, 0, 4, 0, 0, 2, 0, 5, 1, 0}, -56},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mat4Determinant(c.m), c.want) << c.name;
        EXPECT_EQ(mat4Determinant(mat4Transpose(c.m)), c.want) << c.name << " transposed";
    }
}

TEST(Mat4Trace, SumsTheDiagonal)
{
    EXPECT_EQ(mat4Trace(mat4Identity()), 4.0f);
    EXPECT_EQ(mat4Trace(Counting()), 30.0f); // 0 + 5 + 10 + 15
}

TEST(Mat4AddSubtract, WorkEntryByEntry)
{
    std::array<float, 16> scaled{};
    for (int i = 0; i < 16; ++i)
        scaled[i] = 100.0f * i;
    mat4 sum = mat4Add(Counting(), FromEntries(scaled));
    mat4 difference = mat4Subtract(Counting(), FromEntries(scaled));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(At(sum, i), 101.0f * i) << "m" << i;
        EXPECT_EQ(At(difference, i), -99.0f * i) << "m" << i;
    }
}

TEST(Mat4Invert, TranslationInvertsToOppositeTranslation)
{
    EXPECT_TRUE(SameValues(mat4Invert(mat4Translate(1, 2, 3)), mat4Translate(-1, -2, -3)));
    EXPECT_TRUE(SameValues(mat4Invert(mat4Scale(2, 4, 0.5f)), mat4Scale(0.5f, 0.25f, 2)));
}

TEST(Mat4Invert, SingularMatrixGivesNonFiniteEntries)
{
    mat4 zero = {};
    for (float e : Lanes(mat4Invert(zero)))
        EXPECT_TRUE(std::isnan(e));
    for (float e : Lanes(mat4Invert(mat4Scale(1, 0, 1))))
        EXPECT_FALSE(std::isfinite(e));
}

TEST(Mat4Invert, ProductWithInverseIsIdentity)
{
    mat4 rigid =
        mat4Multiply(mat4Multiply(mat4RotateX(0.4f), mat4RotateZ(-1.1f)), mat4Translate(3, -2, 5));
    mat4 affine = mat4Multiply(mat4Scale(2, 0.5f, 3), rigid);
    mat4 general = {2, 0, 1, 3, 1, 1, 0, 2, 0, 3, 1, 1, 1, 0, 2, 4};
    mat4 projective = {3, 1, 0, 2, 1, 4, 1, 0, 0, 2, 5, 1, 1, 0, 1, 6};
    mat4 view = mat4LookAt(vec3{1, 2, 3}, vec3{-1, 0, 4}, vec3{0, 1, 0});
    for (const mat4& m : {rigid, affine, general, projective, view}) {
        mat4 inv = mat4Invert(m);
        EXPECT_TRUE(Near(mat4Multiply(inv, m), mat4Identity(), 2e-6f));
        EXPECT_TRUE(Near(mat4Multiply(m, inv), mat4Identity(), 2e-6f));
    }
}

// ============================================================ rotations

TEST(Mat4Rotate, ScaledAxisIsNormalisedAndZeroAxisDegenerates)
{
    // Axis z, angle pi/2: t = 1 - c rounds to 1; m10 = 1*1*1 + c rounds to
    // 0.99999994 (the float just below 1).
    std::array<float, 16> quarterTurn = {kCosHalfPi, 1, 0,           0, -1, kCosHalfPi, 0, 0,
                                         0,          0, 0.99999994f, 0, 0,  0,          0, 1};
    EXPECT_TRUE(SameBits(mat4Rotate(vec3{0, 0, 1}, kHalfPi), FromEntries(quarterTurn)));
    EXPECT_TRUE(SameBits(mat4Rotate(vec3{0, 0, 2}, kHalfPi), FromEntries(quarterTurn)));

    const float c1 = 0.540302277f; // cos 1
    EXPECT_TRUE(SameBits(mat4Rotate(vec3{0, 0, 0}, 1),
                         FromEntries({c1, 0, 0, 0, 0, c1, 0, 0, 0, 0, c1, 0, 0, 0, 0, 1})));
}

TEST(Mat4Rotate, AgreesWithSingleAxisRotations)
{
    for (float angle : {0.3f, -1.2f, 2.9f}) {
        EXPECT_TRUE(Near(mat4Rotate(vec3{1, 0, 0}, angle), mat4RotateX(angle), 1e-6f));
        EXPECT_TRUE(Near(mat4Rotate(vec3{0, 3, 0}, angle), mat4RotateY(angle), 1e-6f));
        EXPECT_TRUE(Near(mat4Rotate(vec3{0, 0, 0.5f}, angle), mat4RotateZ(angle), 1e-6f));
    }
}

TEST(Mat4Rotate, IsOrthonormalAndKeepsItsAxis)
{
    const vec3 axis = {1, 2, 3};
    mat4 r = mat4Rotate(axis, 0.8f);
    EXPECT_TRUE(Near(vec3Transform(axis, r), axis, 2e-6f));
    EXPECT_TRUE(Near(mat4Multiply(r, mat4Transpose(r)), mat4Identity(), 1e-6f));
    EXPECT_NEAR(mat4Determinant(r), 1.0f, 1e-6f);
}

TEST(Mat4RotateAxes, TurnCounterClockwise)
{
    // c = cos(pi/2) in float; products with 0 add only signed zeros.
    struct Case {
        const char* name;
        mat4 m;
        vec3 v, want;
    } cases[] = {
        {"z: x to y", mat4RotateZ(kHalfPi), {1, 0, 0}, {kCosHalfPi, 1, 0}},
        {"x: y to z", mat4RotateX(kHalfPi), {0, 1, 0}, {0, kCosHalfPi, 1}},
        {"y: z to x", mat4RotateY(kHalfPi), {0, 0, 1}, {1, 0, kCosHalfPi}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameValues(vec3Transform(c.v, c.m), c.want)) << c.name;
}

TEST(Mat4RotateEuler, SingleAngleMatchesBasicRotation)
{
    for (float a : {0.7f, -2.0f}) {
        EXPECT_TRUE(Near(mat4RotateXYZ(vec3{a, 0, 0}), mat4RotateX(a), 1e-6f));
        EXPECT_TRUE(Near(mat4RotateXYZ(vec3{0, a, 0}), mat4RotateY(a), 1e-6f));
        EXPECT_TRUE(Near(mat4RotateXYZ(vec3{0, 0, a}), mat4RotateZ(a), 1e-6f));
        EXPECT_TRUE(Near(mat4RotateZYX(vec3{a, 0, 0}), mat4RotateX(a), 1e-6f));
        EXPECT_TRUE(Near(mat4RotateZYX(vec3{0, a, 0}), mat4RotateY(a), 1e-6f));
        EXPECT_TRUE(Near(mat4RotateZYX(vec3{0, 0, a}), mat4RotateZ(a), 1e-6f));
    }
}

TEST(Mat4RotateEuler, OrdersMatchProductsOfSingleAxisRotations)
{
    const vec3 angles[] = {{0.3f, -0.7f, 1.1f}, {2.5f, 0.4f, -1.9f}, {-1.0f, 1.4f, 0.2f}};
    for (vec3 a : angles) {
        mat4 zThenYThenX =
            mat4Multiply(mat4Multiply(mat4RotateZ(a.z), mat4RotateY(a.y)), mat4RotateX(a.x));
        mat4 xThenYThenZ =
            mat4Multiply(mat4Multiply(mat4RotateX(a.x), mat4RotateY(a.y)), mat4RotateZ(a.z));
        EXPECT_TRUE(Near(mat4RotateXYZ(a), zThenYThenX, 1e-6f));
        EXPECT_TRUE(Near(mat4RotateZYX(a), xThenYThenZ, 1e-6f));
        EXPECT_FALSE(Near(zThenYThenX, xThenYThenZ, 1e-3f)); // the orders differ
    }
}

TEST(Mat4LookAt, PlacesEyeAtOriginLookingDownNegativeZ)
{
    // vx = (1, 0, 0), vy = (0, 1, 0), vz = (0, 0, 1); m12 = -(1*0 + 0*0 +
    // 0*5) and m13 likewise are negated zeros.
    mat4 v = mat4LookAt(vec3{0, 0, 5}, vec3{0, 0, 0}, vec3{0, 1, 0});
    EXPECT_TRUE(
        SameBits(v, FromEntries({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.0f, -0.0f, -5, 1})));

    const vec3 eye = {1, 2, 3}, target = {4, -2, 3}, up = {0, 0, 1};
    mat4 g = mat4LookAt(eye, target, up);
    EXPECT_TRUE(Near(vec3Transform(eye, g), vec3{0, 0, 0}, 1e-6f));
    EXPECT_TRUE(Near(vec3Transform(target, g), vec3{0, 0, -5}, 2e-6f));
    EXPECT_TRUE(Near(vec3Transform(vec3Add(eye, up), g), vec3{0, 1, 0}, 1e-6f));
}

TEST(Mat4LookAt, EyeOnTargetGivesZeroRotationBlock)
{
    mat4 v = mat4LookAt(vec3{1, 2, 3}, vec3{1, 2, 3}, vec3{0, 1, 0});
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11})
        EXPECT_EQ(At(v, i), 0.0f) << "m" << i;
    EXPECT_EQ(v.m15, 1.0f);
}

TEST(Vec3Unproject, MapsDeviceCoordinatesBackThroughProjectionAndView)
{
    // Inverse of "translate by (1, 2, 3), then scale by 2": halve, then
    // subtract; every step is exact.
    EXPECT_TRUE(SameValues(
        vec3Unproject(vec3{0.5f, 0.5f, 0.5f}, mat4Scale(2, 2, 2), mat4Translate(1, 2, 3)),
        vec3{-0.75f, -1.75f, -2.75f}));

    mat4 projection = mat4Perspective(1.0, 1.5, 0.5, 50.0);
    mat4 view = mat4LookAt(vec3{1, 2, 3}, vec3{0, 0, -5}, vec3{0, 1, 0});
    const vec3 world = {0.5f, 0.2f, -4};
    auto clip = Apply4(mat4Multiply(view, projection), world.x, world.y, world.z, 1);
    vec3 ndc = {float(clip[0] / clip[3]), float(clip[1] / clip[3]), float(clip[2] / clip[3])};
    EXPECT_TRUE(Near(vec3Unproject(ndc, projection, view), world, 1e-4f));

    // w' = 0 is not guarded against: the inverse's last row is (0 0 1 1),
    // which sends (1, 0, -1, 1) to w' = 0 and x' = 1.
    mat4 p = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1};
    vec3 lost = vec3Unproject(vec3{1, 0, -1}, p, mat4Identity());
    EXPECT_EQ(lost.x, kInf);
}

// ============================================================ quaternions

TEST(QuaternionArithmetic, ComponentWiseOperations)
{
    const Quaternion p = {1, -2, 3, 4}, q = {0.5f, 4, -1, 2};
    struct Case {
        const char* name;
        Quaternion got, want;
    } cases[] = {
        {"Add", QuaternionAdd(p, q), {1.5f, 2, 2, 6}},
        {"AddValue", QuaternionAddValue(p, 3), {4, 1, 6, 7}},
        {"Subtract", QuaternionSubtract(p, q), {0.5f, -6, 4, 2}},
        {"SubtractValue", QuaternionSubtractValue(p, 3), {-2, -5, 0, 1}},
        {"Scale", QuaternionScale(p, -2), {-2, 4, -6, -8}},
        {"Divide", QuaternionDivide(p, q), {2, -0.5f, -3, 2}},
        {"Identity", QuaternionIdentity(), {0, 0, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameBits(c.got, c.want)) << c.name;
}

TEST(QuaternionNormalizeInvert, ReturnZeroQuaternionUnchanged)
{
    const Quaternion zero = {-0.0f, 0, -0.0f, 0};
    EXPECT_TRUE(SameBits(QuaternionNormalize(zero), zero));
    EXPECT_TRUE(SameBits(QuaternionInvert(zero), zero));
    EXPECT_TRUE(SameBits(QuaternionNormalize(Quaternion{0, 0, 0, -4}), Quaternion{0, 0, 0, -1}));
}

TEST(QuaternionInvert, DividesConjugateBySquaredLength)
{
    // Squared length exactly 1: the conjugate.
    EXPECT_TRUE(SameBits(QuaternionInvert(Quaternion{0.5f, 0.5f, 0.5f, 0.5f}),
                         Quaternion{-0.5f, -0.5f, -0.5f, 0.5f}));
    EXPECT_TRUE(
        SameBits(QuaternionInvert(Quaternion{0, 2, 0, 0}), Quaternion{-0.0f, -0.5f, -0.0f, 0}));
    const Quaternion q = {1, -2, 0.5f, 3};
    EXPECT_TRUE(Near(QuaternionMultiply(q, QuaternionInvert(q)), QuaternionIdentity(), 1e-6f));
    EXPECT_TRUE(Near(QuaternionMultiply(QuaternionInvert(q), q), QuaternionIdentity(), 1e-6f));
}

TEST(QuaternionMultiply, FollowsHamiltonRules)
{
    const Quaternion one = {0, 0, 0, 1}, i = {1, 0, 0, 0}, j = {0, 1, 0, 0}, k = {0, 0, 1, 0};
    const Quaternion q = {1, -2, 3, 4};
    struct Case {
        const char* name;
        Quaternion a, b, want;
    } cases[] = {
        {"ij = k", i, j, k},
        {"jk = i", j, k, i},
        {"ki = j", k, i, j},
        {"ji = -k", j, i, {0, 0, -1, 0}},
        {"ii = -1", i, i, {0, 0, 0, -1}},
        {"1q = q", one, q, q},
        {"q1 = q", q, one, q},
        // (1,-2,3,4)(0.5,1,-1,2) by the expanded formulas
        {"general", q, {0.5f, 1, -1, 2}, {3, 2.5f, 4, 12.5f}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameValues(QuaternionMultiply(c.a, c.b), c.want)) << c.name;
}

TEST(QuaternionMultiply, ComposesRotationsRightOperandFirst)
{
    Quaternion q1 = QuaternionFromAxisAngle(vec3{0, 0, 1}, 0.9f);
    Quaternion q2 = QuaternionFromAxisAngle(vec3{1, 1, 0}, -1.4f);
    mat4 q2ThenQ1 = mat4Multiply(QuaternionTomat4(q2), QuaternionTomat4(q1));
    EXPECT_TRUE(Near(QuaternionTomat4(QuaternionMultiply(q1, q2)), q2ThenQ1, 2e-6f));
}

TEST(QuaternionLerp, BlendsLinearlyAndNlerpNormalises)
{
    const Quaternion a = {0, 0, 0, 1}, b = {1, 0, 0, 0};
    EXPECT_TRUE(SameBits(QuaternionLerp(a, b, 0.5f), Quaternion{0.5f, 0, 0, 0.5f}));
    EXPECT_TRUE(SameBits(QuaternionLerp(a, b, 1.5f), Quaternion{1.5f, 0, 0, -0.5f}));
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(Near(QuaternionNlerp(a, b, 0.5f), Quaternion{h, 0, 0, h}, 1e-7f));
}

TEST(QuaternionSlerp, ReturnsFirstForSameOrOppositeInput)
{
    const Quaternion qs[] = {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, -1, 0, 0}};
    for (Quaternion q : qs) {
        Quaternion neg = {-q.x, -q.y, -q.z, -q.w};
        for (float t : {0.0f, 0.3f, 1.0f}) {
            EXPECT_TRUE(SameBits(QuaternionSlerp(q, q, t), q)) << "t " << t;
            EXPECT_TRUE(SameBits(QuaternionSlerp(q, neg, t), q)) << "t " << t;
        }
    }
}

TEST(QuaternionSlerp, MovesAtConstantAngularSpeedAlongShorterArc)
{
    const Quaternion start = QuaternionIdentity();
    auto aboutZ = [](double angle) {
        return Quaternion{0, 0, float(std::sin(angle / 2)), float(std::cos(angle / 2))};
    };
    const Quaternion quarter = aboutZ(std::numbers::pi / 2);
    EXPECT_TRUE(Near(QuaternionSlerp(start, quarter, 0.5f), aboutZ(std::numbers::pi / 4), 1e-6f));
    EXPECT_TRUE(Near(QuaternionSlerp(start, quarter, 0.25f), aboutZ(std::numbers::pi / 8), 1e-6f));
    // The negated end point describes the same rotation: same result.
    Quaternion negQuarter = {-quarter.x, -quarter.y, -quarter.z, -quarter.w};
    EXPECT_TRUE(
        Near(QuaternionSlerp(start, negQuarter, 0.5f), aboutZ(std::numbers::pi / 4), 1e-6f));
    // amount is not clamped: twice the way is a half turn.
    EXPECT_TRUE(Near(QuaternionSlerp(start, quarter, 2.0f), aboutZ(std::numbers::pi), 1e-6f));
}

TEST(QuaternionSlerp, SwitchesToNlerpAboveCosineNinetyFive)
{
    // q1 = identity and q2 = (s, 0, 0, c): their dot product is exactly c.
    const Quaternion q1 = QuaternionIdentity();
    const float t = 0.25f;
    for (float c : {0.96f, 0.95f}) {
        const Quaternion q2 = {std::sqrt(1.0f - c * c), 0, 0, c};
        Quaternion got = QuaternionSlerp(q1, q2, t);
        // Spherical blend in double precision: angle t * acos(c) from q1.
        const double half = std::acos(double(c));
        const double a = std::sin((1 - t) * half) / std::sin(half);
        const double b = std::sin(t * half) / std::sin(half);
        Quaternion spherical = {float(b * q2.x), 0, 0, float(a + b * q2.w)};
        if (c > 0.95f) {
            EXPECT_TRUE(SameBits(got, QuaternionNlerp(q1, q2, t))) << "cos " << c;
            EXPECT_FALSE(Near(got, spherical, 1e-4f)) << "cos " << c;
        } else {
            EXPECT_TRUE(Near(got, spherical, 1e-6f)) << "cos " << c;
            EXPECT_FALSE(Near(got, QuaternionNlerp(q1, q2, t), 1e-4f)) << "cos " << c;
        }
    }
}

TEST(QuaternionCubicHermiteSpline, InterpolatesEndpointsAndNormalises)
{
    const Quaternion q1 = {0, 0, 0, 2}, q2 = {3, 0, 0, 0};
    const Quaternion out1 = {0, 1, 0, 0}, in2 = {0, 0, 1, 0};
    EXPECT_TRUE(
        SameBits(QuaternionCubicHermiteSpline(q1, out1, q2, in2, 0), Quaternion{0, 0, 0, 1}));
    EXPECT_TRUE(
        SameBits(QuaternionCubicHermiteSpline(q1, out1, q2, in2, 1), Quaternion{1, 0, 0, 0}));
    // t = 0.5: 0.5*q1 + 0.125*out1 + 0.5*q2 - 0.125*in2 = (1.5, 0.125, -0.125, 1).
    const double len = std::sqrt(1.5 * 1.5 + 2 * 0.125 * 0.125 + 1.0);
    EXPECT_TRUE(
        Near(QuaternionCubicHermiteSpline(q1, out1, q2, in2, 0.5f),
             Quaternion{float(1.5 / len), float(0.125 / len), float(-0.125 / len), float(1 / len)},
             1e-7f));
}

TEST(QuaternionFromvec3Tovec3, TurnsFirstDirectionOntoSecond)
{
    // Opposite: cross (0, -0, 0) and w = 1 - 1; zero length, left as is.
    EXPECT_TRUE(SameBits(QuaternionFromvec3Tovec3(vec3{1, 0, 0}, vec3{-1, 0, 0}),
                         Quaternion{0, -0.0f, 0, 0}));
    EXPECT_TRUE(
        SameBits(QuaternionFromvec3Tovec3(vec3{1, 0, 0}, vec3{1, 0, 0}), QuaternionIdentity()));
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(Near(QuaternionFromvec3Tovec3(vec3{1, 0, 0}, vec3{0, 1, 0}), Quaternion{0, 0, h, h},
                     1e-7f));

    struct Case {
        vec3 from, to;
    } cases[] = {
        {{0, 0, 1}, {0.6f, 0.8f, 0}},
        {{1, 0, 0}, {0, -0.6f, 0.8f}},
        {{0.48f, 0.6f, 0.64f}, {-0.36f, 0.48f, -0.8f}},
    };
    for (const Case& c : cases) {
        Quaternion q = QuaternionFromvec3Tovec3(c.from, c.to);
        EXPECT_TRUE(Near(vec3RotateByQuaternion(c.from, q), c.to, 2e-6f));
    }
}

TEST(QuaternionFrommat4, RecoversRotationUpToSign)
{
    // Each of w, x, y, z dominant in turn, and one with negative w.
    struct Case {
        vec3 axis;
        float angle;
    } cases[] = {
        {{1, 2, 3}, 0.5f},        {{1, 0.2f, 0.1f}, 2.8f}, {{-0.3f, 1, 0.2f}, 2.9f},
        {{0.1f, -0.2f, 1}, 3.0f}, {{2, -1, 0.5f}, 5.0f},
    };
    for (const Case& c : cases) {
        Quaternion q = QuaternionFromAxisAngle(c.axis, c.angle);
        Quaternion got = QuaternionFrommat4(QuaternionTomat4(q));
        EXPECT_TRUE(SameRotation(got, q, 2e-6f)) << "angle " << c.angle;
        // The component chosen as biggest comes out positive.
        auto lanes = Lanes(got);
        float biggest = 0;
        for (float l : lanes)
            if (std::fabs(l) > std::fabs(biggest))
                biggest = l;
        EXPECT_GT(biggest, 0.0f) << "angle " << c.angle;
    }
}

TEST(QuaternionFrommat4, TieBetweenComponentsGoesToTheEarlier)
{
    // Exact rotation matrices (rows written out) where two candidates are
    // equally large and of opposite sign: the winner comes out positive.
    const float h = std::sqrt(2.0f) * 0.5f;
    struct Case {
        const char* name;
        mat4 m;
        Quaternion want;
    } cases[] = {
        // -90 degrees about x: w and x tie, w wins.
        {"w over x", {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}, {-h, 0, 0, h}},
        // Half turn about (1, -1, 0): x and y tie, x wins.
        {"x over y", {0, -1, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {h, -h, 0, 0}},
        // Half turn about (0, 1, -1): y and z tie, y wins.
        {"y over z", {-1, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 1}, {0, h, -h, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(QuaternionFrommat4(c.m), c.want, 1e-7f)) << c.name;
}

TEST(QuaternionTomat4, BuildsRotationWithoutNormalising)
{
    EXPECT_TRUE(SameBits(QuaternionTomat4(QuaternionIdentity()), mat4Identity()));
    // (1, 0, 0, 1): a2 = ad = 1, so m5 = m10 = 1 - 2, m6 = 2, m9 = -2; a
    // normalised input would give a quarter turn with m5 = 0 instead.
    EXPECT_TRUE(SameValues(QuaternionTomat4(Quaternion{1, 0, 0, 1}),
                           FromEntries({1, 0, 0, 0, 0, -1, 2, 0, 0, -2, -1, 0, 0, 0, 0, 1})));
}

TEST(QuaternionFromAxisAngle, MatchesMat4Rotate)
{
    EXPECT_TRUE(SameBits(QuaternionFromAxisAngle(vec3{0, 0, 0}, 1), QuaternionIdentity()));
    struct Case {
        vec3 axis;
        float angle;
    } cases[] = {
        {{0, 0, 1}, 0.6f},     {{3, 0, 0}, -2.2f},           {{1, 2, 3}, 1.0f},
        {{-0.5f, 4, 1}, 4.5f}, {{0.2f, 0.2f, -0.9f}, -6.0f},
    };
    for (const Case& c : cases) {
        Quaternion q = QuaternionFromAxisAngle(c.axis, c.angle);
        EXPECT_NEAR(QuaternionLength(q), 1.0f, 1e-6f);
        EXPECT_TRUE(Near(QuaternionTomat4(q), mat4Rotate(c.axis, c.angle), 2e-6f))
            << "angle " << c.angle;
    }
}

TEST(QuaternionToAxisAngle, RecoversAxisAndAngleInZeroToTwoPi)
{
    struct Case {
        Quaternion q;
        vec3 axis;
        float angle;
    } exact[] = {
        {{0, 0, 0, 1}, {1, 0, 0}, 0}, // no rotation: x axis by convention
        {{0, 0, 0, 2}, {1, 0, 0}, 0}, // |w| > 1 is normalised first
    };
    for (const Case& c : exact) {
        vec3 axis = {9, 9, 9};
        float angle = 9;
        QuaternionToAxisAngle(c.q, &axis, &angle);
        EXPECT_TRUE(SameBits(axis, c.axis));
        EXPECT_TRUE(SameFloat(angle, c.angle));
    }

    const vec3 unit = vec3Normalize(vec3{1, -2, 2});
    for (float angle : {0.5f, 3.0f, 4.5f, 6.0f}) {
        vec3 axis;
        float got;
        QuaternionToAxisAngle(QuaternionFromAxisAngle(vec3{1, -2, 2}, angle), &axis, &got);
        EXPECT_NEAR(got, angle, 2e-6f);
        EXPECT_TRUE(Near(axis, unit, 2e-5f)) << "angle " << angle;
    }
}

TEST(QuaternionEuler, FromEulerMatchesRotateZYX)
{
    const vec3 angles[] = {{0.3f, 0.2f, -0.5f}, {-1.0f, 0.7f, 2.5f}, {2.0f, -1.2f, 0.4f}};
    for (vec3 a : angles)
        EXPECT_TRUE(
            Near(QuaternionTomat4(QuaternionFromEuler(a.x, a.y, a.z)), mat4RotateZYX(a), 2e-6f));
}

TEST(QuaternionEuler, ToEulerInvertsFromEuler)
{
    const vec3 angles[] = {
        {0.3f, 0.2f, -0.5f}, {-1.0f, 0.7f, 2.5f}, {0, 0, 0}, {3.0f, -1.5f, -3.0f}};
    for (vec3 a : angles)
        EXPECT_TRUE(Near(QuaternionToEuler(QuaternionFromEuler(a.x, a.y, a.z)), a, 1e-5f));
}

TEST(QuaternionEuler, ToEulerClampsYawAtGimbalLock)
{
    // y0 = 2 * 0.8 * 0.8 > 1 is clamped to 1: yaw asin(1); pitch and roll
    // atan2(+0, negative), both the float nearest pi.
    EXPECT_TRUE(SameBits(QuaternionToEuler(Quaternion{0, 0.8f, 0, 0.8f}), vec3{kPi, kHalfPi, kPi}));
    vec3 down = QuaternionToEuler(Quaternion{0, -0.8f, 0, 0.8f});
    EXPECT_EQ(Bits(down.y), Bits(-kHalfPi));
}

TEST(QuaternionTransform, MultipliesAsFourVector)
{
    // Rows (1 2 3 4), (5 6 7 8), (9 10 11 12), (13 14 15 16) times
    // (1, -1, 2, 0.5).
    mat4 m = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_TRUE(
        SameBits(QuaternionTransform(Quaternion{1, -1, 2, 0.5f}, m), Quaternion{7, 17, 27, 37}));
}

TEST(QuaternionEquals, AcceptsNegationAndSharedTolerance)
{
    const Quaternion q = {0.5f, -0.25f, 0.75f, 0.3f};
    const Quaternion neg = {-0.5f, 0.25f, -0.75f, -0.3f};
    EXPECT_EQ(QuaternionEquals(q, q), 1);
    EXPECT_EQ(QuaternionEquals(q, neg), 1);
    EXPECT_EQ(QuaternionEquals(neg, q), 1);
    // Neither equal nor negated: one lane with the other sign.
    EXPECT_EQ(QuaternionEquals(q, Quaternion{0.5f, 0.25f, 0.75f, 0.3f}), 0);
    // Tolerance relative to the larger magnitude, at least 1e-6.
    EXPECT_EQ(QuaternionEquals(Quaternion{1000, 0, 0, 0}, Quaternion{1000.0005f, 0, 0, 0}), 1);
    EXPECT_EQ(QuaternionEquals(Quaternion{1000, 0, 0, 0}, Quaternion{-1000.0005f, 0, 0, 0}), 1);
    // An infinite lane matches no finite value, directly or negated.
    EXPECT_EQ(QuaternionEquals(Quaternion{kInf, 0, 0, 1}, Quaternion{1, 0, 0, 1}), 0);
    EXPECT_EQ(QuaternionEquals(Quaternion{kInf, 0, 0, 1}, Quaternion{-1, 0, 0, -1}), 0);
    for (int lane = 0; lane < 4; ++lane) {
        float off[4] = {0.5f, -0.25f, 0.75f, 0.3f};
        off[lane] += 3e-6f;
        Quaternion o = {off[0], off[1], off[2], off[3]};
        EXPECT_EQ(QuaternionEquals(q, o), 0) << "lane " << lane;
        off[lane] = kNaN;
        EXPECT_EQ(QuaternionEquals(q, Quaternion{off[0], off[1], off[2], off[3]}), 0)
            << "lane " << lane;
    }
}
