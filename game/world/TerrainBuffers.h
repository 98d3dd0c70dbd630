// The one door between the terrain mesher and the GPU. The mesher writes grid cells and
// vertex vectors only; creating, filling and deleting the per-block vertex buffers and
// requesting the outline textures go through the TerrainBuffers the world holds: the GL
// one by default, a recording one where no GL context exists (tests, tools, fuzzing).
#pragma once

#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/graphics/PositionTwoTextureColorVert.h"
#include "Vostrel/graphics/Texture.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tumbel {

class TerrainBuffers {
public:
    virtual ~TerrainBuffers() {}

    // A vertex buffer of room for capacity vertices, no data; its name (0 on failure).
    virtual unsigned createBuffer(int capacity) = 0;
    // Gives the buffer room for capacity vertices (its old content is dropped).
    virtual void resizeBuffer(unsigned name, int capacity) = 0;
    virtual void deleteBuffer(unsigned name) = 0;
    // Binds the buffer as the array buffer and, when count is not 0, writes count
    // vertices at its start.
    virtual void upload(unsigned name, Vostrel::PositionTwoTextureColorVert const* vertices, int count) = 0;
    virtual void unbindArrayBuffer() = 0;
    // A texture by its path, requested with no completion callback.
    virtual Vostrel::SharedPtr<Vostrel::Texture> requestTexture(std::string const& path) = 0;

    // What a new world gets: the GL buffers unless the factory was replaced.
    static std::unique_ptr<TerrainBuffers> makeDefault();
    using Factory = std::function<std::unique_ptr<TerrainBuffers>()>;
    // The factory makeDefault uses; an empty one means the GL buffers.
    static Factory& defaultFactory();
};

// GL buffers and the texture manager. Without a current GL context it does nothing and
// hands out buffer name 0 and empty textures.
class GLTerrainBuffers : public TerrainBuffers {
public:
    unsigned createBuffer(int capacity) override;
    void resizeBuffer(unsigned name, int capacity) override;
    void deleteBuffer(unsigned name) override;
    void upload(unsigned name, Vostrel::PositionTwoTextureColorVert const* vertices, int count) override;
    void unbindArrayBuffer() override;
    Vostrel::SharedPtr<Vostrel::Texture> requestTexture(std::string const& path) override;
};

// Keeps what the mesher asked for, with no GL: buffers are numbered from 1 and hold the
// last vertices uploaded.
class RecordingTerrainBuffers : public TerrainBuffers {
public:
    struct Buffer {
        int capacity = 0;
        std::vector<Vostrel::PositionTwoTextureColorVert> vertices;
        int uploads = 0;
    };

    unsigned createBuffer(int capacity) override;
    void resizeBuffer(unsigned name, int capacity) override;
    void deleteBuffer(unsigned name) override;
    void upload(unsigned name, Vostrel::PositionTwoTextureColorVert const* vertices, int count) override;
    void unbindArrayBuffer() override { ++mUnbinds; }
    Vostrel::SharedPtr<Vostrel::Texture> requestTexture(std::string const& path) override {
        mTextureRequests.push_back(path);
        return Vostrel::SharedPtr<Vostrel::Texture>();
    }

    std::map<unsigned, Buffer> mBuffers;
    std::vector<std::string> mTextureRequests;
    unsigned mNextName = 1;
    int mDeletes = 0;
    int mUnbinds = 0;
};

// Replaces the default factory for its lifetime (tests, tools).
class ScopedTerrainBuffersFactory {
public:
    explicit ScopedTerrainBuffersFactory(TerrainBuffers::Factory factory)
        : mSaved(TerrainBuffers::defaultFactory()) {
        TerrainBuffers::defaultFactory() = std::move(factory);
    }
    ~ScopedTerrainBuffersFactory() { TerrainBuffers::defaultFactory() = mSaved; }
    ScopedTerrainBuffersFactory(ScopedTerrainBuffersFactory const&) = delete;
    ScopedTerrainBuffersFactory& operator=(ScopedTerrainBuffersFactory const&) = delete;

private:
    TerrainBuffers::Factory mSaved;
};

} // namespace Tumbel
