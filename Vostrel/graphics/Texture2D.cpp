/*
 * Loads image files into GL textures and hands their pixels back on request. loadFromFile and
 * _getData both go through initFromFileName and end in _fileLoaded; two flags in the read's
 * property list say whether that read uploads and whether it keeps pixels. _fileLoaded decodes the
 * bytes, pads images to power-of-two sizes, uploads, copies the pixels when asked, and then
 * answers the waiting callbacks. A failed load shows the manager's error texture, which is
 * borrowed and not owned; mBorrowedGLTexture records this so that releasing does not delete it.
 */
#include "Vostrel/graphics/Texture2D.h"

#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ImageDecoders.h"
#include "Vostrel/graphics/TextureContainer.h"
#include "Vostrel/graphics/TextureImage.h"
#include "Vostrel/graphics/TextureManager.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Vostrel {

char const* const Texture2D::ERROR_TEXTURE_FILE_NAME = "__ERR__";
char const* const Texture2D::TEXTURE_SCALE_KEY = "TextureScale";
char const* const Texture2D::INIT_TEX_KEY = "init_tex";
char const* const Texture2D::KEEP_BUFFER_KEY = "keep_buffer";

namespace {

char const* const kTag = "Vostrel";

// When GL reports no size, the variable keeps its 0 and 2048 is assumed.
unsigned maxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size > 0 ? unsigned(size) : 2048u;
}

// The padded size has to fit as well as the image: with a maximum of 4096, a width of 2500 pads to
// 4096 and passes, while 5000 is refused. Sizes of zero or less are refused first, since a
// negative one would turn into a huge unsigned value.
bool fitsGL(int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    unsigned const max = maxTextureSize();
    return unsigned(width) <= max && unsigned(height) <= max && nextPOT(unsigned(width)) <= max &&
           nextPOT(unsigned(height)) <= max;
}

} // namespace

Texture2D::Texture2D(std::string const& fileName) : Texture(fileName, TT_FILE) {}

Texture2D::Texture2D(std::string const& fileName, TextureSettings const& settings)
    : Texture(fileName, settings, TT_FILE) {}

Texture2D::~Texture2D() {
    _releaseGLTexture();
}

SharedPtr<Texture2D> createTexture2D(std::string const& name) {
    return SharedPtr<Texture2D>(new Texture2D(name));
}

SharedPtr<Texture2D> createTexture2D(std::string const& name, TextureSettings const& settings) {
    return SharedPtr<Texture2D>(new Texture2D(name, settings));
}

// A borrowed name belongs to the error texture, which other failed textures may be showing too, so
// it is only forgotten. Clearing the flag makes the next name count as owned.
void Texture2D::_releaseGLTexture() {
    if (mBorrowedGLTexture)
        mTextureName = kNoTexture;
    else
        _deleteGLTexture();
    mBorrowedGLTexture = false;
}

void Texture2D::loadFromFile(SharedPtr<Callback> callback, FileManager::PlatformPolicy policy) {
    mLoadCallback = callback;
    mPlatformPolicy = policy;
    // The real format is known only from the extension of the file that is read; until then the
    // texture counts as a plain image.
    mSourceFormat = SF_IMAGE;
    PropertyList userData;
    userData.setValueForKey(INIT_TEX_KEY, Property(1));
    userData.setValueForKey(KEEP_BUFFER_KEY, Property(0));
    initFromFileName(userData);
}

// The read has to be answered before readFile returns. _fileLoaded sets mReadAnswered, and if it
// is still false afterwards the request is failed here, so its callback does not wait forever.
void Texture2D::initFromFileName(PropertyList const& userData) {
    mReadAnswered = false;
    FileManager::getInstancePtr()->readFile(
        mFileName, CreateMemberCallbackPtr(*this, &Texture2D::_fileLoaded), userData, mPlatformPolicy);
    if (!mReadAnswered) {
        Logger::printf(kTag, 4, "no file handler answered for texture (%s)\n", mFileName.c_str());
        _fail(mFileName, userData.getInt(INIT_TEX_KEY, 1) == 1);
    }
}

void Texture2D::reload(SharedPtr<Callback> callback, FileManager::PlatformPolicy policy) {
    _releaseGLTexture();
    loadFromFile(callback, policy);
}

// Only a failed load switches to the error texture. A failed pixel request answers with an empty
// pointer and leaves the GL texture, size and name as they were.
void Texture2D::_fail(std::string const& path, bool initTex) {
    if (initTex)
        _failedToLoad(path);
    else
        _answerData(SharedPtr<std::vector<Color>>());
}

// Returns null on failure, with tooLarge set when the size was the cause. release is the function
// that must free the result; it stays null for a container, for which the caller frees nothing but
// the file buffer.
unsigned char* Texture2D::_decode(unsigned char* bytes, unsigned length, Property const* scaleValue,
                                  int& width, int& height, void (*&release)(unsigned char*), bool& tooLarge,
                                  std::string& reason) {
    unsigned char* pixels = nullptr;
    switch (mSourceFormat) {
    case SF_CONTAINER: {
        TextureInMemoryColorspace colorspace = TIMC_RGBA8888;
        pixels = loadVOST(bytes, length, width, height, colorspace);
        if (pixels && !fitsGL(width, height)) {
            tooLarge = true;
            pixels = nullptr;
        }
        // The file's own colorspace wins over the requested one, because _uploadToGL takes the GL
        // format and type from the settings. A container that is too large has been dropped by now
        // and leaves the settings alone.
        if (pixels && colorspace != mSettings.mColorspace) {
            mSettings.mColorspace = colorspace;
            mSettings.mNeedsReload = true;
        }
        break;
    }
    case SF_WEBP: {
        int w = 0, h = 0;
        // The size is tested before decoding, so an oversized image costs no pixel memory. It is
        // the scaled size that counts, cut to whole pixels: 1025 at scale 0.5 gives 512.
        if (ImageDecoders::webpInfo(bytes, length, w, h)) {
            if (scaleValue) {
                w = int(scaleValue->asFloat() * float(w));
                h = int(scaleValue->asFloat() * float(h));
            }
            if (!fitsGL(w, h)) {
                tooLarge = true;
                break;
            }
        }
        pixels = ImageDecoders::decodeWebP(bytes, length, scaleValue ? scaleValue->asFloat() : 0.0f, width,
                                           height);
        release = &ImageDecoders::freeWebP;
        break;
    }
    default: {
        int w = 0, h = 0;
        // An image whose size cannot be read from its header is still handed to the decoder, which
        // supplies the reason for the log.
        if (ImageDecoders::imageInfo(bytes, length, w, h) && !fitsGL(w, h)) {
            tooLarge = true;
            break;
        }
        pixels = ImageDecoders::decodeImage(bytes, length, width, height, reason);
        release = &ImageDecoders::freeImage;
        break;
    }
    }
    return pixels;
}

// The block must hold the padded size, not just width by height, since GL reads potW times potH
// pixels from it. An image of 100 by 60 becomes a 128 by 64 texture with mMaxUV (0.78125, 0.9375),
// so drawing leaves the padding out.
void Texture2D::_uploadToGL(unsigned char const* block, int width, int height) {
    unsigned const potW = nextPOT(unsigned(width));
    unsigned const potH = nextPOT(unsigned(height));
    _releaseGLTexture();
    GLuint name = 0;
    glGenTextures(1, &name);
    mTextureName = name;
    // A new name may equal one the state cache still remembers.
    GraphicsGL::invalidateTextures();
    // This also binds the new name, so it must come before glTexImage2D. The release above has
    // cleared the borrowed flag, without which _applySettings would return early and bind nothing.
    _applySettings();
    GLenum const format = textureInMemoryColorspaceGLFormat(mSettings.mColorspace);
    GLenum const type = textureInMemoryColorspaceGLType(mSettings.mColorspace);
    // Rows follow each other without gaps; under GL's default alignment of 4, narrow rows of
    // smaller pixels would be read with padding that is not there.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(potW), GLsizei(potH), 0, format, type, block);
    GraphicsGL::checkForError();
    mContentSize = Vector2(float(width), float(height));
    mWidth = potW;
    mHeight = potH;
    mMaxUV = Vector2(float(width) / float(potW), float(height) / float(potH));
    mMinUV = Vector2(0.0f, 0.0f);
}

void Texture2D::_fileLoaded(void* data) {
    mReadAnswered = true;
    FileReadAnswer read(data, "Texture2D");
    Logger::printf(kTag, 1, "texture file loaded (%s)\n", mFileName.c_str());

    // Takes over the file bytes, so each early return below frees them.
    std::unique_ptr<char[]> file(read.release());
    unsigned const length = read.length();
    std::string const path = read.path();
    PropertyList const userData = read.userData();
    bool const initTex = userData.getInt(INIT_TEX_KEY, 1) == 1;
    bool keep = userData.getInt(KEEP_BUFFER_KEY, 0) == 1;

    if (!file) {
        PlatformManager* platform = PlatformManager::getInstancePtr();
        // The scale key also marks a read that is itself the retry, so a missing variant ends in
        // _fail and not in another round.
        if (platform->mPlatformCode == 2048 && platform->mDeviceType == 8192 &&
            !userData.keyExists(TEXTURE_SCALE_KEY)) {
            // One retry at half scale with the high-definition variant of the name.
            PropertyList retry(userData);
            retry.setValueForKey(TEXTURE_SCALE_KEY, Property(0.5f));
            std::string hd = platform->appendSpecificPlatformTagToFilename(path, PlatformManager::PSN_HD);
            // The name already carries its tag, so it is read exactly as given.
            FileManager::getInstancePtr()->readFile(hd,
                                                    CreateMemberCallbackPtr(*this, &Texture2D::_fileLoaded),
                                                    retry, FileManager::PP_ExactName);
            return;
        }
        _fail(path, initTex);
        return;
    }

    // Taken from the path that was read, which can differ from mFileName, and lowercased so that
    // ".WEBP" matches too.
    std::string const ext = StringHelper::toLower(StringHelper::getExtension(path));
    mSourceFormat = ext == ".vostex" ? SF_CONTAINER : (ext == ".webp" ? SF_WEBP : SF_IMAGE);

    Property const* scaleValue = userData.getValueForKey(TEXTURE_SCALE_KEY);
    if (scaleValue && mSourceFormat != SF_WEBP) {
        // Only WebP can be decoded at a reduced scale.
        Logger::printf(kTag, 4, "Texture scale should not be present for the loaded file (%s)\n",
                       path.c_str());
        _fail(path, initTex);
        return;
    }
    // Kept pixels are 4-byte Color values, so a texture in another colorspace keeps none and a
    // pixel request for it is answered with an empty pointer.
    if (mSettings.mColorspace != TIMC_RGBA8888 || mSourceFormat == SF_COMPRESSED)
        keep = false;

    auto* bytes = reinterpret_cast<unsigned char*>(file.get());
    int width = 0, height = 0;
    void (*release)(unsigned char*) = nullptr;
    bool tooLarge = false;
    std::string reason;
    unsigned char* pixels = _decode(bytes, length, scaleValue, width, height, release, tooLarge, reason);

    if (!pixels) {
        if (tooLarge)
            Logger::printf(kTag, 4, "image larger than the GL maximum of %u --> filename:%s\n",
                           maxTextureSize(), path.c_str());
        else if (mSourceFormat == SF_WEBP)
            Logger::printf(kTag, 4, "error loading webp image! --> filename:%s\n", path.c_str());
        else if (mSourceFormat == SF_CONTAINER)
            Logger::printf(kTag, 4, "error loading vostrel raw texture --> filename:%s\n", path.c_str());
        else
            Logger::printf(kTag, 4, "error loading image!  reason: %s\n  --> filename:%s\n", reason.c_str(),
                           path.c_str());
        _fail(path, initTex);
        return;
    }

    unsigned const potW = nextPOT(unsigned(width));
    unsigned const potH = nextPOT(unsigned(height));

    // The block that goes to GL, and how to release it.
    unsigned char* block = pixels;
    // Tells who frees the block: a new one came from new[], while a reused one is still the
    // decoder's and must go back through release.
    bool blockIsNew = false;
    if (mSourceFormat != SF_CONTAINER) {
        TextureBuffer buffer;
        buffer.pixels = pixels;
        buffer.width = width;
        buffer.height = height;
        block = processImageBufferAndMakePOT(buffer, mSettings, PIBO_MAY_REUSE);
        // A null result lands here as well, so the decoded pixels are freed before the failure
        // return below.
        if (block != pixels) {
            release(pixels);
            pixels = nullptr;
            blockIsNew = true;
        }
        if (!block) {
            _fail(path, initTex);
            return;
        }
    }

    // A read made for getData skips the upload and leaves the GL texture as it is.
    if (initTex)
        _uploadToGL(block, width, height);

    SharedPtr<std::vector<Color>> kept;
    // Only plain images are kept. The copy has the padded size, the same as mWidth by mHeight,
    // which setData and _uploadBuffer count on.
    if (keep && mSourceFormat == SF_IMAGE) {
        kept = bufferFromImageData(block, int(potW), int(potH));
        mBuffer = kept;
    }

    // The upload and the kept copy are both done by now, so the block can go. The file buffer
    // follows, before callbacks run.
    if (blockIsNew)
        delete[] block;
    else if (release && pixels)
        release(pixels);
    file.reset();

    if (initTex)
        _answerLoad(mFileName, TextureLoadedCallbackParameters::kLoaded);
    // A pixel request is answered even when nothing was kept, or its callback would wait for good.
    if (kept || !initTex)
        _answerData(kept);
}

void Texture2D::_failedToLoad(std::string const& path) {
    Logger::printf(kTag, 1, "FAILED TO FIND TEXTURE: %s\n", path.c_str());
    _releaseGLTexture();
    SharedPtr<Texture> error = TextureManager::getManager()->getErrorTexture();
    // Without an error texture the name stays kNoTexture from the release above.
    if (error) {
        mWidth = error->getWidth();
        mHeight = error->getHeight();
        mTextureName = error->getTextureName();
        mBorrowedGLTexture = true;
    }
    mMaxUV = Vector2(1.0f, 1.0f);
    mMinUV = Vector2(0.0f, 0.0f);
    mFileName = ERROR_TEXTURE_FILE_NAME;
    _answerLoad(path, TextureLoadedCallbackParameters::kFailed);
}

void Texture2D::_answerLoad(std::string const& name, int result) {
    // A load is answered once: the stored callback is dropped before it runs.
    SharedPtr<Callback> callback = mLoadCallback;
    mLoadCallback.reset();
    TextureLoadedCallbackParameters::answer(callback, name, result);
}

void Texture2D::_answerData(SharedPtr<std::vector<Color>> pixels) {
    SharedPtr<Callback> callback = mDataCallback;
    // Cleared before the call, because a callback may ask for data again and store a new callback
    // here, which a later reset would lose.
    mDataCallback.reset();
    TextureDataCallbackParameters::answer(callback, this, pixels);
}

// The bytes must hold width times height 4-byte pixels. A size of zero or less gives an empty
// vector, and null bytes leave default colors.
SharedPtr<std::vector<Color>> Texture2D::bufferFromImageData(unsigned char const* bytes, int width,
                                                             int height) {
    size_t const count = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
    SharedPtr<std::vector<Color>> pixels(new std::vector<Color>(count));
    if (count && bytes)
        std::memcpy(pixels->data(), bytes, count * sizeof(Color));
    return pixels;
}

// Kept pixels are answered at once. Otherwise the file is read again under the policy of the last
// load, with flags that keep the pixels and skip the upload; a plain image then stays in mBuffer
// and serves later calls.
void Texture2D::_getData(SharedPtr<Callback> callback) {
    if (mSourceFormat == SF_COMPRESSED) {
        Logger::printf(kTag, 4, "cannot get data on compressed texture '%s'!\n", mFileName.c_str());
        mDataCallback = callback;
        _answerData(SharedPtr<std::vector<Color>>());
        return;
    }
    if (mBuffer) {
        Texture::_getData(callback);
        return;
    }
    mDataCallback = callback;
    PropertyList userData;
    userData.setValueForKey(INIT_TEX_KEY, Property(0));
    userData.setValueForKey(KEEP_BUFFER_KEY, Property(1));
    initFromFileName(userData);
}

void Texture2D::_applySettings() {
    // A borrowed error texture keeps its own parameters.
    if (mBorrowedGLTexture)
        return;
    _applySamplingParameters();
}

// Sends the whole buffer even after a small change, so it must hold mWidth times mHeight pixels;
// both setData versions check that first. The format can be fixed to RGBA because other
// colorspaces keep no buffer.
void Texture2D::_uploadBuffer() {
    if (mTextureName == kNoTexture || mBorrowedGLTexture || !mBuffer)
        return;
    GraphicsGL::bindTexture(mTextureName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(mWidth), GLsizei(mHeight), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 mBuffer->data());
}

void Texture2D::setData(SharedPtr<std::vector<Color>> pixels) {
    if (mSourceFormat == SF_COMPRESSED) {
        Logger::printf(kTag, 4, "Cannot set data on compressed texture '%s'!\n", mFileName.c_str());
        return;
    }
    // Needs a kept buffer, such as the one a getData read leaves behind. Fewer pixels than the
    // buffer holds are accepted: they overwrite its start and the rest stays.
    if (!pixels || !mBuffer || pixels->size() > mBuffer->size() ||
        mBuffer->size() < size_t(mWidth) * size_t(mHeight)) {
        Logger::printf(kTag, 4, "setData: texture '%s' keeps no pixel buffer large enough\n",
                       mFileName.c_str());
        return;
    }
    std::copy(pixels->begin(), pixels->end(), mBuffer->begin());
    _uploadBuffer();
}

void Texture2D::setData(SharedPtr<std::vector<Color>> pixels, int srcX, int srcY, int dstX, int dstY,
                        int width, int height, int srcStride) {
    if (mSourceFormat == SF_COMPRESSED) {
        Logger::printf(kTag, 4, "Cannot set data on compressed texture '%s'!\n", mFileName.c_str());
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    // Offsets and stride count pixels. The last term is the end of the last source row: srcX 2,
    // srcY 1, width 3, height 2 and stride 8 need 2 + 2 * 8 + 3 = 21 source pixels. The sign tests
    // come first because the casts would turn negative values into huge ones.
    bool fits =
        pixels && mBuffer && srcX >= 0 && srcY >= 0 && dstX >= 0 && dstY >= 0 && srcStride >= 0 &&
        size_t(dstX) + size_t(width) <= mWidth && size_t(dstY) + size_t(height) <= mHeight &&
        mBuffer->size() >= size_t(mWidth) * size_t(mHeight) &&
        size_t(srcX) + size_t(srcY + height - 1) * size_t(srcStride) + size_t(width) <= pixels->size();
    if (!fits) {
        Logger::printf(kTag, 4, "setData: region outside texture '%s' or its source\n", mFileName.c_str());
        return;
    }
    // With the same numbers the rows start at source pixels 10 and 18. In a texture 64 wide, dstX
    // 4 and dstY 5 put the first row at 324 and the next at 388.
    for (int i = 0; i < height; ++i) {
        size_t const from = size_t(srcX) + size_t(srcY + i) * size_t(srcStride);
        size_t const to = size_t(dstX) + size_t(dstY + i) * size_t(mWidth);
        std::copy(pixels->begin() + long(from), pixels->begin() + long(from + size_t(width)),
                  mBuffer->begin() + long(to));
    }
    _uploadBuffer();
}

} // namespace Vostrel
