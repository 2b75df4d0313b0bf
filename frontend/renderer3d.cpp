#include "frontend/renderer3d.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "frontend/mesh_builder.h"
#include "frontend/scene_draw_list.h"
#include "platform/base/log.h"

namespace {
constexpr int kMaxLights = 16;

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aEmission;
layout(location = 8) in vec4 aParams;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
out vec3 vEmission;
out vec4 vShadow;
out vec3 vLocal;
out vec3 vSize;
flat out vec3 vLocalNormal;
flat out vec2 vParams;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vSize = vec3(length(aModel0.xyz), length(aModel1.xyz), length(aModel2.xyz));
    // Rotation times scale: the inverse transpose is the same rotation over the scale.
    vNormal = mat3(model) * (aNormal / (vSize * vSize));
    vColor = aColor;
    vEmission = aEmission.rgb;
    vShadow = uLightViewProj * world;
    vLocal = aPos * vSize;
    vLocalNormal = aNormal;
    vParams = aParams.xy;
    gl_Position = uViewProj * world;
}
)";

// The sky's colour along a direction, shared by the backdrop and the fog so far walls melt into it.
constexpr const char* kSkyFunction = R"(
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uNight;
vec3 SkyColor(vec3 d, bool withSun) {
    float h = d.y;
    vec3 c = mix(uHorizon, uZenith, pow(clamp(h, 0.0, 1.0), 0.55));
    c = mix(c, uHorizon * 0.8, clamp(-h * 4.0, 0.0, 1.0));
    float toward = max(dot(d, uSunDir), 0.0);
    c += uSunColor * pow(toward, 6.0) * 0.18 * (1.0 - uNight);
    if (withSun) c += mix(vec3(1.0, 0.95, 0.85) * 6.0, vec3(0.8, 0.85, 1.0), uNight) * smoothstep(0.9993, 0.9997, toward);
    return c;
}
)";

constexpr const char* kFragmentMain = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
in vec3 vEmission;
in vec4 vShadow;
in vec3 vLocal;
in vec3 vSize;
flat in vec3 vLocalNormal;
flat in vec2 vParams;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPos;
uniform vec2 uFog;
uniform sampler2DShadow uShadowMap;
uniform int uShadowTaps;
uniform float uShadowTexel;
uniform int uLightCount;
uniform vec4 uLightPos[16];
uniform vec4 uLightDir[16];
uniform vec3 uLightColor[16];
out vec4 fragColor;

float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

float Shadow(vec3 n) {
    if (uShadowTaps == 0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    vec2 edge = min(p.xy, 1.0 - p.xy);
    if (edge.x < 0.0 || edge.y < 0.0 || p.z > 1.0) return 1.0;
    float bias = uShadowTexel * (0.6 + 1.5 * (1.0 - abs(dot(n, uSunDir))));
    float sum = 0.0;
    float half_ = float(uShadowTaps - 1) * 0.5;
    for (int x = 0; x < uShadowTaps; ++x)
        for (int y = 0; y < uShadowTaps; ++y)
            sum += texture(uShadowMap, vec3(p.xy + (vec2(x, y) - half_) * uShadowTexel * 1.2, p.z - bias));
    // Faded out towards the map's edge, so its end is not a line across the street.
    float fade = smoothstep(0.0, 0.08, min(edge.x, edge.y));
    return mix(1.0, sum / float(uShadowTaps * uShadowTaps), fade);
}

// Floors of windows over a ground floor of shops, on the walls of a building's box.
void Facade(vec3 n, float seed, inout vec3 albedo, inout vec3 glow, inout float shine) {
    if (abs(vLocalNormal.y) > 0.5) {
        albedo *= 0.55;  // the roof
        return;
    }
    bool alongX = abs(vLocalNormal.z) > 0.5;
    float width = alongX ? vSize.x : vSize.z;
    float u = (alongX ? vLocal.x : vLocal.z) + width * 0.5;
    float h = vLocal.y + vSize.y * 0.5;
    float fw = max(fwidth(u), fwidth(h));
    float bayWanted = mix(2.4, 3.8, fract(seed * 7.31));
    float bays = max(1.0, floor((width - 1.0) / bayWanted));
    float bay = (width - 1.0) / bays;
    float cellU = (u - 0.5) / bay;
    float inBay = fract(cellU);
    float faceSeed = seed + (alongX ? vLocalNormal.z : vLocalNormal.x * 2.0) * 0.13;
    float detail = 1.0 - smoothstep(0.35, 0.9, fw);  // far away the pattern would only shimmer
    if (cellU < 0.0 || cellU >= bays) return;
    if (h < 4.0) {
        // Shop windows and a coloured fascia over them.
        float shopGlass = step(0.08, inBay) * step(inBay, 0.92) * step(0.35, h) * step(h, 2.9);
        vec3 fascia = vec3(0.5 + 0.5 * sin(faceSeed * 40.0 + floor(cellU * 0.5) * 2.0 + vec3(0.0, 2.1, 4.2)));
        if (h > 3.05 && h < 3.75) albedo = mix(albedo, fascia * 0.8, detail);
        if (shopGlass > 0.5) {
            albedo = mix(albedo, vec3(0.1, 0.13, 0.16), detail);
            shine = detail;
            glow += vec3(1.0, 0.85, 0.6) * 0.55 * uNight * step(0.3, Hash(vec2(floor(cellU), faceSeed))) * detail;
        }
        return;
    }
    if (h > vSize.y - 0.9) return;  // the parapet
    float floorH = 3.2;
    float level = floor((h - 4.0) / floorH);
    float inFloor = fract((h - 4.0) / floorH);
    float ribbon = step(0.75, fract(seed * 3.7));  // some buildings have bands of glass instead of windows
    float wu = ribbon > 0.5 ? 0.02 : mix(0.18, 0.3, fract(seed * 5.3));
    float win = step(wu, inBay) * step(inBay, 1.0 - wu) * step(0.28, inFloor) * step(inFloor, 0.8);
    float sill = step(0.2, inFloor) * step(inFloor, 0.28) * step(wu - 0.03, inBay) * step(inBay, 1.03 - wu);
    albedo *= mix(1.0, 0.82, sill * detail);
    if (win > 0.5) {
        vec2 cell = vec2(floor(cellU), level);
        float lit = step(Hash(cell + faceSeed * 17.0), 0.38);
        vec3 warm = mix(vec3(1.0, 0.78, 0.45), vec3(0.75, 0.85, 1.0), step(0.7, Hash(cell.yx + seed)));
        albedo = mix(albedo, vec3(0.12, 0.15, 0.2), detail);
        shine = detail;
        glow += warm * 0.75 * lit * uNight * detail;
    }
    // Far walls keep the windows' average, not the bare wall.
    albedo = mix(albedo, albedo * 0.7, (1.0 - detail) * 0.5);
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 albedo = vColor.rgb;
    vec3 glow = vEmission;
    float shine = 0.0;
    int surface = int(vParams.x + 0.5);
    if (surface == 1) Facade(n, vParams.y, albedo, glow, shine);
    if (surface == 2) {
        // Paving slabs: thin joints every 1.5 m, slabs a touch apart in shade.
        vec2 slab = vWorld.xz / 1.5;
        vec2 f = abs(fract(slab) - 0.5);
        float joint = step(0.46, max(f.x, f.y));
        albedo *= (0.94 + 0.08 * Hash(floor(slab))) * (1.0 - joint * 0.18 * (1.0 - smoothstep(0.0, 0.6, fwidth(slab.x))));
    }
    if (surface == 3) shine = 1.0;

    float sun = max(dot(n, uSunDir), 0.0) * Shadow(n);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    // Ambient occlusion stand-in: walls darken towards the ground and undersides get less sky.
    float occlusion = abs(n.y) < 0.7 ? mix(0.62, 1.0, smoothstep(0.0, 2.2, vWorld.y)) : 1.0;
    occlusion *= n.y < -0.5 ? 0.7 : 1.0;
    vec3 lit = albedo * (ambient * occlusion + uSunColor * sun);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 toLight = uLightPos[i].xyz - vWorld;
        float d = length(toLight);
        if (d > uLightPos[i].w) continue;
        toLight /= d;
        float fade = 1.0 - d / uLightPos[i].w;
        float spot = uLightDir[i].w > -0.5 ? smoothstep(uLightDir[i].w, uLightDir[i].w + 0.12, dot(-toLight, uLightDir[i].xyz)) : 1.0;
        lit += albedo * uLightColor[i] * (fade * fade * spot * (0.25 + 0.75 * max(dot(n, toLight), 0.0)));
    }
    vec3 eye = normalize(vWorld - uCameraPos);
    if (shine > 0.0) {
        // Glass: the sky mirrored, stronger at grazing angles.
        vec3 r = reflect(eye, n);
        float fresnel = 0.25 + 0.75 * pow(1.0 - max(dot(-eye, n), 0.0), 3.0);
        lit = mix(lit, SkyColor(r, false) * (0.55 + 0.45 * sun), fresnel * 0.6 * shine);
        lit += uSunColor * pow(max(dot(r, uSunDir), 0.0), 80.0) * sun * shine;
    }
    lit += glow;
    float fog = clamp((length(vWorld - uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    if (fog > 0.0) lit = mix(lit, SkyColor(eye, false), fog * fog);
    fragColor = vec4(lit, vColor.a);
}
)";

constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

constexpr const char* kSkyFragmentMain = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProj;
out vec4 fragColor;
void main() {
    vec4 a = uInverseViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = SkyColor(d, true);
    // Stars at night: a few cells of the direction grid lit.
    vec3 cell = floor(d * 220.0);
    float star = step(0.9985, fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453));
    c += vec3(star) * uNight * smoothstep(0.05, 0.3, d.y) * 0.8;
    fragColor = vec4(c, 1.0);
}
)";

constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPos, 1.0)); }
)";

constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

constexpr float kBackdrop[3] = {0.08f, 0.1f, 0.16f};  // loading screens and the menu

struct Instance {
    float model[16];
    float color[4];
    float emission[4];
    float params[4];
};

GLuint Compile(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        Log::Error(std::string("Renderer: shader did not compile: ") + info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(const std::string& vertex, const std::string& fragment) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetProgramInfoLog(program, sizeof info, nullptr, info);
        Log::Error(std::string("Renderer: a shader program did not link: ") + info);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// The inverse of a general 4x4 matrix (cofactors); the sky pass turns screen corners back into directions.
Mat4 Inverse(const Mat4& a) {
    const std::array<float, 16>& m = a.m;
    std::array<float, 16> inv{};
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    Mat4 r;
    if (std::fabs(det) < 1e-12f) return Mat4::Identity();
    for (size_t i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

void SetColor(GLint location, const Color& c) { glUniform3f(location, c.r, c.g, c.b); }
}  // namespace

struct Renderer3D::Impl {
    GLuint program = 0, skyProgram = 0, depthProgram = 0;
    GLuint skyVao = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    int shadowSize = 0;
    struct Mesh {
        GLuint vao = 0, vertices = 0, indices = 0, instances = 0;
        GLsizei count = 0;  ///< indices
        GLsizeiptr capacity = 0;
    };
    std::array<Mesh, static_cast<size_t>(MeshKind::Count)> meshes{};
    std::array<std::vector<Instance>, static_cast<size_t>(MeshKind::Count)> batches;
    std::vector<const LightSource*> nearest;
    GLint viewProj = -1, lightViewProj = -1, sunDir = -1, sunColor = -1, skyAmbient = -1, groundAmbient = -1,
          zenith = -1, horizon = -1, night = -1, cameraPos = -1, fog = -1, shadowMap = -1, shadowTaps = -1,
          shadowTexel = -1, lightCount = -1, lightPos = -1, lightDir = -1, lightColor = -1;
    GLint skyInverse = -1, skyZenith = -1, skyHorizon = -1, skySunDir = -1, skySunColor = -1, skyNight = -1;
    GLint depthLightViewProj = -1;

    ~Impl() {
        for (Mesh& m : meshes) {
            if (m.vao) glDeleteVertexArrays(1, &m.vao);
            if (m.vertices) glDeleteBuffers(1, &m.vertices);
            if (m.indices) glDeleteBuffers(1, &m.indices);
            if (m.instances) glDeleteBuffers(1, &m.instances);
        }
        if (skyVao) glDeleteVertexArrays(1, &skyVao);
        ReleaseShadowMap();
        if (program) glDeleteProgram(program);
        if (skyProgram) glDeleteProgram(skyProgram);
        if (depthProgram) glDeleteProgram(depthProgram);
    }

    bool LinkAll() {
        const std::string header = "#version 330 core\n";
        program = Link(kVertexShader, header + kSkyFunction + kFragmentMain);
        skyProgram = Link(kSkyVertex, header + kSkyFunction + kSkyFragmentMain);
        depthProgram = Link(kDepthVertex, kDepthFragment);
        if (!program || !skyProgram || !depthProgram) return false;
        auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
        viewProj = at("uViewProj");
        lightViewProj = at("uLightViewProj");
        sunDir = at("uSunDir");
        sunColor = at("uSunColor");
        skyAmbient = at("uSkyAmbient");
        groundAmbient = at("uGroundAmbient");
        zenith = at("uZenith");
        horizon = at("uHorizon");
        night = at("uNight");
        cameraPos = at("uCameraPos");
        fog = at("uFog");
        shadowMap = at("uShadowMap");
        shadowTaps = at("uShadowTaps");
        shadowTexel = at("uShadowTexel");
        lightCount = at("uLightCount");
        lightPos = at("uLightPos");
        lightDir = at("uLightDir");
        lightColor = at("uLightColor");
        auto sky = [&](const char* name) { return glGetUniformLocation(skyProgram, name); };
        skyInverse = sky("uInverseViewProj");
        skyZenith = sky("uZenith");
        skyHorizon = sky("uHorizon");
        skySunDir = sky("uSunDir");
        skySunColor = sky("uSunColor");
        skyNight = sky("uNight");
        depthLightViewProj = glGetUniformLocation(depthProgram, "uLightViewProj");
        glGenVertexArrays(1, &skyVao);
        return true;
    }

    void Upload(MeshKind kind) {
        Mesh& m = meshes[static_cast<size_t>(kind)];
        // Few segments: a software rasteriser shades vertices on one thread.
        const std::vector<MeshVertex> corners = BuildMesh(kind, kind == MeshKind::Sphere ? 10 : 12);
        // Shared corners are stored once and indexed, so the vertex stage shades each one once.
        std::vector<MeshVertex> vertices;
        std::vector<GLushort> indices;
        std::map<std::array<float, 6>, GLushort> seen;
        for (const MeshVertex& v : corners) {
            const std::array<float, 6> key{v.px, v.py, v.pz, v.nx, v.ny, v.nz};
            auto [it, added] = seen.try_emplace(key, static_cast<GLushort>(vertices.size()));
            if (added) vertices.push_back(v);
            indices.push_back(it->second);
        }
        m.count = static_cast<GLsizei>(indices.size());
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &m.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(3 * sizeof(float)));
        glGenBuffers(1, &m.instances);
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        for (GLuint i = 0; i < 7; ++i) {
            glEnableVertexAttribArray(2 + i);
            glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(i * 4 * sizeof(float)));
            glVertexAttribDivisor(2 + i, 1);
        }
        glBindVertexArray(0);
    }

    void ReleaseShadowMap() {
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTexture) glDeleteTextures(1, &shadowTexture);
        shadowFbo = shadowTexture = 0;
        shadowSize = 0;
    }

    // Made, remade or dropped when the quality's map size changes.
    bool EnsureShadowMap(int size) {
        if (size == shadowSize) return shadowSize > 0;
        ReleaseShadowMap();
        if (size <= 0) return false;
        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (!complete) {
            Log::Warning("Renderer: the driver refused the shadow map; drawing without shadows");
            ReleaseShadowMap();
            shadowSize = size;  // not asked again at this size
            return false;
        }
        shadowSize = size;
        return true;
    }

    // Fills the batches from the parts: one instanced call per mesh kind, buffers kept between frames
    // (their storage is orphaned when it grows, so a pass drawn earlier in the frame keeps its data).
    void Batch(const std::vector<DrawPart>& parts, bool castersOnly = false) {
        for (auto& b : batches) b.clear();
        for (const DrawPart& p : parts) {
            if (castersOnly && !p.castsShadow) continue;
            Instance in;
            for (size_t i = 0; i < 16; ++i) in.model[i] = p.model.m[i];
            in.color[0] = p.color.r;
            in.color[1] = p.color.g;
            in.color[2] = p.color.b;
            in.color[3] = p.color.a;
            in.emission[0] = p.emission.r;
            in.emission[1] = p.emission.g;
            in.emission[2] = p.emission.b;
            in.emission[3] = 1.0f;
            in.params[0] = static_cast<float>(p.surface);
            in.params[1] = p.seed;
            in.params[2] = in.params[3] = 0.0f;
            batches[static_cast<size_t>(p.mesh)].push_back(in);
        }
        for (size_t k = 0; k < meshes.size(); ++k) {
            Mesh& m = meshes[k];
            if (batches[k].empty() || !m.vao) continue;
            const auto bytes = static_cast<GLsizeiptr>(batches[k].size() * sizeof(Instance));
            glBindBuffer(GL_ARRAY_BUFFER, m.instances);
            if (bytes > m.capacity) {
                m.capacity = bytes + bytes / 2;
                glBufferData(GL_ARRAY_BUFFER, m.capacity, nullptr, GL_STREAM_DRAW);
            }
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, batches[k].data());
        }
    }

    void DrawBatches() {
        for (size_t k = 0; k < meshes.size(); ++k) {
            if (batches[k].empty() || !meshes[k].vao) continue;
            glBindVertexArray(meshes[k].vao);
            glDrawElementsInstanced(GL_TRIANGLES, meshes[k].count, GL_UNSIGNED_SHORT, nullptr,
                                    static_cast<GLsizei>(batches[k].size()));
        }
        glBindVertexArray(0);
    }

    void DrawParts(const std::vector<DrawPart>& parts) {
        Batch(parts);
        DrawBatches();
    }

    // An orthographic box along the sun round the part of the view nearest the eye, moved in whole texels
    // so the shadows' edges do not crawl as the camera moves.
    Mat4 LightMatrix(const CameraView& view, const Vector3& toSun, float radius) const {
        Vector3 forward = view.rotation * Vector3::forward();
        forward.y = 0.0f;
        forward = forward.sqrMagnitude() > 1e-4f ? forward.normalized() : Vector3::forward();
        const Vector3 centre = view.position + forward * (radius * 0.6f);
        const Vector3 up = std::fabs(toSun.y) > 0.99f ? Vector3::forward() : Vector3::up();
        const Quaternion facing = Quaternion::LookRotation(-toSun, up);
        const Vector3 right = facing * Vector3::right(), upAxis = facing * Vector3::up();
        const float texel = 2.0f * radius / static_cast<float>(shadowSize);
        const float x = std::floor(Vector3::Dot(centre, right) / texel) * texel;
        const float y = std::floor(Vector3::Dot(centre, upAxis) / texel) * texel;
        const float along = Vector3::Dot(centre, toSun);
        const Vector3 snapped = right * x + upAxis * y + toSun * along;
        const float depth = 400.0f;
        return Mat4::Orthographic(radius, radius, 1.0f, depth) * Mat4::View(snapped + toSun * (depth * 0.5f), facing);
    }

    void ChooseLights(const std::vector<LightSource>& lights, const CameraView& view, int max) {
        nearest.clear();
        const Vector3 ahead = view.position + view.rotation * Vector3::forward() * 15.0f;
        for (const LightSource& l : lights) nearest.push_back(&l);
        const size_t keep = std::min(nearest.size(), static_cast<size_t>(std::clamp(max, 0, kMaxLights)));
        std::partial_sort(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(keep), nearest.end(),
                          [&](const LightSource* a, const LightSource* b) {
                              return (a->position - ahead).sqrMagnitude() < (b->position - ahead).sqrMagnitude();
                          });
        nearest.resize(keep);
    }
};

Renderer3D::Renderer3D() : impl_(std::make_unique<Impl>()) {}
Renderer3D::~Renderer3D() = default;

bool Renderer3D::Init() {
    if (!impl_->LinkAll()) return false;
    for (int k = 0; k < static_cast<int>(MeshKind::Count); ++k) impl_->Upload(static_cast<MeshKind>(k));
    return true;
}

void Renderer3D::Draw(const SceneDrawList& list, const CameraView& view, int width, int height,
                      const RenderSettings& settings) {
    glViewport(0, 0, width, height);
    if (!view.valid || !impl_->program || width <= 0 || height <= 0) {
        glClearColor(kBackdrop[0], kBackdrop[1], kBackdrop[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    Impl& g = *impl_;
    const RenderQuality quality = QualityFor(settings.quality);
    const SkyState sky = SkyAt(settings.hour);
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    const Mat4 vp = view.ViewProjection(aspect);

    // The shadow map: the opaque parts seen from the sun, their back faces pushed a little deeper.
    Mat4 lightVp = Mat4::Identity();
    const bool shadows = quality.shadowMapSize > 0 && sky.toSun.y > 0.05f && g.EnsureShadowMap(quality.shadowMapSize);
    if (shadows) {
        lightVp = g.LightMatrix(view, sky.toSun, quality.shadowRadius);
        glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
        glViewport(0, 0, g.shadowSize, g.shadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(g.depthProgram);
        glUniformMatrix4fv(g.depthLightViewProj, 1, GL_FALSE, lightVp.m.data());
        g.Batch(list.opaque, true);
        g.DrawBatches();
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
    }
    g.Batch(list.opaque);

    // The sky behind everything.
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(g.skyProgram);
    const Mat4 inverse = Inverse(vp);
    glUniformMatrix4fv(g.skyInverse, 1, GL_FALSE, inverse.m.data());
    SetColor(g.skyZenith, sky.zenith);
    SetColor(g.skyHorizon, sky.horizon);
    glUniform3f(g.skySunDir, sky.toSun.x, sky.toSun.y, sky.toSun.z);
    SetColor(g.skySunColor, sky.sunColor);
    glUniform1f(g.skyNight, sky.night);
    glBindVertexArray(g.skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);

    glUseProgram(g.program);
    glUniformMatrix4fv(g.viewProj, 1, GL_FALSE, vp.m.data());
    glUniformMatrix4fv(g.lightViewProj, 1, GL_FALSE, lightVp.m.data());
    glUniform3f(g.sunDir, sky.toSun.x, sky.toSun.y, sky.toSun.z);
    SetColor(g.sunColor, sky.sunColor);
    SetColor(g.skyAmbient, sky.skyAmbient);
    SetColor(g.groundAmbient, sky.groundAmbient);
    SetColor(g.zenith, sky.zenith);
    SetColor(g.horizon, sky.horizon);
    glUniform1f(g.night, sky.night);
    glUniform3f(g.cameraPos, view.position.x, view.position.y, view.position.z);
    const float far = std::min(quality.drawDistance, view.farPlane);
    glUniform2f(g.fog, far * 0.4f, far);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadows ? g.shadowTexture : 0);
    glUniform1i(g.shadowMap, 0);
    glUniform1i(g.shadowTaps, shadows ? quality.shadowTaps : 0);
    glUniform1f(g.shadowTexel, shadows ? 1.0f / static_cast<float>(g.shadowSize) : 0.0f);

    // At night the lamps nearest the view light the street; by day none.
    g.ChooseLights(list.lights, view, sky.night > 0.05f ? quality.maxLights : 0);
    std::array<float, kMaxLights * 4> pos{}, dir{};
    std::array<float, kMaxLights * 3> col{};
    for (size_t i = 0; i < g.nearest.size(); ++i) {
        const LightSource& l = *g.nearest[i];
        pos[i * 4 + 0] = l.position.x;
        pos[i * 4 + 1] = l.position.y;
        pos[i * 4 + 2] = l.position.z;
        pos[i * 4 + 3] = l.range;
        dir[i * 4 + 0] = l.direction.x;
        dir[i * 4 + 1] = l.direction.y;
        dir[i * 4 + 2] = l.direction.z;
        dir[i * 4 + 3] = l.cone;
        col[i * 3 + 0] = l.color.r * sky.night;
        col[i * 3 + 1] = l.color.g * sky.night;
        col[i * 3 + 2] = l.color.b * sky.night;
    }
    glUniform1i(g.lightCount, static_cast<GLint>(g.nearest.size()));
    glUniform4fv(g.lightPos, kMaxLights, pos.data());
    glUniform4fv(g.lightDir, kMaxLights, dir.data());
    glUniform3fv(g.lightColor, kMaxLights, col.data());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    g.DrawBatches();

    if (!list.outlines.empty()) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        g.DrawParts(list.outlines);
        glDisable(GL_CULL_FACE);
    }

    if (!list.transparent.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        g.DrawParts(list.transparent);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}
