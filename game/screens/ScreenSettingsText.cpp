// Text fitted to labels and buttons, and template widgets copied into rows.
#include "game/screens/ScreenSettings.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

#include <algorithm>
#include <list>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

char const* const kTag = "ScreenSettings";
// Touch priority of the members of a copied group.
int const kGroupMemberPriority = 2;

// The wrapping font and the scale that gives the wanted line height on this screen: the
// screen-width ramp runs from 320 to rampEnd pixels (0 to 1). False (logged) when the
// font is missing or its line height gives no scale.
bool wrapScale(float factor, float rampEnd, char const* what, Vostrel::BitmapFont*& font, float& scale) {
    font = Vostrel::FontManager::getInstancePtr()->getFont("normal");
    if (!font) {
        Vostrel::Logger::printf(kTag, 4, "%s - no font registered as \"normal\"; text left as it is\n", what);
        return false;
    }
    float const lineHeight = font->getLineHeight();
    // Written as a negated comparison so that NaN is refused along with zero and negative heights;
    // the height is a divisor below. On this return font is already set but scale is untouched.
    if (!(lineHeight > 0.0f)) {
        Vostrel::Logger::printf(kTag, 4, "%s - the \"normal\" font has line height %f; text left as it is\n",
                                what, static_cast<double>(lineHeight));
        return false;
    }
    float const width = Vostrel::ScreenCoord::getScreenResolution().x;
    // The clamped ramp raises the scale from once to twice the ratio of wanted to font line
    // height. At 480 pixels a rampEnd of 480 gives t = 1 and doubles it, while a rampEnd of 720
    // gives t = 0.4 and multiplies it by 1.4. rampEnd must be above 320.
    float const t = std::min(1.0f, std::max(0.0f, (width - 320.0f) / (rampEnd - 320.0f)));
    scale = TumbelConstants::DESIRED_TEXT_LINE_HEIGHT * factor / lineHeight * (t + 1.0f);
    return true;
}

// Widgets that are neither push buttons nor labels are refused for every kind.
// setTextToSmallestScale relies on this: whatever passes and is not a push button is cast to a
// label without another test.
bool inScope(Vostrel::Widget const* widget, int kind) {
    unsigned int const type = widget->getType();
    if (type == Vostrel::WT_PUSH_BUTTON) {
        return kind == -1 || kind == 1;
    }
    if (type == Vostrel::WT_LABEL) {
        return kind == -1 || kind == 10;
    }
    return false;
}

} // namespace

// The ramp ends at 480 pixels here, not at 720 as for buttons and fitTextToWidth, so labels reach
// the doubled scale on narrower screens. A failed wrapScale leaves both text and scale alone.
void ScreenSettings::wrapTextInLabel(Vostrel::Widget_Label* label, float factor) {
    if (!label) {
        Vostrel::Logger::printf(kTag, 4, "wrapTextInLabel - no label\n");
        return;
    }
    Vostrel::BitmapFont* font = nullptr;
    float wanted = 0.0f;
    if (!wrapScale(factor, 480.0f, "wrapTextInLabel", font, wanted)) {
        return;
    }
    Vector2 const size = label->getSize();
    Vector2 const box(size.x - label->mPaddingLeft - label->mPaddingRight,
                      size.y - label->mPaddingTop - label->mPaddingBottom);
    // Starts at the wanted scale and is handed to the wrapping call beside it; whatever it holds
    // afterwards is stored with the wrapped text, so the two belong together.
    float scale = wanted;
    std::string const wrapped = font->wrapStringInSize(scale, label->getText(), wanted, box);
    label->setText(wrapped);
    label->mTextScale = scale;
    // Comes last because the text's place is to be worked out from the new text and scale.
    label->_setTextTopLeft();
}

// Unlike wrapTextInLabel this takes the text from the caller and limits the width alone: the base
// width is used with no padding taken off, and no height is passed. When wrapScale fails the text
// is still set, with the label's old scale.
void ScreenSettings::fitTextToWidth(Vostrel::Widget_Label* label, std::string const& text, float factor) {
    if (!label) {
        return;
    }
    Vostrel::BitmapFont* font = nullptr;
    float scale = 0.0f;
    if (!wrapScale(factor, 720.0f, "fitTextToWidth", font, scale)) {
        label->setText(text);
        return;
    }
    label->setText(font->wrapString(text, scale, label->getBaseSize().x));
    label->mTextScale = scale;
    label->_setTextTopLeft();
}

void ScreenSettings::wrapTextInButton(Vostrel::Widget_PushButton* button, float factor) {
    if (!button) {
        Vostrel::Logger::printf(kTag, 4, "wrapTextInButton - no button\n");
        return;
    }
    Vostrel::BitmapFont* font = nullptr;
    float wanted = 0.0f;
    if (!wrapScale(factor, 720.0f, "wrapTextInButton", font, wanted)) {
        return;
    }
    Vector2 const size = button->getSize();
    // Each padding is taken off once, as a total for both sides: a button 200 wide with a
    // horizontal padding of 20 wraps into 180. The label version subtracts its left and right
    // paddings separately.
    Vector2 const box(size.x - button->mHorizontalTextPadding, size.y - button->mVerticalTextPadding);
    float scale = wanted;
    std::string const wrapped = font->wrapStringInSize(scale, button->getDisplayText(), wanted, box);
    button->setDisplayText(wrapped);
    button->mTextScale = scale;
}

// Works in two passes over the ids, both ends included: the first finds the smallest scale, the
// second applies it. With scales 0.8, 0.6 and an empty label at 0.3, the result is 0.6 for all
// three, since an empty text has no say but still receives the scale. Ids without a widget are
// skipped.
void ScreenSettings::setTextToSmallestScale(Vostrel::WidgetManager* manager, int firstId, int lastId,
                                            int kind) {
    if (!manager) {
        Vostrel::Logger::printf(kTag, 4, "setTextToSmallestScale - no widget manager\n");
        return;
    }
    float smallest = -1.0f;
    bool held = false;
    for (int id = firstId; id <= lastId; ++id) {
        Vostrel::Widget* widget = manager->getWidget(id);
        if (!widget || !inScope(widget, kind)) {
            continue;
        }
        float offer = 0.0f;
        if (widget->getType() == Vostrel::WT_PUSH_BUTTON) {
            Vostrel::Widget_PushButton* button = static_cast<Vostrel::Widget_PushButton*>(widget);
            if (button->getDisplayText().empty()) {
                continue;
            }
            offer = button->mTextScale;
        } else {
            Vostrel::Widget_Label* label = static_cast<Vostrel::Widget_Label*>(widget);
            if (label->getText().empty()) {
                continue;
            }
            offer = label->mTextScale;
        }
        // held marks that a first scale was taken, so the starting -1 is never compared with a
        // real one.
        if (!held || offer < smallest) {
            smallest = offer;
            held = true;
        }
    }
    // With no text in the range there is no scale to share, and the widgets keep their own.
    if (!held) {
        return;
    }
    for (int id = firstId; id <= lastId; ++id) {
        Vostrel::Widget* widget = manager->getWidget(id);
        if (!widget || !inScope(widget, kind)) {
            continue;
        }
        if (widget->getType() == Vostrel::WT_PUSH_BUTTON) {
            static_cast<Vostrel::Widget_PushButton*>(widget)->mTextScale = smallest;
        } else {
            Vostrel::Widget_Label* label = static_cast<Vostrel::Widget_Label*>(widget);
            label->mTextScale = smallest;
            // A label's text has to be placed again after its scale changes; for buttons setting
            // the scale is all that is done.
            label->_setTextTopLeft();
        }
    }
}

// Passes index 1 with the offset as the step, so the copy moves by the offset once. The three
// false values switch off the text and texture requirements and the localising.
Vostrel::Widget_Label* ScreenSettings::copyAndFormatLabel(Vostrel::Widget_Label* templ, int newId,
                                                          Vector2 const& offset, std::string const& text,
                                                          std::string const& textureName) {
    return GameSettings::copyAndFormatLabel(templ, newId, 1, offset, text, textureName, false, false, false);
}

Vostrel::Widget_Label* ScreenSettings::copyAndFormatLabel(Vostrel::Widget_Label* templ, int newId, int index,
                                                          Vector2 const& step, std::string const& text,
                                                          std::string const& textureName, bool needText,
                                                          bool needTexture, bool localise) {
    return GameSettings::copyAndFormatLabel(templ, newId, index, step, text, textureName, needText,
                                            needTexture, localise);
}

// Uses index 1 in the same way as the short label form, with needText and localise both false.
Vostrel::Widget_PushButton* ScreenSettings::copyAndFormatButton(Vostrel::Widget_PushButton* templ, int newId,
                                                                Vector2 const& offset,
                                                                std::string const& textureName,
                                                                std::string const& hilightTextureName) {
    return GameSettings::copyAndFormatButton(templ, newId, 1, offset, std::string(), textureName,
                                             hilightTextureName, false, false);
}

Vostrel::Widget_PushButton* ScreenSettings::copyAndFormatButton(
    Vostrel::Widget_PushButton* templ, int newId, int index, Vector2 const& step, std::string const& text,
    std::string const& textureName, std::string const& hilightTextureName, bool needText, bool localise) {
    return GameSettings::copyAndFormatButton(templ, newId, index, step, text, textureName, hilightTextureName,
                                             needText, localise);
}

Vostrel::Widget_Group* ScreenSettings::copyAndFormatGroup(Vostrel::Widget_Group* templ,
                                                          Vostrel::WidgetManager* manager) {
    if (!templ || !manager) {
        Vostrel::Logger::printf(kTag, 4, "copyAndFormatGroup - no template group or no widget manager\n");
        return nullptr;
    }
    Vostrel::Widget_Group* copy = new Vostrel::Widget_Group(*templ);
    // The loop runs over its own copy of the member list, so it stays valid even if adding a
    // widget should alter the group's list. The members come from the new group, not from the
    // template, whose widgets are left where they are.
    std::list<Vostrel::Widget*> const members = copy->getWidgets();
    for (Vostrel::Widget* member : members) {
        manager->addWidget(member, kGroupMemberPriority);
    }
    return copy;
}

// position is set as the copy's local position and not added to the template's, unlike the offsets
// of the label and button copies. A null from the other form is passed on.
Vostrel::Widget_Group* ScreenSettings::copyAndFormatGroup(Vostrel::Widget_Group* templ, Vector2 position,
                                                          Vostrel::WidgetManager* manager) {
    Vostrel::Widget_Group* copy = copyAndFormatGroup(templ, manager);
    if (copy) {
        copy->setLocalPosition2D(position);
    }
    return copy;
}

} // namespace Tumbel
