#pragma once
// The program's one application state, for the user-interface thread only.
// Windows read it there and hand copies (the database handle, a Settings value,
// the acting operator) to core and to work on other threads; core never reads
// it. App() checks the thread it is called on: off the user-interface thread it
// reports to the handler tests install, and stops a debug build.

#include "core/auth/authority.h"
#include "core/common/outcome.h"
#include "core/state/app_state.h"

#include <functional>

// The running program's state. Created on first use, lives until the process ends.
AppState& App();

// Called with a short description when App() is reached off the user-interface
// thread; an empty handler restores the default (a debug build stops, others
// carry on). Tests install one that fails the running test.
void SetOffUiThreadHandler(std::function<void(const char*)> handler);

// Sets the program's state up for a program living in appDir (see
// StartingAppState), with DatabasePassword() when no password is given.
void InitAppState(const QString& appDir);
void InitAppState(const QString& appDir, const QString& databasePassword);

// Clears the loaded settings, the session and the receipt defaults of the program.
void ResetLoadedState();

// Reads the settings and the receipt defaults of the logged-in operator into
// the program's state.
Outcome LoadSettings();
void LoadReceiptDefaults();

// The logged-in operator's rights and the checks on them.
OperatorRights CurrentRights();
bool IsAdministrator();
bool HasAuthority(const QString& code);
Outcome CheckAuthority(RefusalPath path, AuthModule module, AuthOp operation);
Outcome CheckAdministrator();
