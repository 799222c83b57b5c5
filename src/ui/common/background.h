#pragma once
// The one pair of helpers for background work: RunInBackground starts work on
// a new thread; RunOnUiThread runs a step on the user-interface thread and
// waits until it has run. Widgets are only ever touched through RunOnUiThread.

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
// happened, hide the wait window, enable owner and run done (may be empty) on
// the user-interface thread.
void RunTask(QWidget* owner, const QString& text, std::function<void()> work, std::function<void()> done = {});
