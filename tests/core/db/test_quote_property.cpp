// Whatever text a user types goes into a statement through SqlQuote (and
// into a like pattern through LikeContains): it must come back from the
// database unchanged and never change what the statement does. Texts are
// drawn from the pieces that break quoting: quotes of both kinds,
// backslashes, NUL, like wildcards of both dialects, date and identifier
// brackets of the Access dialect, comment and statement separators, line
// breaks, Chinese characters and characters outside the BMP.
#include "core/db/connection.h"
#include "core/db/record_writes.h"
#include "core/master/master_list_logic.h"
#include "support/print_qstring.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

QString RandomText(std::mt19937& random)
{
    static const QStringList pieces{
        "'", "''", "\"", "\\", QString(QChar(0)), "%", "_", "*", "?", "#", "#2024-01-01#", "[", "]", "[a]",
        "--", "/*", "*/", ";", "select", " or 1=1", "\n", "\r\n", "\t", " ", "收据", "金额", "é", "😀", "a", "z",
        "0", "9", ",", "(", ")", "|", "&", "$1", "?1", ":x", "@x"};
    std::uniform_int_distribution<int> length(0, 12);
    std::uniform_int_distribution<int> pick(0, int(pieces.size()) - 1);
    QString text;
    for (int i = length(random); i > 0; --i)
        text += pieces.at(pick(random));
    return text;
}

class QuoteProperty : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = DbConnection::open(dir_.filePath("quote.db"), "pw", DbConnection::OpenMode::Create);
        db_->execScript("create table t(id integer primary key, v text)");
    }
    QTemporaryDir dir_;
    std::unique_ptr<DbConnection> db_;
};

} // namespace

TEST_F(QuoteProperty, QuotedTextsComeBackUnchangedAndKeepTheStatementsShape)
{
    std::mt19937 random(20261213);
    QStringList stored;
    for (int id = 0; id < 1500; ++id) {
        const QString text = RandomText(random);
        ASSERT_EQ(db_->exec(QStringLiteral("insert into t(id,v) values(%1,'%2')").arg(id).arg(SqlQuote(text))), 1)
            << text;
        stored << text;
        const RowSet back = db_->query(QStringLiteral("select v from t where id=%1").arg(id));
        ASSERT_EQ(back.rowCount(), 1);
        ASSERT_EQ(back.value(0, 0).toString(), text);
        // The quoted text in a condition finds exactly the rows holding it.
        const int expected = int(stored.count(text));
        ASSERT_EQ(db_->scalar("select count(*) from t where v='" + SqlQuote(text) + "'").toInt(), expected) << text;
    }
    EXPECT_EQ(db_->scalar("select count(*) from t").toInt(), 1500);
}

TEST_F(QuoteProperty, LikeContainsMatchesTheTextLiterally)
{
    std::mt19937 random(1213);
    QStringList stored;
    for (int id = 0; id < 300; ++id) {
        const QString text = RandomText(random);
        db_->exec(QStringLiteral("insert into t(id,v) values(%1,'%2')").arg(id).arg(SqlQuote(text)));
        stored << text;
    }
    // SQLite's like reads a value as far as its first NUL character: what
    // follows is stored and read back, but not searched.
    auto searchable = [](const QString& text) { return text.left(text.indexOf(QChar(0))); };
    for (int probe = 0; probe < 300; ++probe) {
        // Short needles (often a lone wildcard or quote) and whole stored texts.
        QString needle = probe % 2 ? stored.at(probe).left(2) : stored.at(probe);
        needle.remove(QChar(0));
        if (!needle.isEmpty() && needle.back().isHighSurrogate())
            needle.chop(1); // half a character is no text a user can type
        int expected = 0;
        for (const QString& text : stored)
            expected += searchable(text).contains(needle, Qt::CaseInsensitive) ? 1 : 0;
        EXPECT_EQ(db_->scalar("select count(*) from t where " + LikeContains("v", needle)).toInt(), expected)
            << needle;
    }
}
