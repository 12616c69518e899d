#pragma once
// An audio sink that writes the mix to a 16-bit stereo WAV file, on the main
// thread as the frames come. The file grows as "<path>.part", whose header is
// kept up to date, and takes its name when the sink is closed, so an earlier
// file of that name stays whole until the new one is complete.
#include "engine/audio/AudioSink.h"

#include <cstdint>
#include <string>

struct sf_private_tag;

namespace engine {

class WavFileSink final : public AudioSink {
public:
    // Throws IOError when the file cannot be made.
    WavFileSink(std::string path, int frequency, int channels);
    ~WavFileSink() override;
    WavFileSink(const WavFileSink&) = delete;
    WavFileSink& operator=(const WavFileSink&) = delete;

    void Write(const float* interleaved, int64_t frames) override;
    // Finishes the file and gives it its name; throws IOError on failure.
    void Close();
    int64_t framesWritten() const { return m_frames; }

private:
    std::string m_path;
    std::string m_partPath;
    sf_private_tag* m_file = nullptr;
    int m_channels;
    int64_t m_frames = 0;
    bool m_failed = false;
};

} // namespace engine
