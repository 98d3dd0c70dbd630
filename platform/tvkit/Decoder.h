// Streaming decoders for media files: WAV PCM and Ogg Vorbis.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tvkit {

class Decoder {
public:
    virtual ~Decoder() = default;
    // Appends up to maxFrames frames as interleaved stereo floats and sets their sample rate.
    // Answers the frames appended, 0 at the end of the file, -1 when the data cannot be decoded.
    virtual long read(std::vector<float>& out, long maxFrames, int& rate) = 0;
    // Back to the first sample; false when that fails.
    virtual bool rewind() = 0;
};

// Opens a WAV or Ogg Vorbis file (told apart by its first bytes). Null, with the reason, when the
// file cannot be opened or is neither.
std::unique_ptr<Decoder> openDecoder(std::string const& path, std::string& why);

} // namespace tvkit
