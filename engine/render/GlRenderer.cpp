/*
 * Draws a frame with OpenGL. CollectItems turns mesh renderers into a sorted list, which the
 * shadow map, the cameras that draw into textures and then the view cull and draw as instanced
 * batches; the 2D overlays come last. For a scene, BeginPass notes the camera and settings, and
 * Use picks a shader variant and gives it those uniforms once per pass. Shadow maps and render
 * textures have two copies, one shown while the other is drawn. GPU meshes are found by address,
 * with weak owners to detect reuse. The GL context must be current throughout.
 */
#include "engine/log/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/ContactShadows.h"
#include "engine/render/Font.h"
#include "engine/render/GlCommon.h"
#include "engine/render/GlPassTimer.h"
#include "engine/render/GlShaders.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenCover.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TextureDetail.h"
#include "engine/render/Window.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>

namespace engine {
namespace {

using gl::FloatAttributes;
using gl::GlPainter;
using gl::Program;
using gl::TextureHandle;

// Per-instance data, 20 floats or 80 bytes. Upload points attributes 3 to 7 at it as five vec4s,
// so a change to the fields has to be made there and in MakeInstance too.
struct Instance {
    float model[16];
    float color[4];
};

// GPU copy of a mesh. The weak owner does not keep the mesh alive; it tells ForgetDeadMeshes when
// to free the buffers and lets Upload notice another mesh at the same address.
struct GpuMesh {
    std::weak_ptr<Mesh> owner;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    std::uint32_t version = 0;
};

// One mesh to draw this frame. The pointers are borrowed from the renderers and their meshes, so
// an item is good for the frame that collected it and no longer.
struct DrawItem {
    const Mesh* mesh;
    const Mesh* low;  // or null
    const Texture* texture;
    bool unlit;
    bool castShadows;
    int layer;
    Matrix4x4 model;
    Color color;
    Vector3 centre;
    float radius;
    const void* owner;  // the model's root object
    Vector3 ownerForward;
};

// Nine floats, laid out as the {3, 2, 4} attributes set up in the constructor: position, two
// shader coordinates and colour. World texts and contact shadows share it.
struct QuadVertex {
    float x, y, z, u, v, r, g, b, a;
};

// The matrix has to stay with the texture it was drawn with: the map is sampled a frame later,
// when the camera and so the next map's matrix may have moved on.
struct ShadowMap {
    GLuint texture = 0, framebuffer = 0;
    Matrix4x4 lightViewProj;
    bool valid = false;
};

struct Planes {
    float p[6][4];
    // Gribb–Hartmann planes of a view-projection matrix; a sphere outside any plane is not seen.
    explicit Planes(const Matrix4x4& m) {
        for (int i = 0; i < 3; ++i)
            for (int s = 0; s < 2; ++s) {
                // The sign picks the side: for i = 0, row 3 plus row 0 gives the plane x + w >= 0,
                // and row 3 minus row 0 gives w - x >= 0.
                float sign = s == 0 ? 1.0f : -1.0f;
                float* q = p[i * 2 + s];
                for (int c = 0; c < 4; ++c) q[c] = m(3, c) + sign * m(i, c);
                // Dividing by the normal's length makes the plane equation yield a distance in
                // world units, which Sees can compare with a radius.
                float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                if (len > 0)
                    for (int c = 0; c < 4; ++c) q[c] /= len;
            }
    }
    // Errs towards drawing: a sphere near a corner may pass though it is out of view. A centre 3
    // units outside a plane is rejected with radius 2 and kept with radius 4.
    bool Sees(Vector3 c, float r) const {
        for (const auto& q : p)
            if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] < -r) return false;
        return true;
    }
};

class GlDevice final : public RenderDevice {
public:
    // Makes GL calls at once, so the context has to be current when the device is built.
    GlDevice() {
        shadowProgram = Program(glsl::shadowVertex, glsl::shadowFragment);
        skyProgram = Program(glsl::skyVertex, glsl::skyFragment);
        blobProgram = Program(glsl::worldQuadVertex, glsl::blobFragment);
        worldTextProgram = Program(glsl::worldQuadVertex, glsl::worldTextFragment);
        glUseProgram(worldTextProgram);
        glUniform1i(glGetUniformLocation(worldTextProgram, "uTexture"), 0);
        glGenVertexArrays(1, &quadVao);
        glGenBuffers(1, &quadBuffer);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
        FloatAttributes(0, {3, 2, 4}, sizeof(QuadVertex));
        glBindVertexArray(0);
        const GLubyte* name = glGetString(GL_RENDERER);
        glRendererName = name ? reinterpret_cast<const char*>(name) : "";
        // GPU queries are used where Auto would pick shadow maps for this GL_RENDERER name,
        // whichever mode the settings ask for later.
        timer = std::make_unique<gl::PassTimer>(ChooseShadowMode(ShadowMode::Auto, glRendererName) == ShadowMode::Map);
        glGenBuffers(1, &instanceBuffer);
        // The sky is drawn without vertex buffers, but a core profile still wants a vertex array
        // bound for a draw.
        glGenVertexArrays(1, &emptyVao);
        whiteTexture.width = whiteTexture.height = 1;
        whiteTexture.rgba = {255, 255, 255, 255};
        CreateShadowMaps();
    }

    void DrawFrame(World& world, Renderer& renderer) override {
        gl::DeleteReleased();
        // Has to come before CollectItems: it drops meshOwners entries by address, and collecting
        // then records the owners of the meshes in use again.
        if (++frames % 600 == 0) ForgetDeadMeshes();
        timer->BeginFrame(renderer, renderer.timingPasses(), renderer.passTimingWaitsForGpu);
        CollectItems(renderer);
        Camera* main = renderer.LookedThrough();
        const RenderSettings& settings = renderer.settings;

        // Each frame samples the shadow map drawn the frame before and draws the next one: the
        // software renderer rasterises a map in the background, while a map drawn and sampled in
        // the same frame would make the whole view wait for it. Shadows lag one frame behind.
        ShadowMap& drawn = shadowMaps[shadowFrame & 1];
        // The parity of shadowFrame swaps the roles: at 6 map 0 is drawn and map 1 sampled, at 7
        // map 1 is drawn and map 0 sampled.
        ShadowMap& ready = shadowMaps[(shadowFrame & 1) ^ 1];
        ++shadowFrame;
        mode = settings.shadows ? ChooseShadowMode(settings.shadowMode, glRendererName) : ShadowMode::Off;
        if (mode == ShadowMode::Map && !shadowsUsable) mode = ShadowMode::Blob;
        const bool mapped = main && mode == ShadowMode::Map;
        const bool shadowed = mapped && ready.valid;
        // Use reads the light matrix from here and DrawScene the texture, so both come from the
        // same map. Null means nothing is sampled this frame.
        sampledShadow = shadowed ? &ready : nullptr;
        if (mapped) {
            timer->Begin(RenderPass::Shadow);
            DrawShadowMap(*main, settings, drawn);
            timer->End();
        } else {
            // Marks both maps as out of date, so that when mapped shadows come back the first
            // frame goes without rather than sampling a picture from before the break.
            drawn.valid = ready.valid = false;
        }
        timer->Begin(RenderPass::ToTexture);
        for (Camera* c : renderer.cameras())
            if (c->targetTexture && c->isActiveAndEnabled()) {
                RenderTexture& rt = *c->targetTexture;
                // A camera drawing on request keeps its last picture; the one it drew last time
                // is shown now (drawing goes into the copy not shown).
                const bool draw = c->TakeDrawRequest();
                // Called even when the camera draws nothing this time, because this is also where
                // the picture drawn last time is swapped to the front.
                GLuint target = PrepareTarget(rt, draw);
                if (!target || !draw) continue;
                glBindFramebuffer(GL_FRAMEBUFFER, target);
                glViewport(0, 0, rt.width, rt.height);
                // Not timed inside, since the ToTexture section is already open around the loop,
                // and drawn without mapped or blob shadows.
                DrawScene(*c, renderer, false, false, false);
            }
        timer->End();

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const int width = Screen::width(), height = Screen::height();
        glViewport(0, 0, width, height);
        if (main) {
            DrawScene(*main, renderer, shadowed, mode == ShadowMode::Blob, true);
        } else {
            timer->Begin(RenderPass::Opaque);
            glClearColor(0.08f, 0.08f, 0.09f, 1);
            glDepthMask(GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            timer->End();
        }
        timer->Begin(RenderPass::Ui);

        if (!painter) painter = std::make_unique<GlPainter>();
        std::vector<Overlay2D*> overlays;
        for (WorldSystem* s : world.Systems())
            if (auto* o = dynamic_cast<Overlay2D*>(s)) overlays.push_back(o);
        // A stable sort keeps overlays of equal order as Systems() lists them. FrameSignatures
        // paints its overlays by the same rule, so the two have to change together.
        std::stable_sort(overlays.begin(), overlays.end(),
                         [](Overlay2D* a, Overlay2D* b) { return a->overlayOrder() < b->overlayOrder(); });
        painter->Begin({static_cast<float>(width), static_cast<float>(height)});
        for (Overlay2D* o : overlays) o->Paint(*painter);
        if (renderer.showFrameRate) renderer.PaintFrameRate(*painter);
        painter->End();
        timer->End();
    }

    ShadowMode shadowModeInUse() const override { return mode; }

private:
    // The cache compares the name's pointer, not its characters, so pass string literals: a
    // temporary buffer could reuse an address and get another uniform's location. It looks in
    // `program`, which Use sets. A location of -1 is cached as well, and GL ignores writes to it.
    GLint U(const char* name) {
        auto key = std::pair{program, name};
        auto it = uniforms.find(key);
        if (it != uniforms.end()) return it->second;
        GLint loc = glGetUniformLocation(program, name);
        uniforms.emplace(key, loc);
        return loc;
    }

    void CollectItems(Renderer& renderer) {
        items.clear();
        for (MeshRenderer* r : renderer.meshRenderers()) {
            // FrameSignatures hashes what is read from a renderer here. A new property that alters
            // the picture must be hashed there too, or SkipThisFrame could keep an old frame.
            if (!r->mesh || !r->isActiveAndEnabled() || r->material.color.a <= 0) continue;
            const Mesh& mesh = *r->mesh;
            if (mesh.indices.empty()) continue;
            GameObject& g = r->gameObject();
            DrawItem item{&mesh,
                          mesh.lowDetail.get(),
                          r->material.mainTexture.get(),
                          r->material.unlit,
                          r->castShadows,
                          g.layer(),
                          g.transform().localToWorldMatrix(),
                          r->material.color,
                          {},
                          0,
                          nullptr,
                          {}};
            Transform* root = g.transform().root();
            item.owner = root;
            item.ownerForward = root->forward();
            Vector3 localCentre = (mesh.boundsMin + mesh.boundsMax) * 0.5f;
            Vector3 half = (mesh.boundsMax - mesh.boundsMin) * 0.5f;
            item.centre = item.model.MultiplyPoint3x4(localCentre);
            // Measures the scale along each axis from the matrix, parents included. Half extents
            // (1, 2, 2) at a scale of 2 become (2, 4, 4), a radius of 6. The sphere is centred on
            // the box, not on the object's origin.
            float sx = item.model.MultiplyVector({1, 0, 0}).magnitude();
            float sy = item.model.MultiplyVector({0, 1, 0}).magnitude();
            float sz = item.model.MultiplyVector({0, 0, 1}).magnitude();
            item.radius = Vector3{half.x * sx, half.y * sy, half.z * sz}.magnitude();
            items.push_back(item);
            // Records who holds the mesh, as Upload and the item know it by bare pointer. The
            // coarse mesh gets its own entry because it is uploaded under its own address.
            meshOwners[&mesh] = r->mesh;
            if (mesh.lowDetail) meshOwners[mesh.lowDetail.get()] = mesh.lowDetail;
        }
        // Grouped so each mesh and texture pair is one instanced draw.
        std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
            // Mesh comes first because DrawShadowMap closes a batch whenever the mesh changes. The
            // order of the addresses themselves means nothing.
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            if (a.texture != b.texture) return a.texture < b.texture;
            return a.unlit < b.unlit;
        });
    }

    // Buffers of meshes nobody holds any more (a scene that built its own meshes was unloaded).
    void ForgetDeadMeshes() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.owner.expired()) {
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                // Uses the key while the entry still exists; erasing first would leave `it`
                // dangling. The loop then goes on from the iterator that erase returns.
                meshOwners.erase(it->first);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    GpuMesh& Upload(const Mesh* mesh) {
        GpuMesh& g = meshes[mesh];
        auto owner = meshOwners[mesh].lock();
        bool stale = g.owner.lock() != owner;  // a new mesh at the address of a freed one
        // Nothing is sent again while the owner and version are unchanged. Code that edits a mesh
        // must therefore raise its version to have the edit show.
        if (g.vao && !stale && g.version == mesh->version) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        g.owner = owner;
        g.version = mesh->version;
        g.count = static_cast<GLsizei>(mesh->indices.size());
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Mesh::Vertex)),
                     mesh->vertices.data(), GL_STATIC_DRAW);
        FloatAttributes(0, {3, 3, 2}, sizeof(Mesh::Vertex));
        // The index buffer binding is stored in the vertex array, so it has to be made while g.vao
        // is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
                     mesh->indices.data(), GL_STATIC_DRAW);
        // The attributes set next remember this buffer by name, so DrawInstances can refill it
        // before a draw without setting them up again.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // Per instance: the four columns of the model matrix, then the colour.
        FloatAttributes(3, {4, 4, 4, 4, 4}, sizeof(Instance));
        // A divisor of 1 moves these attributes on once per instance instead of once per vertex.
        for (GLuint location = 3; location <= 7; ++location) glVertexAttribDivisor(location, 1);
        glBindVertexArray(0);
        return g;
    }

    void DrawInstances(const Mesh* mesh, const std::vector<Instance>& instances) {
        // Must come before Upload: DrawShadowMap passes a null mesh together with an empty list
        // for its first change of mesh, and when there are no casters.
        if (instances.empty()) return;
        GpuMesh& g = Upload(mesh);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // Gives the buffer a new store at every call, so draws already issued keep the data they
        // were given.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(),
                     GL_STREAM_DRAW);
        glBindVertexArray(g.vao);
        glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(instances.size()));
        glBindVertexArray(0);
    }

    static Instance MakeInstance(const Matrix4x4& m, Color c) {
        Instance in;
        std::memcpy(in.model, m.m, sizeof in.model);
        in.color[0] = c.r;
        in.color[1] = c.g;
        in.color[2] = c.b;
        in.color[3] = c.a;
        return in;
    }

    void CreateShadowMaps() {
        for (ShadowMap& m : shadowMaps) {
            glGenTextures(1, &m.texture);
            glBindTexture(GL_TEXTURE_2D, m.texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT,
                         GL_FLOAT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            // Beyond the mapped square everything reads as lit.
            const float border[4] = {1, 1, 1, 1};
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
            glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
            // With comparison on, sampling yields the result of the depth test rather than a
            // depth. LEQUAL reads as lit when the point is no farther from the light than the
            // stored depth, which is why a border of 1 counts as lit.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
            glGenFramebuffers(1, &m.framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, m.framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m.texture, 0);
            // The framebuffer has depth alone; without a colour attachment, drawing and reading
            // colour are switched off.
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                Log::Write("shadow map unavailable: shadows are off");
                // One failing map rules out both, since the frames alternate between them.
                // DrawFrame then uses blob shadows in place of mapped ones.
                shadowsUsable = false;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // A square of the world around the view, seen along the light, snapped to whole texels so
    // shadow edges hold still while the camera moves.
    bool DrawShadowMap(const Camera& camera, const RenderSettings& s, ShadowMap& map) {
        // Cleared first, so that each early return leaves a map that the next frame will not
        // sample.
        map.valid = false;
        if (!shadowsUsable) return false;
        const Transform& t = camera.transform();
        float d = std::max(5.0f, s.shadowDistance);
        Vector3 dir = s.lightDirection.normalized();
        if (dir == Vector3{}) return false;
        // The centre lies ahead of the camera, as most of what lies behind it is not seen: a
        // distance of 50 puts it 30 units forward, in a square 100 units wide.
        Vector3 centre = t.position() + t.forward() * (d * 0.6f);
        // LookRotation needs an up vector that is not parallel to the direction, so a nearly
        // vertical light uses forward instead.
        Quaternion lightRotation =
            Quaternion::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up());
        Vector3 local = Quaternion::Inverse(lightRotation) * centre;
        // With d = 50 a texel is 100 / 1024, about 0.0977 units. A local x of 3.0 is 30.72 texels,
        // is floored to 30 and becomes about 2.93. Depth along the light is left alone, as it does
        // not shift the texels.
        float texel = 2 * d / shadowSize;
        local.x = std::floor(local.x / texel) * texel;
        local.y = std::floor(local.y / texel) * texel;
        centre = lightRotation * local;
        const float depthRange = 300;
        // The light's viewpoint is set back 150 units from the centre, half the depth range, so
        // casters between the light and the visible square are included.
        Matrix4x4 view = Matrix4x4::TRS(centre - dir * (depthRange * 0.5f), lightRotation, Vector3::one()).inverse();
        const Matrix4x4 lightViewProj = Matrix4x4::Orthographic(-d, d, -d, d, 0.1f, depthRange) * view;
        map.lightViewProj = lightViewProj;
        map.valid = true;

        glBindFramebuffer(GL_FRAMEBUFFER, map.framebuffer);
        glViewport(0, 0, shadowSize, shadowSize);
        glEnable(GL_DEPTH_TEST);
        // Depth writes must be on before glClear, which obeys the mask and would otherwise leave
        // the old depths in place.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Thin parts (helmets, barrels) would leak light with back faces culled.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths slightly away from the light, so that lit surfaces do not
        // shadow themselves through rounding.
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(shadowProgram);
        glUniformMatrix4fv(glGetUniformLocation(shadowProgram, "uLightViewProj"), 1, GL_FALSE, lightViewProj.m);
        Planes planes(lightViewProj);
        std::vector<Instance>& batch = scratch;
        batch.clear();
        const Mesh* current = nullptr;
        for (const DrawItem& item : items) {
            if (!item.castShadows || item.unlit || !camera.SeesLayer(item.layer)) continue;
            if (!planes.Sees(item.centre, item.radius)) continue;
            // Takes the coarse mesh wherever there is one, whatever its size on screen. Textures
            // play no part in a depth map, so batches are split by mesh alone.
            const Mesh* mesh = item.low ? item.low : item.mesh;
            if (mesh != current) {
                DrawInstances(current, batch);
                batch.clear();
                current = mesh;
            }
            batch.push_back(MakeInstance(item.model, item.color));
        }
        // The loop draws a batch when the next mesh begins, so the last one is still waiting here.
        DrawInstances(current, batch);
        glDisable(GL_POLYGON_OFFSET_FILL);
        return true;
    }

    // Render textures are double-buffered like the shadow map: the camera draws into the back
    // copy while the picture shown (gpuHandle) is the one drawn the frame before, so nothing
    // waits for the drawing to finish. Returns the framebuffer to draw into, or 0.
    GLuint PrepareTarget(RenderTexture& rt, bool draw) {
        if (rt.width <= 0 || rt.height <= 0) return 0;
        Target& st = targets[&rt];
        const bool fresh = !rt.framebuffer;  // a new texture, perhaps where a freed one lived
        if (fresh) {
            // Throws away what an earlier texture at this address left in the map, so that its
            // names and flags are not taken for this one's.
            st = Target{};
            glGenFramebuffers(1, &rt.framebuffer);
            glGenTextures(1, &rt.gpuHandle);
            glGenRenderbuffers(1, &rt.depthBuffer);
            glGenFramebuffers(1, &st.framebuffer);
            glGenTextures(1, &st.texture);
            glGenRenderbuffers(1, &st.depth);
            // Registers both copies at once. Later swaps trade names between rt and st, but the
            // set stays the same, so the list remains right.
            gl::ReleaseWhenGone(rt, {rt.gpuHandle, st.texture}, {rt.framebuffer, st.framebuffer},
                                {rt.depthBuffer, st.depth});
        }
        if (fresh || st.width != rt.width || st.height != rt.height) {
            st.width = rt.width;
            st.height = rt.height;
            st.ok = Allocate(rt.gpuHandle, rt.framebuffer, rt.depthBuffer, rt) &&
                    Allocate(st.texture, st.framebuffer, st.depth, rt);
            if (!st.ok) Log::Write("render texture unavailable: the camera draws nothing");
        }
        if (!st.ok) return 0;
        // Shows what was drawn last time once, whether or not a camera draws into it again now.
        if (st.drawnUnshown && st.swappedAt != frames) {
            // Swapping once a frame lets a second camera on the same texture add to the back copy
            // instead of bringing a half-finished picture to the front.
            st.swappedAt = frames;
            st.drawnUnshown = false;
            std::swap(rt.gpuHandle, st.texture);
            std::swap(rt.framebuffer, st.framebuffer);
            std::swap(rt.depthBuffer, st.depth);
        }
        if (draw) st.drawnUnshown = true;
        return st.framebuffer;
    }

    // Gives existing names new storage and leaves framebuffer 0 bound, so the caller has to bind
    // the target afterwards.
    bool Allocate(GLuint texture, GLuint framebuffer, GLuint depth, const RenderTexture& rt) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.width, rt.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, rt.width, rt.height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Shown before the first picture is drawn into it: start transparent, not with old memory.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ok;
    }

    // Bits that combine into the key of `variants`: a textured mesh with shadows is 1 + 2 = 3.
    enum Variant : unsigned { Textured = 1, Shadowed = 2, Cutout = 4 };

    // What the scene uniforms of the current pass are; each variant gets them on first use in a pass.
    struct Pass {
        // Borrowed pointers: the camera and settings must outlive the draws of the pass, as Use
        // reads them whenever a variant first appears.
        const Camera* camera = nullptr;
        const RenderSettings* settings = nullptr;
        Matrix4x4 viewProj;
        bool shadowed = false;
        unsigned serial = 0;
    } pass;

    void BeginPass(const Camera& camera, const RenderSettings& s, const Matrix4x4& viewProj, bool shadowed) {
        pass.camera = &camera;
        pass.settings = &s;
        pass.viewProj = viewProj;
        pass.shadowed = shadowed;
        // A new serial makes the uniforms of every variant out of date. It is at least 1 after the
        // first pass while new slots hold 0, so a fresh program is filled on its first use.
        ++pass.serial;
    }

    void Use(unsigned variant) {
        // Dropped when the pass has no map, so callers may ask for Shadowed without checking, and
        // the shadowed program is not built before it is needed.
        if (!pass.shadowed) variant &= ~Shadowed;
        auto& slot = variants[variant];
        if (!slot.program) {
            // The parts are joined in this order: GLSL wants its version first, and the switches
            // have to stand before the body they affect.
            std::vector<const char*> parts{glsl::version};
            if (variant & Textured) parts.push_back(glsl::textured);
            if (variant & Shadowed) parts.push_back(glsl::shadowed);
            if (variant & Cutout) parts.push_back(glsl::cutout);
            parts.push_back(glsl::meshFragment);
            std::string fs;
            for (const char* part : parts) fs += part;
            slot.program = Program(glsl::meshVertex, fs.c_str());
            glUseProgram(slot.program);
            // Sampler units are kept by the program, so they are set once: the shadow map on unit
            // 1, the colour texture on unit 0.
            glUniform1i(glGetUniformLocation(slot.program, "uShadowMap"), 1);
            glUniform1i(glGetUniformLocation(slot.program, "uTexture"), 0);
        }
        program = slot.program;
        glUseProgram(program);
        // Uniforms that vary between draws, such as uUnlit and the sprites' uUvRect, are not
        // covered by this and have to be set by the caller after Use.
        if (slot.serial == pass.serial) return;
        slot.serial = pass.serial;
        const RenderSettings& s = *pass.settings;
        const Camera& camera = *pass.camera;
        Vector3 eye = camera.transform().position();
        glUniformMatrix4fv(U("uViewProj"), 1, GL_FALSE, pass.viewProj.m);
        glUniformMatrix4fv(U("uLightViewProj"), 1, GL_FALSE,
                           (sampledShadow ? sampledShadow->lightViewProj : Matrix4x4::identity()).m);
        Vector3 toLight = -s.lightDirection.normalized();
        glUniform3f(U("uToLight"), toLight.x, toLight.y, toLight.z);
        float li = std::max(0.0f, s.lightIntensity);
        glUniform3f(U("uLightColor"), s.lightColor.r * li, s.lightColor.g * li, s.lightColor.b * li);
        glUniform3f(U("uAmbient"), s.ambientLight.r, s.ambientLight.g, s.ambientLight.b);
        glUniform3f(U("uGroundAmbient"), s.ambientLight.r * 0.55f, s.ambientLight.g * 0.5f, s.ambientLight.b * 0.45f);
        glUniform3f(U("uCameraPosition"), eye.x, eye.y, eye.z);
        glUniform3f(U("uFogColor"), s.fogColor.r, s.fogColor.g, s.fogColor.b);
        glUniform2f(U("uFogRange"), s.fogStartDistance, s.fogEndDistance);
        glUniform1i(U("uFog"), s.fog && !camera.orthographic);
        glUniform1f(U("uShadowStrength"), std::clamp(s.shadowStrength, 0.0f, 1.0f));
        glUniform4f(U("uUvRect"), 0, 0, 1, 1);
    }

    // `timed`: the sections count as passes of the frame (the view's camera).
    void DrawScene(const Camera& camera, Renderer& renderer, bool shadowed, bool blobs, bool timed) {
        auto begin = [&](RenderPass p) {
            if (timed) timer->Begin(p);
        };
        auto end = [&] {
            if (timed) timer->End();
        };
        begin(RenderPass::Opaque);
        const RenderSettings& s = renderer.settings;
        Matrix4x4 viewProj = camera.projectionMatrix() * camera.worldToCameraMatrix();
        Vector3 eye = camera.transform().position();

        // glClear obeys the depth mask and the scissor, so both are reset before clearing; a mask
        // left off would keep the old depths.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        Color bg = camera.backgroundColor;
        bool sky = camera.clearFlags == CameraClearFlags::Skybox && !camera.orthographic;
        if (camera.clearFlags == CameraClearFlags::Depth) {
            glClear(GL_DEPTH_BUFFER_BIT);
        } else {
            glClearColor(bg.r, bg.g, bg.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }

        glEnable(GL_DEPTH_TEST);
        // LEQUAL rather than LESS lets the sky, drawn at the far plane, pass against the cleared
        // depth of 1.
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        BeginPass(camera, s, viewProj, shadowed);
        // Bound only when sampled: a bound texture still being drawn makes the software renderer wait.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowed && sampledShadow ? sampledShadow->texture : 0);
        glActiveTexture(GL_TEXTURE0);

        // Batches of one mesh and texture, each sorted near to far, and the batches with small
        // objects first: the depth test then rejects hidden pixels before they are shaded, which
        // is most of the cost on a software renderer.
        Planes planes(viewProj);
        batches.clear();
        visible.clear();
        distances.clear();
        batchOf.clear();
        // Pixels per unit of size at unit distance (perspective) or at any distance (orthographic).
        const float pixelsPerUnit =
            camera.orthographic ? camera.pixelSize().y * 0.5f / std::max(camera.orthographicSize, 1e-3f)
                                : camera.pixelSize().y * 0.5f /
                                      std::tan(std::clamp(camera.fieldOfView, 1.0f, 179.0f) * Mathf::Deg2Rad * 0.5f);
        std::vector<std::vector<std::size_t>> members;
        const Vector2 viewPixels = camera.pixelSize();
        ScreenCover cover(glsl::skyGrid, glsl::skyGrid, viewPixels.x, viewPixels.y);
        // Only models large on screen can hide a whole cell; many-faceted ones are left out to
        // keep the test cheap.
        const float coverPixels = 0.5f * std::min(viewPixels.x, viewPixels.y) / static_cast<float>(glsl::skyGrid);
        for (const DrawItem& item : items) {
            if (!camera.SeesLayer(item.layer) || !planes.Sees(item.centre, item.radius)) continue;
            float d = Vector3::Distance(item.centre, eye);
            float pixels =
                camera.orthographic ? item.radius * pixelsPerUnit : item.radius * pixelsPerUnit / std::max(d, 1e-3f);
            if (pixels < smallestPixels) continue;
            // For a 60 degree view 1080 pixels high, pixelsPerUnit is 540 / tan 30°, about 935. A
            // radius of 0.5 at distance 50 covers about 9.4 pixels and gets the coarse mesh; at
            // distance 1000 it covers 0.47 and was skipped above.
            const Mesh* mesh = item.low && pixels < lowDetailPixels ? item.low : item.mesh;
            // Gathers what may hide the sky, so it is skipped when no sky is drawn. The limit of
            // 64 triangles means 192 indices.
            if (sky && pixels >= coverPixels && mesh->indices.size() <= 3 * maxCoverTriangles)
                cover.Add(*mesh, viewProj * item.model);
            BatchKey key{mesh, item.texture, item.unlit};
            // Stores the next batch index when the key is new and otherwise finds the old one. The
            // key holds the mesh chosen above, so near and far copies of a model go into separate
            // batches.
            auto [it, fresh] = batchOf.try_emplace(key, batches.size());
            if (fresh) {
                batches.push_back({mesh, &item, 0, {}});
                members.emplace_back();
            }
            Batch& b = batches[it->second];
            b.largest = std::max(b.largest, item.radius);
            members[it->second].push_back(visible.size());
            visible.push_back(&item);
            // Distance to the near side of the sphere: 10 away with radius 3 counts as 7. It is
            // negative when the eye is inside, which sorts that object first.
            distances.push_back(d - item.radius);
        }
        // Must happen before the sort: batchOf and the local lists go by the batches' first
        // positions, so the indices have to travel inside the batches.
        for (std::size_t i = 0; i < batches.size(); ++i) batches[i].members = std::move(members[i]);
        std::sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) { return a.largest < b.largest; });
        std::vector<Instance>& batch = scratch;
        for (Batch& b : batches) {
            std::vector<std::size_t>& order = b.members;
            std::sort(order.begin(), order.end(),
                      [this](std::size_t x, std::size_t y) { return distances[x] < distances[y]; });
            batch.clear();
            for (std::size_t i : order) batch.push_back(MakeInstance(visible[i]->model, visible[i]->color));
            const DrawItem& head = *b.head;
            // A texture with no usable pixels gives 0, and the batch is then drawn with the
            // untextured variant in its plain colour.
            GLuint tex = head.texture ? TextureHandle(*head.texture) : 0;
            Use((tex ? unsigned(Textured) : 0u) | (head.unlit ? 0u : unsigned(Shadowed)));
            glUniform1i(U("uUnlit"), head.unlit);
            if (tex) glBindTexture(GL_TEXTURE_2D, tex);
            // A tiled texture seen only from near enough is drawn without its mipmaps (same picture).
            bool magnified = tex && !camera.orthographic && head.texture->repeat && !head.texture->filterNearest;
            // One sampler serves the whole batch, so a single instance that may need mipmaps keeps
            // them on for all.
            for (std::size_t i = 0; magnified && i < order.size(); ++i)
                magnified = AlwaysMagnified(*b.mesh, visible[order[i]]->model,
                                            std::max(head.texture->width, head.texture->height), eye, viewProj,
                                            planes.p, pixelsPerUnit);
            if (magnified) glBindSampler(0, MagnifiedSampler());
            DrawInstances(b.mesh, batch);
            // A sampler object overrides the texture's own settings, so leaving it bound would
            // make later textures on unit 0 repeat and skip their mipmaps.
            if (magnified) glBindSampler(0, 0);
        }

        end();

        begin(RenderPass::Transparent);
        // Comes after the opaque meshes, whose depths decide where a shadow shows, and before the
        // sky. It shares the Transparent pass with the sprites below, and the times add up.
        if (blobs) DrawContactShadows(camera, s, viewProj, planes);
        end();

        begin(RenderPass::Sky);
        if (sky) {
            // Last, at the far plane: only the pixels nothing covered are shaded.
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
            glUseProgram(skyProgram);
            glUniformMatrix4fv(glGetUniformLocation(skyProgram, "uInverseViewProj"), 1, GL_FALSE, viewProj.inverse().m);
            glUniform3f(glGetUniformLocation(skyProgram, "uCameraPosition"), eye.x, eye.y, eye.z);
            auto rgb = [&](const char* n, Color c) { glUniform3f(glGetUniformLocation(skyProgram, n), c.r, c.g, c.b); };
            rgb("uTop", s.skyTopColor);
            rgb("uHorizon", s.skyHorizonColor);
            rgb("uGround", s.groundColor);
            // Only the cells that something may leave open.
            skyFirsts.clear();
            skyCounts.clear();
            for (int cell = 0; cell < glsl::skyGrid * glsl::skyGrid; ++cell) {
                if (cover.Covered(cell % glsl::skyGrid, cell / glsl::skyGrid)) continue;
                // Joins neighbouring open cells, 6 vertices each, into one range. With cells 0, 1
                // and 3 open, the firsts are {0, 18} and the counts {12, 6}.
                if (!skyFirsts.empty() && skyFirsts.back() + skyCounts.back() == cell * 6)
                    skyCounts.back() += 6;
                else {
                    skyFirsts.push_back(cell * 6);
                    skyCounts.push_back(6);
                }
            }
            glBindVertexArray(emptyVao);
            if (!skyFirsts.empty())
                glMultiDrawArrays(GL_TRIANGLES, skyFirsts.data(), skyCounts.data(),
                                  static_cast<GLsizei>(skyFirsts.size()));
            glBindVertexArray(0);
            glDepthMask(GL_TRUE);
        }
        end();

        begin(RenderPass::Transparent);
        // Sprites and texts follow the sky because they blend over it and write no depth: drawn
        // earlier, they would be painted over.
        DrawSprites(camera, renderer, viewProj, shadowed);
        DrawTextMeshes(camera, renderer, viewProj);
        glDisable(GL_CULL_FACE);
        end();
    }

    // All texts in one draw from the font atlas, far to near so their edges blend over each other.
    void DrawTextMeshes(const Camera& camera, Renderer& renderer, const Matrix4x4& viewProj) {
        if (renderer.textMeshes().empty()) return;
        std::shared_ptr<Font> font = Font::Cjk();
        if (!font) return;
        const Vector3 eye = camera.transform().position();
        const Vector3 forward = camera.transform().forward();
        shownTexts.clear();
        for (TextMesh* t : renderer.textMeshes())
            if (t->IsVisibleTo(camera))
                shownTexts.push_back({Vector3::Dot(t->transform().position() - eye, forward), t});
        if (shownTexts.empty()) return;
        std::sort(shownTexts.begin(), shownTexts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        quadVertices.clear();
        auto quad = [&](const Matrix4x4& m, const Rect& r, const Rect& uv, Color c) {
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            QuadVertex v[4];
            for (int i = 0; i < 4; ++i) {
                Vector3 p = m.MultiplyPoint3x4({r.x + r.width * corners[i][0], r.y + r.height * corners[i][1], 0});
                v[i] = {p.x, p.y, p.z, uv.x + uv.width * corners[i][0], uv.y + uv.height * corners[i][1], c.r,
                        c.g, c.b, c.a};
            }
            // Two triangles that share the diagonal from corner 0 to corner 2.
            for (int i : {0, 1, 2, 0, 2, 3}) quadVertices.push_back(v[i]);
        };
        for (const auto& [depth, t] : shownTexts) {
            TextMesh::Layout layout = t->LayOut();
            const Matrix4x4 m = t->LocalToWorldFor(camera);
            // Queued before the glyphs, so it lies beneath them. A texture rectangle of zero size
            // at -1 gives all four corners (-1, -1), outside the 0 to 1 range of the atlas.
            if (t->backgroundColor.a > 0) quad(m, layout.background, {-1, -1, 0, 0}, t->backgroundColor);
            if (t->color.a > 0)
                for (const TextMesh::Glyph& g : layout.glyphs) quad(m, g.quad, g.uv, t->color);
        }
        // After every layout: adding glyphs changes the atlas, which uploads here.
        GLuint atlas = gl::TextureHandle(font->atlas());
        if (!atlas || quadVertices.empty()) return;
        glUseProgram(worldTextProgram);
        glUniformMatrix4fv(glGetUniformLocation(worldTextProgram, "uViewProj"), 1, GL_FALSE, viewProj.m);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_DEPTH_TEST);
        // Texts are hidden by nearer meshes but leave no depth, so the clear parts of one quad do
        // not cut out what is drawn after it.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        DrawQuadVertices();
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    void DrawContactShadows(const Camera& camera, const RenderSettings& s, const Matrix4x4& viewProj,
                            const Planes& planes) {
        shadowParts.clear();
        for (const DrawItem& item : items) {
            if (item.unlit || !camera.SeesLayer(item.layer)) continue;
            shadowParts.push_back({item.owner, item.ownerForward, item.model, item.mesh->boundsMin,
                                   item.mesh->boundsMax, item.centre, item.radius, item.castShadows, true});
        }
        const Vector3 eye = camera.transform().position();
        const float reach = std::max(5.0f, s.shadowDistance);
        ContactShadowSettings cs;
        cs.strength = std::clamp(s.shadowStrength, 0.0f, 1.0f) * 0.85f;
        std::vector<ContactShadow> found = FindContactShadows(
            shadowParts, [&](Vector3 c, float r) { return Vector3::Distance(c, eye) < reach + r && planes.Sees(c, r); },
            cs);
        if (found.empty()) return;
        quadVertices.clear();
        const bool fog = s.fog && !camera.orthographic;
        for (const ContactShadow& b : found) {
            float alpha = b.opacity;
            // Far away the ground fades into the fog, and so does its shadow.
            if (fog) {
                // With fog from 50 to 150, a shadow 100 away has f = 0.5 and keeps half its alpha.
                // The lower bound on the divisor avoids dividing by zero when both ends are equal.
                float f = (Vector3::Distance(b.centre, eye) - s.fogStartDistance) /
                          std::max(s.fogEndDistance - s.fogStartDistance, 0.001f);
                alpha *= 1.0f - std::clamp(f, 0.0f, 1.0f);
            }
            // About 1/255, so anything fainter would hardly change an 8-bit colour.
            if (alpha <= 0.004f) continue;
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            QuadVertex v[4];
            for (int i = 0; i < 4; ++i) {
                Vector3 p = b.centre + b.axisX * corners[i][0] + b.axisZ * corners[i][1];
                // Lifted by 0.01 and, with the negative polygon offset below, drawn a little
                // nearer, so that the shadow wins the depth test against the ground it lies on.
                // The corner values -1 to 1 go to the shader as coordinates.
                v[i] = {p.x, p.y + 0.01f, p.z, corners[i][0], corners[i][1], 0, 0, 0, alpha};
            }
            for (int i : {0, 1, 2, 0, 2, 3}) quadVertices.push_back(v[i]);
        }
        if (quadVertices.empty()) return;
        glUseProgram(blobProgram);
        glUniformMatrix4fv(glGetUniformLocation(blobProgram, "uViewProj"), 1, GL_FALSE, viewProj.m);
        glEnable(GL_BLEND);
        // The ground keeps (1 - alpha) of its colour; overlapping shadows darken a little more.
        glBlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
        DrawQuadVertices();
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
    }

    // Draws what is in quadVertices in its order with one call. The caller has already chosen the
    // program, blending and depth state.
    void DrawQuadVertices() {
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadVertices.size() * sizeof(QuadVertex)),
                     quadVertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quadVertices.size()));
        glBindVertexArray(0);
    }

    void DrawSprites(const Camera& camera, Renderer& renderer, const Matrix4x4& viewProj, bool shadowed) {
        const auto& sprites = renderer.sprites();
        if (sprites.empty()) return;
        const Mesh* quad = Mesh::Primitive(PrimitiveType::Quad).get();
        // The quad may not be among the collected items. Without an owner here its buffers would
        // look abandoned, and ForgetDeadMeshes would free them.
        meshOwners[quad] = Mesh::Primitive(PrimitiveType::Quad);
        BeginPass(camera, renderer.settings, viewProj, shadowed);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // Culling is off because a flipped sprite has a negative x scale, which reverses its
        // winding.
        glDisable(GL_CULL_FACE);
        Quaternion facing = camera.transform().rotation();
        // One instance per draw, since the texture and the texture rectangle change from sprite to
        // sprite. Sprites are drawn in the order of the list, not by depth.
        std::vector<Instance> one(1);
        for (SpriteRenderer* s : sprites) {
            if (!s->isActiveAndEnabled() || !camera.SeesLayer(s->gameObject().layer()) || s->color.a <= 0) continue;
            const Transform& t = s->transform();
            Vector3 scale = t.lossyScale();
            scale.x *= s->size.x * (s->flipX ? -1.0f : 1.0f);
            scale.y *= s->size.y;
            one[0] = MakeInstance(Matrix4x4::TRS(t.position(), s->billboard ? facing : t.rotation(), scale), s->color);
            GLuint tex = s->sprite.texture ? TextureHandle(*s->sprite.texture) : 0;
            Use(Cutout | (tex ? unsigned(Textured) : 0u));
            glUniform1i(U("uUnlit"), 1);
            if (tex) glBindTexture(GL_TEXTURE_2D, tex);
            const Sprite& sp = s->sprite;
            // Offset and size rather than two corners: u0 = 0.25 and u1 = 0.5 give 0.25 and 0.25.
            glUniform4f(U("uUvRect"), sp.u0, sp.v0, sp.u1 - sp.u0, sp.v1 - sp.v0);
            DrawInstances(quad, one);
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // One instanced draw. `head` is the first item found and stands for the others in texture and
    // `unlit`, which the key makes equal; `largest` is the biggest radius and sets the drawing
    // order.
    struct Batch {
        const Mesh* mesh;
        const DrawItem* head;
        float largest;
        std::vector<std::size_t> members;  // indices into visible
    };
    struct BatchKey {
        const Mesh* mesh;
        const Texture* texture;
        bool unlit;
        bool operator<(const BatchKey& o) const {
            return std::tie(mesh, texture, unlit) < std::tie(o.mesh, o.texture, o.unlit);
        }
    };
    // An object whose bounding sphere is smaller than this many pixels across its radius is drawn
    // with its coarse mesh; at that size the facets cannot be told apart.
    static constexpr float lowDetailPixels = 14;
    // Smaller than this (radius in pixels) an object covers no pixel centre worth drawing.
    static constexpr float smallestPixels = 0.5f;
    static constexpr int shadowSize = 1024;
    static constexpr std::size_t maxCoverTriangles = 64;
    // Tiled textures sampled from the full-size copy only.
    GLuint magnifiedSampler = 0;
    // Made on first use. It repeats because just the repeating textures are drawn with it, and its
    // minifying filter reads the full-size level alone.
    GLuint MagnifiedSampler() {
        if (!magnifiedSampler) {
            glGenSamplers(1, &magnifiedSampler);
            glSamplerParameteri(magnifiedSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glSamplerParameteri(magnifiedSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glSamplerParameteri(magnifiedSampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glSamplerParameteri(magnifiedSampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
        }
        return magnifiedSampler;
    }
    std::vector<GLint> skyFirsts;
    std::vector<GLsizei> skyCounts;
    unsigned frames = 0;
    GLuint shadowProgram = 0, skyProgram = 0, blobProgram = 0, worldTextProgram = 0;
    GLuint quadVao = 0, quadBuffer = 0;
    // Shared by contact shadows and world texts, so each clears it before filling and draws it
    // before returning.
    std::vector<QuadVertex> quadVertices;
    std::vector<ContactShadowPart> shadowParts;
    std::vector<std::pair<float, TextMesh*>> shownTexts;
    std::string glRendererName;
    ShadowMode mode = ShadowMode::Off;
    GLuint program = 0;  // the mesh variant in use; U() looks uniforms up in it
    struct VariantSlot {
        GLuint program = 0;
        unsigned serial = 0;
    };
    std::map<unsigned, VariantSlot> variants;
    GLuint instanceBuffer = 0, emptyVao = 0;
    ShadowMap shadowMaps[2];
    const ShadowMap* sampledShadow = nullptr;
    // Counts on even in frames without mapped shadows; its lowest bit alone matters.
    unsigned shadowFrame = 0;
    bool shadowsUsable = true;
    std::map<std::pair<GLuint, const char*>, GLint> uniforms;  // keyed by the literals passed to U()
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Mesh*, std::weak_ptr<Mesh>> meshOwners;
    struct Target {
        GLuint texture = 0, framebuffer = 0, depth = 0;  // the back copy
        int width = 0, height = 0;
        bool ok = false;
        unsigned swappedAt = ~0u;
        bool drawnUnshown = false;  // the back copy holds a picture the front one does not
    };
    // An entry can outlast its texture, so the address alone proves nothing: PrepareTarget starts
    // afresh when the texture has no framebuffer yet.
    std::unordered_map<const RenderTexture*, Target> targets;
    std::vector<DrawItem> items;
    // Used in turn by DrawShadowMap and DrawScene, each clearing it before use.
    std::vector<Instance> scratch;
    std::vector<Batch> batches;
    std::map<BatchKey, std::size_t> batchOf;
    // Points into `items`, which must not grow or be sorted while a scene is drawn. `distances`
    // runs parallel to it, and the batches' members index both.
    std::vector<const DrawItem*> visible;
    std::vector<float> distances;
    Texture whiteTexture;
    std::unique_ptr<GlPainter> painter;
    std::unique_ptr<gl::PassTimer> timer;
};

}  // namespace

// The Renderer takes ownership of the device. The window is not used, but its GL context has to be
// current, as the constructor makes GL calls.
void AttachRenderer(World& world, Window&) { world.Service<Renderer>().SetDevice(std::make_unique<GlDevice>()); }

}  // namespace engine
