/*
 * Builds 4 x 4 transforms, multiplies them and applies them to points. Each builder starts from a
 * default Matrix4, the same value Matrix_Identity returns, and overwrites just the entries its
 * transform needs. The look-at view is assembled from the small vector helpers, and its result can
 * be chained with others through Matrix_Multiply.
 */
#include "media/matrix.h"

#include <cmath>

namespace Orvane {

namespace {

Vector3 Subtract(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector stays zero rather than becoming NaN.
Vector3 Normalise(const Vector3& v) {
    const float length = std::sqrt(Dot(v, v));
    if (length == 0.0f) return Vector3{0.0f, 0.0f, 0.0f};
    return Vector3{v.x / length, v.y / length, v.z / length};
}

}  // namespace

Matrix4 Matrix_Identity() { return Matrix4{}; }

Matrix4 Matrix_Translation(float x, float y, float z) {
    Matrix4 m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

Matrix4 Matrix_Rotation_X(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix4 m;
    m.m[1][1] = c;
    m.m[1][2] = s;
    m.m[2][1] = -s;
    m.m[2][2] = c;
    return m;
}

Matrix4 Matrix_Rotation_Y(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix4 m;
    m.m[0][0] = c;
    // Turning Z toward X puts the minus sign above the diagonal, opposite to the X and Z
    // rotations: after a quarter turn (0, 0, 1) becomes about (1, 0, 0).
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

Matrix4 Matrix_Rotation_Z(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix4 m;
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
    return m;
}

Matrix4 Matrix_Scaling(float x, float y, float z) {
    Matrix4 m;
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

Matrix4 Matrix_Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                          a.m[i][3] * b.m[3][j];
        }
    }
    return out;
}

Matrix4 Matrix_Look_At_RH(const Vector3& eye, const Vector3& at, const Vector3& up) {
    // The z axis points from the target back to the eye, so what lies ahead gets a negative view
    // z. `up` must not be parallel to it: the cross product would be zero, and the x and y axes
    // with it.
    const Vector3 z_axis = Normalise(Subtract(eye, at));
    const Vector3 x_axis = Normalise(Cross(up, z_axis));
    const Vector3 y_axis = Cross(z_axis, x_axis);
    Matrix4 m;
    m.m[0][0] = x_axis.x;
    m.m[0][1] = y_axis.x;
    m.m[0][2] = z_axis.x;
    m.m[1][0] = x_axis.y;
    m.m[1][1] = y_axis.y;
    m.m[1][2] = z_axis.y;
    m.m[2][0] = x_axis.z;
    m.m[2][1] = y_axis.z;
    m.m[2][2] = z_axis.z;
    // Row 3 cancels the eye's own projection on each axis, which puts the eye at the view's
    // origin.
    m.m[3][0] = -Dot(x_axis, eye);
    m.m[3][1] = -Dot(y_axis, eye);
    m.m[3][2] = -Dot(z_axis, eye);
    return m;
}

Matrix4 Matrix_Ortho_RH(float width, float height, float z_near, float z_far) {
    Matrix4 m;
    m.m[0][0] = 2.0f / width;
    m.m[1][1] = 2.0f / height;
    // With z_near 1 and z_far 5 both depth entries are -0.25: view z -1 gives 0.25 - 0.25 = 0, and
    // view z -5 gives 1.25 - 0.25 = 1.
    m.m[2][2] = 1.0f / (z_near - z_far);
    m.m[3][2] = z_near / (z_near - z_far);
    return m;
}

Vector3 Transform_Point(const Vector3& p, const Matrix4& m) {
    return Vector3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                   p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                   p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

}  // namespace Orvane
