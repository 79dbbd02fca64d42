/*
 * Builds rays, planes and axis-aligned boxes and answers distance, overlap and nearest-point
 * queries on them. Boxes are kept as centre and half size, so overlap tests compare centre
 * distances with extents. Ray queries return a distance along the ray's direction, or nothing on a
 * miss. For culling, `calculateFrustumPlanes` extracts six planes that `testPlanesAABB` checks a
 * box against.
 */
#include "engine/math/Geometry.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace engine {

// A zero-length direction becomes +z, which avoids dividing by zero.
Ray::Ray(const glm::vec3& o, const glm::vec3& d) : origin(o) {
    const float len = glm::length(d);
    direction = len > 0.0f ? d / len : glm::vec3(0.0f, 0.0f, 1.0f);
}

Plane::Plane(const glm::vec3& n, const glm::vec3& point) : normal(glm::normalize(n)) {
    distance = -glm::dot(normal, point);
}

std::optional<float> Plane::raycast(const Ray& ray) const {
    const float denom = glm::dot(ray.direction, normal);
    if (std::abs(denom) < 1e-8f) {
        return std::nullopt;
    }
    // With the origin 4 above the plane and the ray pointing straight down, denom is -1 and t is
    // 4; a negative t puts the plane behind the origin.
    const float t = -getDistanceToPoint(ray.origin) / denom;
    if (t < 0.0f) {
        return std::nullopt;
    }
    return t;
}

Bounds Bounds::fromMinMax(const glm::vec3& min, const glm::vec3& max) {
    return Bounds((min + max) * 0.5f, max - min);
}

// A default box is a point at the origin, so growing one also takes in the origin.
void Bounds::encapsulate(const glm::vec3& p) {
    *this = fromMinMax(glm::min(min(), p), glm::max(max(), p));
}

void Bounds::encapsulate(const Bounds& b) {
    *this = fromMinMax(glm::min(min(), b.min()), glm::max(max(), b.max()));
}

bool Bounds::contains(const glm::vec3& p) const {
    const glm::vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

bool Bounds::intersects(const Bounds& b) const {
    const glm::vec3 d = glm::abs(b.center - center);
    const glm::vec3 e = extents + b.extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

std::optional<float> Bounds::intersectRay(const Ray& ray) const {
    float tmin = 0.0f;
    float tmax = std::numeric_limits<float>::max();
    const glm::vec3 lo = min();
    const glm::vec3 hi = max();
    for (int i = 0; i < 3; ++i) {
        // Parallel to this slab, the ray would divide by nearly zero; it only has to start between
        // the two faces.
        if (std::abs(ray.direction[i]) < 1e-12f) {
            if (ray.origin[i] < lo[i] || ray.origin[i] > hi[i]) {
                return std::nullopt;
            }
            continue;
        }
        const float inv = 1.0f / ray.direction[i];
        float t0 = (lo[i] - ray.origin[i]) * inv;
        float t1 = (hi[i] - ray.origin[i]) * inv;
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        // Keeps the overlap of the slab intervals. A ray from 0 along +x meets a box spanning 1 to
        // 3 on x at 1. `tmin` starts at 0, so a box behind the origin misses.
        tmin = std::max(tmin, t0);
        tmax = std::min(tmax, t1);
        if (tmin > tmax) {
            return std::nullopt;
        }
    }
    return tmin;
}

Bounds Bounds::transformed(const glm::mat4& m) const {
    const glm::vec3 c = glm::vec3(m * glm::vec4(center, 1.0f));
    glm::vec3 e(0.0f);
    for (int col = 0; col < 3; ++col) {
        // Absolute values add up the reach of each box axis: extents of 1 turned 45 degrees about
        // z give about 1.41 in x and y.
        e += glm::abs(glm::vec3(m[col])) * extents[col];
    }
    return Bounds(c, e * 2.0f);
}

FrustumPlanes calculateFrustumPlanes(const glm::mat4& vp) {
    // Rows of the matrix (element (row r, column c) is vp[c][r]).
    auto row = [&](int r) { return glm::vec4(vp[0][r], vp[1][r], vp[2][r], vp[3][r]); };
    const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // -w <= x is the same as dot(r3 + r0, p) >= 0, and the other five follow likewise, in the
    // order `FrustumPlanes` promises.
    const std::array<glm::vec4, 6> raw{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    FrustumPlanes planes;
    for (size_t i = 0; i < raw.size(); ++i) {
        const glm::vec3 n(raw[i]);
        const float len = glm::length(n);
        // Dividing normal and offset by the same length leaves the plane in place and makes its
        // distances true lengths.
        planes[i] = Plane(n / len, raw[i].w / len);
    }
    return planes;
}

bool testPlanesAABB(const FrustumPlanes& planes, const Bounds& bounds) {
    for (const auto& p : planes) {
        // The box corner furthest along the plane normal.
        const float r = glm::dot(bounds.extents, glm::abs(p.normal));
        // A centre 3 behind a plane with r = 2 gives -1 and is rejected. Passing is conservative:
        // a box just outside a frustum corner can still pass.
        if (p.getDistanceToPoint(bounds.center) + r < 0.0f) {
            return false;
        }
    }
    return true;
}

glm::vec3 closestPointOnSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    // Clamping t keeps the point between the ends; a zero-length segment yields `a`.
    const float t = lengthSquared > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

glm::vec3 closestPointOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b,
                                 const glm::vec3& c) {
    const glm::vec3 ab = b - a;
    const glm::vec3 ac = c - a;
    if (glm::length(glm::cross(ab, ac)) <= 1e-12f) {
        const glm::vec3 candidates[] = {closestPointOnSegment(p, a, b), closestPointOnSegment(p, b, c),
                                        closestPointOnSegment(p, c, a)};
        return *std::min_element(
            std::begin(candidates), std::end(candidates),
            [&p](const auto& x, const auto& y) { return glm::distance(p, x) < glm::distance(p, y); });
    }
    // d1 to d6 project p, seen from each corner, on ab and ac. Each edge is tested after both its
    // corners, and what remains is the interior.
    const glm::vec3 ap = p - a;
    const float d1 = glm::dot(ab, ap);
    const float d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        return a;
    }
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp);
    const float d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) {
        return b;
    }
    // vc is the unnormalised weight of c; when it is not positive, p projects on or beyond edge
    // ab. With d1 = 0.5 and d3 = -0.5 the result is the midpoint of ab.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        return a + ab * (d1 / (d1 - d3));
    }
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp);
    const float d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) {
        return c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        return a + ac * (d2 / (d2 - d6));
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    const float denominator = 1.0f / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

} // namespace engine
