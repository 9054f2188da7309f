/*
 * Plays sounds on one worker thread, which the constructor starts. Play only stores the newest
 * path under the mutex and wakes the worker, so a request made during playback replaces any
 * earlier one still waiting. The worker plays outside the lock and signals m_idle afterwards,
 * which WaitUntilIdle waits on.
 */
#include "client/windows/SoundPreview.h"

#include "platform/SoundFile.h"

CSoundPreview::CSoundPreview(PlayFunction play)
    : m_play(play ? std::move(play)
                  : PlayFunction([](const std::string& path, const std::atomic<bool>& stop) {
                        PlaySoundFileWithoutFallback(path, "default", stop);
                    })),
      m_worker([this] { run(); })
{
}

CSoundPreview::~CSoundPreview()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_next.reset();
    }
    // m_stop is set after the waiting path is dropped, so the sound now playing is asked to stop
    // and none follows; the join then waits for the worker to finish.
    m_stop = true;
    m_wake.notify_all();
    m_worker.join();
}

void CSoundPreview::Play(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_quit)
            return;
        m_next = path;
    }
    m_wake.notify_all();
}

void CSoundPreview::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_playing && !m_next; });
}

void CSoundPreview::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_next; });
        if (m_quit)
            break;
        const std::string path = std::move(*m_next);
        m_next.reset();
        m_playing = true;
        lock.unlock();
        m_play(path, m_stop);
        lock.lock();
        m_playing = false;
        m_idle.notify_all();
    }
    m_playing = false;
    m_idle.notify_all();
}
