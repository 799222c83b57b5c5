#pragma once
// What in a template cannot be printed as it is written: every text or
// barcode object with an expression the reader refuses (a nested SUM, a
// missing bracket), and every barcode whose value its symbology cannot
// encode (letters in an EAN-13, too long for the symbol), named with the reason. Such a template is not printed, because the object
// would come out blank; the preview, the designer's check and the command
// line's print list these problems instead.

#include "report/expression.h"
#include "report/report_template.h"

#include <QString>
#include <QVector>

namespace report {

struct TemplateProblem {
    QString objectName;
    QString expression; // the refused expression as written
    QString reason;
    // A barcode's value refused by its symbology; expression then holds the value.
    bool barcodeValue = false;

    // "对象 Memo3：表达式“…”无法识别：…", "对象 Barcode1：条码无法生成：…"
    QString text() const;
    bool operator==(const TemplateProblem&) const = default;
};

// The text of a text object as it is read for printing: a bound data field
// is the field expression, otherwise the text itself.
QString PrintedTextOf(const ReportObject& object);
// The object's text compiled as the engine prints it.
CompiledText CompileObjectText(const ReportObject& object);
// The problems of one compiled text or barcode object.
QVector<TemplateProblem> ProblemsOf(const ReportObject& object, const CompiledText& text);
// The problem of a barcode whose value cannot be encoded for the reason.
TemplateProblem BarcodeValueProblem(const ReportObject& object, const QString& value, const QString& reason);
// Adds the problems to list that it does not hold yet.
void AddProblems(QVector<TemplateProblem>& list, const QVector<TemplateProblem>& problems);

// The problems of a whole template, page by page, band by band.
QVector<TemplateProblem> CheckTemplate(const Template& tmpl);

// A heading with the count, then one line per problem.
QString TemplateProblemsText(const QVector<TemplateProblem>& problems);

} // namespace report
