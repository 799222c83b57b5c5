#pragma once
// The file dialogs of the program: opening and saving files, for every
// window (exports, backups, restore, imports, styles, pictures).
//
// None of them reads the files it lists. Qt's own file dialog guesses the
// type of each file from its first bytes for the icon and the type column;
// closing the descriptor it read with drops every POSIX lock the process
// holds on that file, and the data folder holds the databases: SQLite's locks
// would be gone, another process would believe it is alone with the database
// and remove the WAL the program still writes into. So the dialogs are Qt's
// widget dialogs (a platform dialog may look into files inside this process)
// with an icon provider that judges files by their names only.

#include <QFileDialog>
#include <QString>

// Makes a dialog built by the caller read nothing of the files it lists.
void KeepFileDialogFromReadingFiles(QFileDialog& dialog);

// An existing file chosen by the operator; empty when cancelled.
QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);
// A file to write chosen by the operator (proposal: the suggested path or
// name); empty when cancelled. selectedFilter receives the chosen filter.
QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& proposal, const QString& filter,
                       QString* selectedFilter = nullptr);

// Runs just before a dialog of these functions is shown (tests that look at
// the dialog and close it); null in the program.
inline void (*fileDialogShownHook)(QFileDialog& dialog) = nullptr;
