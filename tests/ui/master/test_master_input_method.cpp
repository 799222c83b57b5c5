// Chinese typed through an input method into the goods and customer dialogs:
// the name, the other text fields, the price and the remark memo store what
// was composed, and the name's initials follow it.

#include "core/auth/authority.h"
#include "ui/state/app.h"
#include "support/input_method.h"
#include "support/master_list_driver.h"
#include "support/test_databases.h"
#include "ui/master/customer_list.h"
#include "ui/master/goods_list.h"
#include "ui/master/master_prompts.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class MasterInputMethod : public ::testing::Test {
protected:
    void SetUp() override
    {
        App().session.operatorName = QStringLiteral("管理员");
        App().session.rightsClass = kAdministratorRights;
        App().session.authorityCodes.clear();
        App().settings.amtMinus = false;
        MasterPromptHandlers().info = [this](const QString& t) { messages << t; };
    }
    void TearDown() override { MasterPromptHandlers() = MasterPrompts{}; }

    // Fields of a shown dialog, each with its pre-edits and commit, then a
    // move to the next field as the operator's Tab does.
    struct Typed {
        const char* field;
        QStringList preedits;
        const char* commit;
    };
    static void Compose(RecordFormDialog& d, std::initializer_list<Typed> typed)
    {
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        for (const Typed& t : typed) {
            SCOPED_TRACE(t.field);
            QWidget* w = QString(t.field) == "Memo1" ? static_cast<QWidget*>(d.remarkField()) : d.field(t.field);
            ASSERT_NE(w, nullptr);
            w->setFocus(Qt::TabFocusReason);
            if (auto* line = qobject_cast<QLineEdit*>(w))
                line->selectAll(); // as tabbing in does: the composed text replaces the field's
            ASSERT_TRUE(ComposeThroughInputMethod(w, t.preedits, QString::fromUtf8(t.commit)));
            QTest::keyClick(w, Qt::Key_Tab);
        }
        d.field("Edit3")->setFocus(); // the remark gives up the focus too
    }

    TestDatabases dbs;
    QStringList messages;
};

} // namespace

TEST_F(MasterInputMethod, AGoodsRecordStoresTheComposedTexts)
{
    auto list = OpenMasterList<GoodsListWindow>();
    DriveEditor<GoodsDialog>(static_cast<MasterListWindow&>(*list), 0, [&](GoodsDialog& d) {
        Compose(d, {{"Edit1", {"luo", "luo si", "luosi dao"}, "螺丝刀"},
                    {"Edit4", {"shi zi"}, "十字"},
                    {"Edit10", {"12"}, "12.5"},
                    {"Edit6", {"san ge", "san ge yue"}, "三个月"},
                    {"Memo1", {"ji", "ji jian"}, "急件，明早到"}});
        EXPECT_EQ(d.field("Edit2")->text(), "LSD") << "the initials follow the composed name";
        SaveWith(d, d.saveExitButton());
        EXPECT_EQ(d.result(), QDialog::Accepted) << messages.join('|').toStdString();
    });
    EXPECT_EQ(DataColumn("select ifnull(name,'')||'|'||ifnull(namecode,'')||'|'||ifnull(goodsmodal,'')||'|'||"
                         "printf('%g',price)||'|'||ifnull(pdays,'')||'|'||ifnull(remark,'') from aa_goods"),
              QStringList{"螺丝刀|LSD|十字|12.5|三个月|急件，明早到"});
}

TEST_F(MasterInputMethod, ACustomerRecordStoresTheComposedTexts)
{
    auto list = OpenMasterList<CustomerListWindow>();
    DriveEditor<CustomerDialog>(static_cast<MasterListWindow&>(*list), 0, [&](CustomerDialog& d) {
        Compose(d, {{"Edit1", {"bei", "bei jing", "beijing wujin"}, "北京五金"},
                    {"Edit5", {"zhang san"}, "张三"},
                    {"Edit8", {"chang an jie"}, "长安街1号"},
                    {"Memo1", {"zhou mo"}, "周末不送货"}});
        EXPECT_EQ(d.field("Edit2")->text(), "BJWJ");
        SaveWith(d, d.saveExitButton());
        EXPECT_EQ(d.result(), QDialog::Accepted) << messages.join('|').toStdString();
    });
    EXPECT_EQ(DataColumn("select name||'|'||namecode||'|'||linkman||'|'||adr||'|'||remark from aa_company"),
              QStringList{"北京五金|BJWJ|张三|长安街1号|周末不送货"});
}

// The price as a Chinese input method may type it is kept, not set to 0.
TEST_F(MasterInputMethod, AGoodsPriceTypedWithTheIdeographicStopKeepsItsValue)
{
    auto list = OpenMasterList<GoodsListWindow>();
    DriveEditor<GoodsDialog>(static_cast<MasterListWindow&>(*list), 0, [&](GoodsDialog& d) {
        Compose(d, {{"Edit1", {"luo si"}, "螺丝"}, {"Edit10", {}, "３。５"}});
        SaveWith(d, d.saveExitButton());
        EXPECT_EQ(d.result(), QDialog::Accepted) << messages.join('|').toStdString();
    });
    EXPECT_EQ(DataColumn("select name||'|'||printf('%g',price) from aa_goods"), QStringList{"螺丝|3.5"});
}
