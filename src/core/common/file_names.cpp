#include "core/common/file_names.h"

QString FileNamePart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool unsafe = c.unicode() < 0x20 || c == u'/' || c == u'\\' || c == u':' || c == u'*'
            || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|';
        out += unsafe ? QChar(u'_') : c;
    }
    // Dots stay: between the fixed parts of a backup name they cannot form "..".
    return out;
}
