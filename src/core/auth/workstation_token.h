#pragma once
// The token of a remembered login stays on the workstation that remembered
// it: a small file in the user's configuration folder, the user's alone
// (folder 0700, file 0600). The database keeps only the token's hash with the
// operator, so a copy of the database (a backup, a data folder carried to
// another computer) logs nobody in.
//
// One file per data folder, named after a digest of the folder's path, so the
// logins of two data folders on one workstation never mix. It names the
// operator the token belongs to and the data folder it was written for.

#include <QString>

// The per-user configuration folder of the program: the generic configuration
// location + "/Veltrim" (for example $XDG_CONFIG_HOME/Veltrim).
QString UserConfigFolder();

// The token remembered for one operator of one data folder.
struct WorkstationToken {
    QString name;
    QString token;
    bool isEmpty() const { return name.isEmpty() || token.isEmpty(); }
};

class WorkstationTokenFile {
public:
    WorkstationTokenFile(const QString& configFolder, const QString& dataFolder);

    // Where the token of the data folder is kept.
    QString path() const { return path_; }

    // The remembered token; empty when there is none, the file cannot be read,
    // is not in its form or was written for another data folder.
    WorkstationToken read() const;
    // Replaces the file with one remembering token (created 0600 in a 0700
    // folder under a work name and renamed when complete); false when it
    // cannot be written.
    bool write(const WorkstationToken& token) const;
    // Removes the file; true when none is left.
    bool remove() const;

private:
    QString configFolder_;
    QString dataFolder_;
    QString path_;
};
