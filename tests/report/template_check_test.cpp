// A template whose expressions the reader refuses is reported object by
// object, with the reason, when it is made ready for printing.
#include "report/nested_sum_template.h"
#include "report/receipt_fixture.h"
#include "report/report_engine.h"
#include "report/template_check.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace report;

// Follows one refused expression through every way this test can read it: the engine, the prepared
// pages, a job of several receipts and the direct check.
TEST(TemplateCheck, PreparingANestedSumNamesTheObjectAndTheReason)
{
    const Template t = fixture::TemplateWithNestedSum();
    const ReportEngine engine(t);
    // An assertion that stops the test, because first() on an empty list is not allowed.
    ASSERT_EQ(engine.problems().size(), 1);
    const TemplateProblem& p = engine.problems().first();
    EXPECT_EQ(p.objectName, "Memo3");
    EXPECT_EQ(p.reason, fixture::kNestedSumReason);
    // The whole expression is listed, from the outer SUM on, without the square brackets that
    // enclose it in the object's text.
    EXPECT_EQ(p.expression, "SUM(SUM(<frxDBDataset2.\"金额\">))");
    EXPECT_EQ(p.text(), "对象 Memo3：表达式“SUM(SUM(<frxDBDataset2.\"金额\">))”无法识别：" + fixture::kNestedSumReason);

    // The prepared pages carry them, for whoever shows or prints them.
    const PreparedReport prepared = engine.prepare(fixture::Receipt("SK001", "宁波远航", 3));
    ASSERT_EQ(prepared.problems.size(), 1);
    EXPECT_EQ(prepared.problems.first().objectName, "Memo3");
    ReportJob job(t);
    job.append(fixture::Receipt("SK001", "宁波远航", 3));
    job.append(fixture::Receipt("SK002", "宁波远航", 3));
    EXPECT_EQ(job.problems().size(), 1);
    EXPECT_EQ(job.prepared().problems.size(), 1) << "one template, listed once however many receipts";
    EXPECT_EQ(CheckTemplate(t).size(), 1);
    EXPECT_TRUE(TemplateProblemsText(job.problems()).startsWith("模板有 1 处错误"));
    EXPECT_TRUE(TemplateProblemsText(job.problems()).contains(p.text()));
}

// Each row becomes a template of one page, one band and one object, so whatever is listed can only
// come from that row's text.
TEST(TemplateCheck, EveryRefusedExpressionOfATextIsListedAndOnlyThose)
{
    const QString amount = QStringLiteral("<frxDBDataset2.\"金额\">");
    const struct {
        QString text;
        bool expressions;
        // An empty list means nothing is refused, while {""} means one refusal whose expression is
        // empty, as "[]" gives. The third row expects two entries in text order: a field without
        // its closing ">" and an IIF without its closing parenthesis.
        QStringList refused; // the expressions listed, in order
    } cases[] = {
        {"合计：[SUM(" + amount + ")]", true, {}},
        {"[SUM(SUM(" + amount + "))] 与 [COUNT(MasterData1)]", true, {"SUM(SUM(" + amount + "))"}},
        {"[<frxDBDataset1.\"总金额\"] 和 [IIF(1, 2]", true, {"<frxDBDataset1.\"总金额\"", "IIF(1, 2"}},
        {"[]", true, {""}},
        // Printed as written: nothing to read.
        {"[SUM(SUM(" + amount + "))]", false, {}},
        {"只有文字，没有 [ 结束", true, {}},
    };
    for (const auto& c : cases) {
        Template t;
        t.pages.append(Page());
        t.pages[0].bands.append(Band());
        ReportObject o;
        o.name = QStringLiteral("Memo7");
        o.text = c.text;
        o.allowExpressions = c.expressions;
        t.pages[0].bands[0].objects.append(o);
        QStringList listed;
        for (const TemplateProblem& p : CheckTemplate(t)) {
            EXPECT_EQ(p.objectName, "Memo7");
            EXPECT_FALSE(p.reason.isEmpty()) << c.text.toStdString();
            listed << p.expression;
        }
        EXPECT_EQ(listed, c.refused) << c.text.toStdString();
        // The engine reads the template by itself here, so its count has to agree with that of the
        // direct check.
        EXPECT_EQ(ReportEngine(t).problems().size(), c.refused.size()) << c.text.toStdString();
    }
}

TEST(TemplateCheck, TheDeliveredTemplatesHaveNone)
{
    int checked = 0;
    for (const char* folder : {"/../Print", "/../Print_bak"}) {
        QDirIterator it(QStringLiteral(VELTRIM_SQL_DIR) + QLatin1String(folder), {"*.fr3"}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            Template t;
            ASSERT_EQ(LoadTemplate(path, t).message(), QString()) << path.toStdString();
            // Comparing texts instead of counts makes a failure print which objects were refused
            // and why; the expected side is the text of an empty list.
            EXPECT_EQ(TemplateProblemsText(CheckTemplate(t)), TemplateProblemsText({})) << path.toStdString();
            ++checked;
        }
    }
    // A folder that is absent gives the iterator no files and no error, so without this count the
    // test could pass having checked nothing.
    EXPECT_GE(checked, 4) << "both folders were read";
}
