#pragma once

#include "client/api/ApiContext.h"
#include "client/app/FrameWindows.h"
#include "client/core/alerts/AlertPorts.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CImpIDispatch;
class CMainFrame;

// What the main frame uses of the world beyond its windows: the server calls, the workers'
// work, the clock and the sound. The client takes the real ones; tests replace any of them.
struct FrameServices
{
    ApiContext api;
    // Reachability test of the API server: 1 reachable.
    std::function<int()> testServer;
    // Whole-file downloads on worker threads; each gives up soon after `abort` is set.
    std::function<void(const std::atomic<bool>& abort)> downloadUpdater;
    std::function<void(const std::atomic<bool>& abort)> downloadStockDb;
    // The usage log of this run, sent synchronously with a bound per request.
    std::function<void(const LocalTime& start, const LocalTime& exit)> sendUsageLog;
    // Watch-list server calls (1 success); they run on a worker thread.
    std::function<int(const std::string& list)> writeWatchList;
    std::function<int(const std::string& entry)> deleteWatchList;
    std::shared_ptr<const IClock> clock;
    // The alert sound; `finishSound` drops what waits and lets the playing sound end.
    std::shared_ptr<IAlertSound> sound;
    std::function<void()> finishSound;
    // Creates the member windows (hidden) and fills in `windows`; the frame owns what it
    // creates as children.
    std::function<void(CMainFrame& frame, FrameWindows& windows)> createWindows;
    // The page bridge the application made before the frame (not owned; may be null).
    CImpIDispatch* pageBridge = nullptr;
};

// The real services for a program folder.
FrameServices DefaultFrameServices(const std::string& programFolder);
