/*
 * Draws a scene list with instanced OpenGL calls. Draw works out the frame's sky, matrices and
 * lights, redraws the shadow map when due, then draws opaque parts, outlines, the sky and
 * see-through parts in that order. Each batched pass fills the shared batches and instance buffers
 * through Batch and must draw them before the next one refills them. Lit shaders are compiled on
 * first use, one per surface, shadow filter and lamp setting, and take the frame's uniforms once a
 * frame. Init must succeed, with a GL context current, before parts can be drawn.
 */
#include "frontend/renderer3d.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frontend/instance_batches.h"
#include "frontend/mesh_builder.h"
#include "frontend/scene_draw_list.h"
#include "frontend/view_culling.h"
#include "platform/base/log.h"

namespace {
// The light arrays in the fragment shader are sized with the literal 16, so the two must change
// together.
constexpr int kMaxLights = 16;

// Locations 2 to 8 are the seven vec4s of InstanceData in order, the first four being the model
// matrix's columns. The column lengths give the part's scale, which assumes no shear and no axis
// scaled to zero, as the normal is divided by its square. vLocal is in metres from the part's
// centre, so windows keep their size however much a box is stretched: a corner at 0.5 on an axis
// scaled by 12 becomes 6.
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

// Needs the defines from Variant and kSkyFunction in front of it. Shadow averages comparisons
// centred on the point: with 2 taps they lie 0.6 texels to either side. Facade fits whole bays
// between half-metre margins, so no window is cut at a corner: a 12 m wall at a wanted 3 m gets 3
// bays of 3.67 m. A lamp whose direction has a w of -0.5 or less shines all round; above that, w
// is the cosine where its cone begins. Fog is squared, so it starts gently and is complete at
// uFog.y.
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
uniform float uShadowTexel;
uniform int uLightCount;
uniform vec4 uLightPos[16];
uniform vec4 uLightDir[16];
uniform vec3 uLightColor[16];
out vec4 fragColor;

float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

float Shadow(vec3 n) {
#if SHADOW_TAPS == 0
    return 1.0;
#else
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    vec2 edge = min(p.xy, 1.0 - p.xy);
    if (edge.x < 0.0 || edge.y < 0.0 || p.z > 1.0) return 1.0;
    float bias = uShadowTexel * (0.6 + 1.5 * (1.0 - abs(dot(n, uSunDir))));
    float sum = 0.0;
    float half_ = float(SHADOW_TAPS - 1) * 0.5;
    for (int x = 0; x < SHADOW_TAPS; ++x)
        for (int y = 0; y < SHADOW_TAPS; ++y)
            sum += texture(uShadowMap, vec3(p.xy + (vec2(x, y) - half_) * uShadowTexel * 1.2, p.z - bias));
    // Faded out towards the map's edge, so its end is not a line across the street.
    float fade = smoothstep(0.0, 0.08, min(edge.x, edge.y));
    return mix(1.0, sum / float(SHADOW_TAPS * SHADOW_TAPS), fade);
#endif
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
            float shop = Hash(vec2(floor(cellU), faceSeed));
            vec3 light = mix(vec3(1.0, 0.8, 0.55), vec3(0.8, 0.9, 1.0), step(0.75, shop));
            glow += light * (0.2 + 0.25 * fract(shop * 7.0)) * uNight * step(0.45, shop) * detail;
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
    // Each surface is its own program: a software rasteriser runs both sides of every branch.
#if SURFACE == 1
    Facade(n, vParams.y, albedo, glow, shine);
#elif SURFACE == 2
    {
        // Paving slabs: thin joints every 1.5 m, slabs a touch apart in shade.
        vec2 slab = vWorld.xz / 1.5;
        vec2 f = abs(fract(slab) - 0.5);
        float joint = step(0.46, max(f.x, f.y));
        albedo *= (0.94 + 0.08 * Hash(floor(slab))) * (1.0 - joint * 0.18 * (1.0 - smoothstep(0.0, 0.6, fwidth(slab.x))));
    }
#elif SURFACE == 3
    shine = 1.0;
#endif

    float sun = max(dot(n, uSunDir), 0.0) * Shadow(n);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    // Ambient occlusion stand-in: walls darken towards the ground and undersides get less sky.
    float occlusion = abs(n.y) < 0.7 ? mix(0.62, 1.0, smoothstep(0.0, 2.2, vWorld.y)) : 1.0;
    occlusion *= n.y < -0.5 ? 0.7 : 1.0;
    vec3 lit = albedo * (ambient * occlusion + uSunColor * sun);
#if LIGHTS
    for (int i = 0; i < uLightCount; ++i) {
        vec3 toLight = uLightPos[i].xyz - vWorld;
        float d = length(toLight);
        if (d > uLightPos[i].w) continue;
        toLight /= d;
        float fade = 1.0 - d / uLightPos[i].w;
        float spot = uLightDir[i].w > -0.5 ? smoothstep(uLightDir[i].w, uLightDir[i].w + 0.12, dot(-toLight, uLightDir[i].xyz)) : 1.0;
        lit += albedo * uLightColor[i] * (fade * fade * spot * (0.25 + 0.75 * max(dot(n, toLight), 0.0)));
    }
#endif
    vec3 eye = normalize(vWorld - uCameraPos);
#if SURFACE == 1 || SURFACE == 3
    {
        // Glass: the sky mirrored, stronger at grazing angles.
        vec3 r = reflect(eye, n);
        float fresnel = 0.25 + 0.75 * pow(1.0 - max(dot(-eye, n), 0.0), 3.0);
        lit = mix(lit, SkyColor(r, false) * (0.55 + 0.45 * sun), fresnel * 0.6 * shine);
        lit += uSunColor * pow(max(dot(r, uSunDir), 0.0), 80.0) * sun * shine;
    }
#endif
    lit += glow;
    float fog = clamp((length(vWorld - uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    if (fog > 0.0) lit = mix(lit, SkyColor(eye, false), fog * fog);
    fragColor = vec4(lit, vColor.a);
}
)";

// One triangle with corners (-1, -1), (3, -1) and (-1, 3) covers the whole screen without a vertex
// buffer or a seam. Its z equals its w, so after the divide its depth is 1, the same as a cleared
// depth buffer.
constexpr const char* kSkyVertex = R"(#version 330 core
uniform vec3 uRayRight;    // the view's right axis times the half width of the view at unit depth
uniform vec3 uRayUp;
uniform vec3 uRayForward;
out vec3 vRay;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    // Linear in screen space, so interpolating it and normalising per pixel gives the exact direction.
    vRay = uRayForward + uRayRight * p.x + uRayUp * p.y;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane
}
)";

// The direction is cut into cells 1/220 wide and hashed; about 0.15 % of cells pass the threshold
// and hold a star. uNight removes them by day, and the height term fades them out near the
// horizon.
constexpr const char* kSkyFragmentMain = R"(
in vec3 vRay;
out vec4 fragColor;
void main() {
    vec3 d = normalize(vRay);
    vec3 c = SkyColor(d, true);
    // Stars at night: a few cells of the direction grid lit.
    vec3 cell = floor(d * 220.0);
    float star = step(0.9985, fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453));
    c += vec3(star) * uNight * smoothstep(0.05, 0.3, d.y) * 0.8;
    fragColor = vec4(c, 1.0);
}
)";

// Uses the same locations for position and model matrix as the lit shader, so the same vertex
// arrays feed both; normals and colours are left unread.
constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uLightViewProj;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPos, 1.0);
    gl_Position = uLightViewProj * world;
}
)";

constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

constexpr float kBackdrop[3] = {0.08f, 0.1f, 0.16f};  // loading screens and the menu

// Returns 0 after logging the driver's message when compiling fails; otherwise the caller owns the
// shader.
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

// Returns a program the caller owns, or 0 with the reason logged. Both shaders are compiled before
// either is checked, so errors in both reach the log.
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
    // The program keeps its attached shaders alive, so deleting them here only marks them to go
    // when the program goes.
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

void SetColor(GLint location, const Color& c) { glUniform3f(location, c.r, c.g, c.b); }
}  // namespace

// Owns the GL objects and the state carried between frames. Its destructor deletes GL objects, so
// the context must still be current then.
struct Renderer3D::Impl {
    static constexpr size_t kMeshes = static_cast<size_t>(MeshKind::Count);
    static constexpr size_t kSurfaces = 4;

    // One compiled variant of the lit shader: a surface, a shadow filter and whether lamps light it.
    struct Program {
        GLuint id = 0;
        // A uniform the shader compiler dropped from a variant has location -1, and GL ignores
        // writes to -1, so Use can set them all without checks.
        GLint viewProj = -1, lightViewProj = -1, sunDir = -1, sunColor = -1, skyAmbient = -1, groundAmbient = -1,
              zenith = -1, horizon = -1, night = -1, cameraPos = -1, fog = -1, shadowMap = -1, shadowTexel = -1,
              lightCount = -1, lightPos = -1, lightDir = -1, lightColor = -1;
        // Starts at 0 while Draw counts from 1, so a new variant receives its uniforms on first
        // use.
        std::uint64_t frame = 0;  ///< the frame whose uniforms it holds
    };
    // What every variant is told once a frame.
    struct FrameUniforms {
        Mat4 viewProj, lightViewProj;
        SkyState sky;
        Vector3 cameraPos;
        float fogStart = 0, fogEnd = 1, shadowTexel = 0;
        GLint lightCount = 0;
        // Packed as the shader's arrays expect: position and range, then direction and cone, take
        // four floats a light; colour takes three. The light at index 2 starts at element 8 in the
        // first two arrays and at 6 in the last.
        std::array<float, kMaxLights * 4> lightPos{}, lightDir{};
        std::array<float, kMaxLights * 3> lightColor{};
    };

    // Keyed as Variant computes it. An entry with id 0 records a variant that failed, and a map
    // keeps its entries in place, so Program pointers stay valid while others are added.
    std::map<int, Program> programs;
    GLuint skyProgram = 0, depthProgram = 0;
    GLuint skyVao = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    int shadowSize = 0;
    int shadowAge = 0;  ///< frames since the map was drawn; 0: it must be drawn
    float shadowRadiusDrawn = 0.0f;
    Mat4 shadowViewProj;  ///< the sun's view the map was drawn from
    struct Mesh {
        GLuint vao = 0, vertices = 0, indices = 0, instances = 0;
        GLsizei count = 0;  ///< indices
        GLsizeiptr capacity = 0;
    };
    std::array<Mesh, kMeshes> meshes{};
    // Instances grouped by surface within each mesh, uploaded as one buffer per mesh.
    InstanceBatches batches;
    // Points into the light list passed to Draw, so it holds good only during that call; as a
    // member it reuses its memory.
    std::vector<const LightSource*> nearest;
    FrameUniforms frameUniforms;
    std::uint64_t frame = 0;
    GLint skyRayRight = -1, skyRayUp = -1, skyRayForward = -1, skyZenith = -1, skyHorizon = -1, skySunDir = -1,
          skySunColor = -1, skyNight = -1;
    GLint depthLightViewProj = -1;
    RenderStats stats;
    bool measure = false;
    GLuint fragmentQuery = 0;  ///< 0 where the driver has no pipeline statistics
    GLuint shadedQuery = 0;

    ~Impl() {
        for (Mesh& m : meshes) {
            if (m.vao) glDeleteVertexArrays(1, &m.vao);
            if (m.vertices) glDeleteBuffers(1, &m.vertices);
            if (m.indices) glDeleteBuffers(1, &m.indices);
            if (m.instances) glDeleteBuffers(1, &m.instances);
        }
        if (skyVao) glDeleteVertexArrays(1, &skyVao);
        ReleaseShadowMap();
        for (auto& [key, p] : programs)
            if (p.id) glDeleteProgram(p.id);
        if (skyProgram) glDeleteProgram(skyProgram);
        if (depthProgram) glDeleteProgram(depthProgram);
        if (fragmentQuery) glDeleteQueries(1, &fragmentQuery);
        if (shadedQuery) glDeleteQueries(1, &shadedQuery);
    }

    // Links what a frame cannot do without and looks up the uniform locations once. False means
    // the sky, depth or plain lit program failed; the other variants are left to their first use.
    bool LinkAll() {
        const std::string header = "#version 330 core\n";
        skyProgram = Link(kSkyVertex, header + kSkyFunction + kSkyFragmentMain);
        depthProgram = Link(kDepthVertex, kDepthFragment);
        if (!skyProgram || !depthProgram) return false;
        auto sky = [&](const char* name) { return glGetUniformLocation(skyProgram, name); };
        skyRayRight = sky("uRayRight");
        skyRayUp = sky("uRayUp");
        skyRayForward = sky("uRayForward");
        skyZenith = sky("uZenith");
        skyHorizon = sky("uHorizon");
        skySunDir = sky("uSunDir");
        skySunColor = sky("uSunColor");
        skyNight = sky("uNight");
        depthLightViewProj = glGetUniformLocation(depthProgram, "uLightViewProj");
        glGenVertexArrays(1, &skyVao);
        // The plain daylight variant is the one every frame needs: a driver that refuses it fails here.
        return Variant(0, 0, false) != nullptr;
    }

    // The variant, compiled the first time it is asked for.
    Program* Variant(size_t surface, int taps, bool lights) {
        // Surface 3 with 2 taps and lamps gives 321. Taps must stay below 10, or two variants
        // could share a key.
        const int key = static_cast<int>(surface) * 100 + taps * 10 + (lights ? 1 : 0);
        auto it = programs.find(key);
        if (it != programs.end()) return it->second.id ? &it->second : nullptr;
        // Entered before linking, so a failure leaves an id of 0 behind and is neither compiled
        // nor logged again.
        Program& p = programs[key];
        const std::string defines = "#version 330 core\n#define SURFACE " + std::to_string(surface) +
                                    "\n#define SHADOW_TAPS " + std::to_string(taps) + "\n#define LIGHTS " +
                                    (lights ? "1" : "0") + "\n";
        p.id = Link(kVertexShader, defines + kSkyFunction + kFragmentMain);
        if (!p.id) return nullptr;
        auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
        p.viewProj = at("uViewProj");
        p.lightViewProj = at("uLightViewProj");
        p.sunDir = at("uSunDir");
        p.sunColor = at("uSunColor");
        p.skyAmbient = at("uSkyAmbient");
        p.groundAmbient = at("uGroundAmbient");
        p.zenith = at("uZenith");
        p.horizon = at("uHorizon");
        p.night = at("uNight");
        p.cameraPos = at("uCameraPos");
        p.fog = at("uFog");
        p.shadowMap = at("uShadowMap");
        p.shadowTexel = at("uShadowTexel");
        p.lightCount = at("uLightCount");
        p.lightPos = at("uLightPos");
        p.lightDir = at("uLightDir");
        p.lightColor = at("uLightColor");
        return &p;
    }

    // Binds the variant and, once a frame, hands it the frame's uniforms.
    void Use(Program& p) {
        glUseProgram(p.id);
        ++stats.programChanges;
        // Uniform values belong to the program and survive switching away from it, so later passes
        // in the frame reuse them. frameUniforms must therefore be complete before the first Use
        // of a frame.
        if (p.frame == frame) return;
        p.frame = frame;
        const FrameUniforms& f = frameUniforms;
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, f.viewProj.m.data());
        glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, f.lightViewProj.m.data());
        glUniform3f(p.sunDir, f.sky.toSun.x, f.sky.toSun.y, f.sky.toSun.z);
        SetColor(p.sunColor, f.sky.sunColor);
        SetColor(p.skyAmbient, f.sky.skyAmbient);
        SetColor(p.groundAmbient, f.sky.groundAmbient);
        SetColor(p.zenith, f.sky.zenith);
        SetColor(p.horizon, f.sky.horizon);
        glUniform1f(p.night, f.sky.night);
        glUniform3f(p.cameraPos, f.cameraPos.x, f.cameraPos.y, f.cameraPos.z);
        glUniform2f(p.fog, f.fogStart, f.fogEnd);
        glUniform1i(p.shadowMap, 0);
        glUniform1f(p.shadowTexel, f.shadowTexel);
        glUniform1i(p.lightCount, f.lightCount);
        // All 16 slots are sent; those past lightCount may hold an earlier frame's lights, which
        // the shader's loop does not reach.
        glUniform4fv(p.lightPos, kMaxLights, f.lightPos.data());
        glUniform4fv(p.lightDir, kMaxLights, f.lightDir.data());
        glUniform3fv(p.lightColor, kMaxLights, f.lightColor.data());
    }

    // Points the bound mesh's instance attributes at the instance `first` of its buffer (GL 3.3 has no base
    // instance for instanced draws).
    void PointInstances(size_t first) {
        // InstanceData is 28 floats, 112 bytes: instance 3 starts at byte 336 and its colour, the
        // fifth vec4, at 400. The mesh's vertex array and its instance buffer must both be bound,
        // since each pointer records the current GL_ARRAY_BUFFER.
        const size_t offset = first * sizeof(InstanceData);
        for (GLuint i = 0; i < 7; ++i)
            glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(offset + i * 4 * sizeof(float)));
    }

    // Turns a triangle list into an indexed mesh and records its buffers and layout in a vertex
    // array. Call it once per kind: a second call would overwrite the names of the first buffers
    // without deleting them.
    void Upload(MeshKind kind) {
        Mesh& m = meshes[static_cast<size_t>(kind)];
        // Few segments: a software rasteriser shades vertices on one thread.
        const std::vector<MeshVertex> corners = BuildMesh(kind, kind == MeshKind::Sphere ? 10 : 12);
        // Shared corners are stored once and indexed, so the vertex stage shades each one once.
        std::vector<MeshVertex> vertices;
        std::vector<GLushort> indices;
        // The normal is part of the key, so hard edges keep separate vertices: a box's 36 corners
        // become 24, four for each face.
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
        // The vertex array remembers this binding, so it has to be made while the array is bound;
        // DrawRun then gets the index buffer along with the array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                     indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(3 * sizeof(float)));
        glGenBuffers(1, &m.instances);
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        for (GLuint i = 0; i < 7; ++i) {
            glEnableVertexAttribArray(2 + i);
            glVertexAttribDivisor(2 + i, 1);
        }
        PointInstances(0);
        glBindVertexArray(0);
    }

    // Zeroed names make a second call harmless, and an age of 0 forces a redraw once a new map
    // exists.
    void ReleaseShadowMap() {
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTexture) glDeleteTextures(1, &shadowTexture);
        shadowFbo = shadowTexture = 0;
        shadowSize = 0;
        shadowAge = 0;
    }

    // Made, remade or dropped when the quality's map size changes.
    bool EnsureShadowMap(int size) {
        if (size == shadowSize) return shadowSize > 0;
        ReleaseShadowMap();
        if (size <= 0) return false;
        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        // With comparison on, linear filtering blends the results of neighbouring comparisons, not
        // the depths themselves, so a single tap already softens the edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The shader's sampler2DShadow needs this mode: a lookup gives 1 where the point is no
        // deeper than the stored depth, so lit, and 0 behind it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        // There is no colour attachment, so colour drawing and reading are turned off; otherwise
        // the framebuffer could count as incomplete.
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

    // Fills the batches from the parts the volume touches and uploads them, one buffer per mesh kept
    // between frames. Returns the instances batched.
    long Batch(const std::vector<DrawPart>& parts, const ViewVolume& volume, const Vector3& eye, DrawOrder order,
               bool castersOnly = false) {
        // The batches are shared by all passes, so the previous pass's runs are gone after this
        // line and must have been drawn already.
        const size_t kept = batches.Build(parts, volume, eye, order, castersOnly);
        for (size_t k = 0; k < kMeshes; ++k) {
            const std::vector<InstanceData>& b = batches.Instances(k);
            Mesh& m = meshes[k];
            if (b.empty() || !m.vao) continue;
            const auto bytes = static_cast<GLsizeiptr>(b.size() * sizeof(InstanceData));
            glBindBuffer(GL_ARRAY_BUFFER, m.instances);
            // Grows with half to spare: 100 instances need 11200 bytes and get 16800, room for
            // 150. A buffer that is large enough is only overwritten.
            if (bytes > m.capacity) {
                m.capacity = bytes + bytes / 2;
                glBufferData(GL_ARRAY_BUFFER, m.capacity, nullptr, GL_STREAM_DRAW);
            }
            // GL carries out commands in order, so draws issued earlier in the frame still read
            // the contents from before this write.
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, b.data());
        }
        return static_cast<long>(kept);
    }

    void CountDraw(size_t mesh, size_t instances) {
        ++stats.drawCalls;
        stats.triangles += static_cast<long>(meshes[mesh].count / 3) * static_cast<long>(instances);
    }

    // Back faces of one-sided runs dropped by `cull` (GL_BACK, or GL_FRONT for the shadow map); 0 keeps all.
    void Sides(GLenum cull, bool twoSided) {
        // Two-sided runs are never culled, whatever the pass: culling would drop a quad seen from
        // behind, and the wrong faces of a mirrored part.
        if (cull != 0 && !twoSided) {
            glEnable(GL_CULL_FACE);
            glCullFace(cull);
        } else {
            glDisable(GL_CULL_FACE);
        }
    }

    void DrawRun(size_t mesh, size_t first, size_t count) {
        glBindVertexArray(meshes[mesh].vao);
        // A vertex array does not remember the GL_ARRAY_BUFFER binding itself, so it is set here
        // for PointInstances to record.
        glBindBuffer(GL_ARRAY_BUFFER, meshes[mesh].instances);
        PointInstances(first);
        glDrawElementsInstanced(GL_TRIANGLES, meshes[mesh].count, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(count));
        CountDraw(mesh, count);
    }

    // Every batched instance with the bound program (the shadow map).
    void DrawAll(GLenum cull) {
        // Sidedness is the outer loop, so culling is set twice however many runs there are.
        for (const bool twoSided : {false, true}) {
            Sides(cull, twoSided);
            for (size_t k = 0; k < kMeshes; ++k) {
                if (!meshes[k].vao) continue;
                for (size_t s = 0; s < InstanceBatches::kSurfaces; ++s)
                    if (const size_t count = batches.Count(k, s, twoSided))
                        DrawRun(k, batches.First(k, s, twoSided), count);
            }
        }
        glDisable(GL_CULL_FACE);
        glBindVertexArray(0);
    }

    // The batched instances, each surface with its own variant.
    void DrawLit(int taps, bool lights, GLenum cull) {
        // Walls and glass before the plain parts and the paving, which they mostly stand in front of.
        for (const size_t s : {size_t{1}, size_t{3}, size_t{0}, size_t{2}}) {
            // Looked up at the surface's first run with something in it, so a surface with nothing
            // in view compiles and binds nothing.
            Program* p = nullptr;
            for (const bool twoSided : {false, true}) {
                Sides(cull, twoSided);
                for (size_t k = 0; k < kMeshes; ++k) {
                    const size_t first = batches.First(k, s, twoSided), count = batches.Count(k, s, twoSided);
                    if (count == 0 || !meshes[k].vao) continue;
                    if (!p) {
                        p = Variant(s, taps, lights);
                        if (!p) {  // the driver refused this variant (logged once)
                            glDisable(GL_CULL_FACE);
                            glBindVertexArray(0);
                            return;
                        }
                        Use(*p);
                    }
                    DrawRun(k, first, count);
                }
            }
        }
        glDisable(GL_CULL_FACE);
        glBindVertexArray(0);
    }

    // An orthographic box along the sun round the part of the view nearest the eye, moved in whole texels
    // so the shadows' edges do not crawl as the camera moves.
    Mat4 LightMatrix(const CameraView& view, const Vector3& toSun, float radius) const {
        Vector3 forward = view.rotation * Vector3::forward();
        // Flattened so that looking up or down does not move the covered area off the ground. A
        // view straight down leaves no direction, so the next line falls back to a fixed one.
        forward.y = 0.0f;
        forward = forward.sqrMagnitude() > 1e-4f ? forward.normalized() : Vector3::forward();
        // With a radius of 45 the centre lies 27 m ahead, so the map reaches about 18 m behind the
        // eye and 72 m in front.
        const Vector3 centre = view.position + forward * (radius * 0.6f);
        // An up vector parallel to the light's direction would give no usable rotation.
        const Vector3 up = std::fabs(toSun.y) > 0.99f ? Vector3::forward() : Vector3::up();
        const Quaternion facing = Quaternion::LookRotation(-toSun, up);
        const Vector3 right = facing * Vector3::right(), upAxis = facing * Vector3::up();
        // World size of a texel: a radius of 70 and 2048 texels give 140 / 2048, about 0.07 m.
        // shadowSize must be above 0, so EnsureShadowMap has to come first.
        const float texel = 2.0f * radius / static_cast<float>(shadowSize);
        const float x = std::floor(Vector3::Dot(centre, right) / texel) * texel;
        const float y = std::floor(Vector3::Dot(centre, upAxis) / texel) * texel;
        // Left unsnapped: moving along the light changes depths, not which texel a point falls in.
        const float along = Vector3::Dot(centre, toSun);
        const Vector3 snapped = right * x + upAxis * y + toSun * along;
        const float depth = 400.0f;
        // The light's viewpoint is set 200 m towards the sun, which puts the centre in the middle
        // of the 400 m depth range, with room for parts on either side.
        return Mat4::Orthographic(radius, radius, 1.0f, depth) * Mat4::View(snapped + toSun * (depth * 0.5f), facing);
    }

    void DrawSky(const CameraView& view, float aspect);

    // Keeps the lights nearest to a point 15 m ahead of the eye, so lamps in front win over those
    // equally close behind. The order of the rest does not matter, so a partial sort is enough.
    void ChooseLights(const std::vector<LightSource>& lights, const CameraView& view, int max) {
        nearest.clear();
        const Vector3 ahead = view.position + view.rotation * Vector3::forward() * 15.0f;
        for (const LightSource& l : lights) nearest.push_back(&l);
        // Held to 0..16 so that neither the packed arrays nor the shader's overrun; with a max of
        // 0 no light is kept.
        const size_t keep = std::min(nearest.size(), static_cast<size_t>(std::clamp(max, 0, kMaxLights)));
        std::partial_sort(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(keep), nearest.end(),
                          [&](const LightSource* a, const LightSource* b) {
                              return (a->position - ahead).sqrMagnitude() < (b->position - ahead).sqrMagnitude();
                          });
        nearest.resize(keep);
    }
};

void Renderer3D::Impl::DrawSky(const CameraView& view, float aspect) {
    Impl& g = *this;
    const SkyState& sky = g.frameUniforms.sky;
    // A ray per corner of the screen, interpolated. After the opaque parts, on the far plane: only the
    // pixels they left uncovered are shaded.
    glEnable(GL_DEPTH_TEST);
    // The sky's depth is exactly 1, as is a cleared pixel's, so GL_LESS would reject it
    // everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glUseProgram(g.skyProgram);
    // fieldOfView is the vertical angle in degrees: 60 gives a tanY of 0.577, and an aspect of
    // 16:9 a tanX of 1.026.
    const float tanY = std::tan(view.fieldOfView * 0.5f * Mathf::Deg2Rad), tanX = tanY * aspect;
    const Vector3 right = view.rotation * Vector3::right() * tanX, up = view.rotation * Vector3::up() * tanY;
    const Vector3 forward = view.rotation * Vector3::forward();
    glUniform3f(g.skyRayRight, right.x, right.y, right.z);
    glUniform3f(g.skyRayUp, up.x, up.y, up.z);
    glUniform3f(g.skyRayForward, forward.x, forward.y, forward.z);
    SetColor(g.skyZenith, sky.zenith);
    SetColor(g.skyHorizon, sky.horizon);
    glUniform3f(g.skySunDir, sky.toSun.x, sky.toSun.y, sky.toSun.z);
    SetColor(g.skySunColor, sky.sunColor);
    glUniform1f(g.skyNight, sky.night);
    glBindVertexArray(g.skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    // Put back because glClear leaves the depth buffer alone while the mask is off.
    glDepthMask(GL_TRUE);
}

Renderer3D::Renderer3D() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Renderer3D::~Renderer3D() = default;

bool Renderer3D::Init() {
    if (!impl_->LinkAll()) return false;
    for (int k = 0; k < static_cast<int>(MeshKind::Count); ++k) impl_->Upload(static_cast<MeshKind>(k));
    return true;
}

// Queries are made once and kept when measuring is turned off. While it is on, Draw waits for the
// GPU, which slows the very frames it measures.
void Renderer3D::Measure(bool on) {
    Impl& g = *impl_;
    g.measure = on;
    if (!on) return;
    if (!g.shadedQuery) glGenQueries(1, &g.shadedQuery);
    // Counting fragment shader runs is an extension; without it the query stays 0 and
    // stats.fragments is left at its default.
    if (!g.fragmentQuery && epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query"))
        glGenQueries(1, &g.fragmentQuery);
}

// Describes the last Draw that got past its early return; a backdrop frame leaves the figures
// unchanged.
const RenderStats& Renderer3D::stats() const { return impl_->stats; }

// Draws to framebuffer 0, which the shadow pass binds again when it is done. The later passes
// build on one depth buffer: opaque parts write it, the sky fills what they left, and glass tests
// against it without writing.
void Renderer3D::Draw(const SceneDrawList& list, const CameraView& view, int width, int height,
                      const RenderSettings& settings) {
    glViewport(0, 0, width, height);
    Impl& g = *impl_;
    // A height of 0, as a minimised window can have, would also divide by zero in the aspect
    // below.
    if (!view.valid || !g.skyProgram || width <= 0 || height <= 0) {
        glClearColor(kBackdrop[0], kBackdrop[1], kBackdrop[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    // Raised before any Use, so each variant counts as out of date for this frame.
    ++g.frame;
    g.stats = RenderStats{};
    g.stats.parts = static_cast<long>(list.opaque.size() + list.transparent.size());
    const RenderQuality quality = QualityFor(settings.quality);
    Impl::FrameUniforms& f = g.frameUniforms;
    f.sky = SkyAt(settings.hour);
    const SkyState& sky = f.sky;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    f.viewProj = view.ViewProjection(aspect);
    f.cameraPos = view.position;
    // The nearer of the two limits, so the fog has closed in by the time parts are cut off: at 240
    // m it runs from 96 to 240.
    const float far = std::min(quality.drawDistance, view.farPlane);
    f.fogStart = far * 0.4f;
    f.fogEnd = far;

    // The shadow map: the parts that cast, seen from the sun, pushed a little deeper against acne.
    // None by moonlight: the lamps light the night, and the pass is better spent on them.
    const bool shadows = quality.shadowMapSize > 0 && sky.night < 0.5f && sky.toSun.y > 0.05f &&
                         g.EnsureShadowMap(quality.shadowMapSize);
    f.lightViewProj = Mat4::Identity();
    f.shadowTexel = 0.0f;
    const auto shadowStart = std::chrono::steady_clock::now();
    // Drawn every few frames only: a car's shadow a frame late does not show, the pass's cost would.
    const bool redrawShadows = shadows && (g.shadowAge == 0 || g.shadowAge >= quality.shadowInterval ||
                                           g.shadowRadiusDrawn != quality.shadowRadius);
    if (shadows) {
        f.shadowTexel = 1.0f / static_cast<float>(g.shadowSize);
        // With an interval of 2, a redraw sets the age to 1, the next frame raises it to 2 and
        // reuses the map, and the one after finds 2 and redraws.
        ++g.shadowAge;
        // A reused map has to be read with the matrix it was drawn from; one made from the current
        // view would look up the wrong texels.
        f.lightViewProj = g.shadowViewProj;
    } else {
        // Makes the next frame with shadows draw a fresh map instead of showing an old one.
        g.shadowAge = 0;
    }
    if (redrawShadows) {
        g.shadowViewProj = g.LightMatrix(view, sky.toSun, quality.shadowRadius);
        g.shadowRadiusDrawn = quality.shadowRadius;
        g.shadowAge = 1;
        f.lightViewProj = g.shadowViewProj;
        glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
        glViewport(0, 0, g.shadowSize, g.shadowSize);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(g.depthProgram);
        glUniformMatrix4fv(g.depthLightViewProj, 1, GL_FALSE, f.lightViewProj.m.data());
        // Culled by the light's volume, not the camera's, so parts out of view still throw their
        // shadows into it.
        g.stats.shadowCasters = g.Batch(list.opaque, ViewVolume::FromViewProjection(f.lightViewProj), view.position,
                                        DrawOrder::Any, true);
        // Only the faces turned from the sun: half the fill, and lit faces cannot shadow themselves.
        g.DrawAll(GL_FRONT);
        g.stats.shadowPasses = 1;
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        if (g.measure) {
            // GL calls can return before the work is done; waiting here makes the time include the
            // GPU's share.
            glFinish();
            g.stats.shadowMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - shadowStart).count();
        }
    }

    // Colour is not cleared: between them the opaque parts and the sky cover every pixel.
    glClear(GL_DEPTH_BUFFER_BIT);
    // At night the lamps nearest the view light the street; by day none, and the variant without the loop.
    g.ChooseLights(list.lights, view, sky.night > 0.05f ? quality.maxLights : 0);
    f.lightCount = static_cast<GLint>(g.nearest.size());
    for (size_t i = 0; i < g.nearest.size(); ++i) {
        const LightSource& l = *g.nearest[i];
        f.lightPos[i * 4 + 0] = l.position.x;
        f.lightPos[i * 4 + 1] = l.position.y;
        f.lightPos[i * 4 + 2] = l.position.z;
        f.lightPos[i * 4 + 3] = l.range;
        f.lightDir[i * 4 + 0] = l.direction.x;
        f.lightDir[i * 4 + 1] = l.direction.y;
        f.lightDir[i * 4 + 2] = l.direction.z;
        f.lightDir[i * 4 + 3] = l.cone;
        // Scaled by the night amount, so lamps come up gradually at dusk instead of switching on.
        f.lightColor[i * 3 + 0] = l.color.r * sky.night;
        f.lightColor[i * 3 + 1] = l.color.g * sky.night;
        f.lightColor[i * 3 + 2] = l.color.b * sky.night;
    }
    const int taps = shadows ? quality.shadowTaps : 0;
    const bool lamps = f.lightCount > 0;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadows ? g.shadowTexture : 0);

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    const ViewVolume seen = ViewVolume::FromViewProjection(f.viewProj);
    // Overwrites the shadow pass's batches, which have been drawn by now. The drawn figure adds up
    // over the passes, so a part with an outline can count twice.
    g.stats.drawn += g.Batch(list.opaque, seen, view.position, DrawOrder::NearFirst);
    glDepthFunc(GL_LEQUAL);
    if (g.measure) {
        // Runs until after the glass, so it counts the samples that passed the depth test in all
        // the main passes, the sky included.
        glBeginQuery(GL_SAMPLES_PASSED, g.shadedQuery);
        if (g.fragmentQuery) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, g.fragmentQuery);
    }
    g.DrawLit(taps, lamps, GL_BACK);

    if (!list.outlines.empty()) {
        g.stats.drawn += g.Batch(list.outlines, seen, view.position, DrawOrder::NearFirst);
        // With front faces culled, only the far side of a one-sided outline is drawn, and the
        // depth test hides it wherever an opaque part is nearer. It takes neither shadows nor
        // lamps.
        g.DrawLit(0, false, GL_FRONT);
    }

    // Has to come before the glass: that writes no depth, so a later sky would paint over it.
    g.DrawSky(view, aspect);

    if (!list.transparent.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Glass is tested against the depth but does not write it, so one pane cannot reject
        // another; the blending order comes from FarFirst.
        glDepthMask(GL_FALSE);
        g.stats.drawn += g.Batch(list.transparent, seen, view.position, DrawOrder::FarFirst);
        // Glass from both sides: the far pane of a cabin shows through the near one.
        g.DrawLit(taps, lamps, 0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    if (g.measure) {
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint64 count = 0;
        glGetQueryObjectui64v(g.shadedQuery, GL_QUERY_RESULT, &count);
        g.stats.shaded = static_cast<long>(count);
        if (g.fragmentQuery) {
            glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
            glGetQueryObjectui64v(g.fragmentQuery, GL_QUERY_RESULT, &count);
            g.stats.fragments = static_cast<long>(count);
        }
    }
    // Leaves depth testing, blending and culling off, and no texture, program or vertex array
    // bound, for whatever draws next.
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}
