// The shape of a strand or clump guide in world space (StrandShape in C++, which documents the meaning).
// Needs FurRecords.glsl and a block "sourceMesh" of MeshRecord sourceVertices[].

uniform mat4 localToWorldMatrix;
uniform mat4 objectRotationMatrix;
uniform float objectGlobalScale;
uniform float extraScale;
uniform float strandsWidthScale;

const float CARD_MESH_HEIGHT = 0.12;
const vec3 UP = vec3(0.0, 1.0, 0.0);

struct Shape {
    bool valid;
    vec3 scale; // strand-space scale times the placement scale; zero when erased
    vec3 root;
    mat3 basis; // strand space to world directions at the root
    vec3 surfaceNormal;
    vec3 bendSide;
    float bendAngle;
    float twistAngle;
};

vec3 normalizeOr(vec3 v, vec3 fallback) {
    const float lengthSquared = dot(v, v);
    return lengthSquared > 1e-12 ? v / sqrt(lengthSquared) : fallback;
}

vec3 perpendicularTo(vec3 n, vec3 t) {
    const vec3 projected = t - n * dot(n, t);
    if (dot(projected, projected) > 1e-12) {
        return normalize(projected);
    }
    const vec3 axis = abs(n.x) < 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 0.0, 1.0);
    return normalize(cross(axis, n));
}

float roundHalfAway(float x) {
    if (!(abs(x) < 8388608.0)) {
        return x;
    }
    const float whole = trunc(x);
    return abs(x - whole) >= 0.5 ? whole + sign(x) : whole;
}

Shape shapeOf(StrandRecord strand) {
    Shape s;
    s.valid = false;
    s.scale = vec3(0.0);
    s.root = vec3(0.0);
    s.basis = mat3(1.0);
    s.surfaceNormal = UP;
    s.bendSide = vec3(1.0, 0.0, 0.0);
    s.bendAngle = 0.0;
    s.twistAngle = 0.0;
    vec3 position = vec3(0.0);
    vec3 normal = vec3(0.0);
    vec3 tangent = vec3(0.0);
    for (int corner = 0; corner < 3; ++corner) {
        const float index = roundHalfAway(strand.triangles[corner]);
        if (!(index >= 0.0 && index < float(sourceVertices.length()))) {
            return s;
        }
        const MeshRecord vertex = sourceVertices[uint(index)];
        const float weight = strand.barycentricCoordinates[corner];
        position += v3(vertex.sourceVertex) * weight;
        normal += v3(vertex.sourceNormal) * weight;
        tangent += vec3(vertex.sourceTangent[0], vertex.sourceTangent[1], vertex.sourceTangent[2]) * weight;
    }
    s.valid = true;
    normal = normalizeOr(normal, UP);
    tangent = perpendicularTo(normal, tangent);
    const mat3 surface = mat3(tangent, normal, cross(tangent, normal));

    const mat4 groom = m4(strand.rootAndOrientationMatrix);
    const mat3 orientation = mat3(groom);
    const bool groomed = orientation != mat3(0.0);
    const vec3 root = position + surface * groom[3].xyz;
    s.root = (localToWorldMatrix * vec4(root, 1.0)).xyz;
    const mat3 worldSurface = mat3(objectRotationMatrix) * surface;
    s.basis = groomed ? worldSurface * orientation : worldSurface;
    s.surfaceNormal = worldSurface[1];

    const vec3 scale = vec3(strand.scaleMatrix[0], strand.scaleMatrix[5], strand.scaleMatrix[10]);
    const float widthScale = strandsWidthScale > 0.0 ? strandsWidthScale : 1.0;
    s.scale = scale.x > 0.0 ? scale * (objectGlobalScale * extraScale) * vec3(1.0, 1.0, widthScale) : vec3(0.0);
    if (groomed) {
        const vec3 side = vec3(strand.bend[0], 0.0, strand.bend[2]);
        if (dot(side, side) > 1e-12 && abs(strand.bend[3]) > 1e-6) {
            s.bendSide = normalize(side);
            s.bendAngle = strand.bend[3];
        }
        s.twistAngle = strand.twist[0];
    }
    return s;
}

bool visible(Shape s) { return s.scale.x > 0.0; }

// (cos, sin) of the angle, exactly (1, 0) for none.
vec2 turn(float angle) { return angle != 0.0 ? vec2(cos(angle), sin(angle)) : vec2(1.0, 0.0); }

vec3 pointAt(Shape s, float t, vec2 bend) {
    const float len = CARD_MESH_HEIGHT * s.scale.y;
    vec3 centre = UP * (len * t);
    if (s.bendAngle != 0.0) {
        const float radius = len / s.bendAngle;
        centre = (UP * bend.y + s.bendSide * (1.0 - bend.x)) * radius;
    }
    return s.root + s.basis * centre;
}

vec3 bent(Shape s, vec2 bend, vec3 planar) {
    const vec3 side = s.bendSide;
    const vec3 axis = vec3(side.z, 0.0, -side.x);
    return (side * bend.x - UP * bend.y) * dot(planar, side) + axis * dot(planar, axis);
}

mat3 basisAt(Shape s, vec2 bend, vec2 twist) {
    const mat3 row = mat3(bent(s, bend, vec3(twist.x, 0.0, -twist.y)), UP * bend.x + s.bendSide * bend.y,
                          bent(s, bend, vec3(twist.y, 0.0, twist.x)));
    return s.basis * row;
}

vec3 shapePoint(Shape s, float t) { return pointAt(s, t, turn(s.bendAngle * t)); }

void shapeRow(Shape s, float t, out vec3 centre, out mat3 basis) {
    const vec2 bend = turn(s.bendAngle * t);
    centre = pointAt(s, t, bend);
    basis = s.bendAngle == 0.0 && s.twistAngle == 0.0 ? s.basis : basisAt(s, bend, turn(s.twistAngle * t));
}

vec3 cardOffset(Shape s, mat3 basis, float x, float z) { return basis[0] * (x * s.scale.x) + basis[2] * (z * s.scale.z); }
