// Values the platform keeps for the whole process and that tests or the argument vector set.
#pragma once

#include <string>

namespace tvkit {

std::string modelName();
void setModelName(std::string const& name);

// How long a video (PlayFile flag 1) plays.
double videoSeconds();
void setVideoSeconds(double seconds);

} // namespace tvkit
