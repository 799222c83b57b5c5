// The yardstick of start-up: a bare Qt dialog with one label, measured the
// same way as the program (see bench/startup/startup_time.py).

#include "ui/common/first_paint_probe.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    InstallFirstPaintProbe(application);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("系统登陆"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("用户名"), &dialog));
    return dialog.exec();
}
