#pragma once
// Reading and writing templates as .fr3 XML (docs/report-format.md).
// Readers never throw: a file that cannot be used gives a Chinese error text
// that names the problem; an empty text means success.

#include "core/common/outcome.h"
#include "report/report_template.h"

#include <QByteArray>
#include <QString>

namespace report {

// Reads a template from XML text. On failure out is left as it was.
Outcome ParseTemplate(const QByteArray& xml, Template& out);
// Reads a template file.
Outcome LoadTemplate(const QString& path, Template& out);

// The template as .fr3 XML (UTF-8).
QByteArray WriteTemplate(const Template& tmpl);
// Writes the file atomically (a failed write leaves the old file intact).
Outcome SaveTemplate(const Template& tmpl, const QString& path);

// Colour values as the files store them: 0x00BBGGRR, negative values name
// system colours, 536870911 means "none". Returned invalid for "none".
QColor ColorFromFileValue(qint64 value, const QColor& fallback);
QString ColorToFileValue(const QColor& color);

} // namespace report
