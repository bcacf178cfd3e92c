#pragma once

class AppSettings;
class QString;

// Starts a run of one connection (or of every enabled one with -1) on the worker thread. A second start
// while a run is active is refused with a log line. Callers that must wait join appSettings().m_runThread.
void StartRun(int connectionId, AppSettings& settings);

// The worker: processes the queued connections until a stop is requested.
int RunThreadProc(AppSettings& settings);

// A tray balloon for ten seconds, when a tray icon exists and notifications are on.
void ShowTrayNotification(AppSettings& settings, const QString& text, const QString& title);

// Waits for the current worker to end (command-line start, exit path).
void WaitForRunEnd(AppSettings& settings);
