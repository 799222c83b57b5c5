/*
 * Finds what would keep a template from printing. CheckTemplate compiles the text of text and
 * barcode objects through CompileObjectText, collects the refused expressions and test-encodes
 * barcodes whose value is fixed; TemplateProblemsText then turns the list into a message.
 */
#include "report/template_check.h"

#include "report/barcode_symbol.h"

namespace report {

QString TemplateProblem::text() const
{
    if (barcodeValue)
        return QStringLiteral("对象 %1：条码无法生成：%2").arg(objectName, reason);
    return QStringLiteral("对象 %1：表达式“%2”无法识别：%3").arg(objectName, expression, reason);
}

QString PrintedTextOf(const ReportObject& o)
{
    // Both names are needed: data set Orders with field Total gives [Orders."Total"]. With one of
    // them missing the object's own text counts.
    if (!o.dataField.isEmpty() && !o.dataSet.isEmpty())
        return QStringLiteral("[%1.\"%2\"]").arg(o.dataSet, o.dataField);
    return o.text;
}

CompiledText CompileObjectText(const ReportObject& o)
{
    // A bound field is itself written as an expression, so it is compiled as one even where the
    // object does not allow expressions.
    return CompiledText::compile(PrintedTextOf(o), o.allowExpressions || !o.dataField.isEmpty());
}

QVector<TemplateProblem> ProblemsOf(const ReportObject& o, const CompiledText& text)
{
    QVector<TemplateProblem> out;
    for (const RefusedExpression& r : text.refused())
        out.append({o.name, r.source, r.reason});
    return out;
}

TemplateProblem BarcodeValueProblem(const ReportObject& o, const QString& value, const QString& reason)
{
    return {o.name, value, reason, true};
}

void AddProblems(QVector<TemplateProblem>& list, const QVector<TemplateProblem>& problems)
{
    // A problem counts as known when all four of its fields match; the order of first appearance
    // is kept.
    for (const TemplateProblem& p : problems)
        if (!list.contains(p))
            list.append(p);
}

QVector<TemplateProblem> CheckTemplate(const Template& tmpl)
{
    QVector<TemplateProblem> out;
    for (const Page& p : tmpl.pages)
        for (const Band& b : p.bands)
            for (const ReportObject& o : b.objects)
                if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode) {
                    const CompiledText text = CompileObjectText(o);
                    out += ProblemsOf(o, text);
                    // A barcode with a fixed value is checked here already.
                    if (o.kind == ObjectKind::Barcode && text.refused().isEmpty() && text.isConstant()) {
                        // A value that depends on data is not known yet at this point, so only
                        // constant text is encoded.
                        const BarcodeSymbol symbol = EncodeBarcode(o.barcode, o.qrLevel, o.text);
                        if (!symbol.error.isEmpty())
                            out.append(BarcodeValueProblem(o, o.text, symbol.error));
                    }
                }
    return out;
}

QString TemplateProblemsText(const QVector<TemplateProblem>& problems)
{
    QStringList lines{QStringLiteral("模板有 %1 处错误，改正前不能打印：").arg(problems.size())};
    for (const TemplateProblem& p : problems)
        lines << p.text();
    return lines.join(QLatin1Char('\n'));
}

} // namespace report
