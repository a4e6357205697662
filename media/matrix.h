// Matrix helpers in the row-vector convention (a point p becomes p x M), with the classic
// fixed-function formulas: translation, rotations about X, Y and Z, scaling, products,
// a right-handed look-at view and a right-handed orthographic projection. All arithmetic is
// single precision.
#pragma once

#include "platform/types.h"

namespace Orvane {

Matrix4 Matrix_Identity();
// m[3][0..2] = (x, y, z).
Matrix4 Matrix_Translation(float x, float y, float z);
// Rotations by `angle` radians; positive angles turn Y toward Z, Z toward X, X toward Y.
Matrix4 Matrix_Rotation_X(float angle);
Matrix4 Matrix_Rotation_Y(float angle);
Matrix4 Matrix_Rotation_Z(float angle);
Matrix4 Matrix_Scaling(float x, float y, float z);
// a x b: a point transformed by the result is transformed by a first, then by b.
Matrix4 Matrix_Multiply(const Matrix4& a, const Matrix4& b);
// View looking from `eye` toward `at`, right-handed (the viewer looks along -z of the view).
Matrix4 Matrix_Look_At_RH(const Vector3& eye, const Vector3& at, const Vector3& up);
// Orthographic projection of a width x height box centred on the view axis, right-handed,
// depth 0 at z_near and 1 at z_far.
Matrix4 Matrix_Ortho_RH(float width, float height, float z_near, float z_far);
// The point (p, 1) x m, without the division by w (w is 1 for every affine matrix).
Vector3 Transform_Point(const Vector3& p, const Matrix4& m);

}  // namespace Orvane
