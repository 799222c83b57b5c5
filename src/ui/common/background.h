#pragma once
// The one pair of helpers for background work: RunInBackground starts work on
// a new thread; RunOnUiThread runs a step on the user-interface thread and
// waits until it has run. Widgets are only ever touched through RunOnUiThread.
//
// RunTask is the contract every window follows: while its work runs the
// application takes no input (see ShowWait), the work always runs to its end,
// and its result reaches the window that asked for it or nobody: done runs
// only while that window still exists, otherwise orphaned runs, which is
// where work that must not go unreported (a save) tells the user or the log.

#include <QString>
#include <functional>

class QWidget;

// Starts work on a new thread that ends (and frees itself) when work returns.
// Exceptions escaping work are swallowed: the task has logged what it needs.
void RunInBackground(std::function<void()> work);

// Runs step on the user-interface thread and blocks until it has run; called
// on the user-interface thread it runs step at once.
void RunOnUiThread(const std::function<void()>& step);

// The usual task of a window: on the user-interface thread disable owner and
// show the wait window with text; run work on a new thread; then, whatever
// happened, hide the wait window and enable owner, and on the user-interface
// thread run done when owner still exists (or was null), orphaned when owner
// was destroyed meanwhile. Either may be empty.
void RunTask(QWidget* owner, const QString& text, std::function<void()> work, std::function<void()> done = {},
             std::function<void()> orphaned = {});

// Work the user did not ask for (a list brought up to date): work runs on a
// new thread without the wait window, nothing is disabled, and then done runs
// on the user-interface thread; done checks itself whether its window is still there.
void RunUnseen(std::function<void()> work, std::function<void()> done);

// Tests hold tasks in the middle with a gate: it runs on the task's thread
// before its work. An empty gate lets tasks run straight through.
void SetTaskGate(std::function<void()> gate);
