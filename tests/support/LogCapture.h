// Collects the log lines written while it lives (through the logger's sink).
#pragma once

#include "Vostrel/core/Logger.h"

#include <string>
#include <vector>

namespace TestSupport {

class LogCapture {
public:
    LogCapture() {
        Vostrel::Logger::setSink([this](char const* tag, Vostrel::Logger::Severity severity, std::string const& text) {
            lines.push_back(text);
            tagged.push_back(std::string(tag) + ":" + text);
            if (severity >= 5) {
                severe.push_back(text);
            }
        });
    }
    ~LogCapture() { Vostrel::Logger::setSink(nullptr); }

    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    // Whether some message holds the text.
    bool has(std::string const& text) const {
        for (std::string const& line : lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // The messages, and the same as "tag:message"; the messages of severity 5 and up.
    std::vector<std::string> lines;
    std::vector<std::string> tagged;
    std::vector<std::string> severe;
};

} // namespace TestSupport
