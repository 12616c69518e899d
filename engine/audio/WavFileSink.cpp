/*
 * Streams float frames through libsndfile into a part file and renames it when all went well.
 * Write remembers the first short write and ignores later calls; Close then reports the failure
 * and leaves the target name untouched. The destructor closes as well, so an explicit Close is for
 * callers who want the exception.
 */
#include "engine/audio/WavFileSink.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"

#include <sndfile.h>

namespace engine {

WavFileSink::WavFileSink(std::string path, int frequency, int channels)
    : m_path(std::move(path)), m_partPath(m_path + ".part"), m_channels(channels) {
    SF_INFO info{};
    info.samplerate = frequency;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    m_file = sf_open(m_partPath.c_str(), SFM_WRITE, &info);
    // With no handle to ask, the null argument fetches the error of the failed open.
    if (!m_file) throw IOError("cannot write the audio file \"" + m_partPath + "\": " + sf_strerror(nullptr), 0);
    sf_command(m_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);       // a loud mix clips instead of wrapping round
    sf_command(m_file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE); // readable up to the last write
}

WavFileSink::~WavFileSink() {
    try {
        // An exception must not leave a destructor, so a failure is logged here.
        Close();
    } catch (const Exception& e) {
        Debug::LogError(e.what());
    }
}

void WavFileSink::Write(const float* interleaved, int64_t frames) {
    if (!m_file || m_failed || frames <= 0) return;
    const sf_count_t written = sf_writef_float(m_file, interleaved, frames);
    m_frames += written;
    if (written != frames) {
        m_failed = true; // one line, not one per frame
        Debug::LogError("cannot write the audio file \"" + m_partPath + "\": " + sf_strerror(m_file));
    }
}

void WavFileSink::Close() {
    if (!m_file) return;
    const int closed = sf_close(m_file);
    // Cleared before the throw, so a second Close or the destructor does nothing.
    m_file = nullptr;
    if (closed != 0 || m_failed) {
        throw IOError("the audio file \"" + m_partPath + "\" is incomplete; \"" + m_path + "\" was left as it was", 0);
    }
    File::Move(m_partPath, m_path);
}

} // namespace engine
