/*
 * Lets the user step through a paged list and shows its totals. A click goes through request(),
 * which stores the page to load and emits pageRequested; the outcome of the load comes back
 * through applyLoad(), which settles the page, the buttons and the texts. Between loads,
 * recordRemoved() and recordsAdded() change the record count and have the page count worked out
 * again.
 */
#include "ui/grids/paging_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

PagingBar::PagingBar(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Buttons start disabled and are enabled once a load or changed totals allow it. Without
    // auto-default, Enter in a surrounding dialog does not press them.
    const auto button = [this, row](const char* caption, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setEnabled(false);
        row->addWidget(b);
        return b;
    };
    first_ = button("首页", "SpBtFirst");
    previous_ = button("上一页", "SpBtPrior");
    next_ = button("下一页", "SpBtNext");
    last_ = button("尾页", "SpBtLast");
    all_ = button("全部", "SpBtAll");
    row->addSpacing(16);
    records_ = new QLabel(TotalRecordsText(0), this);
    pages_ = new QLabel(TotalPagesText(0), this);
    current_ = new QLabel(CurrentPageText(1), this);
    for (QLabel* label : {records_, pages_, current_}) {
        label->setMinimumWidth(110);
        row->addWidget(label);
    }
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("LbNotice"));
    notice_->setStyleSheet(QStringLiteral("color: #c00000;"));
    notice_->hide();
    row->addWidget(notice_);
    row->addStretch();
    connect(first_, &QPushButton::clicked, this, &PagingBar::firstPage);
    connect(previous_, &QPushButton::clicked, this, &PagingBar::previousPage);
    connect(next_, &QPushButton::clicked, this, &PagingBar::nextPage);
    connect(last_, &QPushButton::clicked, this, &PagingBar::lastPage);
    connect(all_, &QPushButton::clicked, this, &PagingBar::allRows);
}

PagingButtons PagingBar::buttons() const
{
    return {first_->isEnabled(), previous_->isEnabled(), next_->isEnabled(), last_->isEnabled(), all_->isEnabled()};
}

QStringList PagingBar::statusTexts() const
{
    return {records_->text(), pages_->text(), current_->text()};
}

void PagingBar::setNotice(const QString& text)
{
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

QString PagingBar::notice() const
{
    return notice_->text();
}

void PagingBar::reset()
{
    // Only the state changes: no signal is emitted, and the texts and buttons show the former load
    // until applyLoad() is called.
    page_ = 1;
    paged_ = true;
}

void PagingBar::applyLoad(PageAction action, int totalPages, int totalRecords)
{
    totalPages_ = totalPages;
    totalRecords_ = totalRecords;
    // The present state of the "全部" button is an input here, so it has to be read before the
    // buttons are set below.
    const PagingResult r = PagingAfterLoad(page_, action, totalPages_, totalRecords_, all_->isEnabled());
    page_ = r.page;
    first_->setEnabled(r.buttons.first);
    previous_->setEnabled(r.buttons.previous);
    next_->setEnabled(r.buttons.next);
    last_->setEnabled(r.buttons.last);
    all_->setEnabled(r.buttons.all);
    records_->setText(TotalRecordsText(totalRecords_));
    pages_->setText(TotalPagesText(totalPages_));
    current_->setText(CurrentPageText(page_));
}

void PagingBar::recordRemoved(int pageSize)
{
    totalRecords_ = std::max(0, totalRecords_ - 1);
    showTotals(pageSize);
}

void PagingBar::recordsAdded(int count, int pageSize)
{
    if (count <= 0)
        return;
    totalRecords_ += count;
    showTotals(pageSize);
}

void PagingBar::showTotals(int pageSize)
{
    totalPages_ = PagesForRecords(totalRecords_, pageSize, paged_);
    records_->setText(TotalRecordsText(totalRecords_));
    pages_->setText(TotalPagesText(totalPages_));
    // With all rows on show, the buttons stay as the last load left them.
    if (!paged_)
        return;
    // The buttons follow the count: a record that opens a second page offers it at once.
    first_->setEnabled(page_ > 1);
    previous_->setEnabled(page_ > 1);
    next_->setEnabled(page_ < totalPages_);
    last_->setEnabled(page_ < totalPages_);
    // Once enabled, this button stays so here even if the count falls back to one page; the next
    // applyLoad() decides again.
    all_->setEnabled(all_->isEnabled() || totalPages_ > 1);
}

void PagingBar::request(PageAction action)
{
    const PageRequest r = PageForAction(action, page_, totalPages_);
    // Both values are set before the signal, so a slot that loads the list at once reads the new
    // page() and isPaged().
    page_ = r.page;
    paged_ = r.paged;
    emit pageRequested(action);
}

void PagingBar::firstPage()
{
    request(PageAction::First);
}

void PagingBar::previousPage()
{
    request(PageAction::Previous);
}

void PagingBar::nextPage()
{
    request(PageAction::Next);
}

void PagingBar::lastPage()
{
    request(PageAction::Last);
}

void PagingBar::allRows()
{
    request(PageAction::All);
}
