#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The settings dialog's sound preview: plays one file at a time on a worker, so the dialog
// never waits. A choice made while a preview plays is played after it; a newer choice
// replaces one that still waits.
class CSoundPreview
{
public:
    using PlayFunction =
        std::function<void(const std::string& path, const std::atomic<bool>& stop)>;

    // `play` replaces the real playback (tests); the default plays the file once on the
    // default device, without any fallback sound.
    explicit CSoundPreview(PlayFunction play = {});
    // Drops the waiting choice, cuts the playing preview short and joins the worker.
    ~CSoundPreview();
    CSoundPreview(const CSoundPreview&) = delete;
    CSoundPreview& operator=(const CSoundPreview&) = delete;

    // Returns at once.
    void Play(const std::string& path);
    // Blocks until nothing plays or waits.
    void WaitUntilIdle();

private:
    void run();

    const PlayFunction m_play;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<std::string> m_next;
    bool m_playing = false;
    bool m_quit = false;
    std::atomic<bool> m_stop{false};
    std::thread m_worker; // last: starts once everything above exists
};
