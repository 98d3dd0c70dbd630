// Shared pieces of the widget tests: widgets that log their finger calls, a handler that
// logs focus changes and events, a touch script runner and a font that only measures.
#pragma once

#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/widgets/Widget.h"
#include "Vostrel/widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace WidgetTest {

using Log = std::vector<std::string>;

inline std::string idOf(Vostrel::Widget const* widget) {
    return widget ? widget->getWidgetName() : std::string("null");
}

// A widget kind with every finger call and reset logged as "<id>:<call><+|->".
template <class T> class Logged : public T {
public:
    template <class... A>
    explicit Logged(Log* log, A&&... args) : T(std::forward<A>(args)...), mLog(log) {}

    bool acceptNewFingerDown(int id, Vostrel::FingerInfo* f) override {
        return note("acceptDown", T::acceptNewFingerDown(id, f));
    }
    bool acceptNewFingerEntered(int id, Vostrel::FingerInfo* f) override {
        return note("acceptEntered", T::acceptNewFingerEntered(id, f));
    }
    bool releaseFingerMoved(int id, Vostrel::FingerInfo* f) override {
        return note("releaseMoved", T::releaseFingerMoved(id, f));
    }
    bool releaseFingerStayed(int id, Vostrel::FingerInfo* f) override {
        return note("releaseStayed", T::releaseFingerStayed(id, f));
    }
    void releaseFingerUp(int id, Vostrel::FingerInfo* f) override {
        T::releaseFingerUp(id, f);
        mLog->push_back(idOf(this) + ":releaseUp");
    }
    bool releaseFingerLeft(int id, Vostrel::FingerInfo* f) override {
        return note("releaseLeft", T::releaseFingerLeft(id, f));
    }
    void notifyFingerLost(int id, Vostrel::FingerInfo* f) override {
        T::notifyFingerLost(id, f);
        mLog->push_back(idOf(this) + ":lost");
    }
    void reset() override {
        T::reset();
        mLog->push_back(idOf(this) + ":reset");
    }

private:
    bool note(char const* call, bool answer) {
        mLog->push_back(idOf(this) + ":" + call + (answer ? "+" : "-"));
        return answer;
    }
    Log* mLog;
};

// A plain widget whose answers a test chooses: by default it takes a finger put down on it
// and keeps it while it moves or rests inside.
class Probe : public Vostrel::Widget {
public:
    Probe(int id, Vostrel::Vector2 pos, Vostrel::Vector2 size)
        : Widget(id, Vostrel::WT_LABEL, pos, size, Vostrel::PortraitUp, 1) {}
    bool acceptNewFingerDown(int, Vostrel::FingerInfo*) override { return takesDown; }
    bool acceptNewFingerEntered(int, Vostrel::FingerInfo*) override { return takesEntered; }
    bool releaseFingerMoved(int, Vostrel::FingerInfo*) override { return letsGoMoved; }
    bool releaseFingerStayed(int, Vostrel::FingerInfo*) override { return letsGoStayed; }
    bool update(float, WidgetActionRet&) override {
        ++updates;
        return false;
    }
    bool takesDown = true;
    bool takesEntered = false;
    bool letsGoMoved = false;
    bool letsGoStayed = false;
    int updates = 0;
};

inline char const* focusName(Vostrel::FocusEvent event) {
    static char const* const names[] = {"DOWN", "ENTERED", "LEFT", "MOVED", "STAYED", "UP", "LOST"};
    return event >= 0 && event <= 6 ? names[event] : "?";
}

inline std::string formatNumber(float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(v));
    return text;
}

// Logs "F<id>:<focus event>" and "E<id>:<valInt1>,<valFloat1>,<valFloat2>,<valInt2>,<valInt3>".
class LoggingHandler : public Vostrel::WidgetManagerEventHandler {
public:
    explicit LoggingHandler(Log* log) : mLog(log) {}
    void handleEvent(int id, Vostrel::Widget::WidgetActionRet const& r, Vostrel::Widget*) override {
        mLog->push_back("E" + std::to_string(id) + ":" + std::to_string(r.valInt1) + "," + formatNumber(r.valFloat1) +
                        "," + formatNumber(r.valFloat2) + "," + std::to_string(r.valInt2) + "," +
                        std::to_string(r.valInt3));
    }
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override {
        mLog->push_back("F" + idOf(widget) + ":" + focusName(event));
    }

private:
    Log* mLog;
};

// Runs a touch script on a manager. Tokens, separated by spaces:
//   D<id>@x,y  touchDown     M<id>@x,y  touchMoved     U<id>  touchUp
//   u          update(1/60)  u<seconds> update(seconds)
//   E0 / E1    setEnabled(false / true)
inline void runScript(Vostrel::WidgetManager& manager, std::string const& script) {
    std::istringstream in(script);
    std::string token;
    while (in >> token) {
        char const kind = token[0];
        if (kind == 'u') {
            manager.update(token.size() > 1 ? std::strtof(token.c_str() + 1, nullptr) : 1.0f / 60.0f);
        } else if (kind == 'E') {
            manager.setEnabled(token[1] == '1');
        } else if (kind == 'U') {
            manager.touchUp(std::atoi(token.c_str() + 1), Vostrel::Vector2(0, 0));
        } else if (kind == 'D' || kind == 'M') {
            int id = 0;
            float x = 0.0f;
            float y = 0.0f;
            std::sscanf(token.c_str() + 1, "%d@%f,%f", &id, &x, &y);
            if (kind == 'D') {
                manager.touchDown(id, Vostrel::Vector2(x, y));
            } else {
                manager.touchMoved(id, Vostrel::Vector2(x, y), Vostrel::Vector2(0, 0));
            }
        } else {
            ADD_FAILURE() << "unknown script token " << token;
        }
    }
}

inline std::string joined(Log const& log) {
    std::string out;
    for (std::string const& line : log) {
        out += (out.empty() ? "" : " ") + line;
    }
    return out;
}

// A font that measures: 'a' advances 10, 'W' 36, every line is 20 high. Its page is never
// loaded, so it draws nothing; tests hand it to widgets directly.
inline Vostrel::BitmapFont& measuringFont() {
    static Vostrel::BitmapFont* font = [] {
        Vostrel::BitmapFont* f = new Vostrel::BitmapFont();
        std::string const xml = "<?xml version=\"1.0\"?><font><info face=\"Measure\" size=\"20\"/>"
                                "<common lineHeight=\"20\" base=\"16\" scaleW=\"64\" scaleH=\"64\" pages=\"1\"/>"
                                "<pages><page id=\"0\" file=\"none.png\"/></pages>"
                                "<chars count=\"2\">"
                                "<char id=\"97\" x=\"0\" y=\"0\" width=\"8\" height=\"16\" xoffset=\"0\" yoffset=\"0\" "
                                "xadvance=\"10\" page=\"0\"/>"
                                "<char id=\"87\" x=\"0\" y=\"0\" width=\"30\" height=\"16\" xoffset=\"0\" "
                                "yoffset=\"0\" xadvance=\"36\" page=\"0\"/>"
                                "</chars></font>";
        f->_loadFromBuffer(xml.data(), unsigned(xml.size()));
        return f;
    }();
    return *font;
}

} // namespace WidgetTest
