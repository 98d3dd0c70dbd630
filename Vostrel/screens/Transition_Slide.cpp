/*
 * Slides a picture of the screens out behind a mask, then slides a picture of the new screens in
 * after it. The picture is a texture filled through an offscreen framebuffer, which the
 * constructor creates and the destructor deletes, so both need a current GL context. setup renders
 * the old screens and sets the positions for the first half; update reports the covered phase
 * once, and on its next call renders again and sets the positions for the second half. draw only
 * interpolates between those positions, so it depends on update having switched the stage.
 */
#include "Vostrel/screens/Transition_Slide.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/QuadHelper.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureImage.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/ScreenManager.h"

namespace Vostrel {

Transition_Slide::Transition_Slide()
    : mFramebuffer(0), mTexture(0), mTargetWidth(0), mTargetHeight(0),
      mTargetPixelType(GL_UNSIGNED_SHORT_4_4_4_4), mU(1.0f), mV(1.0f), mDirection(2), mRendering(false),
      mMaskColor(0, 0, 0, 255), mStage(0) {
    _createRenderTarget();
}

Transition_Slide::~Transition_Slide() {
    // The framebuffer goes before the texture, so the texture is no longer attached to it when it
    // is deleted.
    if (mFramebuffer != 0) {
        // GL unbinds a deleted framebuffer; the cache must not keep its name.
        if (GraphicsGL::getBoundFramebuffer() == int(mFramebuffer)) {
            GraphicsGL::bindFramebuffer(0);
        }
        GLuint framebuffer = mFramebuffer;
        glDeleteFramebuffersOES(1, &framebuffer);
    }
    _deleteTexture();
}

// ---------------------------------------------------------------------------------------
// Render target

void Transition_Slide::_deleteTexture() {
    if (mTexture == 0) {
        return;
    }
    GLuint texture = mTexture;
    glDeleteTextures(1, &texture);
    mTexture = 0;
    // GL may hand the name out again; the cache must not think it is still bound.
    GraphicsGL::invalidateTextures();
}

unsigned Transition_Slide::_attachTexture(unsigned width, unsigned height, unsigned pixelType) {
    // Lets the second attempt with another pixel type replace the first texture instead of leaking
    // it. The caller must have bound mFramebuffer, because the attachment below goes to whichever
    // framebuffer is bound.
    _deleteTexture();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    mTexture = texture;
    // The new name may equal one the cache remembers as bound, in which case the bind below could
    // be skipped and the parameters would go to another texture.
    GraphicsGL::invalidateTextures();
    GraphicsGL::bindTexture(mTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The padding beyond the image is transparent: keep it out of the image's edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null pointer allocates storage without defining its contents, which is why
    // _createRenderTarget clears the target afterwards.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_RGBA, pixelType, nullptr);
    glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, mTexture, 0);
    mTargetPixelType = pixelType;
    return glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
}

void Transition_Slide::_createRenderTarget() {
    Vector2 const screen = ScreenCoord::getScreenResolution();
    float const scale = PlatformManager::getInstancePtr()->mRenderScale;
    mTargetWidth = static_cast<int>(screen.x * scale);
    mTargetHeight = static_cast<int>(screen.y * scale);
    // Returning here leaves both GL names at 0, so _renderScreens does nothing and draw shows the
    // mask without an image.
    if (mTargetWidth <= 0 || mTargetHeight <= 0) {
        Logger::printf("KPX", 5, "Transition_Slide: no render target for a screen of %d by %d\n",
                       mTargetWidth, mTargetHeight);
        return;
    }
    // The texture is rounded up to powers of two and the image fills only part of it. A 640 by 960
    // target sits in a 1024 by 1024 texture, giving mU 0.625 and mV 0.9375.
    unsigned const textureWidth = nextPOT(unsigned(mTargetWidth));
    unsigned const textureHeight = nextPOT(unsigned(mTargetHeight));
    mU = float(mTargetWidth) / float(textureWidth);
    mV = float(mTargetHeight) / float(textureHeight);

    // Remembered rather than assumed to be 0, since on some platforms the screen itself is drawn
    // through a framebuffer with another name. The early return below happens before anything is
    // bound, so it has nothing to restore.
    int const previous = GraphicsGL::getBoundFramebuffer();
    GLuint framebuffer = 0;
    glGenFramebuffersOES(1, &framebuffer);
    mFramebuffer = framebuffer;
    if (mFramebuffer == 0) {
        Logger::printf("KPX", 5,
                       "Transition_Slide: no framebuffer object; the screens are not shown sliding\n");
        return;
    }
    GraphicsGL::bindFramebuffer(int(mFramebuffer));
    GLenum status = _attachTexture(textureWidth, textureHeight, GL_UNSIGNED_SHORT_4_4_4_4);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
        Logger::printf("KPX", 5, "failed to make complete framebuffer object %x\n", status);
        // Drivers that cannot render into 4 bits per channel still take 8.
        status = _attachTexture(textureWidth, textureHeight, GL_UNSIGNED_BYTE);
        if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
            Logger::printf("KPX", 5, "failed to make complete framebuffer object %x\n", status);
        }
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GraphicsGL::bindFramebuffer(previous);
}

void Transition_Slide::_renderScreens() {
    if (mFramebuffer == 0) {
        return;
    }
    // If ScreenManager::draw reaches this transition again, draw sees the flag and returns.
    // Otherwise the slide would be painted into its own picture, reading the texture that is being
    // rendered to.
    mRendering = true;
    int const previous = GraphicsGL::getBoundFramebuffer();
    int viewport[4];
    // The viewport is not part of the framebuffer binding, so it has to be saved and put back
    // separately; otherwise later drawing would keep the target's size.
    GraphicsGL::getViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    GraphicsGL::bindFramebuffer(int(mFramebuffer));
    GraphicsGL::setViewport(0, 0, mTargetWidth, mTargetHeight);
    // Cleared to transparent so that nothing of the previous picture remains where the screens
    // leave pixels untouched.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
    ScreenManager::draw(ScreenManager::DrawMode_Screens);
    GraphicsGL::bindFramebuffer(previous);
    GraphicsGL::setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    mRendering = false;
}

// ---------------------------------------------------------------------------------------
// Set-up

void Transition_Slide::_offsets(Vector2& centre, Vector2& offset) const {
    Vector2 const screen = ScreenCoord::getScreenResolution();
    centre = screen * 0.5f;
    if (mDirection == 2 || mDirection == 3) {
        // Half the mask plus half the screen is the distance at which the two rectangles just
        // touch, without gap or overlap. With a screen 480 high and a mask 100 high it is 290.
        float const a = mMaskSize.y * 0.5f + screen.y * 0.5f;
        offset = Vector2(0.0f, mDirection == 2 ? a : -a);
    } else {
        float const a = mMaskSize.x * 0.5f + screen.x * 0.5f;
        // Any direction other than 0, 2 or 3 ends up here with the negative offset and so behaves
        // like 1.
        offset = Vector2(mDirection == 0 ? a : -a, 0.0f);
    }
}

void Transition_Slide::_intro() {
    Vector2 centre;
    Vector2 offset;
    _offsets(centre, offset);
    mImageStart = centre;
    // Image and mask travel by the same offset, so their edges stay together. With direction 2, a
    // 320 by 480 screen and a mask of that size, the image goes from y 240 to -240 while the mask
    // goes from 720 to 240.
    mImageEnd = centre - offset;
    mMaskStart = centre + offset;
    mMaskEnd = centre;
    _renderScreens();
}

void Transition_Slide::_outro() {
    Vector2 centre;
    Vector2 offset;
    _offsets(centre, offset);
    // Continues from where _intro left the mask, now with the image on its other side. In the same
    // example the image comes in from y 720 to 240 and the mask leaves from 240 to -240.
    mImageStart = centre + offset;
    mImageEnd = centre;
    mMaskStart = centre;
    mMaskEnd = centre - offset;
    _renderScreens();
}

void Transition_Slide::_reset(float duration) {
    mDuration = duration;
    mElapsed = 0.0f;
    mStage = 0;
    // A screen-sized mask is the default, which hides everything at half time; _offsets reads this
    // size, so it must be set before _intro.
    mMaskSize = ScreenCoord::getScreenResolution();
    mMaskColor = Color(0, 0, 0, 255);
    mCaptionColor = Color(0, 0, 0, 0);
}

void Transition_Slide::setup(float duration) {
    _reset(duration);
    _intro();
}

void Transition_Slide::setup(float duration, PropertyList const& parameters) {
    // Not through setup(duration): the screens are rendered once, when the direction
    // and mask size are known.
    _reset(duration);
    _readParameters(parameters);
    if (Property const* mask = parameters.getValueForKey(tk_slideMaskTexture)) {
        mMaskTexture = TextureManager::getManager()->getTexture(mask->asString());
    }
    if (Property const* size = parameters.getValueForKey(tk_slideMaskSize)) {
        mMaskSize = size->asVector2();
    }
    if (Property const* color = parameters.getValueForKey(tk_color)) {
        mMaskColor = color->asColor();
    }
    if (Property const* direction = parameters.getValueForKey(tk_slideDirection)) {
        mDirection = direction->asInt();
    }
    mIn = _readFlag(parameters, tk_slideIn, mIn);
    mOut = _readFlag(parameters, tk_slideOut, mOut);
    // Comes last because it uses the direction and mask size read above, and takes the picture of
    // the old screens before any queued change is applied.
    _intro();
}

// ---------------------------------------------------------------------------------------
// Frames

unsigned int Transition_Slide::update(float dt) {
    // The slide has no pause: it reports the covered phase in the first frame at half time.
    mElapsed += dt;
    float const half = mDuration * 0.5f;
    float const quarter = mDuration * 0.25f;
    Color const transparent(0, 0, 0, 0);
    if (mElapsed < half) {
        // The caption stays as it is for the first quarter of the duration and fades in during the
        // second: for a 2 second slide, from 0.5 to 1 second. With a zero duration and no negative
        // steps this branch is not entered, so quarter is never a zero divisor here.
        if (mElapsed >= half * 0.5f) {
            mCaptionColor = transparent.lerp(mCaptionColorEnd, (mElapsed - half * 0.5f) / quarter);
        }
        return Phase_Covering;
    }
    switch (mStage) {
    case 0:
        // The stage advances by one per call, however large the time step is. Even a frame longer
        // than the whole slide still yields the covered phase, then one uncovering phase, and only
        // then the finished one.
        mStage = 1;
        return Phase_Covered;
    case 1:
        // The screen stack has applied the queued changes: the image shows the new screens.
        mStage = 2;
        _outro();
        return Phase_Uncovering;
    default:
        if (mElapsed < mDuration) {
            mCaptionColor = mCaptionColorEnd.lerp(transparent, (mElapsed - half) / quarter);
            return Phase_Uncovering;
        }
        return Phase_Finished;
    }
}

void Transition_Slide::draw() {
    if (mRendering) {
        return;
    }
    float const half = mDuration * 0.5f;
    float d = half > 0.0f ? mElapsed / half : 1.0f;
    // Until stage 2 the positions are still those of the first half, so the time is measured from
    // half time only after _outro has replaced them. A zero duration shows the end positions.
    if (mElapsed >= half && mStage == 2) {
        d = half > 0.0f ? (mElapsed - half) / half : 1.0f;
    }
    Vector2 const imagePosition = mImageStart.slerp(mImageEnd, d);
    Vector2 const maskPosition = mMaskStart.slerp(mMaskEnd, d);
    Vector2 const screen = ScreenCoord::getScreenResolution();

    // Set again on every draw, because _renderScreens leaves identity matrices behind.
    _setScreenProjection();
    // The image holds the screens as they were blended onto transparent black.
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (mTexture != 0) {
        QuadHelper::drawQuad(mTexture, imagePosition, 0.0f, screen, Rect(0.0f, 0.0f, mU, mV), Color::White);
    }
    if (mMaskTexture && mMaskTexture->hasGLTexture()) {
        QuadHelper::drawQuad(mMaskTexture->getTextureName(), maskPosition, 0.0f,
                             Vector2(mMaskSize.x, -mMaskSize.y), mMaskTexture->getTextureRect(),
                             Color::White);
    } else {
        QuadHelper::drawQuadColored(maskPosition, 0.0f, mMaskSize, mMaskColor);
    }
    // The image and mask are drawn directly, so the batch is needed only for a caption, which goes
    // last to lie on top of the mask.
    if (mFont) {
        mSpriteBatch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        _drawFont();
        mSpriteBatch->flush();
    }
}

} // namespace Vostrel
