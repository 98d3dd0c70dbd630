// The content files that start-up and the message forwarder both use: the template
// database and the text tables. Content paths ("/Tumbel/...") are read below the working
// folder (the content folder).
#pragma once

#include <string>

namespace Port {

// The template database.
constexpr char const* kTemplateDatabase = "/Tumbel/Data/tobbs.db";
// The string and subtitle tables.
constexpr char const* kStringTable = "/Tumbel/Script/TQ.txt";
constexpr char const* kSubtitleTable = "/Tumbel/Script/VO.txt";

// A content path ("/Tumbel/...") as a file path below the working folder.
std::string contentFile(std::string const& path);

} // namespace Port

// Reloads the string and subtitle tables for the current language only.
void loadLocalizationScript();
