/*
 * Builds a fixed-size modal dialog that shows a finished report as read-only text under a heading
 * whose middle word is red. The constructor takes the report in once; from then on the text box is
 * its sole holder, so reportText() reads it back from there.
 */
#include "ui/master/failed_rows_report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

FailedRowsReport::FailedRowsReport(const QString& report, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_Clt_ShowBillInfo"));
    setWindowTitle(QStringLiteral("提示"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new QLabel(QStringLiteral("以下为"), this));
    auto* failed = new QLabel(QStringLiteral("失败"), this);
    failed->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    heading->addWidget(failed);
    heading->addWidget(new QLabel(QStringLiteral("的记录："), this));
    heading->addStretch();
    layout->addLayout(heading);
    memo_ = new QPlainTextEdit(this);
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // replace() edits in place and report is const, hence the copy. "a\r\nb" becomes "a\nb", so
    // the text read back has bare line feeds.
    memo_->setPlainText(QString(report).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    layout->addWidget(memo_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("退出(&C)"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    setFixedSize(420, 300);
}

QString FailedRowsReport::reportText() const
{
    return memo_->toPlainText();
}
