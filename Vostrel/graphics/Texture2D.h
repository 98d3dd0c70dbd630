// A texture loaded from an image file through the file manager: PNG/JPEG, WebP or the
// engine's own container. Images are padded to power-of-two GL textures, never
// scaled; their texture coordinates stop at the image's edge (mMaxUV).
#pragma once

#include "Vostrel/graphics/Texture.h"

namespace Vostrel {

class Texture2D : public Texture {
public:
    // The file name of a texture that shows the error texture.
    static char const* const ERROR_TEXTURE_FILE_NAME; // "__ERR__"
    // User-data key of a reduced-scale load (float).
    static char const* const TEXTURE_SCALE_KEY; // "TextureScale"
    // User-data keys of a load request: create the GL texture, keep a copy of the pixels.
    static char const* const INIT_TEX_KEY;    // "init_tex"
    static char const* const KEEP_BUFFER_KEY; // "keep_buffer"

    enum SourceFormat {
        SF_IMAGE = 0,      // PNG/JPEG decoder
        SF_COMPRESSED = 1, // no loader produces it
        SF_CONTAINER = 2,  // ".vostex"
        SF_WEBP = 3,
    };

    explicit Texture2D(std::string const& fileName);
    Texture2D(std::string const& fileName, TextureSettings const& settings);
    ~Texture2D() override;

    void setData(SharedPtr<std::vector<Color>> pixels) override;
    void setData(SharedPtr<std::vector<Color>> pixels, int srcX, int srcY, int dstX, int dstY, int width,
                 int height, int srcStride) override;
    void reload(SharedPtr<Callback> callback,
                FileManager::PlatformPolicy policy = FileManager::PP_TryPlatformTags) override;

    // Reads the file and makes the GL texture. The file manager answers inside the
    // call, so the callback (a TextureLoadedCallbackParameters: 1 loaded, 3 failed and
    // showing the error texture) has run when this returns.
    void loadFromFile(SharedPtr<Callback> callback,
                      FileManager::PlatformPolicy policy = FileManager::PP_TryPlatformTags);
    void reapplySettings() { _applySettings(); }
    int getSourceFormat() const { return mSourceFormat; }
    bool showsErrorTexture() const { return mFileName == ERROR_TEXTURE_FILE_NAME; }

    static SharedPtr<std::vector<Color>> bufferFromImageData(unsigned char const* bytes, int width,
                                                             int height);

protected:
    void _getData(SharedPtr<Callback> callback) override;
    void _applySettings() override;

    void initFromFileName(PropertyList const& userData);
    void _fileLoaded(void* data);
    // The file's pixels by its format (null on failure, tooLarge when GL could not hold
    // them, reason from the image decoder); release frees them (null: the container's own).
    unsigned char* _decode(unsigned char* bytes, unsigned length, Property const* scaleValue, int& width,
                           int& height, void (*&release)(unsigned char*), bool& tooLarge,
                           std::string& reason);
    // A new GL texture of the power-of-two block, its content width x height.
    void _uploadToGL(unsigned char const* block, int width, int height);
    void _failedToLoad(std::string const& path);
    // Deletes the GL texture unless it is the error texture's.
    void _releaseGLTexture();
    void _fail(std::string const& path, bool initTex);
    void _answerLoad(std::string const& name, int result);
    void _answerData(SharedPtr<std::vector<Color>> pixels);
    // Re-uploads the kept pixels into the GL texture.
    void _uploadBuffer();

    SharedPtr<Callback> mDataCallback;
    SharedPtr<Callback> mLoadCallback;
    FileManager::PlatformPolicy mPlatformPolicy = FileManager::PP_TryPlatformTags;
    int mSourceFormat = SF_IMAGE;
    // The GL name is the error texture's: borrowed, never deleted or changed.
    bool mBorrowedGLTexture = false;
    // Set by the read handler; a read that nobody answered counts as a missing file.
    bool mReadAnswered = false;
};

SharedPtr<Texture2D> createTexture2D(std::string const& name);
SharedPtr<Texture2D> createTexture2D(std::string const& name, TextureSettings const& settings);

} // namespace Vostrel
