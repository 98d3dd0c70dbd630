// Copies of layout template widgets for rows of entries.
#include "game/settings/GameSettings.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"

namespace Tumbel {

namespace {

char const* const kTag = "GameSettings";
// Joined to the texture name without a separator, so the closing slash has to stay.
char const* const kTextureFolder = "/Tumbel/Textures/";

// The texture manager's file manager refuses names that climb out of the folder and the
// manager then hands out its error texture.
Vostrel::SharedPtr<Vostrel::Texture> rowTexture(std::string const& name) {
    return Vostrel::TextureManager::getManager()->getTexture(kTextureFolder + name,
                                                             Vostrel::SharedPtr<Vostrel::Callback>(),
                                                             Vostrel::FileManager::PP_TryPlatformTags, false);
}

std::string rowText(std::string const& text, bool localise) {
    // With localise set, text is the key of a string looked up in the text manager; without it,
    // text is shown as it stands, which suits names or numbers already made for display.
    return localise ? Vostrel::TextManager::getString(text) : text;
}

// Names the copy after its new id and moves it to its row.
void placeCopy(Vostrel::Widget* copy, int newId, int index, Vostrel::Vector2 const& step) {
    // The offset is step times index, so index 0 stays where the template is. With a step of (0,
    // 50), index 3 is moved by (0, 150).
    copy->setName(Vostrel::Widget::_generateWidgetName(newId));
    float const k = static_cast<float>(index);
    copy->applyPositionOffset2D(Vostrel::Vector2(step.x * k, step.y * k));
}

} // namespace

// Builds one row's label from templ and returns it as a new widget that the caller has to take
// over, since no pointer to it is kept here. The result is null without a template or when
// required content is empty, so callers have to check it before use.
Vostrel::Widget_Label* GameSettings::copyAndFormatLabel(Vostrel::Widget_Label* templ, int newId, int index,
                                                        Vostrel::Vector2 const& step, std::string const& text,
                                                        std::string const& textureName, bool needText,
                                                        bool needTexture, bool localise) {
    if (!templ) {
        Vostrel::Logger::printf(kTag, 4, "copyAndFormatLabel - no template label for widget [%d]\n", newId);
        return nullptr;
    }
    // Tested before the copy is allocated, so a rejected row leaves nothing to delete. Empty text
    // with needText false still gives a label.
    if ((needText && text.empty()) || (needTexture && textureName.empty())) {
        return nullptr;
    }
    Vostrel::Widget_Label* copy = new Vostrel::Widget_Label(*templ);
    placeCopy(copy, newId, index, step);
    // Without a texture name the setter is skipped and the copy keeps what the copy constructor
    // took from the template; the text below is handled the same way.
    if (!textureName.empty()) {
        copy->setTexture(0, rowTexture(textureName));
    }
    if (!text.empty()) {
        copy->setText(rowText(text, localise));
    }
    return copy;
}

// Works like copyAndFormatLabel, with the same ownership and null results, but only missing text
// can reject a row: an empty texture name leaves the template's look in place.
Vostrel::Widget_PushButton* GameSettings::copyAndFormatButton(Vostrel::Widget_PushButton* templ, int newId,
                                                              int index, Vostrel::Vector2 const& step,
                                                              std::string const& text,
                                                              std::string const& textureName,
                                                              std::string const& hilightTextureName,
                                                              bool needText, bool localise) {
    if (!templ) {
        Vostrel::Logger::printf(kTag, 4, "copyAndFormatButton - no template button for widget [%d]\n", newId);
        return nullptr;
    }
    if (needText && text.empty()) {
        return nullptr;
    }
    Vostrel::Widget_PushButton* copy = new Vostrel::Widget_PushButton(*templ);
    placeCopy(copy, newId, index, step);
    if (!textureName.empty()) {
        copy->setTexture(rowTexture(textureName));
    }
    // Independent of the normal texture: a row may replace either one, both or neither.
    if (!hilightTextureName.empty()) {
        copy->setHilightTexture(rowTexture(hilightTextureName));
    }
    if (!text.empty()) {
        copy->setDisplayText(rowText(text, localise));
    }
    return copy;
}

} // namespace Tumbel
