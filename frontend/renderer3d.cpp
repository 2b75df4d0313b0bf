#include "frontend/renderer3d.h"

#include <epoxy/gl.h>

#include <array>
#include <string>
#include <vector>

#include "frontend/mesh_builder.h"
#include "frontend/scene_draw_list.h"
#include "platform/base/log.h"

namespace {
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aEmission;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
out vec3 vEmission;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = transpose(inverse(mat3(model))) * aNormal;
    vColor = aColor;
    vEmission = aEmission.rgb;
    gl_Position = uViewProj * world;
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
in vec3 vEmission;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec3 uCameraPos;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    // Two-sided: thin shells and quads light the same from either side.
    float diffuse = abs(dot(n, uLightDir)) * (dot(n, uLightDir) < 0.0 ? 0.35 : 1.0);
    vec3 lit = vColor.rgb * (uAmbient + uLightColor * diffuse) + vEmission;
    float fog = clamp((length(vWorld - uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    fragColor = vec4(mix(lit, uFogColor, fog), vColor.a);
}
)";

constexpr float kSky[3] = {0.62f, 0.74f, 0.86f};
constexpr float kBackdrop[3] = {0.08f, 0.1f, 0.16f};  // loading screens and the menu

struct Instance {
    float model[16];
    float color[4];
    float emission[4];
};

GLuint Compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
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
}  // namespace

struct Renderer3D::Impl {
    GLuint program = 0;
    struct Mesh {
        GLuint vao = 0, vertices = 0, instances = 0;
        GLsizei count = 0;
    };
    std::array<Mesh, static_cast<size_t>(MeshKind::Count)> meshes{};
    std::array<std::vector<Instance>, static_cast<size_t>(MeshKind::Count)> batches;
    GLint viewProj = -1, lightDir = -1, lightColor = -1, ambient = -1, fogColor = -1, cameraPos = -1, fog = -1;

    ~Impl() {
        for (Mesh& m : meshes) {
            if (m.vao) glDeleteVertexArrays(1, &m.vao);
            if (m.vertices) glDeleteBuffers(1, &m.vertices);
            if (m.instances) glDeleteBuffers(1, &m.instances);
        }
        if (program) glDeleteProgram(program);
    }

    bool Link() {
        GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
        GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
        if (!vs || !fs) return false;
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            Log::Error("Renderer: the shader program did not link");
            return false;
        }
        viewProj = glGetUniformLocation(program, "uViewProj");
        lightDir = glGetUniformLocation(program, "uLightDir");
        lightColor = glGetUniformLocation(program, "uLightColor");
        ambient = glGetUniformLocation(program, "uAmbient");
        fogColor = glGetUniformLocation(program, "uFogColor");
        cameraPos = glGetUniformLocation(program, "uCameraPos");
        fog = glGetUniformLocation(program, "uFog");
        return true;
    }

    void Upload(MeshKind kind) {
        Mesh& m = meshes[static_cast<size_t>(kind)];
        const std::vector<MeshVertex> vertices = BuildMesh(kind, kind == MeshKind::Sphere ? 12 : 16);
        m.count = static_cast<GLsizei>(vertices.size());
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(3 * sizeof(float)));
        glGenBuffers(1, &m.instances);
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        for (GLuint i = 0; i < 6; ++i) {
            glEnableVertexAttribArray(2 + i);
            glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(i * 4 * sizeof(float)));
            glVertexAttribDivisor(2 + i, 1);
        }
        glBindVertexArray(0);
    }

    // Draws the parts batched by mesh: one instanced call per kind.
    void DrawParts(const std::vector<DrawPart>& parts) {
        for (auto& b : batches) b.clear();
        for (const DrawPart& p : parts) {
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
            batches[static_cast<size_t>(p.mesh)].push_back(in);
        }
        for (size_t k = 0; k < meshes.size(); ++k) {
            if (batches[k].empty() || !meshes[k].vao) continue;
            glBindVertexArray(meshes[k].vao);
            glBindBuffer(GL_ARRAY_BUFFER, meshes[k].instances);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batches[k].size() * sizeof(Instance)),
                         batches[k].data(), GL_STREAM_DRAW);
            glDrawArraysInstanced(GL_TRIANGLES, 0, meshes[k].count, static_cast<GLsizei>(batches[k].size()));
        }
        glBindVertexArray(0);
    }
};

Renderer3D::Renderer3D() : impl_(std::make_unique<Impl>()) {}
Renderer3D::~Renderer3D() = default;

bool Renderer3D::Init() {
    if (!impl_->Link()) return false;
    for (int k = 0; k < static_cast<int>(MeshKind::Count); ++k) impl_->Upload(static_cast<MeshKind>(k));
    return true;
}

void Renderer3D::Draw(const SceneDrawList& list, const CameraView& view, int width, int height) {
    glViewport(0, 0, width, height);
    const float* clear = view.valid ? kSky : kBackdrop;
    glClearColor(clear[0], clear[1], clear[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!view.valid || !impl_->program || width <= 0 || height <= 0) return;

    Impl& g = *impl_;
    glUseProgram(g.program);
    const Mat4 vp = view.ViewProjection(static_cast<float>(width) / static_cast<float>(height));
    glUniformMatrix4fv(g.viewProj, 1, GL_FALSE, vp.m.data());
    // Late-afternoon sun from the south-west, high enough that streets stay bright.
    const Vector3 sun = Vector3{-0.4f, 0.85f, -0.35f}.normalized();
    glUniform3f(g.lightDir, sun.x, sun.y, sun.z);
    glUniform3f(g.lightColor, 0.75f, 0.72f, 0.65f);
    glUniform3f(g.ambient, 0.42f, 0.45f, 0.5f);
    glUniform3f(g.fogColor, kSky[0], kSky[1], kSky[2]);
    glUniform3f(g.cameraPos, view.position.x, view.position.y, view.position.z);
    glUniform2f(g.fog, 120.0f, SceneDrawList::kDrawDistance);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    g.DrawParts(list.opaque);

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
    glUseProgram(0);
}
