#pragma once
#include <QString>

// A text (an operator's name, a window's caption) as it may appear inside a
// file name: path separators, characters Windows does not allow in names and
// control characters become "_", so a name can never lead the file out of its folder.
QString FileNamePart(const QString& text);
