#pragma once

// GLSL sources of the OpenGL renderer (3.3 core).
namespace engine::glsl {

inline constexpr const char* version = "#version 330 core\n";
// The fragment program comes in variants, one per feature set: a software renderer pays for
// every instruction of a branch not taken, so features a draw does not use are compiled out.
// Sprites cut out their transparent pixels; opaque meshes must not discard, or the depth test
// can no longer run before shading.
inline constexpr const char* cutout = "#define CUTOUT\n";
inline constexpr const char* textured = "#define TEXTURED\n";
inline constexpr const char* shadowed = "#define SHADOWED\n";

// Lighting and fog are worked out per vertex and only the shadow and texture per pixel: on a
// software renderer the cost of a frame is the cost of its pixels, and each value handed from
// vertex to pixel is interpolated at every pixel. The models are low-poly with flat faces, where
// per-vertex light is exact; large surfaces carry enough vertices for the fog. So the vertex
// folds colour, light and fog into what the pixel needs: colour = texel * vLit + vFogAdd, where
// vLit is the lit, fogged colour and vFogAdd the fog's share; a shadowed pixel takes away its
// part of the direct light (vShade).
inline constexpr const char* meshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform bool uFog;
uniform bool uUnlit;
uniform vec4 uUvRect;
out vec2 vUv;
out vec4 vLit;
out vec3 vFogAdd;
out vec3 vShade;
out vec4 vLight;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // For rotation times scale, M * (n / scale^2) is the inverse-transpose normal up to length.
    mat3 m = mat3(model);
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vec3 n = normalize(m * (aNormal / max(s2, vec3(1e-8))));
    float ndl = max(dot(n, uToLight), 0.0);
    vec3 ambient = uUnlit ? vec3(1.0) : mix(uGroundAmbient, uAmbient, n.y * 0.5 + 0.5);
    vec3 diffuse = uUnlit ? vec3(0.0) : uLightColor * ndl;
    vLight = uLightViewProj * world;
    // Surfaces at a grazing angle to the light need more depth bias against acne.
    vLight.z -= (0.003 + 0.006 * (1.0 - ndl)) * vLight.w;
    float fog = uFog ? clamp((distance(world.xyz, uCameraPosition) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0) : 0.0;
    vLit = vec4(iColor.rgb * (ambient + diffuse) * (1.0 - fog), iColor.a);
    vShade = iColor.rgb * diffuse * (1.0 - fog);
    vFogAdd = uFogColor * fog;
    vUv = uUvRect.xy + aUv * uUvRect.zw;
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* meshFragment = R"(
in vec2 vUv;
in vec4 vLit;
in vec3 vFogAdd;
in vec3 vShade;
in vec4 vLight;
uniform float uShadowStrength;
uniform sampler2DShadow uShadowMap;
uniform sampler2D uTexture;
out vec4 fragColor;

void main() {
#ifdef TEXTURED
    vec4 texel = texture(uTexture, vUv);
#else
    const vec4 texel = vec4(1.0);
#endif
#ifdef CUTOUT
    if (vLit.a * texel.a < 0.02) discard;
#endif
    vec3 lit = vLit.rgb;
#ifdef SHADOWED
    // The light's projection is orthographic (w = 1), and outside the map the border reads as lit.
    // One filtered tap compares 2 x 2 texels: soft enough edges at a quarter of the cost of four.
    lit -= vShade * (uShadowStrength * (1.0 - texture(uShadowMap, vLight.xyz * 0.5 + 0.5)));
#endif
    fragColor = vec4(texel.rgb * lit + vFogAdd, vLit.a * texel.a);
}
)";

inline constexpr const char* shadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* shadowFragment = R"(#version 330 core
void main() {}
)";

// The sky is a grid over the screen coloured per vertex: the gradient is smooth enough at that
// density, and each pixel then costs no more than a flat fill.
inline constexpr int skyGrid = 12;
inline constexpr const char* skyVertex = R"(#version 330 core
uniform mat4 uInverseViewProj;
uniform vec3 uCameraPosition;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
const int grid = 12;
out vec3 vColor;
void main() {
    int cell = gl_VertexID / 6, corner = gl_VertexID % 6;
    ivec2 offsets[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(1, 1), ivec2(0, 0), ivec2(1, 1), ivec2(0, 1));
    ivec2 at = ivec2(cell % grid, cell / grid) + offsets[corner];
    vec2 p = vec2(at) / float(grid) * 2.0 - 1.0;
    vec4 far = uInverseViewProj * vec4(p, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPosition);
    vColor = dir.y >= 0.0 ? mix(uHorizon, uTop, sqrt(dir.y)) : mix(uHorizon, uGround, clamp(-dir.y * 6.0, 0.0, 1.0));
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* skyFragment = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// Quads in world space made on the CPU: contact shadows and world-space text.
inline constexpr const char* worldQuadVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// uv runs -1…1 across the shadow, a rounded rectangle (boxes, vehicles and people all have
// roughly rectangular footprints): dark over the footprint, fading out just beyond it. The alpha
// says how much of the ground's light it takes away.
inline constexpr const char* blobFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    vec2 q = vUv * vUv;
    float fall = 1.0 - smoothstep(0.55, 1.0, sqrt(sqrt(dot(q, q))));
    fragColor = vec4(0.0, 0.0, 0.0, vColor.a * fall);
}
)";

// Glyph coverage from the atlas' alpha; a negative u marks a solid quad (a text's background).
inline constexpr const char* worldTextFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    float coverage = vUv.x < 0.0 ? 1.0 : texture(uTexture, vUv).a;
    if (coverage * vColor.a < 0.01) discard;
    fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

inline constexpr const char* uiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* uiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

}  // namespace engine::glsl
