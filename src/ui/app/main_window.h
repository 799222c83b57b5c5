#pragma once
#include <QMainWindow>

// The main window of the program; its ribbon, tabs and status bar come with the shell.
class TFrm_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrm_Main(QWidget* parent = nullptr);
};
