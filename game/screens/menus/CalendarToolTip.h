// The tool tip of the two calendar screens (the live calendar and the earlier level grid):
// held on an open day for half a second it names the day's level, follows the finger onto
// other open days, and goes 0.75 s after the finger leaves or at once when it is lifted. The
// screen owns the tip until it hands it to its widget manager (give), and steps the timeline
// whose track 0 holds the pending show or hide.
#pragma once

#include "Vostrel/widgets/WidgetManager.h"

#include <string>

namespace Vostrel {
class ActionTimeline;
class Widget;
class Widget_Label;
} // namespace Vostrel

namespace Tumbel {

class Widget_ToolTip;

class CalendarToolTip {
public:
    static int const kLayer = 25;

    // Days are the push buttons firstDayId to lastDayId.
    CalendarToolTip(Vostrel::WidgetManager*& manager, Vostrel::ActionTimeline& timeline, int tipId, int firstDayId,
                    int lastDayId);
    ~CalendarToolTip();
    CalendarToolTip(CalendarToolTip const&) = delete;
    CalendarToolTip& operator=(CalendarToolTip const&) = delete;

    // Adds the tip to the widget manager (touch priority 2), which owns it from then on.
    void give();
    // A fresh tip for a rebuilt widget manager (the old one went with the old widgets).
    void remake();
    // The pack's long and short titles into their labels; the tip's text takes the long
    // title's text scale.
    void setPackTitles(int longTitleId, int shortTitleId, std::string const& pack);
    // A focus event of a day button whose level is open or not, its text key given.
    void focus(Vostrel::Widget* button, Vostrel::FocusEvent event, bool open, std::string const& nameKey);
    void show(void* = nullptr);
    void hide(void* = nullptr);
    // Hides the tip after the delay (0: on the next step).
    void clear(float delay);

    Widget_ToolTip* getTip() const { return mTip; }
    // Days keeping the tip up; presses on days are ignored while it is not 0.
    int getCount() const { return mCount; }

private:
    void _acceptSlidingFingers(bool accept);

    Vostrel::WidgetManager*& mManager;
    Vostrel::ActionTimeline& mTimeline;
    int mTipId;
    int mFirstDayId;
    int mLastDayId;
    Widget_ToolTip* mTip;
    bool mGiven;
    int mCount;
};

} // namespace Tumbel
