// The level grid's buttons from the pack's LevelInfo rows, and the bursts of opening gifts.
#include "game/screens/legacy/Screen_LevelSelect.h"

#include "Vostrel/core/DateTime.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstants.h"

#include <cmath>
#include <cstdlib>

namespace Tumbel {

using Vostrel::Logger;
using Vostrel::Vector2;
using Vostrel::Widget;
using Vostrel::Widget_PushButton;

namespace {

char const* const kTag = "Screen_LevelSelect";
// Pi divided by 180, so 180 degrees becomes about 3.14159 radians.
float const kDegreesToRadians = 0.017453292f;

bool chineseText() {
    int const language = Vostrel::TextManager::mCurrentLanguage;
    return language == 10 || language == 11;
}

} // namespace

// Fills the grid in one pass. Each row gives a name, a state for the current time and a
// ButtonInfo, and its button is dressed to match. handleFocus and _levelPressed later work from
// mLevelNames and mButtons alone, so both must keep the same index as the button.
void Screen_LevelSelect::_loadLevelList() {
    Vostrel::WidgetManager* const wm = mWidgetManager;
    std::string const& pack = GameSettings::currentLevelPackName;
    if (auto* first = dynamic_cast<Widget_PushButton*>(wm->getWidget(W_LEVEL_0))) {
        // Taken before any button is set up: a level whose gift opens on this visit starts
        // from nothing and grows back to this size.
        mButtonSize = first->getBaseSize();
        mButtonTextScale = first->mTextScale;
    }
    // Without a pack there are no rows: mButtons gets no entries here, and only a directory
    // listing is requested.
    if (pack.empty()) {
        Vostrel::PropertyList payload;
        payload["extension"] = "png";
        payload["dir"] = "/Content/Levels";
        _send(Vostrel::MID_RequestDirectoryListing, payload);
    } else {
        std::vector<CalendarDays::Row> const rows = CalendarBoard::readDays(pack);
        if (int(rows.size()) > kLevelCount) {
            Logger::printf(kTag, 3, "Screen_LevelSelect - pack [%s] has %d levels; the grid shows the first %d\n",
                           pack.c_str(), int(rows.size()), kLevelCount);
        }
        // Read once before the loop, so that all rows are judged against the same moment.
        int64_t const now = Vostrel::DateTime::getCurrentUnixLocalTime();
        int const storyline = GameSettings::currentStoryline;
        if (storyline == TumbelConstants::STORYLINE_ZELK) {
            if (Widget* marker = wm->getWidget(W_MARKER_TEMPLATE)) {
                marker->setLocalAngleZ(15.0f * kDegreesToRadians);
            }
        }
        int const count = std::min(int(rows.size()), int(kLevelCount));
        for (int i = 0; i < count; ++i) {
            CalendarDays::Row const& row = rows[size_t(i)];
            // Names are appended, so they match the button numbers only when mLevelNames is empty
            // on entry.
            mLevelNames.push_back(row.name);
            CalendarDays::State const state = CalendarDays::dayState(row, now);
            bool const shownUnlocked = CalendarDays::isOpen(state);
            if (state == CalendarDays::DAY_OPENS_NOW) {
                // The opening is stored before the button is looked up, so it is recorded even
                // when the layout lacks that button.
                CalendarBoard::storeOpened(row);
            }
            auto* b = dynamic_cast<Widget_PushButton*>(wm->getWidget(W_LEVEL_0 + i));
            if (b) {
                if (shownUnlocked) {
                    if (chineseText()) {
                        b->mVerticalTextPadding = 0.65f * b->getBaseSize().y;
                        b->_resizeFont();
                    }
                    b->setDisplayText(std::to_string(i + 1));
                    // The look is the base id for the index's parity plus the stars: index 3 with
                    // 2 stars takes W_LOOK_ODD_0 + 2.
                    mBoard.setFace(b, (i % 2 == 0 ? W_LOOK_EVEN_0 : W_LOOK_ODD_0) + row.stars);
                    if (!row.collectible.empty()) {
                        mBoard.addMarker(i, b, row.collectible, W_MARKER_TEMPLATE, W_MARKER_0,
                                         storyline == TumbelConstants::STORYLINE_TUMBEL ? W_COLLECTIBLE_ICON_0 : -1);
                    }
                    if (state == CalendarDays::DAY_OPENS_NOW) {
                        // The shrinking comes last because the text padding above is a share of
                        // the base size and would come out as zero on a shrunken button.
                        b->setBaseSize(Vector2(0.0f, 0.0f));
                        b->mTextScale = 0.0f;
                    }
                } else if (row.type == CalendarDays::kTimedType) {
                    // A timed level that is still shut gets the clear face, while other locked
                    // levels get the locked look and no number.
                    CalendarBoard::setClearFace(b);
                } else {
                    b->setDisplayText("");
                    mBoard.setFace(b, W_LOOK_LOCKED);
                }
                if (state == CalendarDays::DAY_WRAPPED) {
                    mBoard.addTeaser(i, b);
                } else if (state == CalendarDays::DAY_OPENS_NOW) {
                    mBoard.addGift(i, b);
                }
            }
            // Entered even when the button widget is missing, so the entries run from 0 to count -
            // 1 without gaps.
            mButtons[i] = ButtonInfo{row.fileName, shownUnlocked};
        }
        // Buttons beyond the last row are hidden: with 20 rows, those from index 20 on disappear.
        for (int i = count; i < kLevelCount; ++i) {
            if (Widget* unused = wm->getWidget(W_LEVEL_0 + i)) {
                unused->setVisible(false);
            }
        }
    }
}

// Sends particles out from the level's button like spokes, evenly spaced around a random starting
// angle and alternating between long and short. The first argument is not used.
void Screen_LevelSelect::_addGiftBurst(int, int level) {
    Widget* b = mWidgetManager->getWidget(W_LEVEL_0 + level);
    if (!b || !mParticles) {
        return;
    }
    // The offset uses the stored mButtonSize, because a button whose gift is opening starts at
    // size zero and would give no offset.
    Vector2 const spawn = b->getWorldPosition2D() - Vector2(0.0f, 0.25f * mButtonSize.y);
    // Both sides come from the button's width, which keeps the particle square: a width of 90
    // gives 30 by 30.
    Vector2 const size(mButtonSize.x / 3.0f, mButtonSize.x / 3.0f);
    // The remainder is 0, 1 or 2, so a burst has 6 to 8 particles.
    int const n = 6 + std::rand() % 3;
    float const a0 = float(std::rand() % 361);
    float const step = Vostrel::ScreenCoord(Vector2(0.01f, 0.0f), Vector2(0.0f, 0.0f)).toScreen().x;
    for (int j = 0; j < n; ++j) {
        // Odd spokes are half as long as even ones. With n = 6 and a0 = 30, particle 1 points to
        // 90 degrees at half length and particle 2 to 150 degrees at full length.
        float const length = j % 2 == 1 ? 0.5f * step : step;
        float const angle = (a0 + 360.0f * float(j) / float(n)) * kDegreesToRadians;
        Vector2 const dir(length * std::cos(angle), length * std::sin(angle));
        int index = -1;
        // A full set drops the rest of the burst.
        mParticles->addParticle(1.0f, spawn, spawn - dir, 0.0f, size, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), 1.5f,
                                0.0f, 2 + std::rand() % 4, index);
    }
}

} // namespace Tumbel
